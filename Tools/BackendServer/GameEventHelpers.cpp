// The shared helpers of the game's event handlers.
#include "Tools/BackendServer/GameEventHelpers.h"
#include "Game/Wire/BackendProtocol.h"
#include "Game/Wire/MazeLimits.h"

#include "Tools/BackendServer/BackendServer.h"
#include "Tools/BackendServer/MazeCost.h"
#include "Tools/BackendServer/ServerCrypto.h"
#include "Tools/BackendServer/ServerTexts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>

namespace Zanth::GameServer::EventHelpers
{
namespace P = Corlith::BackendProtocol;

// Requests are read, weighed against the stored rows and answered as JSON values here, for
// handlers that share one EventCall. Money runs from the requested total through the stored purse
// and record to the money log. An uploaded maze is walked once as text, which yields its outer
// members and its first problem, while a stored maze is sent out from that text with the row's
// counters laid over it. Look-ups narrow a row to what the caller may see before it leaves. Checks
// come back as an empty optional when the handler may go on.
Value Object() { return Value::MakeObject(); }

Value Answer(Value scriptData)
{
    Value answer = Object();
    answer.Set(P::kScriptData, std::move(scriptData));
    return answer;
}

// Refuse(K::kMazeId, "unknown") gives an error object with the one member mazeId: "unknown", and
// no script data beside it.
Value Refuse(GE::Key key, std::string_view reason)
{
    Value error = Object();
    error.Set(key, Value(reason));
    Value answer = Object();
    answer.Set(P::kError, std::move(error));
    return answer;
}

// A missing attribute and a real 0 come back alike, so a caller that must tell them apart has to
// look for the key itself. A request of 3e10 becomes 2147483647.
std::int64_t WholeNumber(const Value* value)
{
    if (value == nullptr || !value->IsNumber())
        return 0;
    return BackendJson::ClampedInteger(value->AsNumber(), std::numeric_limits<std::int32_t>::min(),
                                       std::numeric_limits<std::int32_t>::max());
}

Value AnswerIfStored(bool stored)
{
    return stored ? Answer() : ServerEvents::NotStored();
}

std::int64_t NumberAttribute(const EventCall& call, GE::Key key) { return WholeNumber(call.request.Find(key)); }
std::string TextAttribute(const EventCall& call, GE::Key key) { return call.request.GetString(key); }

bool StoreMoney(const EventCall& call, Record& record, std::int64_t requested, const Log& log)
{
    // A total is weighed against what is stored only: a record or purse that could not be read
    // would pass its defaults (900 coins, a purse of 999) for the player's.
    std::optional<ServerStore::Purse> stored = call.store.PurseOf(call.player);
    // An empty purse or an unread record ends here, before anything is changed or written.
    if (!record.Read() || !stored)
        return false;
    ServerStore::Purse& known = *stored;
    const std::int64_t purse = std::max<std::int64_t>(0, record.Number(K::kPurseSize, DefaultPurseSize));
    const std::int64_t before = record.Number(K::kMoney, DefaultMoney);
    const std::int64_t after = std::clamp<std::int64_t>(requested, 0, purse);
    // A new window starts when the old one has run out, and also when the clock stands before its
    // start; otherwise a clock set back would keep the old allowance in use until time caught up.
    if (call.now - known.windowStart >= UnverifiedWindowSeconds || call.now < known.windowStart)
    {
        known.windowStart = call.now;
        known.unverified = 0;
    }
    // The rise is measured from the clamped total, not the requested one. With 900 held, a purse
    // of 999 and 1200 requested, after is 999 and the rise 99; a credit of 50 pays 50 of it and
    // the other 49 count against the window's allowance.
    const std::int64_t rise = after - before;
    if (rise > 0)
    {
        const std::int64_t fromCredit = std::min(known.credit, rise);
        const std::int64_t unverified = rise - fromCredit;
        if (known.unverified + unverified > UnverifiedGainLimit)
        {
            log("money of " + std::string(call.userId) + ": " + std::to_string(before) + " -> " +
                std::to_string(requested) + " refused (does not follow)");
            // Leaving here writes nothing: the credit, the allowance and the record stay as
            // stored, and a window restarted above is simply restarted again by the next call.
            return false;
        }
        known.credit -= fromCredit;
        known.unverified += unverified;
    }
    else
        known.spent = std::min<std::int64_t>(known.spent - rise, purse);
    record.SetNumber(K::kMoney, after);
    // Save writes the whole record, so changes the handler made to it earlier are stored along
    // with the money. The calls stop at the first failure, which may leave the purse written and
    // the record not; the handler must therefore let the event fail on false.
    if (!call.store.SetPurse(call.player, known) || !record.Save() ||
        !call.store.LogMoney(call.player, {std::string(call.eventKey), requested, before, after}))
        return false;
    // The callback holds its own copies of log and of the finished line, so it needs neither call
    // nor this frame to be alive when it runs.
    call.store.OnceStored([log, line = "money of " + std::string(call.userId) + ": " + std::to_string(before) + " -> " +
                                       std::to_string(after) +
                                       (after != requested ? " (asked " + std::to_string(requested) + ")" : std::string())] {
        log(line);
    });
    return true;
}

bool GrantCredit(const EventCall& call, std::int64_t coins)
{
    std::optional<ServerStore::Purse> known = call.store.PurseOf(call.player);
    if (!known)
        return false;
    // Negative coins count as 0, so a grant cannot take credit away, and the sum stops at
    // CreditLimit.
    known->credit = std::min<std::int64_t>(known->credit + std::max<std::int64_t>(0, coins), CreditLimit);
    return call.store.SetPurse(call.player, *known);
}

// An unknown player gives an empty name, the same as a player whose name is empty.
std::string DisplayNameOf(ServerStore& store, std::int64_t player)
{
    std::optional<ServerStore::Player> row = store.PlayerById(player);
    return row ? row->displayName : std::string();
}

// An unrated maze averages 0, which also keeps a division by zero, and so a NaN, out of the JSON.
double AverageRating(const ServerStore::Maze& maze)
{
    return maze.ratingCount > 0 ? maze.ratingSum / double(maze.ratingCount) : 0.0;
}

void InMazeFormOrder(std::vector<BackendJson::TextMember>& members)
{
    static constexpr GE::Key Form[] = {K::kVersion, K::kTitle, K::kCost,  K::kMazeId, K::kUserId,
                                       K::kUserName, K::kAppVersion, K::kTheme, K::kPrize, K::kWidth,
                                       K::kHeight,  K::kPlays,  K::kRating, K::kTiles};
    // The rank is the place in Form: title is 1, tiles 13, and a name not found gets 14, past them
    // all. Such names tie with one another, so only a stable sort keeps them in the order they
    // came.
    auto rank = [](std::string_view key) {
        return std::size_t(std::find(std::begin(Form), std::end(Form), key) - std::begin(Form));
    };
    std::stable_sort(members.begin(), members.end(),
                     [&](const BackendJson::TextMember& a, const BackendJson::TextMember& b) { return rank(a.first) < rank(b.first); });
}

Value MazeObject(const ServerStore::Maze& maze)
{
    // The stored dictionary goes out member by member as its text stands (checked, not rebuilt):
    // only the title is read, to be shown within its length.
    Value out = Object();
    // A stored text that is no object gives an empty list, and the answer then holds the counters
    // alone.
    std::vector<BackendJson::TextMember> members = BackendJson::ObjectMembers(maze.json).value_or(std::vector<BackendJson::TextMember>{});
    InMazeFormOrder(members);
    for (BackendJson::TextMember& member : members)
    {
        // A title that is not a string is not reworked; it goes out as its text stands, like the
        // other members.
        std::optional<Value> title = std::string_view(member.first) == K::kTitle ? BackendJson::Parse(member.second) : std::nullopt;
        if (title && title->IsString())
            out.AppendMember(std::move(member.first),
                             Value(ServerTexts::Shown(title->AsString(), Corlith::MazeLimits::kMaxTitleLength)));
        else
            out.AppendMember(std::move(member.first), Value::MakeWritten(std::string(member.second)));
    }
    // Set after the copied members, so that the row's counters replace whatever plays and rating
    // the stored text carries.
    out.Set(K::kPlays, Value(maze.plays));
    out.Set(K::kRating, Value(AverageRating(maze)));
    out.Set(K::kRatingCount, Value(maze.ratingCount));
    return out;
}

// The flag is taken on trust from the caller: it must be true only for the maze's author, since it
// adds the draft state, the losses and the uncollected coins.
Value MazeSummary(const ServerStore::Maze& maze, bool own)
{
    Value summary = Object();
    summary.Set(K::kTitle, Value(ServerTexts::Shown(maze.title, Corlith::MazeLimits::kMaxTitleLength)));
    summary.Set(K::kMazeId, Value(maze.mazeId));
    summary.Set(K::kUserId, Value(maze.authorUserId));
    summary.Set(K::kUserName, Value(ServerTexts::Shown(maze.authorName, Corlith::MazeLimits::kMaxDisplayNameLength)));
    summary.Set(K::kDate, Value(maze.date));
    if (!maze.prize.empty())
        summary.Set(K::kPrize, Value(maze.prize));
    if (!maze.thumb.empty())
        summary.Set(K::kThumb, Value(maze.thumb));
    summary.Set(K::kPlays, Value(maze.plays));
    summary.Set(K::kRating, Value(AverageRating(maze)));
    summary.Set(K::kRatingCount, Value(maze.ratingCount));
    if (own)
    {
        summary.Set(K::kPublished, Value(maze.published));
        summary.Set(K::kLosses, Value(maze.losses));
        summary.Set(K::kUncollectedCoins, Value(maze.uncollectedCoins));
    }
    return summary;
}

// Keys are picked by name rather than private ones removed, so a key newly added to the record
// stays hidden until it is listed here. Unreadable script data gives an empty look.
Value PublicLook(std::string_view scriptData)
{
    Value look = Object();
    if (std::optional<Value> data = BackendJson::Parse(scriptData); data && data->IsObject())
        for (GE::Key key : {K::kTitle, K::kHead, K::kBody, K::kSkin})
            if (const Value* value = data->Find(key))
                look.Set(key, *value);
    return look;
}

namespace
{
namespace L = Corlith::MazeLimits;

// The whole text must be one number: "12x" gives nothing because the end is not reached, and 1e999
// gives nothing because it is out of range. from_chars takes its end from the view, so the text
// needs no terminating NUL.
std::optional<double> NumberText(std::string_view text)
{
    double number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

// A null drawing stands for an element that is not a string and is told like bad base64 or an
// unknown header. The order of the tests matters: DrawingHeaderSize has to run before w and h are
// compared.
std::string DrawingProblem(const std::string* drawing)
{
    std::optional<std::string> bytes = drawing ? BackendCrypto::FromBase64(*drawing) : std::nullopt;
    std::uint32_t w = 0, h = 0;
    if (!bytes || L::DrawingHeaderSize(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), w, h) ==
                      L::DrawingFormat::kUnknown ||
        w > L::kMaxDrawingSide || h > L::kMaxDrawingSide)
        return "a drawing that is no PNG or JPEG of at most " + std::to_string(L::kMaxDrawingSide) + " pixels a side";
    return {};
}

// Walks a maze's text once. The text comes in any order of members, while the problem told is the
// first in a fixed order (the sides, the title, the thumb, the prize, then tile by tile the hint, the
// items' list, the count, then item by item its id, texts and drawings): each part keeps its first
// problem and they are weighed when it closes.
class MazeWalker final : public BackendJson::Walker
{
public:
    explicit MazeWalker(MazeText& out) : m_out(out) {}

