#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

// The bounds of a maze, one definition for every reader: the game refuses (or cuts, for texts) what lies
// beyond them when it reads a maze or a replay and stops the build screen at them; the backend server
// refuses to store beyond them. They sit well above what a real maze needs, so they only ever meet
// hostile or broken mazes.

namespace Corlith::MazeLimits
{
// Tiles a side.
inline constexpr int32_t kMaxGridSide = 16;
// Items on one tile, and in one maze (items carried or spawned included).
inline constexpr int32_t kMaxItemsPerTile = 32;
inline constexpr int32_t kMaxItemsPerMaze = 2048;
// The highest item id a maze may hold: the ids of every item the maze may still gain fit above it.
inline constexpr int32_t kMaxItemId = std::numeric_limits<int32_t>::max() - kMaxItemsPerMaze;
// A maze's title, as the naming dialog allows it, and an item's text (a message), as the message and
// speech dialogs allow it, in UTF-16 units (the input field's count).
inline constexpr std::size_t kMaxTitleLength = 16;
inline constexpr std::size_t kMaxMessageLength = 80;
// A tile's hint: no dialog writes one, so it keeps an item message's bound, which the guide's box holds.
inline constexpr std::size_t kMaxHintLength = kMaxMessageLength;
// A player's display name, as the nickname dialog allows it.
inline constexpr std::size_t kMaxDisplayNameLength = 12;
// An inbox message's text: the game's longest wraps a typed line (an item message's bound) and a maze's
// title in short fixed words, well inside this.
inline constexpr std::size_t kMaxInboxTextLength = 160;
// Texts and drawings of one item.
inline constexpr std::size_t kMaxInputsPerItem = 8;
// A drawing's width and height in pixels, as its header states them.
inline constexpr uint32_t kMaxDrawingSide = 100;
// A replay: the maze time of its last action in seconds, and its actions.
inline constexpr double kMaxReplaySeconds = 3600.0;
inline constexpr std::size_t kMaxReplayActions = 20000;

// The UTF-16 length of UTF-8 text (a malformed byte counts as one unit).
std::size_t Utf16Length(std::string_view utf8);
// The text cut to at most maxUnits UTF-16 units, at a character boundary.
std::string CutToUtf16Length(std::string_view utf8, std::size_t maxUnits);
// Whether the bytes are well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

enum class DrawingFormat
{
    kUnknown,
    kPng,
    kJpeg
};

// The format and the width and height in pixels a PNG or JPEG header states, read before anything is
// decoded (a JPEG's from its first frame header). kUnknown, with 0 x 0, for anything else, a JPEG whose
// markers end before a frame header included.
DrawingFormat DrawingHeaderSize(const uint8_t* bytes, std::size_t size, uint32_t& width, uint32_t& height);
} // namespace Corlith::MazeLimits
