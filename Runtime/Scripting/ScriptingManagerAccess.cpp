/*
 * Keeps the installed manager access in a slot and the stack-trace methods as a copied table.
 * Readers get references, so a later SetScriptingStackTraceMethods shows through a reference taken
 * earlier.
 */
#include "Runtime/Scripting/ScriptingManagerAccess.h"

#include "Foundation/Utilities/DoorSlot.h"

namespace
{
DoorSlot<IScriptingManagerAccess> s_Access;
ScriptingStackTraceMethods s_StackTraceMethods;
} // namespace

IScriptingManagerAccess& GetIScriptingManagerAccess() { return s_Access.Get(); }
void SetIScriptingManagerAccess(IScriptingManagerAccess* access) { s_Access.Set(access); }

void SetScriptingStackTraceMethods(const ScriptingStackTraceMethods& methods)
{
    s_StackTraceMethods = methods;
}

const ScriptingStackTraceMethods& GetScriptingStackTraceMethods()
{
    return s_StackTraceMethods;
}
