/*
 * Holds the process-wide slot through which the object model reaches the script bridge or its
 * no-scripts default.
 */
#include "Runtime/ObjectModel/ScriptingObjectHooks.h"

#include "Foundation/Utilities/DoorSlot.h"

namespace
{
DoorSlot<IScriptingObjects> gScriptingObjects;
} // namespace

IScriptingObjects& GetIScriptingObjects() { return gScriptingObjects.Get(); }
void SetIScriptingObjects(IScriptingObjects* objects)
{
    gScriptingObjects.Set(objects);
}
