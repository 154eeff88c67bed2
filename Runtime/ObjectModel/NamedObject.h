#pragma once

#include "Foundation/Utilities/ConstantString.h"
#include "Runtime/ObjectModel/EditorExtension.h"

// Base of every asset that carries its own name, in the one serialized field m_Name.
class NamedObject : public EditorExtension
{
    ZANTH_DECLARE_OBJECT_CLASS(NamedObject, EditorExtension)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    // The name starts as the common empty string (no allocation).
    explicit NamedObject(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : EditorExtension(label, mode) {}
    ~NamedObject() override = default;

    const char* GetName() const override { return m_Name.c_str(); }
    // A different text is stored under the object's own label; an equal text changes nothing.
    void SetName(const char* name) override;

    const ConstantString& GetNameString() const { return m_Name; }

protected:
    ConstantString m_Name;
};
