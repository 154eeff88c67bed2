/*
 * Connects an installed game kit to static methods of the scripts. Kit callbacks are wrapped so
 * that they only queue their work; the frame step runs the queued answers until none is left, then
 * delivers at most one pending result. Answers pass list entries and images to the scripts at once
 * and queue the closing callback of such a load behind them. Only the two queues are locked: the
 * kit pointer, the sink, the achievement cache and the user image belong to the main thread. The
 * bindings at the end forward the scripts' calls to the GameCenter functions.
 */
#include "Runtime/PlatformLayer/GameCenter.h"

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Textures/ImageCodecs.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Marks a pending result whose script method takes no parameter. It must stay outside the real
// values, which are 0 and 1 here.
const int32_t kNoArgument = -1000;

struct PendingResult
{
    // Not copied, so it must outlive the wait for its frame; the callers pass string literals.
    const char* method;
    int32_t value;
};

// The main thread's queue of kit answers, and the results waiting for their frame; one lock for both
// (recursive: a delivered result may queue another).
std::recursive_mutex gLock;
std::deque<std::function<void()>> gAnswers;
std::deque<PendingResult> gPending;

// Not owned; null means there is no kit. Queued answers use it when they run, so a kit must stay
// installed until they have run or Reset has dropped them.
IGameKit* gKit = nullptr;
bool gShowBanner = false;
Object* gUserImage = nullptr;
// The achievement cache: identifier → percent complete, as the kit last answered or was told.
std::unique_ptr<std::map<std::string, double>> gAchievements;