    // The reader keeps the key until its value has been read: a pointer to it is enough.
    void Key(int level, const std::string& key) override
    {
        // Levels count from the outer value at 0. In {"tiles":[{"hint":"x"}]} tiles is at level 1,
        // the tile at 2 and hint at 3; the tile has no key, so growing the list for hint fills
        // level 2 with the empty key instead of a null pointer.
        if (std::size_t(level) >= m_keys.size())
            m_keys.resize(std::size_t(level) + 1, &m_noKey);
        m_keys[std::size_t(level)] = &key;
    }

    void Open(int level, bool array) override
    {
        // Place looks at the role one level up, which is already stored because a container opens
        // before its contents. The role stored here replaces that of an earlier container at the
        // same level.
        const Role role = Place(level, array ? '[' : '{', nullptr, nullptr);
        if (std::size_t(level) >= m_roles.size())
            m_roles.resize(std::size_t(level) + 1);
        m_roles[std::size_t(level)] = role;
        if (role == Role::Tile)
            m_tile = {};
        else if (role == Role::Item)
            m_item = {};
        // One counter per role is enough because a list never lies inside another of its own role,
        // but it must restart for each tile and item.
        if (role == Role::Tiles || role == Role::Items || role == Role::Texts || role == Role::Drawings)
            m_counts[int(role)] = 0;
    }

