// The game's events, the handlers of each area a table of their own.
#include "Tools/BackendServer/GameEvents.h"
#include "Game/Wire/BackendProtocol.h"
#include "Game/Wire/GameEvents.h"
#include "Game/Wire/MazeLimits.h"

#include "Tools/BackendServer/BackendServer.h"
#include "Tools/BackendServer/GameEventHelpers.h"
#include "Tools/BackendServer/MazeCost.h"
#include "Tools/BackendServer/ServerCrypto.h"
#include "Tools/BackendServer/ServerStore.h"
#include "Tools/BackendServer/ServerTexts.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace Zanth::GameServer
{
namespace P = Corlith::BackendProtocol;

namespace
{
using Table = std::vector<std::pair<std::string, EventHandler>>;

// Each group function appends its handlers to the table that Handlers() later wraps and returns.
// The handlers run long after this function has ended, so those that log capture the Log by copy;
// capturing the reference parameter would leave them with a dangling one.
void RecordHandlers(Table& h, const Log& log)
{
    // The key is copied into a std::string, so the table owns its names. The reference to the
    // table is used just while this function runs and must not find its way into a handler.
    auto add = [&h](const GE::Event& event, EventHandler handler) { h.emplace_back(std::string(event.key), std::move(handler)); };
    // ---- the record ----
    add(GE::kSaveMoney, [log](const EventCall& call) {
        // StoreMoney decides whether the reported total is acceptable and works on this record.
        // The handler calls no Save of its own, so a false result is the sole sign that the total
        // was turned down.
        Record record(call.store, call.player);
        if (!StoreMoney(call, record, NumberAttribute(call, K::kMoney), log))
            return Refuse(K::kMoney, "does not follow");
        return Answer();
    });
    // The purse only grows, up to the largest the shop sells. This server sees no purchase it could
    // verify, so a larger purse is only room: its coins must follow like any other total.
    add(GE::kSetPurseSizeAndMoney, [log](const EventCall& call) {
        Record record(call.store, call.player);
        // A record without a purse size counts as having the default one, and a negative stored
        // size is raised to 0 before the comparison.
        const std::int64_t old = std::max<std::int64_t>(0, record.Number(K::kPurseSize, DefaultPurseSize));
        const std::int64_t size = NumberAttribute(call, K::kPurseSize);
        // The same size again is accepted, so a repeated request can still report its money; a
        // smaller size is refused before anything in the record changes.
        if (size < old || size > MaxPurseSize)
            return Refuse(K::kPurseSize, "out of range");
        // The new size goes into the record before StoreMoney gets it, so the money is handled
        // with the larger purse already in place. If the money is refused, the handler returns
        // without saving the changed record itself.
        record.SetNumber(K::kPurseSize, size);
        if (!StoreMoney(call, record, NumberAttribute(call, K::kMoney), log))
            return Refuse(K::kMoney, "does not follow");
        return Answer();
    });
    // The list is rebuilt with exactly three entries, whatever length the stored one had. Missions
    // already done stay done: with [1, 0, 0] stored and index 2 reported, the result is [1, 0, 1].
    add(GE::kCompleteMission, [](const EventCall& call) {
        const std::int64_t index = NumberAttribute(call, K::kMissionNumber);
        if (index < 0 || index > 2)
            return Refuse(K::kMissionNumber, "out of range");
        Record record(call.store, call.player);
        Value missions = Value::MakeArray();
        // This points into the record's own data, so the new list is built separately and set
        // after the loop, once the old one is no longer read.
        const Value* old = record.Data().Find(K::kMissionsCompleted);
        for (std::size_t i = 0; i < 3; ++i)
        {
            // A missing list, one that is not an array, or one that is too short reads as not done
            // for the entries it lacks.
            const bool done = std::int64_t(i) == index ||
                              (old && old->IsArray() && i < old->Elements().size() && WholeNumber(&old->Elements()[i]) != 0);
            missions.Append(Value(std::int64_t(done ? 1 : 0)));
        }
        record.Data().Set(K::kMissionsCompleted, std::move(missions));
        return AnswerIfStored(record.Save());
    });
    add(GE::kLevelUp, [](const EventCall& call) {
        const std::int64_t level = NumberAttribute(call, K::kLevel);
        if (level < 1)
            return Refuse(K::kLevel, "out of range");
        Record record(call.store, call.player);
        // The reported level is the one just finished, so the player stands at the next. The
        // maximum keeps a late or repeated report from lowering the level: with 3 stored,
        // finishing 4 gives 5; with 5 stored, finishing 2 again leaves 5.
        record.SetNumber(K::kLvl, std::max(record.Number(K::kLvl, 1), level + 1));
        // The missions belong to the current level, so all three start again as not done, in the
        // same three-entry form that completing a mission writes.
        record.Data().Set(K::kMissionsCompleted, List({Value(0), Value(0), Value(0)}));
        return AnswerIfStored(record.Save());
    });
    // When the player last opened the inbox, on the server's clock (the clock of the messages' dates): a
    // device that has lost its own copy counts the new messages from it.
    add(GE::kMarkInboxRead, [](const EventCall& call) {
        Record record(call.store, call.player);
        record.SetNumber(K::kInboxReadTime, call.now);
        return AnswerIfStored(record.Save());
    });
    // Makes a handler that copies one text attribute into one record field. The inner lambda holds
    // both keys by value because the outer call's parameters are gone by the time an event
    // arrives.
    auto textSetter = [](GE::Key attribute, GE::Key recordKey) {
        return [attribute, recordKey](const EventCall& call) {
            Record record(call.store, call.player);
            record.SetText(recordKey, TextAttribute(call, attribute));
            return AnswerIfStored(record.Save());
        };
    };
    add(GE::kSaveTitle, textSetter(K::kTitle, K::kTitle));
    // Makes a handler that adds one name to a list in the record. An empty name is refused before
    // the record is opened, under the attribute's own key, so the answer tells which attribute was
    // missing.
    auto listAdder = [](GE::Key attribute, GE::Key recordKey) {
        return [attribute, recordKey](const EventCall& call) {
            const std::string value = TextAttribute(call, attribute);
            if (value.empty())
                return Refuse(attribute, "required");
            Record record(call.store, call.player);
            // Only the theme list is given the starter theme as its third argument; the prizes,
            // heads and bodies pass an empty list.
            record.AddToList(recordKey, value,
                             recordKey == K::kUnlockedThemes ? std::vector<std::string>{std::string(GE::kStarterTheme)}
                                                             : std::vector<std::string>{});
            return AnswerIfStored(record.Save());
        };
    };
    add(GE::kAddPrize, listAdder(K::kPrize, K::kUnlockedPrizes));
    add(GE::kPurchaseHead, listAdder(K::kHeadName, K::kUnlockedHeads));
    add(GE::kPurchaseBody, listAdder(K::kBodyName, K::kUnlockedBodies));
    add(GE::kUnlockTheme, listAdder(K::kTheme, K::kUnlockedThemes));
    // Head, body and skin are set on one record and written by a single Save, so they are stored
    // together and one result answers for all three.
    add(GE::kSaveCharacter, [](const EventCall& call) {
        Record record(call.store, call.player);
        record.SetText(K::kHead, TextAttribute(call, K::kHead));
        record.SetText(K::kBody, TextAttribute(call, K::kBody));
        record.SetNumber(K::kSkin, NumberAttribute(call, K::kSkin));
        return AnswerIfStored(record.Save());
    });
    add(GE::kCheckDisplayName, [](const EventCall& call) {
        // A taken name is not a refusal: the request succeeds either way, and the flag is present
        // only when the name is taken. Absence of the flag means the name was not found taken.
        Value data = Object();
        if (call.store.DisplayNameTaken(TextAttribute(call, K::kDisplayName), call.player))
            data.Set(K::kNameTaken, Value(true));
        return Answer(std::move(data));
    });
    add(GE::kResetPlayer, [](const EventCall& call) {
        // The name is cleared only if clearing the script data succeeded, because && stops at the
        // first failure. The player is told of success only when both calls report it.
        return AnswerIfStored(call.store.SetScriptData(call.player, "") && call.store.SetDisplayName(call.player, ""));
    });
}

// Storing a maze: the session's player's, within what one player may store.
Value SaveMaze(const EventCall& call)
{
    // The maze usually comes as its text, checked but not built (the server needs few of its fields);
    // a maze read into values is written out and read the same way.
    const Value* given = call.request.Find(K::kMaze);
    // Two forms are accepted: an object already read into values, and a value still held as its
    // written text. Anything else, a missing member included, is refused here, so the lines below
    // can tell the two apart by IsObject() alone.
    if (given == nullptr || !(given->IsObject() || given->GetKind() == Value::Kind::Written))
        return Refuse(K::kMaze, "required");
    // Held in a named string so that the text lives until the function returns, past the last use
    // of the parsed maze. It stays empty when the maze came as written text.
    const std::string written = given->IsObject() ? BackendJson::Write(*given) : std::string();
    std::optional<MazeText> maze = ReadMazeText(given->IsObject() ? written : given->WrittenText());
    if (!maze)
        return Refuse(K::kMaze, "required");
    const std::string& mazeId = maze->mazeId;
    if (mazeId.empty())
        return Refuse(K::kMazeId, "required");
    if (HasControlCharacter(mazeId))
        return Refuse(K::kMazeId, "control character");
    // ReadMazeText can return a maze and still report a problem with it. The ID is checked first,
    // so a maze with both faults is refused for its ID.
    if (!maze->problem.empty())
        return Refuse(K::kMaze, maze->problem);
    // The author is the session's player, whatever the dictionary names. The dictionary is stored
    // as its members came, in the maze form's order, with the author's fields set here.
    const ServerStore::MazeSaver saver = call.store.MazeSaverOf(call.player, mazeId);
    const std::string& userName = saver.displayName;
    // The values of the members are JSON text, not plain strings, so the ID and name are written
    // as JSON here, which adds the quotes and escapes.
    const std::string userIdText = BackendJson::Write(Value(call.userId));
    const std::string userNameText = BackendJson::Write(Value(userName));
    std::vector<BackendJson::TextMember> members;
    // Room for the maze's own members plus the two author fields added after the loop.
    members.reserve(maze->members.size() + 2);
    // The author fields the client sent are dropped, so the finished dictionary holds one of each
    // and they are the session's.
    for (const auto& [key, value] : maze->members)
        if (std::string_view(key) != K::kUserId && std::string_view(key) != K::kUserName)
            members.emplace_back(key, value);
    members.emplace_back(K::kUserId, userIdText);
    members.emplace_back(K::kUserName, userNameText);
    // The author fields were just appended at the end, so the ordering has to come after them.
    InMazeFormOrder(members);
    std::string text = "{";
    for (const auto& [key, value] : members)
    {
        // The text starts as a lone brace, so a size above 1 means a member has been written and a
        // comma is due. Two members a and b come out as {"a":1,"b":2}, and none at all as {}.
        if (text.size() > 1)
            text += ',';
        // The key is a plain string and is escaped here; the value is already JSON and is appended
        // as it stands. Writing the value again would turn it into a quoted string.
        text += BackendJson::Write(Value(key));
        text += ':';
        text += value;
    }
    text += '}';
    // Measured on the finished text, so the stamped ID and name count too, and in bytes rather
    // than characters. A text of exactly the limit is still accepted.
    if (text.size() > MaxMazeBytes)
        return Refuse(K::kMaze, "larger than " + std::to_string(MaxMazeBytes) + " bytes");
    const std::optional<std::int64_t>& author = saver.author;
    // No author means the ID is not in use yet. An ID that belongs to somebody else must be
    // refused before the store is written, or the save would replace that player's maze.
    if (author && *author != call.player)
        return Refuse(K::kMazeId, "not yours");
    // A new maze counts against what one player may store, published ones too: publishing costs
    // only the maze's items, so an empty maze is stored for nothing.
    if (!author)
    {
        // Only a new maze is counted, so a player at the limit can go on saving the mazes they
        // have. The new one is not in the counts yet, hence >=: with a limit of 10, the tenth
        // draft passes with 9 stored and the eleventh is refused.
        const ServerStore::OwnMazes own = call.store.OwnMazeCounts(call.player);
        if (own.drafts >= MaxDraftsPerPlayer)
            return Refuse(K::kMazeId, "more than " + std::to_string(MaxDraftsPerPlayer) + " drafts");
        if (own.all >= MaxMazesPerPlayer)
            return Refuse(K::kMazeId, "more than " + std::to_string(MaxMazesPerPlayer) + " mazes");
    }
    if (!call.store.SaveMaze(mazeId, call.player, text, maze->title, call.now,
                             ServerStore::MazeSummary{maze->prize, maze->thumb}))
        return Refuse(K::kMaze, "not stored");
    // The game plays a test or a publishing solve on the stored copy; a background save only needs
    // to know it is stored, so its answer names the maze without echoing it.
    Value data = Object();
    if (TextAttribute(call, K::kTestOrPublish) == GE::kTestOrPublishOn)
    {
        // Read back from the store rather than built from the request, so the game plays what was
        // really saved. If the maze cannot be read back, the answer has no maze member.
        if (std::optional<ServerStore::Maze> stored = call.store.MazeById(mazeId))
            data.Set(K::kMaze, MazeObject(*stored));
        return Answer(std::move(data));
    }
    Value saved = Object();
    saved.Set(K::kMazeId, Value(mazeId));
    saved.Set(K::kTitle, Value(maze->title));
    saved.Set(K::kUserId, Value(call.userId));
    saved.Set(K::kUserName, Value(userName));
    data.Set(K::kMaze, std::move(saved));
    return Answer(std::move(data));
}

// Storing a maze and finding mazes.
void MazeStoreHandlers(Table& h)
{
    auto add = [&h](const GE::Event& event, EventHandler handler) { h.emplace_back(std::string(event.key), std::move(handler)); };
    add(GE::kSaveMaze, &SaveMaze);
    add(GE::kGetMaze, [](const EventCall& call) {
        Value data = Object();
        // An unknown or hidden maze is answered with empty data, not with a refusal. The handler
        // asks for the full maze because its dictionary goes into the answer.
        if (std::optional<ServerStore::Maze> maze = VisibleMaze(call, TextAttribute(call, K::kMazeId)))
        {
            // The mark set on the session here is what CompleteMaze takes back with TakeServed
            // before it pays. No other handler in these tables sets it, so a maze obtained through
            // GetReplayMaze or a test save does not make a solve payable.
            data.Set(K::kMaze, MazeObject(*maze));
            // A solve is paid only after the session was served the maze to play.
            if (call.session)
                call.session->Served(maze->mazeId);
        }
        return Answer(std::move(data));
    });
    add(GE::kGetMazes, [](const EventCall& call) {
        ServerStore::MazeQuery query;
        const std::string author = TextAttribute(call, K::kUserId);
        // Without an author the query covers all authors. An author who does not exist must
        // therefore end here with an empty list; going on with the field unset would list
        // everybody's mazes.
        if (!author.empty())
        {
            std::optional<ServerStore::Player> player = call.store.PlayerByUserId(author);
            if (!player)
                return Answer([] { Value d = Object(); d.Set(K::kMazes, Value::MakeArray()); return d; }());
            query.author = player->id;
        }
        // The viewer is always the session's player, whereas the author filter and the solver
        // below come from the request.
        query.viewer = call.player;
        query.publishedOnly = TextAttribute(call, K::kPublishedOnly) == GE::kFlagOn;
        query.byPopularity = TextAttribute(call, K::kByPopularity) == GE::kFlagOn;
        query.search = TextAttribute(call, K::kSearch);
        if (HasControlCharacter(query.search))
            return Refuse(K::kSearch, "control character");
        // A negative skip is treated as the start of the list.
        query.offset = std::max<std::int64_t>(0, NumberAttribute(call, K::kSkip));
        // Nothing lies past the furthest page, and a title search needs a piece the index holds.
        if (query.offset > MaxMazeSkip ||
            (!query.search.empty() && Corlith::MazeLimits::Utf16Length(query.search) < MinSearchLength))
            return Answer([] { Value d = Object(); d.Set(K::kMazes, Value::MakeArray()); return d; }());
        // The page size is fixed by the server; the client moves through the list by raising the
        // skip.
        query.count = MazePage;
        // The solved list is that of the player named in the request, who need not be the
        // session's. If that player is unknown, or has no list of solved mazes, nothing is
        // excluded and the search goes on.
        if (TextAttribute(call, K::kHideSolved) == GE::kFlagOn)
            if (std::optional<ServerStore::Player> solver = call.store.PlayerByUserId(TextAttribute(call, K::kSolverId)))
            {
                Record record(call.store, solver->id);
                // The list is handed to the query as JSON text, written out while the record that
                // owns it is still alive.
                if (const Value* solved = record.Data().Find(K::kCompletedMazes); solved && solved->IsArray())
                    query.excludedJson = BackendJson::Write(*solved);
            }
        std::vector<Value> summaries;
        for (const ServerStore::Maze& maze : call.store.Mazes(query))
            summaries.push_back(MazeSummary(maze, maze.author == call.player));
        Value data = Object();
        data.Set(K::kMazes, List(std::move(summaries)));
        return Answer(std::move(data));
    });
}

// Deleting, publishing and unpublishing an own maze.
void MazePublishHandlers(Table& h, const Log& log)
{
    auto add = [&h](const GE::Event& event, EventHandler handler) { h.emplace_back(std::string(event.key), std::move(handler)); };
    add(GE::kDeleteMaze, [](const EventCall& call) {
        Value refusal;
        // OwnMaze fills in the refusal when it returns nothing, so that is answered as it is.
        // Deleting grants no credit for what publishing charged; that happens in UnpublishMaze
        // alone.
        if (!OwnMaze(call, refusal, ServerStore::Dictionary::Left))
            return refusal;
        call.store.DeleteMaze(TextAttribute(call, K::kMazeId));
        return Answer();
    });
    add(GE::kPublishMaze, [log](const EventCall& call) {
        Value refusal;
        // Unlike deleting and unpublishing, this asks for the maze with its dictionary, which is
        // needed below for counting the cost and for changing the title.
        std::optional<ServerStore::Maze> maze = OwnMaze(call, refusal);
        if (!maze)
            return refusal;
        const std::string title = TextAttribute(call, K::kTitle);
        if (const std::string problem = ServerTexts::Problem(title, Corlith::MazeLimits::kMaxTitleLength); !problem.empty())
            return Refuse(K::kTitle, problem);
        // Publishing costs what the maze's items cost, by the server's count; a maze published
        // already was paid for.
        if (!maze->published)
        {
            std::optional<Value> dict = BackendJson::Parse(maze->json);
            const std::int64_t cost = dict ? ItemCosts::Game().MazeCost(*dict) : 0;
            Record record(call.store, call.player);
            // The balance decides whether the player can pay, so a record that cannot be read must
            // stop the publishing; otherwise the default money would stand in for the real total.
            if (!record.Read())
                return ServerEvents::NotStored();
            const std::int64_t money = record.Number(K::kMoney, DefaultMoney);
            if (money < cost)
                return Refuse(K::kMoney, "not enough coins");
            // A free maze changes no money, so neither the record nor the money log is touched.
            // With 500 coins and a cost of 120, the record gets 380 and the log gets -120, 500 and
            // 380.
            if (cost > 0)
            {
                record.SetNumber(K::kMoney, money - cost);
                record.Save();
                call.store.LogMoney(call.player, {std::string(call.eventKey), -cost, money, money - cost});
                // The callback owns copies of the log and the finished line, so it does not depend
                // on the call or the maze, which are gone once the handler returns.
                call.store.OnceStored([log, line = "money of " + std::string(call.userId) + ": " + std::to_string(money) +
                                                   " -> " + std::to_string(money - cost) + " (publishing " + maze->mazeId + ")"] {
                    log(line);
                });
            }
            // Kept even when it is 0, since UnpublishMaze refunds this figure and not a fresh
            // count; a later change to item prices cannot alter the refund.
            call.store.SetMazeCharged(maze->mazeId, cost);
        }
        // The title is held twice, inside the dictionary and beside it, and both are replaced
        // together. An empty title in the request means the maze keeps the one it has.
        if (!title.empty())
        {
            std::optional<Value> dict = BackendJson::Parse(maze->json);
            if (dict && dict->IsObject())
                dict->Set(K::kTitle, Value(title));
            call.store.SetMazeTitle(maze->mazeId, title, dict ? BackendJson::Write(*dict) : maze->json);
        }
        call.store.SetMazePublished(maze->mazeId, true);
        call.store.SaveMaze(maze->mazeId, call.player, call.store.MazeById(maze->mazeId)->json,
                            title.empty() ? maze->title : title, call.now);
        Value data = Object();
        // Counted after the maze was marked as published, so the number includes it.
        data.Set(K::kMazesPublished, Value(call.store.CountMazes(call.player, true)));
        return Answer(std::move(data));
    });
    add(GE::kUnpublishMaze, [](const EventCall& call) {
        Value refusal;
        std::optional<ServerStore::Maze> maze = OwnMaze(call, refusal, ServerStore::Dictionary::Left);
        if (!maze)
            return refusal;
        // What publishing charged comes back once: an unpublished maze refunds nothing.
        std::int64_t refund = 0;
        // An already unpublished maze is answered with a refund of 0 rather than refused. With 120
        // charged, the first request gives back 120 and a second one 0.
        if (maze->published)
        {
            refund = std::max<std::int64_t>(0, maze->charged);
            call.store.SetMazePublished(maze->mazeId, false);
            // Clearing the charge along with the flag leaves nothing to be refunded until the maze
            // is published, and charged, again.
            call.store.SetMazeCharged(maze->mazeId, 0);
            GrantCredit(call, refund);
        }
        Value data = Object();
        data.Set(K::kRefund, Value(refund));
        return Answer(std::move(data));
    });
}

// Playing another's maze: its coins, its completion, tips and reports.
void MazePlayHandlers(Table& h, const Log& log)
{
    auto add = [&h](const GE::Event& event, EventHandler handler) { h.emplace_back(std::string(event.key), std::move(handler)); };
    add(GE::kCollectCoins, [](const EventCall& call) {
        Value refusal;
        std::optional<ServerStore::Maze> maze = OwnMaze(call, refusal, ServerStore::Dictionary::Left);
        if (!maze)
            return refusal;
        // One request collects at most CollectLimit. If 30 coins more than that are waiting, the
        // limit is granted and the 30 remain for the next request.
        const std::int64_t collected = std::min(maze->uncollectedCoins, CollectLimit);
        // The amount granted is subtracted instead of setting the jar to zero, so whatever lies
        // above the limit stays in it.
        call.store.AddToMaze(maze->mazeId, 0, 0, 0, 0, -collected);
        GrantCredit(call, collected);
        return Answer();
    });
    add(GE::kCompleteMaze, [log](const EventCall& call) {
        std::optional<ServerStore::Maze> maze = VisibleMaze(call, TextAttribute(call, K::kMazeId), ServerStore::Dictionary::Left);
        if (!maze)
            return Refuse(K::kMazeId, "unknown");
        Record record(call.store, call.player);
        // A play counts once per player and maze. Its pay-out needs a play: the session was served
        // the maze, the player was never paid for it, and only a few are paid an hour.
        const bool served = call.session && call.session->TakeServed(maze->mazeId);
        // Playing one's own maze counts for nothing, and a maze already in the player's list adds
        // no second play. The list is extended in the same step, so the next completion finds it
        // there.
        if (maze->author != call.player && !record.ListHolds(K::kCompletedMazes, maze->mazeId))
        {
            call.store.AddToMaze(maze->mazeId, 1, 0, 0, 0, 0);
            record.AddToList(K::kCompletedMazes, maze->mazeId);
            record.Save();
        }
        // Paying is separate from counting. A solve the session was not served is counted but not
        // paid; if the maze is served later and solved again, it is not counted a second time but
        // can still be paid.
        if (maze->author != call.player)
        {
            // PaySolve is asked only for a served maze, so an unserved one cannot use up the
            // player's single payment for it or a place in the hourly number.
            if (served && call.store.PaySolve(call.player, maze->mazeId, call.now, PaidSolvesPerHour))
                GrantCredit(call, SolveCreditLimit);
            else
                log("CompleteMaze of " + maze->mazeId + " by " + std::string(call.userId) +
                    (served ? ": paid before, or enough solves paid this hour" : ": not served to the session") +
                    "; nothing paid");
        }
        Value data = Object();
        // Taken from the same record that was just extended, so a first solve is already included.
        data.Set(K::kMazesSolved, Value(std::int64_t(record.ListSize(K::kCompletedMazes))));
        return Answer(std::move(data));
    });
    add(GE::kTipMaze, [](const EventCall& call) {
        std::optional<ServerStore::Maze> maze = VisibleMaze(call, TextAttribute(call, K::kMazeId), ServerStore::Dictionary::Left);
        if (!maze)
            return Refuse(K::kMazeId, "unknown");
        const std::int64_t tip = NumberAttribute(call, K::kRating);
        if (maze->author == call.player)
            return Refuse(K::kMazeId, "own maze");
        if (tip < 0 || tip > MaxTip)
            return Refuse(K::kRating, "out of range");
        // The tipper pays: first from coins already reported spent (the jar takes them one by one),
        // the rest from the total the server holds.
        Record record(call.store, call.player);
        // Both the record and the purse are needed to work out who pays what, so a failure to read
        // either one ends the request before anything is changed.
        std::optional<ServerStore::Purse> stored = call.store.PurseOf(call.player);
        if (!record.Read() || !stored)
            return ServerEvents::NotStored();
        ServerStore::Purse& known = *stored;
        // With 30 coins reported spent, a tip of 50 and 100 coins held, 30 come from the spent
        // ones and 20 from the total, which leaves 80. Only the part not covered by spent coins is
        // checked against the total.
        const std::int64_t fromSpent = std::min(known.spent, tip);
        const std::int64_t money = record.Number(K::kMoney, DefaultMoney);
        if (money < tip - fromSpent)
            return Refuse(K::kRating, "not enough coins");
        // The order matters: the coins are checked first, so a player who cannot pay is not marked
        // as having tipped, and the mark comes before the deductions, so a second tip is refused
        // without costing anything.
        if (!call.store.AddTip(maze->mazeId, call.player))
            return Refuse(K::kMazeId, "tipped already");
        known.spent -= fromSpent;
        call.store.SetPurse(call.player, known);
        // A tip covered wholly by spent coins, or a tip of 0, leaves the held total and the record
        // alone.
        if (tip - fromSpent > 0)
        {
            record.SetNumber(K::kMoney, money - (tip - fromSpent));
            record.Save();
            call.store.LogMoney(call.player, {std::string(call.eventKey), -tip, money, money - (tip - fromSpent)});
        }
        // The tip counts as the rating and is kept for the author to collect.
        call.store.AddToMaze(maze->mazeId, 0, 0, double(tip), 1, tip);
        return Answer();
    });
    add(GE::kReportMaze, [](const EventCall& call) {
        const std::string mazeId = TextAttribute(call, K::kMazeId);
        // A maze the player cannot see cannot be reported either, and gets the same answer as one
        // that does not exist.
        if (!VisibleMaze(call, mazeId, ServerStore::Dictionary::Left))
            return Refuse(K::kMazeId, "unknown");
        call.store.AddReport(mazeId, call.player);
        return Answer();
    });
}

void ReplayHandlers(Table& h)
{
    auto add = [&h](const GE::Event& event, EventHandler handler) { h.emplace_back(std::string(event.key), std::move(handler)); };
    // ---- replays ----
    add(GE::kSaveReplay, [](const EventCall& call) {
        const Value* given = call.request.Find(K::kReplay);
        if (given == nullptr || !given->IsObject())
            return Refuse(K::kReplay, "required");
        // The request is read-only, so the replay is copied before the server puts its own values
        // into it.
        Value replay = *given;
        ServerStore::Replay row;
        row.replayId = replay.GetString(K::kReplayId);
        row.mazeId = replay.GetString(K::kMazeId);
        // Each key is paired with the field it came from, so that one loop checks both IDs and the
        // refusal still names the right one.
        for (const auto& [key, id] : {std::pair{K::kReplayId, &row.replayId}, std::pair{K::kMazeId, &row.mazeId}})
            if (HasControlCharacter(*id))
                return Refuse(key, "control character");
        // Emptiness is tested first, so the store is never asked for an empty ID, and the same
        // test then picks the wording of the refusal.
        if (row.replayId.empty() || call.store.ReplayById(row.replayId, ServerStore::Dictionary::Left))
            return Refuse(K::kReplayId, row.replayId.empty() ? "required" : "taken");
        std::optional<ServerStore::Maze> maze = VisibleMaze(call, row.mazeId, ServerStore::Dictionary::Left);
        if (!maze)
            return Refuse(K::kMazeId, "unknown");
        // The new replay is not counted yet, so >= keeps the stored number within the limit. The
        // limit holds for this player on this maze, not for the maze as a whole.
        if (call.store.CountReplays(row.mazeId, call.player) >= MaxReplaysPerMaze)
            return Refuse(K::kReplay, "more than " + std::to_string(MaxReplaysPerMaze) + " replays of this maze");
        // The player's ID, name and the date are overwritten with the server's, whatever the
        // client put there. The text must be written after these changes, so that the stored
        // dictionary agrees with the row beside it.
        replay.Set(K::kUserId, Value(call.userId));
        replay.Set(K::kUserName, Value(DisplayNameOf(call.store, call.player)));
        row.player = call.player;
        row.result = WholeNumber(replay.Find(K::kResult));
        row.date = call.now;
        replay.Set(K::kDate, Value(row.date));
        row.json = BackendJson::Write(replay);
        // Taken meanwhile by another player's save (a failed statement is the transaction's error).
        if (!call.store.SaveReplay(row))
            return Refuse(K::kReplayId, "taken");
        // A player's first failed attempt counts as a loss of the maze.
        if (maze->author != call.player && NumberAttribute(call, K::kFirstFailure) == 1)
            call.store.AddToMaze(maze->mazeId, 0, 1, 0, 0, 0);
        return Answer();
    });
    add(GE::kGetReplays, [](const EventCall& call) {
        // A maze that is unknown or hidden from the player gives an empty list instead of a
        // refusal, and at most 50 replays are asked for.
        std::vector<Value> summaries;
        const std::string mazeId = TextAttribute(call, K::kMazeId);
        // A list reads no replay: its player's names come with the row.
        for (const ServerStore::Replay& replay :
             VisibleMaze(call, mazeId, ServerStore::Dictionary::Left) ? call.store.Replays(mazeId, 50) : std::vector<ServerStore::Replay>{})
        {
            Value summary = Object();
            summary.Set(K::kReplayId, Value(replay.replayId));
            summary.Set(K::kMazeId, Value(replay.mazeId));
            summary.Set(K::kUserId, Value(replay.playerUserId));
            summary.Set(K::kUserName, Value(ServerTexts::Shown(replay.playerName, Corlith::MazeLimits::kMaxDisplayNameLength)));
            summary.Set(K::kDate, Value(replay.date));
            summary.Set(K::kResult, Value(replay.result));
            summaries.push_back(std::move(summary));
        }
        Value data = Object();
        data.Set(K::kReplays, List(std::move(summaries)));
        return Answer(std::move(data));
    });
    add(GE::kGetReplay, [](const EventCall& call) {
        Value data = Object();
        // The answer stays empty if the replay is not visible or its stored text does not parse;
        // the client has to look for the replay member.
        if (std::optional<ServerStore::Replay> replay = VisibleReplay(call, TextAttribute(call, K::kReplayId)))
            if (std::optional<Value> dict = BackendJson::Parse(replay->json))
                data.Set(K::kReplay, std::move(*dict));
        return Answer(std::move(data));
    });
    add(GE::kGetReplayMaze, [](const EventCall& call) {
        Value data = Object();
        // Both must be visible to the player: a visible replay does not open a maze that is
        // hidden. The replay is needed just for its maze ID, so its dictionary is left out, while
        // the maze's is loaded for the answer.
        if (std::optional<ServerStore::Replay> replay = VisibleReplay(call, TextAttribute(call, K::kReplayId), ServerStore::Dictionary::Left))
            if (std::optional<ServerStore::Maze> maze = VisibleMaze(call, replay->mazeId))
                data.Set(K::kMaze, MazeObject(*maze));
        return Answer(std::move(data));
    });
}

void PlayerHandlers(Table& h, const Log& log)
{
    auto add = [&h](const GE::Event& event, EventHandler handler) { h.emplace_back(std::string(event.key), std::move(handler)); };
    // ---- players and messages ----
    add(GE::kFindPlayers, [](const EventCall& call) {
        // A search that is too short leaves this list empty, so it is answered like one without
        // matches; only a control character is refused.
        std::vector<Value> found;
        const std::string search = TextAttribute(call, K::kSearch);
        if (HasControlCharacter(search))
            return Refuse(K::kSearch, "control character");
        // A name search needs a piece the index holds, as a title search does.
        if (Corlith::MazeLimits::Utf16Length(search) >= MinSearchLength)
            for (const ServerStore::Player& player : call.store.FindPlayers(search, call.player, 50))
            {
                Value entry = Object();
                entry.Set(K::kDisplayName, Value(ServerTexts::Shown(player.displayName, Corlith::MazeLimits::kMaxDisplayNameLength)));
                entry.Set(K::kUserId, Value(player.userId));
                entry.Set(K::kLook, PublicLook(player.scriptData));
                // The user ID is sent twice, directly in the entry and inside a nested object
                // under the record key.
                Value recordId = Object();
                recordId.Set(K::kIdText, Value(player.userId));
                entry.Set(K::kRecordId, std::move(recordId));
                found.push_back(std::move(entry));
            }
        Value data = Object();
        data.Set(K::kPlayers, List(std::move(found)));
        return Answer(std::move(data));
    });
    add(GE::kFollowPlayer, [](const EventCall& call) {
        std::optional<ServerStore::Player> other = call.store.PlayerByUserId(TextAttribute(call, K::kUserId));
        if (!other)
            return Refuse(K::kUserId, "unknown");
        // Compared by the store's own player ID, after the lookup has turned the public user ID
        // into it.
        if (other->id == call.player)
            return Refuse(K::kUserId, "self");
        Value data = Object();
        // Following someone already followed: the note tells the player so.
        if (!call.store.Follow(call.player, other->id))
            data.Set(K::kFollowNote, Value(true));
        return Answer(std::move(data));
    });
    add(GE::kUnfollowPlayer, [](const EventCall& call) {
        std::optional<ServerStore::Player> other = call.store.PlayerByUserId(TextAttribute(call, K::kUserId));
        if (!other)
            return Refuse(K::kUserId, "unknown");
        call.store.Unfollow(call.player, other->id);
        return Answer();
    });
    add(GE::kGetFriendList, [](const EventCall& call) {
        std::vector<Value> friends;
        for (const ServerStore::Player& player : call.store.Following(call.player))
        {
            // The look is itself the entry here, with the name, ID and maze number added to it;
            // FindPlayers nests the look under a key of its own. The two forms are not
            // interchangeable for the client.
            Value entry = PublicLook(player.scriptData);
            entry.Set(K::kDisplayName, Value(ServerTexts::Shown(player.displayName, Corlith::MazeLimits::kMaxDisplayNameLength)));
            entry.Set(K::kUserId, Value(player.userId));
            // The published mazes are counted separately for every followed player, so the work
            // grows with the length of the list.
            entry.Set(K::kNumMazes, Value(call.store.CountMazes(player.id, true)));
            friends.push_back(std::move(entry));
        }
        Value data = Object();
        data.Set(K::kFriends, List(std::move(friends)));
        return Answer(std::move(data));
    });
    add(GE::kSendMessage, [log](const EventCall& call) {
        std::optional<ServerStore::Player> receiver = call.store.PlayerByUserId(TextAttribute(call, K::kUserId));
        if (!receiver)
            return Refuse(K::kUserId, "unknown");
        if (std::optional<Value> refusal = MessageRefusal(call))
            return *refusal;
        const std::string sender = DisplayNameOf(call.store, call.player);
        // A sender named wrongly is logged but does not stop the message. What the receiver sees
        // is built from the stored name, never from these two attributes.
        if (TextAttribute(call, K::kFromUserId) != call.userId || TextAttribute(call, K::kTitle) != sender)
            log("SendMessage from " + std::string(call.userId) + " named another sender; stamped from the session");
        Value message = InboxMessage(call, sender);
        // The entry's ID is read out of the message that is being stored, so the row and the text
        // inside it carry the same one.
        call.store.AddMessages({{receiver->id, message.GetString(P::kMessageId), BackendJson::Write(message)}}, MaxInboxMessages);
        return Answer();
    });
    add(GE::kMessageFollowers, [](const EventCall& call) {
        if (std::optional<Value> refusal = MessageRefusal(call))
            return *refusal;
        const std::string sender = DisplayNameOf(call.store, call.player);
        std::vector<ServerStore::InboxEntry> entries;
        for (const ServerStore::Player& follower : call.store.Followers(call.player))
        {
            // Built anew for each follower inside the loop, and its ID is taken from that very
            // message. Moving this out of the loop would give all the entries one shared message
            // and ID.
            Value message = InboxMessage(call, sender);
            entries.push_back({follower.id, message.GetString(P::kMessageId), BackendJson::Write(message)});
        }
        // This is the number of entries handed to the store. A player without followers gets an
        // answer of 0, not a refusal.
        const std::int64_t count = std::int64_t(entries.size());
        call.store.AddMessages(entries, MaxInboxMessages);
        Value data = Object();
        data.Set(K::kMessagedCount, Value(count));
        return Answer(std::move(data));
    });
}
} // namespace

std::vector<std::pair<std::string, EventHandler>> Handlers(Log log)
{
    // The handlers call the log without testing it, and calling an empty std::function throws, so
    // a missing log is replaced by one that does nothing before it is copied into them.
    if (!log)
        log = [](const std::string&) {};
    Table h;
    RecordHandlers(h, log);
    MazeStoreHandlers(h);
    MazePublishHandlers(h, log);
    MazePlayHandlers(h, log);
    ReplayHandlers(h);
    PlayerHandlers(h, log);
    // Wrapping happens after all the groups are in the table, so every handler gets the ID check,
    // including those added to a group later. The original is moved into the wrapper before the
    // entry is assigned, so the wrapper calls the handler and not itself.
    for (auto& [key, handler] : h)
        handler = [checked = std::move(handler)](const EventCall& call) {
            // A refusal here ends the event before the handler has read or changed anything, so
            // the handlers can rely on the check having passed.
            if (std::optional<Value> refusal = IdRefusal(call))
                return *refusal;
            return checked(call);
        };
    return h;
}

// Decides which kind of store access an event is installed with. Only handlers that write nothing
// to the store belong in the list; GetMaze qualifies because its served mark is kept on the
// session. A handler that starts writing must be taken out.
bool ReadsOnly(std::string_view eventKey)
{
    for (const GE::Event* event : {&GE::kGetMaze, &GE::kGetMazes, &GE::kGetReplays, &GE::kGetReplay, &GE::kGetReplayMaze,
                                   &GE::kFindPlayers, &GE::kGetFriendList, &GE::kCheckDisplayName})
        if (std::string_view(event->key) == eventKey)
            return true;
    // An event not listed counts as writing, so a new handler gets write access until it is added
    // above.
    return false;
}

void Install(BackendServer& server, Log log)
{
    // The temporary table lives until the loop ends, so its entries can be bound by reference and
    // each handler moved out of it.
    for (auto& [key, handler] : Handlers(std::move(log)))
    {
        // The access is chosen from the key alone; nothing checks it against what the handler
        // does, so ReadsOnly has to be kept in step with the handlers.
        const StoreAccess access = ReadsOnly(key) ? StoreAccess::Read : StoreAccess::Write;
        server.SetEventHandler(key, std::move(handler), access);
    }
}
} // namespace Zanth::GameServer
