/*
 * Turns a script string into a shader property id by converting it to UTF-8 for FastPropertyName.
 */
#include "Runtime/Shaders/ScriptingPropertyID.h"

#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Shaders/FastPropertyName.h"

int ScriptingPropertyToID(ScriptingStringPtr name)
{
    if (name == nullptr)
        return -1;
    EngineString text = ScriptingStringToUTF8(name);
    FastPropertyName property;
    return property.Init(text.c_str());
}
