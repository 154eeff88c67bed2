#pragma once

#include "Tools/BackendServer/ServerEvents.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The game's server scripts: one handler a custom event key of the game, keeping mazes, replays,
// follows and messages in the store's tables and the player record in the account's script data.
// Who sends is always the session's player: sender, author and owner fields of a request are
// replaced or checked, never trusted.
namespace Zanth
{
class BackendServer;

namespace GameServer
{
// The record's starting values where a key is missing (the game's own defaults).
inline constexpr std::int64_t DefaultMoney = 900;
inline constexpr std::int64_t DefaultPurseSize = 999;
// Maze list page size and the most coins one collect takes.
inline constexpr std::int64_t MazePage = 20;
inline constexpr std::int64_t CollectLimit = 99;
// The economy's limits (docs/ECONOMY.md): a tip, the largest purse, the coins a first solve may pay,
// the credit a player may hold, and the coins per window gained where the server sees no event
// (rewarded videos, build-mode rewards).
inline constexpr std::int64_t MaxTip = 5;
// A list entry's own fields, so that a page of 20 stays far below the client's frame limit.
inline constexpr std::size_t MaxThumbBytes = 64 << 10;
inline constexpr std::size_t MaxPrizeBytes = 64;
inline constexpr std::int64_t MaxPurseSize = 99999;
inline constexpr std::int64_t SolveCreditLimit = 100;
inline constexpr std::int64_t CreditLimit = 99999;
inline constexpr std::int64_t UnverifiedGainLimit = 200;
inline constexpr std::int64_t UnverifiedWindowSeconds = 3600;
// What one player may store: a maze dictionary's size (well above the largest maze the game's item
// limits allow; the tutorial is 6 KB), the drafts kept at once and the mazes, drafts and published
// together.
inline constexpr std::size_t MaxMazeBytes = 256 << 10;
inline constexpr std::int64_t MaxDraftsPerPlayer = 50;
inline constexpr std::int64_t MaxMazesPerPlayer = 100;
// Replays one player keeps of one maze.
inline constexpr std::int64_t MaxReplaysPerMaze = 20;
// Messages (SendMessage and MessageFollowers, each one) one player sends an hour, the messages an inbox
// keeps (the oldest go), and the bytes of a message's button action and regarding id.
inline constexpr std::int64_t MaxMessagesPerHour = 60;
inline constexpr std::int64_t MaxInboxMessages = 100;
inline constexpr std::size_t MaxMessageFieldBytes = 64;
// The furthest a maze list pages (the game pages a few hundred rows at most), and the shortest search
// text (a title search runs on an index of three-letter pieces).
inline constexpr std::int64_t MaxMazeSkip = 500;
inline constexpr std::size_t MinSearchLength = 3;
// Solves of other players' mazes paid in an hour (each maze once, after the session was served it).
inline constexpr std::int64_t PaidSolvesPerHour = 5;

// Every handler by event key; log hears one line per money change and per refusal.
std::vector<std::pair<std::string, EventHandler>> Handlers(std::function<void(const std::string&)> log);
// The events that only read (lists, a maze, a replay, a name check): they run in read transactions.
bool ReadsOnly(std::string_view eventKey);
// Registers them all on the server.
void Install(BackendServer& server, std::function<void(const std::string&)> log);
} // namespace GameServer
} // namespace Zanth
