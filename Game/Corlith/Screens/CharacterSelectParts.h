#pragma once

// The character screen's strip page, by the resource path its prefab stands under.

namespace Corlith::CharacterSelectParts
{
inline constexpr const char* kCharacterCell = "CharacterCell";
} // namespace Corlith::CharacterSelectParts