    void Close(int level, std::string_view text) override
    {
        const Role role = m_roles[std::size_t(level)];
        switch (role)
        {
        case Role::Maze: m_isObject = true; break;
        case Role::Tiles:
            // The count is complete only at the closing bracket, so limits on lists are tested
            // here and not as elements arrive.
            if (m_counts[int(role)] > std::size_t(L::kMaxGridSide * L::kMaxGridSide))
                m_tilesShape = "tiles beyond the grid";
            break;
        case Role::Items:
            if (m_counts[int(role)] > std::size_t(L::kMaxItemsPerTile))
                m_tile.items = ItemsOnATile();
            else
            {
                m_tile.hasItems = true;
                m_tile.itemCount = m_counts[int(role)];
            }
            break;
        case Role::Texts:
            // This overwrites a problem already found in a single text, since the excess count is
            // told first; the drawings below work the same way.
            if (m_counts[int(role)] > L::kMaxInputsPerItem)
                m_item.texts = TextsOnAnItem();
            break;
        case Role::Drawings:
            if (m_counts[int(role)] > L::kMaxInputsPerItem)
                m_item.drawings = DrawingsOnAnItem();
            break;
        case Role::Item:
            // Only the first faulty item of a tile is kept, and within it the id comes before the
            // texts and the texts before the drawings.
            if (m_tile.firstItem.empty())
                m_tile.firstItem = !m_item.id.empty() ? m_item.id : !m_item.texts.empty() ? m_item.texts : m_item.drawings;
            break;
        case Role::Tile: CloseTile(); break;
        case Role::Other: break;
        }
        // A member that is an object or array is recorded when it closes, as only then is its full
        // text known; plain values are recorded in Scalar. The key is copied because the pointer
        // holds only until the value has been read. Testing level first keeps m_roles[0] from
        // being read when the outer value is a lone scalar.
        if (level == 1 && m_roles[0] == Role::Maze)
            m_out.members.emplace_back(*m_keys[1], text);
    }

