/*
 * Reads a managed GUIContent through a struct that mirrors its memory and fills one static native
 * content, which each call overwrites.
 */
#include "Runtime/IMGUI/GUIContent.h"

#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
// The managed GUIContent: m_Text, m_Image, m_Tooltip after the one-word object header.
struct ManagedGUIContentLayout
{
    // Field order and sizes must match the managed class, because the object is only
    // reinterpreted, not queried by name.
    void* header;
    System::String* text;
    ScriptingObjectPtr image;
    System::String* tooltip;
};

// The managed characters are borrowed, not copied: valid during the internal call.
void BorrowManagedText(const System::String* managed, UTF16String& out)
{
    // Cleared first, so null or empty text leaves nothing of the previous call's borrowed pointer.
    out.Clear();
    if (managed != nullptr && managed->length > 0)
    {
        out.data = const_cast<uint16_t*>(reinterpret_cast<const uint16_t*>(managed->chars));
        out.length = managed->length;
        // Marks the characters as not owned, since their memory belongs to the managed string.
        out.owns = false;
    }
}
} // namespace

GUIContent& ManagedGUIContentToTempNative(ScriptingObjectPtr managedContent)
{
    static GUIContent temp;
    if (managedContent == nullptr)
    {
        LogMessage("GUIContent is null. Use GUIContent.none.", 0, __FILE__, __LINE__, kLogModeScriptWarning);
        temp.text.Clear();
        temp.tooltip.Clear();
        temp.image = 0;
        return temp;
    }
    const ManagedGUIContentLayout* content = reinterpret_cast<const ManagedGUIContentLayout*>(managedContent);
    BorrowManagedText(content->text, temp.text);
    BorrowManagedText(content->tooltip, temp.tooltip);
    temp.image = ScriptingObjectGetInstanceID(content->image);
    return temp;
}
