#include "Runtime/Scripting/ScriptingManagerAccess.h"

namespace
{
ScriptingManagerAccess* s_Access = nullptr;
ScriptingStackTraceMethods s_StackTraceMethods;
} // namespace

void SetScriptingManagerAccess(ScriptingManagerAccess* access)
{
    s_Access = access;
}

ScriptingManagerAccess* GetScriptingManagerAccess()
{
    return s_Access;
}

void SetScriptingStackTraceMethods(const ScriptingStackTraceMethods& methods)
{
    s_StackTraceMethods = methods;
}

const ScriptingStackTraceMethods& GetScriptingStackTraceMethods()
{
    return s_StackTraceMethods;
}
