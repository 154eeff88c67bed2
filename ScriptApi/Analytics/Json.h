#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ScriptApi/Analytics/Value.h"

namespace ZanthEngine::Analytics
{
// A backslash-u escape that is cut short or not hexadecimal; every caller catches it.
class JsonError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The analytics client's own JSON reader and writer. Texts are UTF-8; escapes count UTF-16 units.
namespace Json
{
// The first JSON value of the text (the rest is ignored); an empty value for absent text. Malformed
// structure reads as empty values; throws JsonError for a bad backslash-u escape.
Value Deserialize(const std::optional<std::string_view>& text);
// The JSON text with no white space, or nothing when the value cannot be written (text that is not
// UTF-8, a number that is not finite).
std::optional<std::string> Serialize(const Value& value);
std::optional<std::string> Serialize(const ValueDictionary& table);
} // namespace Json
} // namespace ZanthEngine::Analytics