    void Scalar(int level, std::string_view text, const std::string* string) override
    {
        Place(level, text.empty() ? ' ' : text[0], string, &text);
        if (level == 1 && m_roles[0] == Role::Maze)
            m_out.members.emplace_back(*m_keys[1], text);
    }

    bool IsObject() const { return m_isObject; }

    // The first problem in the fixed order, once the walk is done.
    std::string Problem() const
    {
        if (!m_side.empty())
            return m_side;
        // The title is checked here and not when it is met, so a maze without one is checked as an
        // empty title.
        if (const std::string problem = ServerTexts::Problem(m_out.title, L::kMaxTitleLength); !problem.empty())
            return "title " + problem;
        if (!m_thumb.empty())
            return m_thumb;
        if (!m_prize.empty())
            return m_prize;
        if (!m_tilesShape.empty())
            return m_tilesShape;
        return m_firstTile;
    }

private:
    // The values index m_counts, whose size is taken from Other, so Other must stay last.
    enum class Role : std::uint8_t { Maze, Tiles, Tile, Items, Item, Texts, Drawings, Other };

    // What one tile has shown so far, cleared when the next tile opens. hasItems is set only for a
    // list within the limit, and firstItem holds the first problem among its items.
    struct Tile
    {
        std::string hint, items, firstItem;
        bool hasItems = false;
        std::size_t itemCount = 0;
    };
    struct Item
    {
        std::string id, texts, drawings;
    };

