#pragma once

#include <cstdint>
#include <string>

#include "ScriptApi/UI/InputField.h"

// The text helpers the input field's editing, drawing and events share (its own sources only).
namespace ZanthEngine::UI::InputFieldText
{
std::u16string Units(const System::String* s);
System::String* StringOf(const std::u16string& units);
UICharInfo CharAt(TextGenerator* gen, int32_t index);
UILineInfo LineAt(TextGenerator* gen, int32_t index);
} // namespace ZanthEngine::UI::InputFieldText
