#pragma once

#include <optional>
#include <string_view>

#include "ScriptApi/Analytics/Value.h"

namespace ZanthEngine::Analytics
{
// Reads an XML property list (dict, array, string, integer, real, true, false, date and data, the last
// two as their text) into analytics values; nothing when the text is not a well-formed property list.
std::optional<Value> ParsePropertyList(std::string_view xml);
} // namespace ZanthEngine::Analytics