// Turns a GameCenterCall into a script invocation, with kind choosing the arguments. Kinds that
// carry an entry or an image add its index as the second argument.
class ScriptsSink : public IGameCenterScripts
{
public:
    void Call(const GameCenterCall& call) override
    {
        ScriptingInvocation invocation("ZanthEngine.dll", "ZanthEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
                                       call.method.c_str());
        if (invocation.method == nullptr)
            return; // the scripts lack the class or the method
        switch (call.kind)
        {
        case GameCenterCall::kInt:
            invocation.arguments.AddInt(call.value);
            break;
        case GameCenterCall::kBool:
            invocation.arguments.AddBoolean(call.value != 0);
            break;
        case GameCenterCall::kUser:
        {
            // AddStruct receives only an address, so the order and width of these fields must
            // match the struct that the script method takes.
            struct
            {
                ScriptingStringPtr userName, userID;
                int32_t isFriend;
                // Null at this point: the photo follows in a separate kImage call with the same
                // index.
                ScriptingObjectPtr image;
            } record{ScriptingStringNew(call.player.alias.c_str()), ScriptingStringNew(call.player.playerID.c_str()),
                     call.player.isFriend ? 1 : 0, nullptr};
            invocation.arguments.AddStruct(&record);
            invocation.arguments.AddInt(call.value);
            // Called here and not at the end of the function, because record goes out of scope
            // with this case.
            CallScriptingInvocationChecked(invocation);
            return;
        }
        case GameCenterCall::kImage:
            invocation.arguments.AddObject(
                static_cast<ScriptingObjectPtr>(GetIBuiltinResourceScripting().ObjectToScriptingObject(call.texture)));
            invocation.arguments.AddInt(call.value);
            break;
        case GameCenterCall::kAchievements:
        {
            // The records' class belongs to the scripts; without it (or with another layout) no call.
            struct AchievementRecord
            {
                ScriptingStringPtr identifier;
                double percentCompleted;
                int32_t completed, hidden, lastReportedDate;
            };
            ScriptingClassPtr recordClass = FindScriptingClassInAssemblies(
                "ZanthEngine.dll", "ZanthEngine.SocialPlatforms.GameCenter", "GcAchievementData");
            // Compares sizes only, so a reordering of fields has to be made on both sides. With
            // 8-byte pointers the record is 8 + 8 + 3 x 4 = 28 bytes, padded to 32.
            if (recordClass == nullptr ||
                ScriptingArrayElementSize(ScriptingArrayClass(recordClass, 1)) != int(sizeof(AchievementRecord)))
                return;
            const int count = int(call.achievements.size());
            // An empty list makes an array of length 0, which is what the scripts receive after a
            // failed load.
            ScriptingArrayPtr records = ScriptingArrayNew(recordClass, int(sizeof(AchievementRecord)), count);
            for (int i = 0; i < count; ++i)
            {
                const GameKitAchievement& achievement = call.achievements[size_t(i)];
                AchievementRecord record{ScriptingStringNew(achievement.identifier.c_str()), achievement.percentComplete,
                                         achievement.completed ? 1 : 0, achievement.hidden ? 1 : 0,
                                         int32_t(achievement.lastReportedDate)};
                std::memcpy(ScriptingArrayElementAddress(records, i, int(sizeof(record))), &record, sizeof(record));
            }
            invocation.arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(records));
            break;
        }
        case GameCenterCall::kDescription:
        {
            struct
            {
                ScriptingStringPtr identifier, title;
                // Null until the image has been loaded and sent by its own call.
                ScriptingObjectPtr image;
                ScriptingStringPtr achievedDescription, unachievedDescription;
                int32_t hidden, points;
            } record{ScriptingStringNew(call.description.identifier.c_str()),
                     ScriptingStringNew(call.description.title.c_str()),
                     nullptr,
                     ScriptingStringNew(call.description.achievedDescription.c_str()),
                     ScriptingStringNew(call.description.unachievedDescription.c_str()),
                     call.description.hidden ? 1 : 0,
                     call.description.points};
            invocation.arguments.AddStruct(&record);
            invocation.arguments.AddInt(call.value);
            // As for kUser, the call is made while record is still in scope.
            CallScriptingInvocationChecked(invocation);
            return;
        }
        case GameCenterCall::kScores:
        {
            // With 8-byte pointers this takes 48 bytes: 8, then 12 padded to 16, then 16, then 4
            // padded to 8. The check below refuses a script class of another size.
            struct ScoreRecord
            {
                ScriptingStringPtr category;
                int32_t valueLow, valueHigh, date;
                ScriptingStringPtr formattedValue, playerID;
                int32_t rank;
            };
            ScriptingClassPtr recordClass =
                FindScriptingClassInAssemblies("ZanthEngine.dll", "ZanthEngine.SocialPlatforms.GameCenter", "GcScoreData");
            if (recordClass == nullptr ||
                ScriptingArrayElementSize(ScriptingArrayClass(recordClass, 1)) != int(sizeof(ScoreRecord)))
                return;
            const int count = int(call.scores.size());
            ScriptingArrayPtr records = ScriptingArrayNew(recordClass, int(sizeof(ScoreRecord)), count);
            for (int i = 0; i < count; ++i)
            {
                const GameKitScore& score = call.scores[size_t(i)];
                // The two zeros are filled in by SplitScoreValue, since the score crosses to the
                // scripts as a low and a high part.
                ScoreRecord record{ScriptingStringNew(score.category.c_str()), 0, 0, int32_t(score.date),
                                   ScriptingStringNew(score.formattedValue.c_str()),
                                   ScriptingStringNew(score.playerID.c_str()), score.rank};
                SplitScoreValue(score.value, record.valueLow, record.valueHigh);
                std::memcpy(ScriptingArrayElementAddress(records, i, int(sizeof(record))), &record, sizeof(record));
            }
            invocation.arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(records));
            break;
        }
        case GameCenterCall::kNone:
            break;
        }
        // Reached by the kinds whose arguments do not point into a case's local record, and by
        // kNone, which adds none.
        CallScriptingInvocationChecked(invocation);
    }
};
ScriptsSink gScriptsSink;
// Never null: SetGameCenterScripts puts the default sink back when given null.
IGameCenterScripts* gScripts = &gScriptsSink;

// Runs the script before returning and on the calling thread, so use it only on the main thread
// and without holding gLock.
void CallNow(GameCenterCall call) { gScripts->Call(call); }

void CallNow(const char* method, GameCenterCall::Kind kind = GameCenterCall::kNone, int32_t value = 0)
{
    GameCenterCall call;
    call.method = method;
    call.kind = kind;
    call.value = value;
    gScripts->Call(call);
}

// For results that must come after what was sent with CallNow. They leave in the order queued, one
// for each DeliverGameCenterCallback.
void QueueResult(const char* method, int32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(gLock);
    gPending.push_back({method, value});
}

