#pragma once

// What the access layer needs of the script manager, which lives above it: its assembly images, the
// managed wrapper class of each native class id, and the managed methods it binds at start-up. The
// manager registers an implementation when it loads; until then, only the core library is searched
// and nothing is bound.

#include "Runtime/Scripting/ScriptingTypes.h"

class ScriptingManagerAccess
{
public:
    virtual ~ScriptingManagerAccess() = default;
    // The assembly images in list order (entries may be null).
    virtual int GetAssemblyImageCount() const = 0;
    virtual ScriptingImagePtr GetAssemblyImage(int index) const = 0;
    // The managed class of the native class id itself, or null.
    virtual ScriptingClassPtr GetClassForClassID(int classID) const = 0;
    // The base class id of a native class id; -1 at the root.
    virtual int GetBaseClassID(int classID) const = 0;
};

// The StackTraceUtility methods the manager binds at start-up (null until bound).
struct ScriptingStackTraceMethods
{
    ScriptingMethodPtr extractStackTrace = nullptr;
    ScriptingMethodPtr extractStringFromExceptionInternal = nullptr;
    ScriptingMethodPtr postprocessStacktrace = nullptr;
    ScriptingMethodPtr setProjectFolder = nullptr;
};

// Installs the manager's implementation (null removes it); the access layer does not own it.
void SetScriptingManagerAccess(ScriptingManagerAccess* access);
ScriptingManagerAccess* GetScriptingManagerAccess();
void SetScriptingStackTraceMethods(const ScriptingStackTraceMethods& methods);
const ScriptingStackTraceMethods& GetScriptingStackTraceMethods();
