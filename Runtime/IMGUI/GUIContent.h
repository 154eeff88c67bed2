#pragma once

// The native form of a managed GUIContent as the immediate-mode GUI receives it: UTF-16 text and
// tooltip and the instance id of an image texture (0 for none).

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Text/UTF16String.h"

struct GUIContent
{
    UTF16String text;
    UTF16String tooltip;
    int32_t image = 0;

    bool HasText() const { return text.length > 0; }
};

// Fills the one process-wide temporary content from a managed GUIContent and answers it (valid until the
// next call). A null content logs "GUIContent is null. Use GUIContent.none." and gives an empty one.
GUIContent& ManagedGUIContentToTempNative(ScriptingObjectPtr managedContent);
