// What the game's event handlers share: the player record, the answers and refusals, and the look-ups
// of mazes, replays and messages by what the caller may see.
#pragma once

#include "Tools/BackendServer/GameEvents.h"
#include "Game/Wire/GameEvents.h"

#include "Tools/BackendServer/ServerStore.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zanth::GameServer
{
namespace EventHelpers
{
using BackendJson::Value;
namespace GE = Corlith::GameEvents;
namespace K = Corlith::GameEvents::Keys;
using Log = std::function<void(const std::string&)>;

Value Object();

// An answer carrying script data.
Value Answer(Value scriptData = Value::MakeObject());

// An error answer under one attribute key.
Value Refuse(GE::Key key, std::string_view reason);

// A JSON number as a whole number: truncated, NaN and non-numbers 0, clamped to the 32-bit range the
// game's integers have.
std::int64_t WholeNumber(const Value* value);

std::int64_t NumberAttribute(const EventCall& call, GE::Key key);
std::string TextAttribute(const EventCall& call, GE::Key key);

// The answer of an event whose writes were stored, or the store's error.
Value AnswerIfStored(bool stored);

// The player record: the account's script data object.
class Record
{
public:
    Record(ServerStore& store, std::int64_t player) : m_store(store), m_player(player)
    {
        if (std::optional<ServerStore::Player> row = store.PlayerById(player))
        {
            m_read = true;
            m_displayName = row->displayName;
            m_userId = row->userId;
            if (std::optional<Value> data = BackendJson::Parse(row->scriptData); data && data->IsObject())
                m_data = std::move(*data);
        }
    }
    // False when the player's row could not be read: its defaults decide nothing.
    bool Read() const { return m_read; }
    Value& Data() { return m_data; }
    const std::string& DisplayName() const { return m_displayName; }
    const std::string& UserId() const { return m_userId; }

    std::int64_t Number(std::string_view key, std::int64_t missing) const
    {
        const Value* value = m_data.Find(key);
        return value && value->IsNumber() ? WholeNumber(value) : missing;
    }
    void SetNumber(std::string_view key, std::int64_t value) { m_data.Set(key, Value(value)); }
    void SetText(std::string_view key, std::string_view value) { m_data.Set(key, Value(value)); }
    bool ListHolds(std::string_view key, std::string_view text) const
    {
        if (const Value* list = m_data.Find(key); list && list->IsArray())
            for (const Value& element : list->Elements())
                if (element.IsString() && element.AsString() == text)
                    return true;
        return false;
    }
    // Adds text to a list of strings once; a missing list starts as missing (or empty).
    void AddToList(std::string_view key, std::string_view text, std::vector<std::string> missing = {})
    {
        const Value* existing = m_data.Find(key);
        Value list = Value::MakeArray();
        if (existing && existing->IsArray())
            list = *existing;
        else
            for (const std::string& element : missing)
                list.Append(Value(element));
        for (const Value& element : list.Elements())
            if (element.IsString() && element.AsString() == text)
                return m_data.Set(key, std::move(list)), void();
        list.Append(Value(text));
        m_data.Set(key, std::move(list));
    }
    std::size_t ListSize(std::string_view key) const
    {
        const Value* list = m_data.Find(key);
        return list && list->IsArray() ? list->Elements().size() : 0;
    }
    bool Save() { return m_store.SetScriptData(m_player, BackendJson::Write(m_data)); }

private:
    ServerStore& m_store;
    std::int64_t m_player;
    bool m_read = false;
    std::string m_displayName;
    std::string m_userId;
    Value m_data = Value::MakeObject();
};

// The client's coin count is only a wish: a total must follow from the total the server holds and
// what happened since (docs/ECONOMY.md). A rise is paid from the credit events left and then from the
// hourly allowance of gains the server cannot see; a fall is noted as spent, for a later event to
// claim. A total that does not follow is refused and logged; an accepted one is kept within 0 and
// the purse and logged. False when refused, or when the store failed (then the event's transaction
// has failed and is answered as such).
bool StoreMoney(const EventCall& call, Record& record, std::int64_t requested, const Log& log);

// Coins an event entitles the player to report later; false when the store failed.
bool GrantCredit(const EventCall& call, std::int64_t coins);

std::string DisplayNameOf(ServerStore& store, std::int64_t player);

double AverageRating(const ServerStore::Maze& maze);

// A maze dictionary's members put in the order of the one form a maze is stored and sent in (the
// game's writer's: version, title, cost, mazeId, userId, userName, appVersion, theme, prize, width,
// height, plays, rating, tiles); members the form does not name follow in the order they came.
void InMazeFormOrder(std::vector<BackendJson::TextMember>& members);

// The maze dictionary with the row's counters in it, in the form's order (mazes stored before with
// their author's fields last are sent the same way).
Value MazeObject(const ServerStore::Maze& maze);

Value MazeSummary(const ServerStore::Maze& maze, bool own);

// The look keys of a record, the only part of it other players see.
Value PublicLook(std::string_view scriptData);

// A maze dictionary's text read for storing, in one pass and without building its values.
struct MazeText
{
    // Why the maze lies beyond what the game reads (the same limits as the game's), empty when it does not.
    std::string problem;
    // The outer members, each value's text as it stands (views into the text read).
    std::vector<std::pair<std::string, std::string_view>> members;
    // The string members the server keeps beside the text (empty when absent or not strings).
    std::string mazeId, title, prize, thumb;
};
// Absent (the reason in error) when text is no JSON object.
std::optional<MazeText> ReadMazeText(std::string_view text, std::string* error = nullptr);

// Whether the caller may see a maze: published, the server's own, or the caller's draft.
bool Visible(const EventCall& call, const ServerStore::Maze& maze);

// The maze of that id when the caller may see it; another player's draft is as unknown.
std::optional<ServerStore::Maze> VisibleMaze(const EventCall& call, std::string_view mazeId,
                                             ServerStore::Dictionary dictionary = ServerStore::Dictionary::Read);

// The replay of that id when its maze is visible to the caller (or the replay is the caller's own).
std::optional<ServerStore::Replay> VisibleReplay(const EventCall& call, std::string_view replayId,
                                                 ServerStore::Dictionary dictionary = ServerStore::Dictionary::Read);

// Search texts are matched literally; a control character (a NUL ends SQLite's match) is refused:
// C0, DEL or C1 (U+0080 to U+009F) of the UTF-8 text.
bool HasControlCharacter(std::string_view text);

// The refusal of a request whose id attributes hold a control character: an id is looked up as it
// stands, and PostgreSQL would read one only up to a NUL (another player's maze, another's replay id).
std::optional<Value> IdRefusal(const EventCall& call);

// The own maze of that id; null with the refusal in refusal otherwise.
std::optional<ServerStore::Maze> OwnMaze(const EventCall& call, Value& refusal,
                                         ServerStore::Dictionary dictionary = ServerStore::Dictionary::Read);

// One inbox message, its sender fields stamped from the session.
Value InboxMessage(const EventCall& call, std::string_view sender);

// Why a message is refused: a text beyond what the game sends, or one message too many this hour
// (then it is noted as sent).
std::optional<Value> MessageRefusal(const EventCall& call);

Value List(std::vector<Value> elements);
} // namespace EventHelpers
using namespace EventHelpers;
} // namespace Zanth::GameServer
