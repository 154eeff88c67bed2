#pragma once

// What the game's services ask of a screen's UI parts: a label's text and colour (the text kit's
// canvas text), a text field's text, limit and focus, and the parts of a prefab found by child name.
// The field here stands in for the UI kit's input field until that exists; the services reach it
// only through EntryField.

#include <cstdint>
#include <string>

#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/Colors.h"
#include "ScriptApi/EngineObjects.h"

namespace Corlith
{
struct EntryField : ZanthEngine::ScriptBehaviour
{
    System::String* text;
    int32_t characterLimit;
    int32_t selections; // how often the field was given the focus

    void Select() { ++selections; }

    ZANTH_MANAGED_CLASS(EntryField);
};

// The direct child of that name, or null.
ZanthEngine::GameObject* ChildNamed(ZanthEngine::GameObject* parent, const char* name);
// The label on the child of that name; nothing when there is none.
void SetChildLabel(ZanthEngine::GameObject* parent, const char* child, System::String* text);
void SetChildLabel(ZanthEngine::GameObject* parent, const char* child, const std::string& text);
void SetLabel(ZanthEngine::GameObject* labelObject, System::String* text);
std::string LabelOf(ZanthEngine::GameObject* labelObject);
void SetLabelColor(ZanthEngine::GameObject* labelObject, ZanthEngine::Color color);

// Builders of the stand-in parts for the content prefabs.
ZanthEngine::GameObject* NewUIObject(const char* name, ZanthEngine::GameObject* parent);
ZanthEngine::GameObject* NewLabelObject(const char* name, ZanthEngine::GameObject* parent);
ZanthEngine::Color LabelColorOf(ZanthEngine::GameObject* labelObject);

void RegisterUIPartClasses(Script::Image* image);
} // namespace Corlith
