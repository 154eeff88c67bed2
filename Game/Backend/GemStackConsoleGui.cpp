#include "Game/Backend/GemStackConsoleGui.h"

#include "Game/Backend/GemStackConsole.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/Geometry.h"
#include "ScriptApi/IMGUI/GUIApi.h"
#include "ScriptApi/IMGUI/GUILayoutApi.h"

namespace
{
using namespace ZanthEngine;

System::Array* Size(int width, int height)
{
    return LayoutOptions({GUILayout::Width(float(width)), GUILayout::Height(float(height))});
}

System::String* Managed(const std::string& text) { return Script::NewString(text.c_str()); }

class LayoutConsoleGui final : public IConsoleGui
{
public:
    void Label(const std::string& text, int width, int height) override
    {
        GUILayout::Label(Managed(text), Size(width, height));
    }
    bool Button(const std::string& caption, int width, int height) override
    {
        return GUILayout::Button(Managed(caption), Size(width, height));
    }
    std::string TextField(const std::string& text, int width, int height) override
    {
        System::String* edited = GUILayout::TextField(Managed(text), Size(width, height));
        return edited != nullptr ? std::string(Script::ToUTF8(edited).c_str()) : std::string();
    }
    void BeginHorizontal() override { GUILayout::BeginHorizontal(nullptr); }
    void EndHorizontal() override { GUILayout::EndHorizontal(); }
    void TextArea(int x, int y, int width, int height, const std::string& text) override
    {
        GUI::TextArea(Rect(float(x), float(y), float(width), float(height)), Managed(text));
    }
};

LayoutConsoleGui g_LayoutConsoleGui;
} // namespace

IConsoleGui& GetLayoutConsoleGui() { return g_LayoutConsoleGui; }
