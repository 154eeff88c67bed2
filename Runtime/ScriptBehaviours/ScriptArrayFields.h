#pragma once

// The view of one array or List<T> field of a script object.

#include "Runtime/ScriptBehaviours/ScriptTransferCommands.h"

// The element class of an array class or of a List<T>'s item array; null for other classes.
ScriptingClassPtr ArrayOrListElementClass(ScriptingClassPtr klass);

class ScriptArrayFieldAccessor
{
public:
    // For List<T> the list object of the field; a null field gives a new list, stored only by SetArray.
    ScriptArrayFieldAccessor(const TransferCommandBase& owner, const TransferCommandPayload& payload);
    // Count -1 when the field holds null; a list's count is its _size.
    ScriptArrayView GetArray() const;
    // Stores the array; for List<T> also _size and the list into the field.
    void SetArray(const ScriptArrayView& view);
    ScriptingClassPtr GetElementClass() const { return m_ElementClass; }

private:
    TransferCommandBase m_Owner;
    int m_FieldOffset;
    ScriptingClassPtr m_ElementClass;
    bool m_PlainArray = true;
    TransferCommandBase m_Target{};
    int m_TargetOffset = 0;
    int m_SizeOffset = 0;
};
