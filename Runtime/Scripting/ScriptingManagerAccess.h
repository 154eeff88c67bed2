#pragma once

// What the access layer needs of the script manager, which lives above it: its assembly images, the
// managed wrapper class of each native class id, and the managed methods it binds at start-up. The
// manager installs itself when it loads; until then the default stands: no images (only the core
// library is searched), no wrapper classes and nothing bound.

#include "Runtime/Scripting/ScriptingTypes.h"

class IScriptingManagerAccess
{
public:
    virtual ~IScriptingManagerAccess() = default;
    // The assembly images in list order (entries may be null).
    virtual int GetAssemblyImageCount() const { return 0; }
    virtual ScriptingImagePtr GetAssemblyImage(int index) const
    {
        (void)index;
        return nullptr;
    }
    // The managed class of the native class id itself, or null.
    virtual ScriptingClassPtr GetClassForClassID(int classID) const
    {
        (void)classID;
        return nullptr;
    }
    // The base class id of a native class id; -1 at the root.
    virtual int GetBaseClassID(int classID) const
    {
        (void)classID;
        return -1;
    }
};

// The StackTraceUtility methods the manager binds at start-up (null until bound).
struct ScriptingStackTraceMethods
{
    ScriptingMethodPtr extractStackTrace = nullptr;
    ScriptingMethodPtr extractStringFromExceptionInternal = nullptr;
    ScriptingMethodPtr postprocessStacktrace = nullptr;
    ScriptingMethodPtr setProjectFolder = nullptr;
};

// The script manager's door (null puts the default back); the access layer does not own it.
IScriptingManagerAccess& GetIScriptingManagerAccess();
void SetIScriptingManagerAccess(IScriptingManagerAccess* access);
void SetScriptingStackTraceMethods(const ScriptingStackTraceMethods& methods);
const ScriptingStackTraceMethods& GetScriptingStackTraceMethods();
