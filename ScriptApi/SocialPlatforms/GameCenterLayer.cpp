/*
 * Connects the managed GameCenterPlatform and GcLeaderboard classes to an exchangeable
 * IGameCenterService. An internal call starts a request; when the service answers, the native
 * results are packed into a closure and queued, and DeliverGameCenterAnswers later takes one
 * closure out and runs it, which builds the managed objects and calls back into script code. A few
 * answers known at once skip the queue and run inside the internal call. The mutex guards the
 * queue alone: gState has no lock, so internal calls and delivery have to share one thread.
 */
#include "ScriptApi/SocialPlatforms/GameCenterLayer.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Foundation/Utilities/DoorSlot.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "ScriptApi/SocialPlatforms/GameCenterPlatform.h"
#include "ScriptApi/SocialPlatforms/GameCenterService.h"
#include "ScriptApi/TextureApi.h"

using namespace ZanthEngine::SocialPlatforms;
using namespace ZanthEngine::SocialPlatforms::GameCenter;
using System::Array;
using System::String;

namespace
{
DoorSlot<IGameCenterService> gService;

// Answers of the service, run on the main thread in arrival order, one a frame. They hold native data
// only; managed objects are made when they run.
std::mutex gQueueLock;
std::deque<std::function<void()>> gQueue;

// The service's answer handlers do nothing but call this, so the lock is all they need if they run
// on another thread.
void Queue(std::function<void()> answer)
{
    std::lock_guard<std::mutex> lock(gQueueLock);
    gQueue.push_back(std::move(answer));
}

// A managed callback: its exception is logged, never passed on into the engine.
template<class F>
void Managed(F&& call)
{
    try
    {
        call();
    }
    catch (System::Exception* exception)
    {
        // Logging has to come first, since the exception is released right after it.
        LogScriptingException(exception, 0, nullptr);
        Script::ReleaseThrownException(exception);
    }
}

// The layer's own state: the achievement cache (identifier to percent), the banner flag, the image.
struct GameCenterState
{
    // Set by the first successful load, even one that returned no achievements, and kept when the
    // achievements are reset. While it is false, each progress report loads the list first.
    bool hasCache = false;
    std::map<std::string, double> achievements;
    bool showBanner = false;
    // Zero until the first image is made; it then keeps the texture alive between calls.
    uint32_t imageHandle = 0;
};
GameCenterState gState;

String* Str(const std::string& text) { return Script::NewString(text.c_str(), int32_t(text.size())); }
// Built from a C string, so the result ends at the first zero byte, whereas Str passes the full
// length along.
std::string Utf8(String* s) { return std::string(Script::ToUTF8(s).c_str()); }

ZanthEngine::Texture2D* NewPlaceholder()
{
    ZanthEngine::Texture2D* texture = Script::New<ZanthEngine::Texture2D>();
    texture->Ctor(76, 76);
    return texture;
}

// Returns the cached texture only while the service reports an authenticated user. Otherwise each
// call drops the old handle and makes a new placeholder, so scripts should not expect the same
// object twice before sign-in.
ZanthEngine::Texture2D* UserImage()
{
    if (System::Object* cached = Script::GetHandleTarget(gState.imageHandle))
        if (gService.Get().IsAuthenticated())
            return static_cast<ZanthEngine::Texture2D*>(cached);
    Script::FreeHandle(gState.imageHandle);
    ZanthEngine::Texture2D* texture = NewPlaceholder();
    gState.imageHandle = Script::NewHandle(texture);
    return texture;
}

GcUserProfileData ProfileData(const GcPlayerRecord& player, ZanthEngine::Texture2D* image)
{
    return GcUserProfileData{Str(player.alias), Str(player.playerID), player.isFriend ? 1 : 0, image};
}

// A loaded friends or users list, then its final callback. The service gives no photos here: every
// player shows the placeholder.
void DeliverPlayers(bool ok, const std::vector<GcPlayerRecord>& players, bool friends)
{
    // A failed or empty answer leaves the platform's existing list untouched; the closing callback
    // below still runs.
    if (ok && !players.empty())
    {
        const int32_t n = int32_t(players.size());
        // The list is cleared with the new count before the indexed calls fill positions 0 to n -
        // 1.
        friends ? GameCenterPlatform::ClearFriends(n) : GameCenterPlatform::ClearUsers(n);
        // One texture is shared by all players of the list rather than made for each.
        ZanthEngine::Texture2D* placeholder = NewPlaceholder();
        for (int32_t i = 0; i < n; ++i)
            friends ? GameCenterPlatform::SetFriends(ProfileData(players[size_t(i)], placeholder), i)
                    : GameCenterPlatform::SetUser(ProfileData(players[size_t(i)], placeholder), i);
    }
    if (friends)
        GameCenterPlatform::TriggerFriendsCallbackWrapper(1);
    else
        GameCenterPlatform::TriggerUsersCallbackWrapper();
}

// Keeps the low 32 bits only: 2147483647 comes through unchanged, while 2147483648 becomes
// -2147483648.
int64_t ToUnixSeconds32(int64_t seconds) { return int64_t(int32_t(seconds)); }

GcScoreData ScoreData(const GcScoreRecord& score)
{
    // The managed record carries the 64-bit score as two 32-bit halves, low half first. A score of
    // 4294967301 gives 5 and 1; a score of -1 gives -1 in both. The unsigned type keeps the shift
    // from spreading the sign bit.
    const uint64_t value = uint64_t(score.value);
    return GcScoreData{Str(score.category),        int32_t(uint32_t(value & 0xffffffffu)), int32_t(uint32_t(value >> 32)),
                       int32_t(ToUnixSeconds32(score.dateSeconds)), Str(score.formattedValue), Str(score.playerID),
                       score.rank};
}

Array* ScoreArray(const std::vector<GcScoreRecord>& scores)
{
    Array* array = Script::NewArray<GcScoreData>(int32_t(scores.size()));
    for (size_t i = 0; i < scores.size(); ++i)
        array->Elements<GcScoreData>()[i] = ScoreData(scores[i]);
    return array;
}

// One report of achievement progress through the cache; its answer is queued once.
void ReportThroughCache(const std::string& identifier, double percent)
{
    auto cached = gState.achievements.find(identifier);
    // Only real progress reaches the service. With 50 cached, a report of 40 or 50 is answered
    // with false here and 60 goes on; once 100 is cached, no further report is sent, not even a
    // larger one.
    if (cached != gState.achievements.end() && (cached->second >= 100.0 || cached->second >= percent))
    {
        // Queued rather than called directly, so the script gets this answer later and by the same
        // route as one from the service.
        Queue([] { GameCenterPlatform::ProgressCallbackWrapper(false); });
        return;
    }
    // The cache takes the new value before the service answers, so a second report of the same
    // percentage made in the meantime is already stopped by the check above.
    gState.achievements[identifier] = percent;
    gService.Get().ReportAchievement(identifier, percent, gState.showBanner,
                                [](bool ok) { Queue([ok] { GameCenterPlatform::ProgressCallbackWrapper(ok); }); });
}

// ----- GameCenterPlatform's internal calls ----------------------------------------------------------------

void GC_Authenticate()
{
    // Both immediate answers call the script back before this internal call returns; Managed keeps
    // a script exception from escaping through it. Only the real sign-in below answers through the
    // queue.
    if (!gService.Get().IsSupported())
        return Managed([] { GameCenterPlatform::AuthenticateCallbackWrapper(0); });
    if (gService.Get().IsAuthenticated())
        return Managed([] { GameCenterPlatform::AuthenticateCallbackWrapper(1); });
    gService.Get().Authenticate([](bool ok) { Queue([ok] { GameCenterPlatform::AuthenticateCallbackWrapper(ok ? 1 : 0); }); });
}

// Support is tested first here and in the next three functions, so an unsupported service is not
// asked for user data and yields false or an empty string.
bool GC_Authenticated() { return gService.Get().IsSupported() && gService.Get().IsAuthenticated(); }
bool GC_Underage() { return gService.Get().IsSupported() && gService.Get().IsUnderage(); }
String* GC_UserName() { return Str(gService.Get().IsSupported() ? gService.Get().GetAlias() : std::string()); }
String* GC_UserID() { return Str(gService.Get().IsSupported() ? gService.Get().GetPlayerID() : std::string()); }
System::Object* GC_UserImage() { return UserImage(); }

void GC_LoadFriends()
{
    // Without a signed-in user the service is not asked, and the script hears 0 at once.
    if (!GC_Authenticated())
        return Managed([] { GameCenterPlatform::TriggerFriendsCallbackWrapper(0); });
    gService.Get().LoadFriends([](bool ok, std::vector<GcPlayerRecord> players) {
        Queue([ok, players = std::move(players)] { DeliverPlayers(ok, players, true); });
    });
}

void GC_LoadUsers(Array* userIDs)
{
    std::vector<std::string> ids;
    // The identifiers are copied into native strings for the service. A null array counts as an
    // empty list, and the request still goes out.
    for (int32_t i = 0; userIDs != nullptr && i < userIDs->get_Length(); ++i)
        ids.push_back(Utf8(userIDs->Elements<String*>()[i]));
    gService.Get().LoadPlayers(ids, [](bool ok, std::vector<GcPlayerRecord> players) {
        Queue([ok, players = std::move(players)] { DeliverPlayers(ok, players, false); });
    });
}

void GC_LoadAchievementDescriptions()
{
    gService.Get().LoadAchievementDescriptions([](bool ok, std::vector<GcDescriptionRecord> descriptions) {
        Queue([ok, descriptions = std::move(descriptions)] {
            if (!ok)
                PrintConsole("Failed to load achievement descriptions\n");
            // Failure is delivered as zero descriptions: the platform's list is cleared and the
            // callback still fires, so a waiting script is not left without an answer.
            const int32_t n = ok ? int32_t(descriptions.size()) : 0;
            GameCenterPlatform::ClearAchievementDescriptions(n);
            for (int32_t i = 0; i < n; ++i)
            {
                const GcDescriptionRecord& d = descriptions[size_t(i)];
                GameCenterPlatform::SetAchievementDescription(
                    GcAchievementDescriptionData{Str(d.identifier), Str(d.title), nullptr, Str(d.achievedDescription),
                                                 Str(d.unachievedDescription), d.hidden ? 1 : 0, d.maximumPoints},
                    i);
            }
            GameCenterPlatform::TriggerAchievementDescriptionCallback();
        });
    });
}

void GC_LoadAchievements()
{
    gService.Get().LoadAchievements([](bool ok, std::vector<GcAchievementRecord> achievements) {
        Queue([ok, achievements = std::move(achievements)] {
            if (!ok)
                PrintConsole("Failed to load achievements\n");
            const size_t n = ok ? achievements.size() : 0;
            // Success replaces the whole cache, which also drops identifiers the service no longer
            // lists. After a failure the old entries stay, and the script receives an empty array.
            if (ok)
            {
                gState.hasCache = true;
                gState.achievements.clear();
            }
            Array* array = Script::NewArray<GcAchievementData>(int32_t(n));
            for (size_t i = 0; i < n; ++i)
            {
                const GcAchievementRecord& a = achievements[i];
                gState.achievements[a.identifier] = a.percentComplete;
                PrintConsole("Nr %d: %s - %d - %s\n", int(i), a.identifier.c_str(), int(a.completed), a.completed ? "done" : "open");
                array->Elements<GcAchievementData>()[i] = GcAchievementData{
                    Str(a.identifier), a.percentComplete, a.completed ? 1 : 0, a.hidden ? 1 : 0, int32_t(a.lastReportedSeconds)};
            }
            GameCenterPlatform::AchievementCallbackWrapper(array);
        });
    });
}

void GC_ReportProgress(String* id, double progress)
{
    const std::string identifier = Utf8(id);
    // With a cache the decision is made right away; otherwise it waits until a load has been
    // delivered.
    if (gState.hasCache)
        return ReportThroughCache(identifier, progress);
    // Without a cache the achievements are loaded first; the report then goes once.
    gService.Get().LoadAchievements([identifier, progress](bool ok, std::vector<GcAchievementRecord> achievements) {
        Queue([identifier, progress, ok, achievements = std::move(achievements)] {
            // If the load fails, the report still goes ahead against whatever is cached, and
            // hasCache stays false, so the next report tries loading again.
            if (ok)
            {
                gState.hasCache = true;
                // Entries are merged without clearing. If the service returns 30 for this
                // identifier and the script reported 50, the call below finds 50 larger and sends
                // it.
                for (const GcAchievementRecord& a : achievements)
                    gState.achievements[a.identifier] = a.percentComplete;
            }
            // Runs as part of a queued answer, so the result of the report itself is queued again
            // and arrives in a later delivery.
            ReportThroughCache(identifier, progress);
        });
    });
}

void GC_ReportScore(int64_t score, String* category)
{
    gService.Get().ReportScore(score, Utf8(category), [](bool ok) { Queue([ok] { GameCenterPlatform::ScoreCallbackWrapper(ok); }); });
}

void GC_LoadScores(String* category)
{
    // Asks for a single score, starting at rank position 1; the remaining query fields keep their
    // defaults.
    GcBoardQuery query;
    query.category = Utf8(category);
    query.from = 1;
    query.count = 1;
    gService.Get().LoadScores(query, [](bool ok, GcBoardResult result) {
        Queue([ok, result = std::move(result)] {
            if (!ok)
                PrintConsole("Failed to load scores\n");
            // The loader callback runs after a failure too, with an empty array.
            GameCenterPlatform::ScoreLoaderCallbackWrapper(ScoreArray(ok ? result.scores : std::vector<GcScoreRecord>()));
        });
    });
}

void GC_ShowAchievementsUI() { gService.Get().ShowAchievements(); }
void GC_ShowLeaderboardUI() { gService.Get().ShowLeaderboard(std::string(), 2); }
void GC_ShowSpecificLeaderboardUI(String* id, int32_t timeScope) { gService.Get().ShowLeaderboard(Utf8(id), timeScope); }

void GC_ResetAllAchievements()
{
    gService.Get().ResetAchievements([](bool ok) {
        Queue([ok] {
            // After a successful reset every percentage counts as new again, because hasCache
            // stays true over an empty map. After a failure the cached values go on filtering
            // lower reports.
            if (ok)
                gState.achievements.clear();
            GameCenterPlatform::TriggerResetAchievementCallback(ok);
        });
    });
}

// Read when a report is sent to the service, so it affects later reports and not those already
// under way.
void GC_ShowDefaultAchievementBanner(bool value) { gState.showBanner = value; }

// ----- GcLeaderboard's internal calls ---------------------------------------------------------------------

// The native half of a managed leaderboard load. The managed board is held by a handle while a load is
// out; a disposed record drops its answer.
struct GameCenterLeaderboard
{
    uint32_t receiver = 0;
    bool loading = false;
    // Set when the board is disposed or starts another load; the pending answer tests it before
    // touching the board.
    bool released = false;
};
// The managed board holds a raw pointer to a heap-allocated shared_ptr, and a pending answer holds
// its own copy. Deleting the board's one therefore leaves the record alive until the answer is
// gone.
typedef std::shared_ptr<GameCenterLeaderboard> LeaderboardRecord;

// Reads the pointer-sized field that follows the first pointer-sized word of the managed object,
// so the record pointer must stay at exactly that offset. The result is a reference, which lets
// callers replace or clear the field.
LeaderboardRecord*& BoardHandle(System::Object* self)
{
    return *reinterpret_cast<LeaderboardRecord**>(reinterpret_cast<char*>(self) + sizeof(void*));
}

void StartBoardLoad(System::Object* self, const GcBoardQuery& query)
{
    // Has to come before BoardHandle, which computes an address from the object without any check.
    Script::ThrowIfNull(self);
    // A board has one current record. Loading again marks the former one as released, so its late
    // answer cannot overwrite the scores of the new request.
    if (LeaderboardRecord* old = BoardHandle(self))
    {
        (*old)->released = true;
        Script::FreeHandle((*old)->receiver);
        delete old;
    }
    LeaderboardRecord* record = new LeaderboardRecord(std::make_shared<GameCenterLeaderboard>());
    // Attached to the board before the service is asked, so Loading reports true from the start of
    // the request.
    BoardHandle(self) = record;
    (*record)->receiver = Script::NewHandle(self);
    (*record)->loading = true;
    // This copy travels with the answer and does not depend on the board's pointer, which a
    // dispose may delete first.
    LeaderboardRecord shared = *record;
    gService.Get().LoadScores(query, [shared](bool ok, GcBoardResult result) {
        Queue([shared, ok, result = std::move(result)] {
            // Cleared before any callback, so a script that checks Loading from inside it sees
            // false.
            shared->loading = false;
            auto* board = static_cast<GcLeaderboard*>(Script::GetHandleTarget(shared->receiver));
            // The platform's board list keeps the managed board from here on.
            Script::FreeHandle(shared->receiver);
            // With zero stored, a later dispose or reload does not free the finished load's handle
            // a second time.
            shared->receiver = 0;
            // A dropped answer ends here without any callback to the script.
            if (shared->released || board == nullptr)
                return;
            // On failure the board keeps the scores, range and title it had; only the callback
            // reports the result.
            if (!ok)
            {
                PrintConsole("Failed to load scores\n");
                GameCenterPlatform::LeaderboardCallbackWrapper(false);
                return;
            }
            // The board is filled completely before the success callback, because the script may
            // read it there. Without a local score in the answer, the board's previous one
            // remains.
            board->SetScores(ScoreArray(result.scores));
            if (result.hasLocalScore)
                board->SetLocalScore(ScoreData(result.localScore));
            board->SetMaxRange(result.maxRange);
            board->SetTitle(Str(result.title));
            GameCenterPlatform::LeaderboardCallbackWrapper(true);
        });
    });
}

void GCB_LoadScores(System::Object* self, String* category, int32_t from, int32_t count, int32_t playerScope, int32_t timeScope)
{
    GcBoardQuery query;
    query.category = Utf8(category);
    query.from = from;
    query.count = count;
    query.playerScope = playerScope;
    query.timeScope = timeScope;
    StartBoardLoad(self, query);
}

void GCB_LoadScoresWithUsers(System::Object* self, String* category, int32_t timeScope, Array* userIDs)
{
    // Range and player scope keep the query's defaults; the listed players select the scores
    // instead. A null array adds no players.
    GcBoardQuery query;
    query.category = Utf8(category);
    query.timeScope = timeScope;
    for (int32_t i = 0; userIDs != nullptr && i < userIDs->get_Length(); ++i)
        query.playerIDs.push_back(Utf8(userIDs->Elements<String*>()[i]));
    StartBoardLoad(self, query);
}

bool GCB_Loading(System::Object* self)
{
    // A null board, or one that never started a load, simply reports false; only starting a load
    // throws for null.
    LeaderboardRecord* record = self != nullptr ? BoardHandle(self) : nullptr;
    return record != nullptr && (*record)->loading;
}

void GCB_Dispose(System::Object* self)
{
    // Repeated disposal does nothing, since the first call leaves the board's pointer null.
    LeaderboardRecord* record = self != nullptr ? BoardHandle(self) : nullptr;
    if (record == nullptr)
        return;
    BoardHandle(self) = nullptr;
    (*record)->released = true;
    Script::FreeHandle((*record)->receiver);
    delete record;
}
} // namespace