// A kit callback: whatever thread it answers on, its work runs on the main thread.
template <typename... Args>
std::function<void(Args...)> OnMainThread(std::type_identity_t<std::function<void(Args...)>> work)
{
    // The returned function only stores copies of its arguments, so the kit may call it on any
    // thread and drop its data afterwards. The type_identity_t keeps the parameter out of template
    // deduction: a lambda then converts to std::function, and callers name the argument types
    // themselves.
    return [work](Args... args) {
        std::lock_guard<std::recursive_mutex> lock(gLock);
        gAnswers.push_back([work, args...] { work(args...); });
    };
}

// Returns null only when no texture object could be made; otherwise the texture is returned
// whatever the bytes held.
Object* TextureFromPNG(const std::vector<uint8_t>& png)
{
    Texture2D* texture = NewTexture2DObject(kAwakeFromLoadCreatedFromCode);
    // An empty vector's data() need not be null, so null is passed explicitly along with size 0.
    if (texture != nullptr)
        LoadImageIntoTexture(*texture, png.empty() ? nullptr : png.data(), png.size());
    return texture;
}

// Used where no photo could be had. Each call makes a new object of 76 x 76 pixels at 4 bytes
// each, 23104 bytes of pixels.
Object* PlaceholderImage()
{
    Texture2D* texture = NewTexture2DObject(kAwakeFromLoadCreatedFromCode);
    if (texture != nullptr)
        texture->InitTexture(76, 76, ARGB32, 0, 1);
    return texture;
}

// The closing step of both kinds of user load. It is queued, not called, so that it follows the
// entries. The two script methods differ in signature: one takes an int, the other nothing.
void TriggerUsersCallback(bool friends)
{
    if (friends)
        QueueResult("TriggerFriendsCallbackWrapper", 1);
    else
        QueueResult("TriggerUsersCallbackWrapper", kNoArgument);
}

// Must run on the main thread, as it calls the scripts directly. For three users the scripts see
// ClearUsers(3), SetUser with 0, 1 and 2, the images in the order the kit answers, and then the
// closing callback.
void ProcessUsers(const std::vector<GameKitPlayer>& players, bool friends)
{
    const int32_t count = int32_t(players.size());
    CallNow(friends ? "ClearFriends" : "ClearUsers", GameCenterCall::kInt, count);
    // With no users there is no photo answer to trigger the closing callback, so it is queued
    // here.
    if (count == 0)
    {
        TriggerUsersCallback(friends);
        return;
    }
    // One photo counter a request: two loads at once do not count each other's photos.
    auto photos = std::make_shared<int32_t>(0);
    for (int32_t i = 0; i < count; ++i)
    {
        GameCenterCall call;
        call.method = friends ? "SetFriends" : "SetUser";
        call.kind = GameCenterCall::kUser;
        call.player = players[size_t(i)];
        call.value = i;
        CallNow(call);
        // The answer is only queued, so even a kit that replies at once cannot run it inside this
        // loop.
        gKit->LoadPhoto(players[size_t(i)].playerID,
                        OnMainThread<bool, std::vector<uint8_t>>([i, count, photos, friends](bool error, std::vector<uint8_t> png) {
                            GameCenterCall image;
                            image.method = friends ? "SetFriendImage" : "SetUserImage";
                            image.kind = GameCenterCall::kImage;
                            // The placeholder needs both an error and no bytes; bytes that come
                            // with an error are still tried as an image.
                            image.texture = error && png.empty() ? PlaceholderImage() : TextureFromPNG(png);
                            image.value = i;
                            CallNow(image);
                            // Failed photos count too, or the load would never close. A plain
                            // integer is enough because answers run one after another on the main
                            // thread. The kit has to answer each request exactly once for the
                            // count to come out.
                            if (++*photos == count)
                                TriggerUsersCallback(friends);
                        }));
    }
}

// Shared by friends and other users. An empty list is closed without asking the kit, and a failed
// load closes without clearing or setting any entry.
void LoadUsersWith(const std::vector<std::string>& ids, bool friends)
{
    if (ids.empty())
    {
        TriggerUsersCallback(friends);
        return;
    }
    gKit->LoadPlayers(ids, OnMainThread<bool, std::vector<GameKitPlayer>>([friends](bool error, std::vector<GameKitPlayer> players) {
                          if (error)
                              TriggerUsersCallback(friends);
                          else
                              ProcessUsers(players, friends);
                      }));
}

