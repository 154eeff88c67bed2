// The shared helpers of the game's event handlers.
#include "Tools/BackendServer/GameEventHelpers.h"
#include "Game/Wire/MazeLimits.h"

#include "Tools/BackendServer/BackendServer.h"
#include "Tools/BackendServer/MazeCost.h"
#include "Tools/BackendServer/ServerCrypto.h"
#include "Tools/BackendServer/ServerTexts.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace Zanth::GameServer::EventHelpers
{
Value Object() { return Value::MakeObject(); }

Value Answer(Value scriptData)
{
    Value answer = Object();
    answer.Set("scriptData", std::move(scriptData));
    return answer;
}

Value Refuse(GE::Key key, std::string_view reason)
{
    Value error = Object();
    error.Set(key, Value(reason));
    Value answer = Object();
    answer.Set("error", std::move(error));
    return answer;
}

std::int64_t WholeNumber(const Value* value)
{
    if (value == nullptr || !value->IsNumber())
        return 0;
    return BackendJson::ClampedInteger(value->AsNumber(), std::numeric_limits<std::int32_t>::min(),
                                       std::numeric_limits<std::int32_t>::max());
}

std::int64_t NumberAttribute(const EventCall& call, GE::Key key) { return WholeNumber(call.request.Find(key)); }
std::string TextAttribute(const EventCall& call, GE::Key key) { return call.request.GetString(key); }

bool StoreMoney(const EventCall& call, Record& record, std::int64_t requested, const Log& log)
{
    const std::int64_t purse = std::max<std::int64_t>(0, record.Number("purseSize", DefaultPurseSize));
    const std::int64_t before = record.Number("money", DefaultMoney);
    const std::int64_t after = std::clamp<std::int64_t>(requested, 0, purse);
    ServerStore::Purse known = call.store.PurseOf(call.player);
    if (call.now - known.windowStart >= UnverifiedWindowSeconds || call.now < known.windowStart)
    {
        known.windowStart = call.now;
        known.unverified = 0;
    }
    const std::int64_t rise = after - before;
    if (rise > 0)
    {
        const std::int64_t fromCredit = std::min(known.credit, rise);
        const std::int64_t unverified = rise - fromCredit;
        if (known.unverified + unverified > UnverifiedGainLimit)
        {
            log("money of " + std::string(call.userId) + ": " + std::to_string(before) + " -> " +
                std::to_string(requested) + " refused (does not follow)");
            return false;
        }
        known.credit -= fromCredit;
        known.unverified += unverified;
    }
    else
        known.spent = std::min<std::int64_t>(known.spent - rise, purse);
    call.store.SetPurse(call.player, known);
    record.SetNumber("money", after);
    record.Save();
    call.store.LogMoney(call.player, {std::string(call.eventKey), requested, before, after});
    log("money of " + std::string(call.userId) + ": " + std::to_string(before) + " -> " + std::to_string(after) +
        (after != requested ? " (asked " + std::to_string(requested) + ")" : std::string()));
    return true;
}

void GrantCredit(const EventCall& call, std::int64_t coins)
{
    ServerStore::Purse known = call.store.PurseOf(call.player);
    known.credit = std::min<std::int64_t>(known.credit + std::max<std::int64_t>(0, coins), CreditLimit);
    call.store.SetPurse(call.player, known);
}

std::string DisplayNameOf(ServerStore& store, std::int64_t player)
{
    std::optional<ServerStore::Player> row = store.PlayerById(player);
    return row ? row->displayName : std::string();
}

double AverageRating(const ServerStore::Maze& maze)
{
    return maze.ratingCount > 0 ? maze.ratingSum / double(maze.ratingCount) : 0.0;
}

Value MazeObject(const ServerStore::Maze& maze)
{
    // The stored dictionary goes out member by member as its text stands (checked, not rebuilt):
    // only the title is read, to be shown within its length.
    Value out = Object();
    if (std::optional<std::vector<BackendJson::TextMember>> members = BackendJson::ObjectMembers(maze.json))
        for (BackendJson::TextMember& member : *members)
        {
            std::optional<Value> title = member.first == "title" ? BackendJson::Parse(member.second) : std::nullopt;
            if (title && title->IsString())
                out.AppendMember(std::move(member.first),
                                 Value(ServerTexts::Shown(title->AsString(), Corlith::MazeLimits::kMaxTitleLength)));
            else
                out.AppendMember(std::move(member.first), Value::MakeWritten(std::string(member.second)));
        }
    out.Set("plays", Value(maze.plays));
    out.Set("rating", Value(AverageRating(maze)));
    out.Set("ratingCount", Value(maze.ratingCount));
    return out;
}

Value MazeSummary(const ServerStore::Maze& maze, bool own)
{
    Value summary = Object();
    summary.Set("title", Value(ServerTexts::Shown(maze.title, Corlith::MazeLimits::kMaxTitleLength)));
    summary.Set("mazeId", Value(maze.mazeId));
    summary.Set("userId", Value(maze.authorUserId));
    summary.Set("userName", Value(ServerTexts::Shown(maze.authorName, Corlith::MazeLimits::kMaxDisplayNameLength)));
    summary.Set("date", Value(maze.date));
    if (!maze.prize.empty())
        summary.Set("prize", Value(maze.prize));
    if (!maze.thumb.empty())
        summary.Set("thumb", Value(maze.thumb));
    summary.Set("plays", Value(maze.plays));
    summary.Set("rating", Value(AverageRating(maze)));
    summary.Set("ratingCount", Value(maze.ratingCount));
    if (own)
    {
        summary.Set("published", Value(maze.published));
        summary.Set("losses", Value(maze.losses));
        summary.Set("uncollectedCoins", Value(maze.uncollectedCoins));
    }
    return summary;
}

Value PublicLook(std::string_view scriptData)
{
    Value look = Object();
    if (std::optional<Value> data = BackendJson::Parse(scriptData); data && data->IsObject())
        for (const char* key : {"title", "head", "body", "skin"})
            if (const Value* value = data->Find(key))
                look.Set(key, *value);
    return look;
}

std::string MazeProblem(const Value& maze)
{
    namespace L = Corlith::MazeLimits;
    const Value* width = maze.Find("width");
    const Value* height = maze.Find("height");
    for (const Value* side : {width, height})
        if (side && (!side->IsNumber() || side->AsNumber() < 1 || side->AsNumber() > L::kMaxGridSide))
            return "grid side beyond " + std::to_string(L::kMaxGridSide);
    if (const std::string problem = ServerTexts::Problem(maze.GetString("title"), L::kMaxTitleLength); !problem.empty())
        return "title " + problem;
    if (const Value* thumb = maze.Find("thumb"); thumb && (!thumb->IsString() || thumb->AsString().size() > MaxThumbBytes))
        return "thumb larger than " + std::to_string(MaxThumbBytes) + " bytes";
    if (const Value* prize = maze.Find("prize"); prize && prize->IsString() && prize->AsString().size() > MaxPrizeBytes)
        return "prize longer than " + std::to_string(MaxPrizeBytes) + " bytes";
    const Value* tiles = maze.Find("tiles");
    if (!tiles)
        return {};
    if (!tiles->IsArray() || tiles->Elements().size() > std::size_t(L::kMaxGridSide * L::kMaxGridSide))
        return "tiles beyond the grid";
    std::size_t itemCount = 0;
    for (const Value& tile : tiles->Elements())
    {
        // The sage shows a tile's hint whole.
        if (const Value* hint = tile.Find("hint"); hint && hint->IsString())
            if (const std::string problem = ServerTexts::Problem(hint->AsString(), L::kMaxHintLength); !problem.empty())
                return "a hint " + problem;
        const Value* items = tile.Find("items");
        if (!items)
            continue;
        if (!items->IsArray() || items->Elements().size() > std::size_t(L::kMaxItemsPerTile))
            return "more than " + std::to_string(L::kMaxItemsPerTile) + " items on a tile";
        itemCount += items->Elements().size();
        if (itemCount > std::size_t(L::kMaxItemsPerMaze))
            return "more than " + std::to_string(L::kMaxItemsPerMaze) + " items";
        for (const Value& item : items->Elements())
        {
            if (const Value* id = item.Find("id"); id && id->IsNumber() && id->AsNumber() > L::kMaxItemId)
                return "an item id above " + std::to_string(L::kMaxItemId);
            if (const Value* texts = item.Find("texts"))
            {
                if (!texts->IsArray() || texts->Elements().size() > L::kMaxInputsPerItem)
                    return "more than " + std::to_string(L::kMaxInputsPerItem) + " texts on an item";
                for (const Value& text : texts->Elements())
                    if (text.IsString())
                        if (const std::string problem = ServerTexts::Problem(text.AsString(), L::kMaxMessageLength); !problem.empty())
                            return "a text " + problem;
            }
            if (const Value* drawings = item.Find("doodles"))
            {
                if (!drawings->IsArray() || drawings->Elements().size() > L::kMaxInputsPerItem)
                    return "more than " + std::to_string(L::kMaxInputsPerItem) + " drawings on an item";
                for (const Value& drawing : drawings->Elements())
                {
                    std::optional<std::string> bytes = drawing.IsString() ? BackendCrypto::FromBase64(drawing.AsString()) : std::nullopt;
                    std::uint32_t w = 0, h = 0;
                    if (!bytes || L::DrawingHeaderSize(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), w, h) ==
                                      L::DrawingFormat::kUnknown ||
                        w > L::kMaxDrawingSide || h > L::kMaxDrawingSide)
                        return "a drawing that is no PNG or JPEG of at most " + std::to_string(L::kMaxDrawingSide) + " pixels a side";
                }
            }
        }
    }
    return {};
}