IGameCenterService& GetIGameCenterService() { return gService.Get(); }
void SetIGameCenterService(IGameCenterService* service) { gService.Set(service); }

void DeliverGameCenterAnswers()
{
    // Declared outside the locked block so that the answer runs after the mutex is released. An
    // answer may call Queue itself, as a progress report does, and std::mutex cannot be locked
    // twice by one thread.
    std::function<void()> answer;
    {
        std::lock_guard<std::mutex> lock(gQueueLock);
        if (gQueue.empty())
            return;
        // Only the front answer is taken. Those behind it, and any it adds while running, wait for
        // later calls.
        answer = std::move(gQueue.front());
        gQueue.pop_front();
    }
    Managed(answer);
}

// Counts answers waiting for delivery, not requests the service is still working on.
int GetPendingGameCenterAnswers()
{
    std::lock_guard<std::mutex> lock(gQueueLock);
    return int(gQueue.size());
}

void ResetGameCenterLayer()
{
    {
        std::lock_guard<std::mutex> lock(gQueueLock);
        // Waiting answers are discarded without running, so their callbacks do not happen. The
        // service stays in its slot and can still queue answers to earlier requests.
        gQueue.clear();
    }
    // The handle must be freed before the state is overwritten, because its number is stored
    // nowhere else.
    Script::FreeHandle(gState.imageHandle);
    gState = GameCenterState();
}