// Needs gAchievements to exist; ReportProgress makes sure of it on both of its paths.
void ReportThroughCache(const std::string& id, double percent)
{
    auto cached = gAchievements->find(id);
    // Only progress above the cached value reaches the kit. With 40 cached, a report of 40 is
    // answered with 0 here and 41 goes on; once 100 is cached, nothing more is sent.
    if (cached != gAchievements->end() && (cached->second >= 100.0 || percent <= cached->second))
    {
        QueueResult("ProgressCallbackWrapper", 0);
        return;
    }
    (*gAchievements)[id] = percent;
    // The cache already holds the new value, so the same report made again before the kit answers
    // stops at the check above.
    gKit->ReportAchievement(id, percent, gShowBanner, OnMainThread<bool>([](bool error) {
                                QueueResult("ProgressCallbackWrapper", error ? 0 : 1);
                            }));
}

// Replaces the whole cache. If an identifier occurs twice, the later entry wins.
void CacheAchievements(const std::vector<GameKitAchievement>& achievements)
{
    gAchievements = std::make_unique<std::map<std::string, double>>();
    for (const GameKitAchievement& achievement : achievements)
        (*gAchievements)[achievement.identifier] = achievement.percentComplete;
}
} // namespace

void SetGameKit(IGameKit* kit) { gKit = kit; }
void SetGameCenterScripts(IGameCenterScripts* scripts) { gScripts = scripts != nullptr ? scripts : &gScriptsSink; }