    static std::string ItemsOnATile() { return "more than " + std::to_string(L::kMaxItemsPerTile) + " items on a tile"; }
    static std::string TextsOnAnItem() { return "more than " + std::to_string(L::kMaxInputsPerItem) + " texts on an item"; }
    static std::string DrawingsOnAnItem()
    {
        return "more than " + std::to_string(L::kMaxInputsPerItem) + " drawings on an item";
    }

    // The role of a value that begins with first at level, and what a scalar (text, string) says.
    Role Place(int level, char first, const std::string* string, const std::string_view* text)
    {
        const bool container = first == '{' || first == '[';
        // The reader has already split the text into JSON values, so a scalar that begins with no
        // quote, t, f or n can only be a number.
        const bool number = !container && first != '"' && first != 't' && first != 'f' && first != 'n';
        if (level == 0)
            return first == '{' ? Role::Maze : Role::Other;
        const Role parent = m_roles[std::size_t(level - 1)];
        // Only an object's member has a key, told just before its value.
        const bool member = parent == Role::Maze || parent == Role::Tile || parent == Role::Item;
        const std::string& key = member && level < int(m_keys.size()) ? *m_keys[std::size_t(level)] : m_noKey;
        switch (parent)
        {
        case Role::Maze:
            if (key == "width" || key == "height")
            {
                // A side that is not a number has no value and fails like one out of range:
                // "width":"12" begins with a quote, so it is a problem even though 12 might fit.
                const std::optional<double> side = number && text ? NumberText(*text) : std::nullopt;
                if (m_side.empty() && (!side || *side < 1 || *side > L::kMaxGridSide))
                    m_side = "grid side beyond " + std::to_string(L::kMaxGridSide);
            }
            else if (key == "title" && string)
                m_out.title = *string;
            else if (key == "mazeId" && string)
                m_out.mazeId = *string;
            else if (key == "prize" && string)
            {
                m_out.prize = *string;
                if (string->size() > MaxPrizeBytes)
                    m_prize = "prize longer than " + std::to_string(MaxPrizeBytes) + " bytes";
            }
            else if (key == "thumb")
            {
                if (string)
                    m_out.thumb = *string;
                // The thumb must be a string, so null, a number or an object is told as too large,
                // whereas an empty string passes.
                if (!string || string->size() > MaxThumbBytes)
                    m_thumb = "thumb larger than " + std::to_string(MaxThumbBytes) + " bytes";
            }
            else if (key == "tiles")
            {
                if (first == '[')
                    return Role::Tiles;
                m_tilesShape = "tiles beyond the grid";
            }
            // Whatever is not named above becomes Other, and so does everything inside it: a
            // "hint" or "items" deep in an unrelated member is never mistaken for a tile's.
            return Role::Other;
        case Role::Tiles:
            // Elements of every kind count, including null and numbers, so a list cannot pass its
            // limit by holding things that are not tiles.
            ++m_counts[int(Role::Tiles)];
            return first == '{' ? Role::Tile : Role::Other;
        case Role::Tile:
            if (key == "hint" && string)
            {
                if (const std::string problem = ServerTexts::Problem(*string, L::kMaxHintLength); !problem.empty())
                    m_tile.hint = "a hint " + problem;
            }
            else if (key == "items")
            {
                if (first == '[')
                    return Role::Items;
                m_tile.items = ItemsOnATile();
            }
            return Role::Other;
        case Role::Items:
            ++m_counts[int(Role::Items)];
            return first == '{' ? Role::Item : Role::Other;
        case Role::Item:
            if (key == "id" && number && text)
            {
                if (const std::optional<double> id = NumberText(*text); id && *id > L::kMaxItemId)
                    m_item.id = "an item id above " + std::to_string(L::kMaxItemId);
            }
            else if (key == "texts")
            {
                if (first == '[')
                    return Role::Texts;
                m_item.texts = TextsOnAnItem();
            }
            else if (key == "doodles")
            {
                if (first == '[')
                    return Role::Drawings;
                m_item.drawings = DrawingsOnAnItem();
            }
            return Role::Other;
        case Role::Texts:
            ++m_counts[int(Role::Texts)];
            // Elements that are not strings are counted but not read; once a problem is kept,
            // later texts are not checked.
            if (string && m_item.texts.empty())
                if (const std::string problem = ServerTexts::Problem(*string, L::kMaxMessageLength); !problem.empty())
                    m_item.texts = "a text " + problem;
            return Role::Other;
        case Role::Drawings:
            ++m_counts[int(Role::Drawings)];
            // The test for an earlier problem also spares decoding the item's remaining drawings.
            if (m_item.drawings.empty())
                m_item.drawings = DrawingProblem(string);
            return Role::Other;
        case Role::Other: return Role::Other;
        }
        return Role::Other;
    }

