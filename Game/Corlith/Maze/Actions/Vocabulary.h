#pragma once

// The action keys' families and the argument readers they share (inside the resolver only).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Game/Corlith/Maze/Actions/ActionResolver.h"

namespace Corlith
{
namespace Vocabulary
{
using Entry = std::pair<std::string_view, ActionResolver::Branch>;
using Table = std::vector<Entry>;

void AddFlowActions(Table& table);
void AddOutcomeActions(Table& table);
void AddPresentationActions(Table& table);
void AddLifeActions(Table& table);
void AddMovementActions(Table& table);
void AddShapeActions(Table& table);
void AddQuestionActions(Table& table);
void AddSpecialActions(Table& table);

// Readers that fail as malformed data (ActionDataError).
const GSDict& DictArg(const GSValue& value, std::string_view what);
const GSList& ListArg(const GSValue& value, std::string_view what);
const std::string& TextArg(const GSValue& value, std::string_view what);
const GSValue& Field(const GSDict& dict, std::string_view key);
float FloatArg(const GSValue& value);
int32_t IntArg(const GSValue& value);
// A value as text for the debug log.
std::string Describe(const GSValue& value);
} // namespace Vocabulary
} // namespace Corlith