namespace GameCenter
{
bool IsSupported() { return gKit != nullptr; }

// Without a kit, or when already signed in, the script callback runs before this returns.
// Otherwise the result passes through the answer queue and the pending results.
void Authenticate()
{
    if (gKit == nullptr)
    {
        CallNow("AuthenticateCallbackWrapper", GameCenterCall::kInt, 0);
        return;
    }
    if (gKit->IsAuthenticated())
    {
        CallNow("AuthenticateCallbackWrapper", GameCenterCall::kInt, 1);
        return;
    }
    gKit->Authenticate(OnMainThread<bool>([](bool authenticated) {
        if (!authenticated)
        {
            QueueResult("AuthenticateCallbackWrapper", 0);
            return;
        }
        // The photo is fetched before success is reported, so the user image is already set when
        // the scripts hear of it. A failed photo does not fail the sign-in.
        gKit->LoadPhoto(gKit->PlayerID(), OnMainThread<bool, std::vector<uint8_t>>([](bool error, std::vector<uint8_t> png) {
                            gUserImage = error && png.empty() ? PlaceholderImage() : TextureFromPNG(png);
                            QueueResult("AuthenticateCallbackWrapper", 1);
                        }));
    }));
}

bool IsAuthenticated() { return gKit != nullptr && gKit->IsAuthenticated(); }
std::string UserName() { return gKit != nullptr ? gKit->Alias() : std::string(); }
std::string UserID() { return gKit != nullptr ? gKit->PlayerID() : std::string(); }
bool IsUnderage() { return gKit != nullptr && gKit->IsUnderage(); }

void LoadFriends()
{
    // Covers a missing kit as well, so gKit is not null below.
    if (!IsAuthenticated())
    {
        CallNow("TriggerFriendsCallbackWrapper", GameCenterCall::kInt, 0);
        return;
    }
    // Takes two kit requests: first the friends' identifiers, then the players behind them.
    gKit->LoadFriends(OnMainThread<std::vector<std::string>>([](std::vector<std::string> ids) { LoadUsersWith(ids, true); }));
}

void LoadUsers(const std::vector<std::string>& ids)
{
    // Without a kit the request is dropped and no callback follows; IsSupported tells the two
    // cases apart beforehand.
    if (gKit == nullptr)
        return;
    LoadUsersWith(ids, false);
}

void LoadAchievements()
{
    if (gKit == nullptr)
        return;
    gKit->LoadAchievements(OnMainThread<bool, std::string, std::vector<GameKitAchievement>>(
        [](bool error, std::string errorText, std::vector<GameKitAchievement> achievements) {
            GameCenterCall call;
            call.method = "AchievementCallbackWrapper";
            call.kind = GameCenterCall::kAchievements;
            // On an error the call still goes out, with an empty list, so a waiting script is
            // answered. The existing cache is left as it was.
            if (error)
                ZANTH_LOG_ERROR("Failed to load achievements %s\n", errorText.c_str());
            else
            {
                // Done before the scripts are called, so progress they report from the callback
                // already finds the cache.
                CacheAchievements(achievements);
                call.achievements = achievements;
            }
            CallNow(call);
        }));
}

void LoadAchievementDescriptions()
{
    if (gKit == nullptr)
        return;
    gKit->LoadAchievementDescriptions(OnMainThread<bool, std::string, std::vector<GameKitAchievementDescription>>(
        [](bool error, std::string errorText, std::vector<GameKitAchievementDescription> descriptions) {
            if (error)
            {
                ZANTH_LOG_ERROR("Failed to load achievement descriptions %s\n", errorText.c_str());
                // Two results, so the clearing and the closing callback arrive in this order in
                // separate deliveries.
                QueueResult("ClearAchievementDescriptions", 0);
                QueueResult("TriggerAchievementDescriptionCallback", kNoArgument);
                return;
            }
            const int32_t count = int32_t(descriptions.size());
            CallNow("ClearAchievementDescriptions", GameCenterCall::kInt, count);
            // No images will be loaded that could close an empty load, so it is closed here.
            if (count == 0)
            {
                QueueResult("TriggerAchievementDescriptionCallback", kNoArgument);
                return;
            }
            // A counter of this load's images: a failed image counts toward the end too.
            auto images = std::make_shared<int32_t>(0);
            // Each description is sent first without its image; the image follows under the same
            // index i when the kit delivers it.
            for (int32_t i = 0; i < count; ++i)
            {
                GameCenterCall call;
                call.method = "SetAchievementDescription";
                call.kind = GameCenterCall::kDescription;
                call.description = descriptions[size_t(i)];
                call.value = i;
                CallNow(call);
                gKit->LoadAchievementImage(
                    descriptions[size_t(i)].identifier,
                    OnMainThread<bool, std::vector<uint8_t>>([i, count, images](bool imageError, std::vector<uint8_t> png) {
                        // A failed image sends nothing, so the entry keeps the null image it was
                        // created with.
                        if (!imageError)
                        {
                            GameCenterCall image;
                            image.method = "SetAchievementDescriptionImage";
                            image.kind = GameCenterCall::kImage;
                            image.texture = TextureFromPNG(png);
                            image.value = i;
                            CallNow(image);
                        }
                        // Compares the answers received with the number requested: with 5
                        // descriptions the fifth answer closes the load, whatever the order.
                        if (++*images == count)
                            QueueResult("TriggerAchievementDescriptionCallback", kNoArgument);
                    }));
            }
        }));
}

void LoadScores(const std::string& category)
{
    if (gKit == nullptr)
        return;
    gKit->LoadScores(category, 2, 1, 1, OnMainThread<bool, std::string, std::vector<GameKitScore>>(
                                            [](bool error, std::string errorText, std::vector<GameKitScore> scores) {
                                                GameCenterCall call;
                                                call.method = "ScoreLoaderCallbackWrapper";
                                                call.kind = GameCenterCall::kScores;
                                                // As with achievements, an error is logged and the
                                                // scripts are called with an empty list.
                                                if (error)
                                                    ZANTH_LOG_ERROR("Failed to load scores %s\n", errorText.c_str());
                                                else
                                                    call.scores = scores;
                                                CallNow(call);
                                            }));
}

void ReportProgress(const std::string& id, double percent)
{
    if (gKit == nullptr)
        return;
    // Reported once: through the cache when there is one, else once the achievements have loaded.
    if (gAchievements != nullptr)
    {
        ReportThroughCache(id, percent);
        return;
    }
    // The report waits for this answer, because the cache is what decides whether it is worth
    // sending.
    gKit->LoadAchievements(OnMainThread<bool, std::string, std::vector<GameKitAchievement>>(
        [id, percent](bool error, std::string, std::vector<GameKitAchievement> achievements) {
            // Several reports may be waiting for their own loads. The first answer builds the
            // cache and later ones keep it, since it may hold newer progress: after a report of 30
            // it must not fall back to a loaded 10. A failed load leaves an empty cache, so later
            // reports do not load again.
            if (gAchievements == nullptr)
                CacheAchievements(error ? std::vector<GameKitAchievement>() : achievements);
            ReportThroughCache(id, percent);
        }));
}

void ReportScore(int64_t score, const std::string& category)
{
    if (gKit == nullptr)
        return;
    gKit->ReportScore(category, score, OnMainThread<bool>([](bool error) { QueueResult("ScoreCallbackWrapper", error ? 0 : 1); }));
}

void ResetAllAchievements()
{
    if (gKit == nullptr)
        return;
    gKit->ResetAchievements(OnMainThread<bool>([](bool error) { QueueResult("TriggerResetAchievementCallback", error ? 0 : 1); }));
}

// Read when a report is sent to the kit, so reports already sent are not affected.
void SetShowDefaultAchievementBanner(bool show) { gShowBanner = show; }

// A snapshot: a kit thread may add an answer as soon as the lock is released.
size_t GetQueuedAnswerCount()
{
    std::lock_guard<std::recursive_mutex> lock(gLock);
    return gAnswers.size();
}

size_t GetPendingResultCount()
{
    std::lock_guard<std::recursive_mutex> lock(gLock);
    return gPending.size();
}

// Drops waiting answers and results, the cache and the banner setting. The kit and the script sink
// stay installed, and a callback the kit still holds can queue again afterwards.
void Reset()
{
    std::lock_guard<std::recursive_mutex> lock(gLock);
    gAnswers.clear();
    gPending.clear();
    gAchievements.reset();
    gShowBanner = false;
    gUserImage = nullptr;
}
} // namespace GameCenter