    void CloseTile()
    {
        // After the first faulty tile the rest are ignored, so the running item total need not be
        // right any longer.
        if (!m_firstTile.empty())
            return;
        if (!m_tile.hint.empty())
            m_firstTile = m_tile.hint;
        else if (!m_tile.items.empty())
            m_firstTile = m_tile.items;
        else if (m_tile.hasItems)
        {
            // The total covers the tiles up to this one, and going over it is told before a
            // problem inside this tile's own items.
            m_itemCount += m_tile.itemCount;
            if (m_itemCount > std::size_t(L::kMaxItemsPerMaze))
                m_firstTile = "more than " + std::to_string(L::kMaxItemsPerMaze) + " items";
            else
                m_firstTile = m_tile.firstItem;
        }
    }

    // Filled while the walk runs, so the MazeText must outlive the walker.
    MazeText& m_out;
    std::vector<const std::string*> m_keys; // the key of the member being read at each level
    // The role of the container last opened at each level; entries deeper than the present value
    // may be left over from earlier ones.
    std::vector<Role> m_roles;
    const std::string m_noKey;
    std::size_t m_counts[int(Role::Other) + 1] = {};
    bool m_isObject = false;
    std::string m_side, m_thumb, m_prize, m_tilesShape, m_firstTile;
    Tile m_tile;
    Item m_item;
    std::size_t m_itemCount = 0;
};
} // namespace

// A maze beyond the limits still comes back, with problem set; only text that is malformed or no
// object gives nothing. Callers have to test both.
std::optional<MazeText> ReadMazeText(std::string_view text, std::string* error)
{
    MazeText out;
    MazeWalker walker(out);
    if (!BackendJson::Walk(text, walker, error))
        return std::nullopt;
    if (!walker.IsObject())
    {
        if (error)
            *error = "not an object";
        return std::nullopt;
    }
    out.problem = walker.Problem();
    return out;
}

bool Visible(const EventCall& call, const ServerStore::Maze& maze)
{
    return maze.published || maze.author == 0 || maze.author == call.player;
}

std::optional<ServerStore::Maze> VisibleMaze(const EventCall& call, std::string_view mazeId, ServerStore::Dictionary dictionary)
{
    // The row is fetched first and judged after, so an id that does not exist and one that is
    // hidden end in the same empty result.
    std::optional<ServerStore::Maze> maze = call.store.MazeById(mazeId, dictionary);
    if (maze && !Visible(call, *maze))
        maze.reset();
    return maze;
}

std::optional<ServerStore::Replay> VisibleReplay(const EventCall& call, std::string_view replayId,
                                                 ServerStore::Dictionary dictionary)
{
    std::optional<ServerStore::Replay> replay = call.store.ReplayById(replayId, dictionary);
    // The caller's own replay passes without a look at its maze, so it stays readable when that
    // maze is another player's draft. For the others only the maze's row matters, hence its
    // dictionary is left.
    if (replay && replay->player != call.player && !VisibleMaze(call, replay->mazeId, ServerStore::Dictionary::Left))
        replay.reset();
    return replay;
}

bool HasControlCharacter(std::string_view text)
{
    // C0, DEL and C1 (U+0080 to U+009F). Texts are UTF-8, where C2 only ever leads a character and
    // C2 80 to C2 9F are the C1 characters.
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // The cast is needed: where char is signed, bytes from 0x80 up would be negative, fall
        // below 0x20 and have all text beyond ASCII refused.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f)
            return true;
        // C2 85 is refused, while C2 A0, a no-break space, passes, as does C3 A9 (é), whose lead
        // byte differs. A C2 at the very end has no next byte to read.
        if (c == 0xc2 && i + 1 < text.size())
            if (const auto next = static_cast<unsigned char>(text[i + 1]); next >= 0x80 && next <= 0x9f)
                return true;
    }
    return false;
}

