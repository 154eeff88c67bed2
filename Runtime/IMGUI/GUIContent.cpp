#include "Runtime/IMGUI/GUIContent.h"

#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
// The managed GUIContent: m_Text, m_Image, m_Tooltip after the one-word object header.
struct ManagedGUIContentLayout
{
    void* header;
    System::String* text;
    ScriptingObjectPtr image;
    System::String* tooltip;
};

void CopyManagedText(const System::String* managed, std::u16string& out)
{
    out.clear();
    if (managed != nullptr)
        out.assign(managed->chars, size_t(managed->length));
}
} // namespace

GUIContent& ManagedGUIContentToTempNative(ScriptingObjectPtr managedContent)
{
    static GUIContent temp;
    if (managedContent == nullptr)
    {
        LogMessage("GUIContent is null. Use GUIContent.none.", 0, __FILE__, __LINE__, kLogModeScriptWarning);
        temp.text.clear();
        temp.tooltip.clear();
        temp.image = 0;
        return temp;
    }
    const ManagedGUIContentLayout* content = reinterpret_cast<const ManagedGUIContentLayout*>(managedContent);
    CopyManagedText(content->text, temp.text);
    CopyManagedText(content->tooltip, temp.tooltip);
    temp.image = ScriptingObjectGetInstanceID(content->image);
    return temp;
}