// The frame step, for the main thread. Answers queued by running answers are handled in the same
// call, but three pending results take three calls. A result queued by an answer can go out in
// this very call if it is first in line.
void DeliverGameCenterCallback()
{
    // The lock is not held while an answer or a script runs: either may ask the kit again, and the kit
    // may answer on another thread at once.
    for (;;)
    {
        std::function<void()> answer;
        {
            std::lock_guard<std::recursive_mutex> lock(gLock);
            if (gAnswers.empty())
                break;
            // Moved out and removed before it runs, because the queue may change once the lock is
            // released.
            answer = std::move(gAnswers.front());
            gAnswers.pop_front();
        }
        answer();
    }
    PendingResult result;
    {
        std::lock_guard<std::recursive_mutex> lock(gLock);
        if (gPending.empty())
            return;
        result = gPending.front();
        gPending.pop_front();
    }
    // The sentinel selects the call without arguments; other values are passed as an int.
    if (result.value == kNoArgument)
        CallNow(result.method);
    else
        CallNow(result.method, GameCenterCall::kInt, result.value);
}

// ----- bindings ---------------------------------------------------------------------------------------

namespace
{
// Copies the text into a std::string before the converted temporary goes away; an embedded zero
// character ends it.
std::string Utf8(ScriptingStringPtr text) { return ScriptingStringToUTF8(text).c_str(); }

void GC_Authenticate() { GameCenter::Authenticate(); }
bool GC_Authenticated() { return GameCenter::IsAuthenticated(); }
ScriptingStringPtr GC_UserName() { return ScriptingStringNew(GameCenter::UserName().c_str()); }
ScriptingStringPtr GC_UserID() { return ScriptingStringNew(GameCenter::UserID().c_str()); }
bool GC_Underage() { return GameCenter::IsUnderage(); }
ScriptingObjectPtr GC_UserImage()
{
    // When nobody is signed in, the stored image is replaced, so the photo of an earlier sign-in
    // is not shown.
    if (!GameCenter::IsAuthenticated() || gUserImage == nullptr)
        gUserImage = PlaceholderImage();
    return static_cast<ScriptingObjectPtr>(GetIBuiltinResourceScripting().ObjectToScriptingObject(gUserImage));
}
void GC_LoadFriends() { GameCenter::LoadFriends(); }
void GC_LoadAchievementDescriptions() { GameCenter::LoadAchievementDescriptions(); }
void GC_LoadAchievements() { GameCenter::LoadAchievements(); }
void GC_ReportProgress(ScriptingStringPtr id, double progress) { GameCenter::ReportProgress(Utf8(id), progress); }
void GC_ReportScore(int64_t score, ScriptingStringPtr board) { GameCenter::ReportScore(score, Utf8(board)); }
void GC_LoadScores(ScriptingStringPtr category) { GameCenter::LoadScores(Utf8(category)); }
// Does nothing, but is registered so that the scripts' declaration has a function to bind to.
void GC_ShowAchievementsUI() {}
void GC_ShowLeaderboardUI() {}
void GC_LoadUsers(ScriptingArrayPtr ids)
{
    // The identifiers are copied, so the later kit answers do not depend on the script array.
    std::vector<std::string> list;
    for (int i = 0; i < ScriptingArrayLength(ids); ++i)
        list.push_back(Utf8(reinterpret_cast<ScriptingStringPtr>(ScriptingArrayGetElement(ids, i))));
    GameCenter::LoadUsers(list);
}
void GC_ResetAllAchievements() { GameCenter::ResetAllAchievements(); }
void GC_ShowDefaultAchievementBanner(bool show) { GameCenter::SetShowDefaultAchievementBanner(show); }
void GC_ShowSpecificLeaderboardUI(ScriptingStringPtr, int32_t) {}

// The leaderboards: no kit here loads them, so a board never has a native half.
void GL_LoadScores(ScriptingObjectPtr, ScriptingStringPtr, int32_t, int32_t, int32_t, int32_t) {}
void GL_LoadScoresWithUsers(ScriptingObjectPtr, ScriptingStringPtr, int32_t, ScriptingArrayPtr) {}
// No load is ever in progress for a board, as the two load functions above do nothing.
bool GL_Loading(ScriptingObjectPtr) { return false; }
void GL_Dispose(ScriptingObjectPtr) {}
} // namespace

