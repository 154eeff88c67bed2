#include "Runtime/ObjectModel/ScriptingObjectHooks.h"

namespace
{
IScriptingObjects gNoScriptingObjects;
IScriptingObjects* gScriptingObjects = &gNoScriptingObjects;
} // namespace

IScriptingObjects& GetIScriptingObjects() { return *gScriptingObjects; }
void SetIScriptingObjects(IScriptingObjects* objects)
{
    gScriptingObjects = objects != nullptr ? objects : &gNoScriptingObjects;
}
