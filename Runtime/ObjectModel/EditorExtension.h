#pragma once

#include "Runtime/ObjectModel/Object.h"

// Common base of game objects, components and named assets; adds no fields and no behaviour.
class EditorExtension : public Object
{
    ZANTH_DECLARE_OBJECT_CLASS(EditorExtension, Object)
public:
    explicit EditorExtension(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Object(label, mode) {}
    ~EditorExtension() override = default;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};