void RegisterGameCenterBindings()
{
// Joins the class prefix and name as adjacent literals, so name must itself be a string literal.
// The result has to match the method as the scripts declare it.
#define ZANTH_GC(name, function) \
    RegisterInternalCall("ZanthEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" name, &function)
    ZANTH_GC("Internal_Authenticate", GC_Authenticate);
    ZANTH_GC("Internal_Authenticated", GC_Authenticated);
    ZANTH_GC("Internal_UserName", GC_UserName);
    ZANTH_GC("Internal_UserID", GC_UserID);
    ZANTH_GC("Internal_Underage", GC_Underage);
    ZANTH_GC("Internal_UserImage", GC_UserImage);
    ZANTH_GC("Internal_LoadFriends", GC_LoadFriends);
    ZANTH_GC("Internal_LoadAchievementDescriptions", GC_LoadAchievementDescriptions);
    ZANTH_GC("Internal_LoadAchievements", GC_LoadAchievements);
    ZANTH_GC("Internal_ReportProgress", GC_ReportProgress);
    ZANTH_GC("Internal_ReportScore", GC_ReportScore);
    ZANTH_GC("Internal_LoadScores", GC_LoadScores);
    ZANTH_GC("Internal_ShowAchievementsUI", GC_ShowAchievementsUI);
    ZANTH_GC("Internal_ShowLeaderboardUI", GC_ShowLeaderboardUI);
    ZANTH_GC("Internal_LoadUsers", GC_LoadUsers);
    ZANTH_GC("Internal_ResetAllAchievements", GC_ResetAllAchievements);
    ZANTH_GC("Internal_ShowDefaultAchievementBanner", GC_ShowDefaultAchievementBanner);
    ZANTH_GC("Internal_ShowSpecificLeaderboardUI", GC_ShowSpecificLeaderboardUI);
#undef ZANTH_GC
#define ZANTH_GL(name, function) \
    RegisterInternalCall("ZanthEngine.SocialPlatforms.GameCenter.GcLeaderboard::" name, &function)
    ZANTH_GL("Internal_LoadScores", GL_LoadScores);
    ZANTH_GL("Internal_LoadScoresWithUsers", GL_LoadScoresWithUsers);
    // These two names carry no Internal_ prefix, unlike the loading methods.
    ZANTH_GL("Loading", GL_Loading);
    ZANTH_GL("Dispose", GL_Dispose);
#undef ZANTH_GL
}
