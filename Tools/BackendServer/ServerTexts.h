#pragma once

#include "Game/Wire/MazeLimits.h"

#include <string>
#include <string_view>

// The bounds of the texts the server reads and shows, with the game's own limits.
namespace Zanth::ServerTexts
{
// Why a text from a player is refused: not UTF-8, or longer than maxUnits UTF-16 units (the game's
// count); empty when it fits.
inline std::string Problem(std::string_view text, std::size_t maxUnits)
{
    if (!Corlith::MazeLimits::IsValidUtf8(text))
        return "not UTF-8";
    if (Corlith::MazeLimits::Utf16Length(text) > maxUnits)
        return "longer than " + std::to_string(maxUnits);
    return {};
}

// A stored text as the server shows it: within maxUnits, and empty when it is not UTF-8 (written
// into the store by something other than this server).
inline std::string Shown(std::string_view text, std::size_t maxUnits)
{
    if (!Corlith::MazeLimits::IsValidUtf8(text))
        return {};
    return Corlith::MazeLimits::Utf16Length(text) > maxUnits ? Corlith::MazeLimits::CutToUtf16Length(text, maxUnits)
                                                             : std::string(text);
}
} // namespace Zanth::ServerTexts