std::optional<Value> IdRefusal(const EventCall& call)
{
    // Attributes that are missing or not strings are passed over here, and the first bad one in
    // this order names the refusal.
    for (GE::Key key : {K::kMazeId, K::kReplayId, K::kUserId, K::kSolverId, K::kUniqueId, K::kFromUserId, K::kRegardingId})
        if (const Value* id = call.request.Find(key); id && id->IsString() && HasControlCharacter(id->AsString()))
            return Refuse(key, "control character");
    return std::nullopt;
}

// The refusal is written only when the result is empty; on success it keeps whatever the caller
// put in it. Another player's maze is reset after the refusal is set, so its row never reaches the
// handler.
std::optional<ServerStore::Maze> OwnMaze(const EventCall& call, Value& refusal, ServerStore::Dictionary dictionary)
{
    std::optional<ServerStore::Maze> maze = call.store.MazeById(TextAttribute(call, K::kMazeId), dictionary);
    if (!maze)
        refusal = Refuse(K::kMazeId, "unknown");
    else if (maze->author != call.player)
        refusal = Refuse(K::kMazeId, "not yours"), maze.reset();
    return maze;
}

// The texts are copied from the request unchecked, apart from the sender's name being cut to
// length; MessageRefusal holds the checks and has to be asked first.
Value InboxMessage(const EventCall& call, std::string_view sender)
{
    Value data = Object();
    data.Set(K::kTitle, Value(ServerTexts::Shown(sender, Corlith::MazeLimits::kMaxDisplayNameLength)));
    data.Set(K::kMessageText, Value(TextAttribute(call, K::kMessageText)));
    data.Set(K::kButtonAction, Value(TextAttribute(call, K::kButtonAction)));
    // The sender's id is the session's, so a fromUserId given in the request has no effect.
    data.Set(K::kFromUserId, Value(call.userId));
    data.Set(K::kRegardingId, Value(TextAttribute(call, K::kRegardingId)));
    // The inbox shows the message's age and counts it unread by this time.
    data.Set(K::kDate, Value(call.now));
    Value message = Object();
    message.Set(P::kType, Value(GE::kScriptMessage));
    message.Set(P::kMessageId, Value(BackendCrypto::RandomHex(12)));
    message.Set(K::kNotification, Value(true));
    message.Set(K::kSummary, Value(TextAttribute(call, K::kMessageText)));
    message.Set(P::kData, std::move(data));
    message.Set(P::kExtCode, Value(""));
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
    // This comes last because it also counts the message: one refused above for its text or fields
    // uses up nothing of the hour's limit. For the same reason the function must be called once
    // per message.
    if (!call.store.NoteMessageSent(call.player, call.now, MaxMessagesPerHour))
        return Refuse(K::kMessageText, "more than " + std::to_string(MaxMessagesPerHour) + " messages this hour");
    return std::nullopt;
}

// Taken by value, so a caller can move its vector in and the elements are moved on without a copy;
// an empty vector gives an empty array.
Value List(std::vector<Value> elements)
{
    Value list = Value::MakeArray();
    for (Value& element : elements)
        list.Append(std::move(element));
    return list;
}
} // namespace Zanth::GameServer::EventHelpers