void RegisterGameCenterInternalCalls()
{
// The class prefix and the short name are joined as adjacent string literals, so name must be a
// literal. The joined text has to match the managed method's full name exactly.
#define GC_REGISTER(name, function) RegisterInternalCall("ZanthEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" name, &function)
    GC_REGISTER("Internal_Authenticate", GC_Authenticate);
    GC_REGISTER("Internal_Authenticated", GC_Authenticated);
    GC_REGISTER("Internal_UserName", GC_UserName);
    GC_REGISTER("Internal_UserID", GC_UserID);
    GC_REGISTER("Internal_Underage", GC_Underage);
    GC_REGISTER("Internal_UserImage", GC_UserImage);
    GC_REGISTER("Internal_LoadFriends", GC_LoadFriends);
    GC_REGISTER("Internal_LoadAchievementDescriptions", GC_LoadAchievementDescriptions);
    GC_REGISTER("Internal_LoadAchievements", GC_LoadAchievements);
    GC_REGISTER("Internal_ReportProgress", GC_ReportProgress);
    GC_REGISTER("Internal_ReportScore", GC_ReportScore);
    GC_REGISTER("Internal_LoadScores", GC_LoadScores);
    GC_REGISTER("Internal_ShowAchievementsUI", GC_ShowAchievementsUI);
    GC_REGISTER("Internal_ShowLeaderboardUI", GC_ShowLeaderboardUI);
    GC_REGISTER("Internal_ShowSpecificLeaderboardUI", GC_ShowSpecificLeaderboardUI);
    GC_REGISTER("Internal_LoadUsers", GC_LoadUsers);
    GC_REGISTER("Internal_ResetAllAchievements", GC_ResetAllAchievements);
    GC_REGISTER("Internal_ShowDefaultAchievementBanner", GC_ShowDefaultAchievementBanner);
#undef GC_REGISTER
    // These belong to another managed class, so their names are spelled out in full; Loading and
    // Dispose carry no Internal_ prefix.
    RegisterInternalCall("ZanthEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScores", &GCB_LoadScores);
    RegisterInternalCall("ZanthEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScoresWithUsers", &GCB_LoadScoresWithUsers);
    RegisterInternalCall("ZanthEngine.SocialPlatforms.GameCenter.GcLeaderboard::Loading", &GCB_Loading);
    RegisterInternalCall("ZanthEngine.SocialPlatforms.GameCenter.GcLeaderboard::Dispose", &GCB_Dispose);
}