bool Visible(const EventCall& call, const ServerStore::Maze& maze)
{
    return maze.published || maze.author == 0 || maze.author == call.player;
}

std::optional<ServerStore::Maze> VisibleMaze(const EventCall& call, std::string_view mazeId)
{
    std::optional<ServerStore::Maze> maze = call.store.MazeById(mazeId);
    if (maze && !Visible(call, *maze))
        maze.reset();
    return maze;
}

std::optional<ServerStore::Replay> VisibleReplay(const EventCall& call, std::string_view replayId)
{
    std::optional<ServerStore::Replay> replay = call.store.ReplayById(replayId);
    if (replay && replay->player != call.player && !VisibleMaze(call, replay->mazeId))
        replay.reset();
    return replay;
}

bool HasControlCharacter(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

std::optional<ServerStore::Maze> OwnMaze(const EventCall& call, Value& refusal)
{
    std::optional<ServerStore::Maze> maze = call.store.MazeById(TextAttribute(call, K::kMazeId));
    if (!maze)
        refusal = Refuse(K::kMazeId, "unknown");
    else if (maze->author != call.player)
        refusal = Refuse(K::kMazeId, "not yours"), maze.reset();
    return maze;
}

Value InboxMessage(const EventCall& call, std::string_view sender)
{
    Value data = Object();
    data.Set("title", Value(ServerTexts::Shown(sender, Corlith::MazeLimits::kMaxDisplayNameLength)));
    data.Set("messageText", Value(TextAttribute(call, K::kMessageText)));
    data.Set("buttonAction", Value(TextAttribute(call, K::kButtonAction)));
    data.Set("fromUserId", Value(call.userId));
    data.Set("regardingId", Value(TextAttribute(call, K::kRegardingId)));
    // The inbox shows the message's age and counts it unread by this time.
    data.Set("date", Value(call.now));
    Value message = Object();
    message.Set("type", Value("scriptMessage"));
    message.Set("messageId", Value(BackendCrypto::RandomHex(12)));
    message.Set("notification", Value(true));
    message.Set("summary", Value(TextAttribute(call, K::kMessageText)));
    message.Set("data", std::move(data));
    message.Set("extCode", Value(""));
    return message;
}

std::optional<Value> MessageRefusal(const EventCall& call)
{
    if (const std::string problem = ServerTexts::Problem(TextAttribute(call, K::kMessageText), Corlith::MazeLimits::kMaxInboxTextLength);
        !problem.empty())
        return Refuse(K::kMessageText, problem);
    for (GE::Key key : {K::kButtonAction, K::kRegardingId})
        if (TextAttribute(call, key).size() > MaxMessageFieldBytes)
            return Refuse(key, "longer than " + std::to_string(MaxMessageFieldBytes) + " bytes");
    if (!call.store.NoteMessageSent(call.player, call.now, MaxMessagesPerHour))
        return Refuse(K::kMessageText, "more than " + std::to_string(MaxMessagesPerHour) + " messages this hour");
    return std::nullopt;
}

Value List(std::vector<Value> elements)
{
    Value list = Value::MakeArray();
    for (Value& element : elements)
        list.Append(std::move(element));
    return list;
}
} // namespace Zanth::GameServer::EventHelpers
