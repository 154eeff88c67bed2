/*
 * Carries social requests from scripts to the native Game Center calls and turns the native
 * answers back into script objects. A request stores its callback in a static slot and makes an
 * internal call; the answer comes back later through the setter, wrapper and trigger methods,
 * which convert the records and invoke the stored callback. Loading a leaderboard object takes a
 * second path: a GcLeaderboard, kept in a list, puts the results onto the script's own board.
 * Requests that load or report scores, achievements or users first check the cached local user, so
 * that user must have been filled from the native state beforehand. The registration at the end
 * binds these classes and members to their managed names.
 */
#include "ScriptApi/SocialPlatforms/GameCenterPlatform.h"

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/TextureApi.h"

namespace ZanthEngine
{
namespace SocialPlatforms
{
namespace GameCenter
{
using System::Array;
using System::String;
typedef System::Collections::Generic::List<System::Object*> ObjectList;

namespace
{
// The adjacent literals are joined at compile time, so name has to be a string literal. It holds
// the method name with its managed parameter types, and the function pointer type F has to agree
// with that text. The macro also does the returning: wrappers with a result have no return
// statement of their own.
#define GC_CALL(F, name, ...) ZANTH_INTERNAL_CALL(F, "ZanthEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" name, ##__VA_ARGS__)
// Same scheme for GcLeaderboard. These are instance methods, so each call passes this as the first
// argument although the signature text does not list it.
#define GCB_CALL(F, name, ...) ZANTH_INTERNAL_CALL(F, "ZanthEngine.SocialPlatforms.GameCenter.GcLeaderboard::" name, ##__VA_ARGS__)

// The platform's static state; statics are roots of the collector. Main thread only: every delivery
// of the native layer arrives there.
BoolCallback* s_AuthenticateCallback;
// There is one slot for each kind of request, not one for each request. A second request of the
// same kind replaces the callback of the first, and whichever answer arrives next goes to the
// newer one. Delivery does not empty the slot; only a new request or the reset changes it.
BoolCallback* s_FriendsCallback;
ArrayCallback* s_AchievementDescriptionLoaderCallback;
ArrayCallback* s_AchievementLoaderCallback;
BoolCallback* s_ProgressCallback;
BoolCallback* s_ScoreCallback;
ArrayCallback* s_ScoreLoaderCallback;
BoolCallback* s_LeaderboardCallback;
ArrayCallback* s_UsersCallback;
// Achievement descriptions received so far. Null means nothing has been delivered since the last
// reset, which is different from an empty array, a delivery without entries.
Array* s_adCache;
// Friends and users are collected here one entry at a time, then handed over as a whole by their
// trigger methods.
Array* s_friends;
Array* s_users;
BoolCallback* s_ResetAchievements;
// Created on first use by LocalUser(); go through that method, since the pointer is null at start
// and after a reset.
Impl::LocalUser* m_LocalUser;
// The GcLeaderboard objects of the boards that were loaded. The list's element type is Object, so
// readers cast back; LoadScores is the only place that adds to it.
ObjectList* m_GcBoards;

void Log(const char* text) { Debug::Log(Script::NewString(text)); }

// A null callback is ignored, so requests may be made without one and late answers after a reset
// do nothing. The invocation takes an array of argument pointers, in which a value type such as
// bool is passed by its address.
void Call(BoolCallback* callback, bool value)
{
    if (callback == nullptr)
        return;
    void* args[] = {&value};
    Script::InvokeDelegate(callback, args);
}

void Call(ArrayCallback* callback, Array* array)
{
    if (callback == nullptr)
        return;
    // An array is already a reference, so its pointer goes in as it is; taking its address, as the
    // bool version does, would pass the wrong thing.
    void* args[] = {array};
    Script::InvokeDelegate(callback, args);
}

// Lets a refused request answer with an array of the expected element type and length 0, so the
// script's callback can loop over it without a null check.
template<class T>
Array* EmptyArray()
{
    return Script::NewArray<T*>(0);
}

ObjectList* Boards()
{
    // Made on demand, because the reset drops the list and a later load or loading query needs a
    // new one.
    if (m_GcBoards == nullptr)
    {
        m_GcBoards = Script::New<ObjectList>();
        m_GcBoards->Ctor();
    }
    return m_GcBoards;
}

// Returns the slot by reference, not just the array, so that SafeClearArray can put a different
// array into the static. A slot never filled becomes an empty array, in which no index is valid
// until a clear call has set the size.
Array*& Delivered(Array*& slot)
{
    if (slot == nullptr)
        slot = EmptyArray<Impl::UserProfile>();
    return slot;
}

bool VerifyAuthentication()
{
    // Reads the flag cached in the local user and does not ask the native side. The flag is set by
    // PopulateLocalUser, so a request made before that copy is refused even if the player is
    // already signed in.
    if (!GameCenterPlatform::LocalUser()->get_authenticated())
    {
        Log("Not authenticated: the local user must be authenticated before this request.");
        return false;
    }
    return true;
}

// Copies the whole native state in one go, so that name, ID, age flag, image and authenticated
// flag belong to the same player. Both the authentication answer and get_localUser rely on it.
void PopulateLocalUser()
{
    Impl::LocalUser* user = GameCenterPlatform::LocalUser();
    user->SetAuthenticated(GameCenterPlatform::Internal_Authenticated());
    user->SetUserName(GameCenterPlatform::Internal_UserName());
    user->SetUserID(GameCenterPlatform::Internal_UserID());
    user->SetUnderage(GameCenterPlatform::Internal_Underage());
    user->SetImage(GameCenterPlatform::Internal_UserImage());
}

void SafeClearArray(Array*& array, int32_t size)
{
    // A negative size never matches a length, so it takes the allocation branch and yields an
    // empty array: -1 gives length 0. An array that already has the right length is kept, and its
    // entries stay until AddToArray replaces them.
    if (array == nullptr || array->get_Length() != size)
        array = Script::NewArray<Impl::UserProfile*>(size < 0 ? 0 : size);
}

void AddToArray(const GcUserProfileData& data, Array*& array, int32_t number)
{
    // Entries are accepted only within the size announced by the clear call: after a clear with 3,
    // the numbers 0 to 2 are stored, while 3 or -1 is logged and dropped. The check matters
    // because Elements is indexed directly below.
    if (array == nullptr || number < 0 || number >= array->get_Length())
    {
        Log("Index number out of bounds when setting a user profile.");
        return;
    }
    array->Elements<Impl::UserProfile*>()[number] = data.ToUserProfile();
}

// The image goes onto the profile object already stored at this number, so the entry has to be set
// with AddToArray before its image arrives.
void SafeSetUserImage(Array*& array, Texture2D* texture, int32_t number)
{
    if (array == nullptr || number < 0 || number >= array->get_Length())
    {
        Log("Failed to set the user image: the index is outside the user list.");
        Log("The user image is dropped.");
        return;
    }
    array->Elements<Impl::UserProfile*>()[number]->SetImage(texture);
}

// Counts seconds from the Unix epoch: 86400 gives midnight on 2 January 1970. Negative values lead
// to dates before 1970. The conversion to double is exact for whole seconds up to 2^53, far beyond
// any real date.
System::DateTime FromUnixSeconds(int64_t seconds)
{
    return System::DateTime::Make(System::DateTime::kUnixEpochTicks, System::DateTimeKind::Unspecified).AddSeconds(double(seconds));
}
} // namespace

// ----- records -----------------------------------------------------------------------------------------

Impl::UserProfile* GcUserProfileData::ToUserProfile() const
{
    Impl::UserProfile* profile = Script::New<Impl::UserProfile>();
    // Only the value 1 marks a friend, while the flags of the achievement records count every
    // nonzero value as true. The record has no presence field, so each profile starts as Offline.
    profile->Ctor(userName, userID, isFriend == 1, UserState::Offline, image);
    return profile;
}

Impl::AchievementDescription* GcAchievementDescriptionData::ToAchievementDescription() const
{
    Impl::AchievementDescription* description = Script::New<Impl::AchievementDescription>();
    // The arguments follow the constructor's order, with the achieved text before the unachieved
    // one. Both are strings, so swapping them would compile without a warning.
    description->Ctor(m_Identifier, m_Title, m_Image, m_AchievedDescription, m_UnachievedDescription, m_Hidden != 0, m_Points);
    return description;
}

Impl::Achievement* GcAchievementData::ToAchievement() const
{
    Impl::Achievement* achievement = Script::New<Impl::Achievement>();
    // The report date arrives as Unix seconds and is converted here; the completed and hidden
    // flags are integers in the record and become bools.
    achievement->Ctor(m_Identifier, m_PercentCompleted, m_Completed != 0, m_Hidden != 0, FromUnixSeconds(m_LastReportedDate));
    return achievement;
}

Impl::Score* GcScoreData::ToScore() const
{
    // Joins the two 32-bit halves of the score. Each half becomes unsigned first, because a low
    // half with its top bit set would otherwise be sign-extended and overwrite the high half with
    // ones. For example, a high half of 1 and a low half with all bits set give 4294967296 +
    // 4294967295 = 8589934591. Negative scores survive too: all bits set in both halves give -1.
    const int64_t value = int64_t((uint64_t(uint32_t(m_ValueHigh)) << 32) | uint64_t(uint32_t(m_ValueLow)));
    Impl::Score* score = Script::New<Impl::Score>();
    score->Ctor(m_Category, value, m_PlayerID, FromUnixSeconds(m_Date), m_FormattedValue, m_Rank);
    return score;
}

namespace
{
// Converts the value records to Score objects in the same order. Null input counts as empty, so
// the result is never a null array. Used for both the plain score request and the leaderboard
// objects.
Array* ScoresOf(Array* scoreDatas)
{
    const int32_t n = scoreDatas != nullptr ? scoreDatas->get_Length() : 0;
    Array* scores = Script::NewArray<Impl::Score*>(n);
    for (int32_t i = 0; i < n; ++i)
        scores->Elements<Impl::Score*>()[i] = scoreDatas->Elements<GcScoreData>()[i].ToScore();
    return scores;
}
} // namespace

// ----- GcLeaderboard -----------------------------------------------------------------------------------

void GcLeaderboard::SetScores(Array* scoreDatas)
{
    // Without a script leaderboard attached there is nowhere to put the scores, so the call does
    // nothing. The same guard opens the three setters below.
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->SetScores(ScoresOf(scoreDatas));
}

void GcLeaderboard::SetLocalScore(GcScoreData scoreData)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->SetLocalUserScore(scoreData.ToScore());
}

void GcLeaderboard::SetMaxRange(uint32_t maxRange)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->SetMaxRange(maxRange);
}

void GcLeaderboard::SetTitle(String* title)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->SetTitle(title);
}

// Takes scope values as plain integers because the managed signature declares System.Int32; the
// caller converts the enums. Range and user scope are sent only by this variant.
void GcLeaderboard::Internal_LoadScores(String* category, int32_t from, int32_t count, int32_t playerScope, int32_t timeScope)
{
    GCB_CALL(void (*)(GcLeaderboard*, String*, int32_t, int32_t, int32_t, int32_t),
             "Internal_LoadScores(System.String,System.Int32,System.Int32,System.Int32,System.Int32)", this, category, from, count,
             playerScope, timeScope);
}

// The variant for a fixed list of players. It takes no range and no user scope, as the IDs already
// decide whose scores are fetched.
void GcLeaderboard::Internal_LoadScoresWithUsers(String* category, int32_t timeScope, Array* userIDs)
{
    GCB_CALL(void (*)(GcLeaderboard*, String*, int32_t, Array*), "Internal_LoadScoresWithUsers(System.String,System.Int32,System.String[])",
             this, category, timeScope, userIDs);
}

bool GcLeaderboard::Loading() { GCB_CALL(bool (*)(GcLeaderboard*), "Loading()", this); }
void GcLeaderboard::Dispose() { GCB_CALL(void (*)(GcLeaderboard*), "Dispose()", this); }

// ----- requests ----------------------------------------------------------------------------------------

Impl::LocalUser* GameCenterPlatform::LocalUser()
{
    // The field is filled before any native state is read, so this works before authentication
    // too. It does not refresh the user; get_localUser and PopulateLocalUser do that.
    if (m_LocalUser == nullptr)
    {
        m_LocalUser = Script::New<Impl::LocalUser>();
        m_LocalUser->Ctor();
    }
    return m_LocalUser;
}

ILocalUser* GameCenterPlatform::get_localUser()
{
    Impl::LocalUser* user = LocalUser();
    // Covers the case in which the player is signed in natively but the cached user still has the
    // default ID, for instance when no authentication callback was set. Once a real ID is in place
    // the comparison fails and later reads skip the copying.
    if (Internal_Authenticated() && String::op_Equality(user->get_id(), Script::NewString(kDefaultUserID)))
        PopulateLocalUser();
    return reinterpret_cast<ILocalUser*>(user);
}

// The user argument is ignored, since there is a single local user. The callback is stored before
// the native call, so an answer cannot find an empty slot. There is no authentication check, as
// this request is what establishes it.
void GameCenterPlatform::Authenticate(ILocalUser*, BoolCallback* callback)
{
    s_AuthenticateCallback = callback;
    Internal_Authenticate();
}

// Goes out without the authentication check; the outcome is reported through
// TriggerFriendsCallbackWrapper.
void GameCenterPlatform::LoadFriends(ILocalUser*, BoolCallback* callback)
{
    s_FriendsCallback = callback;
    Internal_LoadFriends();
}

void GameCenterPlatform::LoadAchievementDescriptions(ArrayCallback* callback)
{
    // A refused request is answered at once, inside this call, with an empty array. The slot is
    // left alone, so an earlier request still waiting keeps its callback. The other checked
    // requests that take a callback do the same, with false where a bool is expected.
    if (!VerifyAuthentication())
        return Call(callback, EmptyArray<Impl::AchievementDescription>());
    s_AchievementDescriptionLoaderCallback = callback;
    Internal_LoadAchievementDescriptions();
}

void GameCenterPlatform::ReportProgress(String* id, double progress, BoolCallback* callback)
{
    if (!VerifyAuthentication())
        return Call(callback, false);
    s_ProgressCallback = callback;
    Internal_ReportProgress(id, progress);
}

void GameCenterPlatform::LoadAchievements(ArrayCallback* callback)
{
    if (!VerifyAuthentication())
        return Call(callback, EmptyArray<Impl::Achievement>());
    s_AchievementLoaderCallback = callback;
    Internal_LoadAchievements();
}

void GameCenterPlatform::ReportScore(int64_t score, String* board, BoolCallback* callback)
{
    if (!VerifyAuthentication())
        return Call(callback, false);
    s_ScoreCallback = callback;
    Internal_ReportScore(score, board);
}

void GameCenterPlatform::LoadScores(String* category, ArrayCallback* callback)
{
    if (!VerifyAuthentication())
        return Call(callback, EmptyArray<Impl::Score>());
    // This overload returns the scores themselves to the callback through
    // ScoreLoaderCallbackWrapper and creates no GcLeaderboard.
    s_ScoreLoaderCallback = callback;
    Internal_LoadScores(category);
}

void GameCenterPlatform::LoadScores(ILeaderboard* board, BoolCallback* callback)
{
    if (!VerifyAuthentication())
        return Call(callback, false);
    s_LeaderboardCallback = callback;
    Impl::Leaderboard* leaderboard = Script::Cast<Impl::Leaderboard>(board);
    Script::ThrowIfNull(leaderboard);
    // A board loaded again answers from its newest load: the older entries go, with their native halves.
    ObjectList* boards = Boards();
    // Runs from the end because RemoveAt shifts the later entries down; going forward would skip
    // the entry after each removed one. Entries whose native pointer is already null are dropped
    // on the way, which keeps the list from growing with finished boards.
    for (int32_t i = boards->get_Count() - 1; i >= 0; --i)
    {
        GcLeaderboard* old = static_cast<GcLeaderboard*>(boards->get_Item(i));
        if (old->Contains(leaderboard) || old->m_InternalLeaderboard == nullptr)
        {
            // Disposed before removal, while the list still leads to the object, so that the
            // native half is released now and does not wait for the finalizer.
            old->Dispose();
            boards->RemoveAt(i);
        }
    }
    GcLeaderboard* gcBoard = Script::New<GcLeaderboard>();
    gcBoard->Ctor(leaderboard);
    // Added before the load starts, so GetLoading can find the board from the first moment and the
    // list keeps a reference to it while the load runs.
    boards->Add(gcBoard);
    Array* filter = leaderboard->GetUserFilter();
    // A non-empty user filter takes precedence: the board's range and user scope are then not sent
    // at all. A null or empty filter selects the load by range.
    if (filter != nullptr && filter->get_Length() > 0)
        gcBoard->Internal_LoadScoresWithUsers(leaderboard->get_id(), int32_t(leaderboard->get_timeScope()), filter);
    else
        gcBoard->Internal_LoadScores(leaderboard->get_id(), leaderboard->get_range().from, leaderboard->get_range().count,
                                     int32_t(leaderboard->get_userScope()), int32_t(leaderboard->get_timeScope()));
}

bool GameCenterPlatform::GetLoading(ILeaderboard* board)
{
    // An unauthenticated user gets false, the same answer as for a board that was never loaded,
    // plus a log message on every query.
    if (!VerifyAuthentication())
        return false;
    Impl::Leaderboard* leaderboard = Script::Cast<Impl::Leaderboard>(board);
    ObjectList* boards = Boards();
    for (int32_t i = boards->get_Count() - 1; i >= 0; --i)
    {
        GcLeaderboard* gcBoard = static_cast<GcLeaderboard*>(boards->get_Item(i));
        // At most one entry matches, because LoadScores removes older entries for the same board
        // before adding a new one.
        if (gcBoard->Contains(leaderboard))
            return gcBoard->Loading();
    }
    return false;
}

void GameCenterPlatform::ShowAchievementsUI() { Internal_ShowAchievementsUI(); }
void GameCenterPlatform::ShowLeaderboardUI() { Internal_ShowLeaderboardUI(); }

void GameCenterPlatform::LoadUsers(Array* userIDs, ArrayCallback* callback)
{
    if (!VerifyAuthentication())
        return Call(callback, EmptyArray<Impl::UserProfile>());
    s_UsersCallback = callback;
    Internal_LoadUsers(userIDs);
}

ILeaderboard* GameCenterPlatform::CreateLeaderboard()
{
    Impl::Leaderboard* board = Script::New<Impl::Leaderboard>();
    board->Ctor();
    return reinterpret_cast<ILeaderboard*>(board);
}

IAchievement* GameCenterPlatform::CreateAchievement()
{
    Impl::Achievement* achievement = Script::New<Impl::Achievement>();
    achievement->Ctor();
    return reinterpret_cast<IAchievement*>(achievement);
}

// Not checked for authentication here; the result comes back through
// TriggerResetAchievementCallback.
void GameCenterPlatform::ResetAllAchievements(BoolCallback* callback)
{
    s_ResetAchievements = callback;
    Internal_ResetAllAchievements();
}

void GameCenterPlatform::ShowDefaultAchievementCompletionBanner(bool value) { Internal_ShowDefaultAchievementBanner(value); }

void GameCenterPlatform::ShowLeaderboardUI(String* leaderboardID, TimeScope timeScope)
{
    Internal_ShowSpecificLeaderboardUI(leaderboardID, int32_t(timeScope));
}

// ----- callbacks ---------------------------------------------------------------------------------------

void GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result)
{
    // With no callback waiting, the local user is not refreshed here; get_localUser makes up for
    // it on the next read.
    if (s_AuthenticateCallback == nullptr)
        return;
    // Through LocalUser(): the user exists even when no script asked for it before.
    PopulateLocalUser();
    // The user is filled before this call, so the script can read it inside its callback. Only a
    // result of 1 counts as success, while the user's own authenticated flag comes from the native
    // query and not from this number.
    Call(s_AuthenticateCallback, result == 1);
}

// A delivery has a fixed order: clear with the number of entries, set each entry, set images, then
// trigger. Setting before clearing would fail the bounds check against the old or empty array. The
// user methods below follow the same order.
void GameCenterPlatform::ClearFriends(int32_t size) { SafeClearArray(Delivered(s_friends), size); }
void GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t number) { AddToArray(data, Delivered(s_friends), number); }
void GameCenterPlatform::SetFriendImage(Texture2D* texture, int32_t number) { SafeSetUserImage(Delivered(s_friends), texture, number); }

void GameCenterPlatform::TriggerFriendsCallbackWrapper(int32_t result)
{
    // The list is attached to the local user before the callback runs, so the script finds its
    // friends there; the callback itself receives only success or failure.
    if (s_friends != nullptr)
        LocalUser()->SetFriends(s_friends);
    Call(s_FriendsCallback, result == 1);
}

void GameCenterPlatform::ClearUsers(int32_t size) { SafeClearArray(Delivered(s_users), size); }
void GameCenterPlatform::SetUser(GcUserProfileData data, int32_t number) { AddToArray(data, Delivered(s_users), number); }
void GameCenterPlatform::SetUserImage(Texture2D* texture, int32_t number) { SafeSetUserImage(Delivered(s_users), texture, number); }
// The callback receives the cached array itself. Scripts that keep it share it with later
// deliveries of the same size, which reuse the array. If nothing was delivered, it is an empty
// array and not null.
void GameCenterPlatform::TriggerUsersCallbackWrapper() { Call(s_UsersCallback, Delivered(s_users)); }

void GameCenterPlatform::ClearAchievementDescriptions(int32_t size)
{
    // Same rule as SafeClearArray, written out because the element type differs: a new array only
    // when the length changes, and length 0 for a negative size.
    if (s_adCache == nullptr || s_adCache->get_Length() != size)
        s_adCache = Script::NewArray<Impl::AchievementDescription*>(size < 0 ? 0 : size);
}

void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t number)
{
    if (s_adCache == nullptr)
        s_adCache = EmptyArray<Impl::AchievementDescription>();
    s_adCache->At<Impl::AchievementDescription*>(number) = data.ToAchievementDescription();
}

void GameCenterPlatform::SetAchievementDescriptionImage(Texture2D* texture, int32_t number)
{
    if (s_adCache == nullptr || number < 0 || number >= s_adCache->get_Length())
    {
        Log("Achievement description image index is outside the descriptions.");
        return;
    }
    // The description has to be set at this number first, since the image is added to the existing
    // object.
    s_adCache->Elements<Impl::AchievementDescription*>()[number]->SetImage(texture);
}

void GameCenterPlatform::TriggerAchievementDescriptionCallback()
{
    // An empty cache still reaches the script, with a log line, but a null cache ends the call
    // without any answer.
    if (s_AchievementDescriptionLoaderCallback == nullptr || s_adCache == nullptr)
        return;
    if (s_adCache->get_Length() == 0)
        Log("No achievement descriptions returned.");
    Call(s_AchievementDescriptionLoaderCallback, s_adCache);
}

void GameCenterPlatform::AchievementCallbackWrapper(Array* achievements)
{
    // Checked before converting, so no objects are built when nobody waits for them.
    if (s_AchievementLoaderCallback == nullptr)
        return;
    const int32_t n = achievements != nullptr ? achievements->get_Length() : 0;
    if (n == 0)
        Log("No achievements returned.");
    // A null or empty answer still calls back, with an array of length 0, so the script learns
    // that the request has ended.
    Array* converted = Script::NewArray<Impl::Achievement*>(n);
    for (int32_t i = 0; i < n; ++i)
        converted->Elements<Impl::Achievement*>()[i] = achievements->Elements<GcAchievementData>()[i].ToAchievement();
    Call(s_AchievementLoaderCallback, converted);
}

// These four pass the result straight on; the null check is inside Call.
void GameCenterPlatform::ProgressCallbackWrapper(bool success) { Call(s_ProgressCallback, success); }
void GameCenterPlatform::ScoreCallbackWrapper(bool success) { Call(s_ScoreCallback, success); }
void GameCenterPlatform::LeaderboardCallbackWrapper(bool success) { Call(s_LeaderboardCallback, success); }
void GameCenterPlatform::TriggerResetAchievementCallback(bool result) { Call(s_ResetAchievements, result); }

void GameCenterPlatform::ScoreLoaderCallbackWrapper(Array* scores)
{
    if (s_ScoreLoaderCallback != nullptr)
        Call(s_ScoreLoaderCallback, ScoresOf(scores));
}

// ----- internal calls ----------------------------------------------------------------------------------

void GameCenterPlatform::Internal_Authenticate() { GC_CALL(void (*)(), "Internal_Authenticate()"); }
// Asks the native side on every call, unlike VerifyAuthentication, which reads the copy in the
// local user.
bool GameCenterPlatform::Internal_Authenticated() { GC_CALL(bool (*)(), "Internal_Authenticated()"); }
String* GameCenterPlatform::Internal_UserName() { GC_CALL(String* (*)(), "Internal_UserName()"); }
String* GameCenterPlatform::Internal_UserID() { GC_CALL(String* (*)(), "Internal_UserID()"); }
bool GameCenterPlatform::Internal_Underage() { GC_CALL(bool (*)(), "Internal_Underage()"); }
Texture2D* GameCenterPlatform::Internal_UserImage() { GC_CALL(Texture2D* (*)(), "Internal_UserImage()"); }
void GameCenterPlatform::Internal_LoadFriends() { GC_CALL(void (*)(), "Internal_LoadFriends()"); }
void GameCenterPlatform::Internal_LoadAchievementDescriptions() { GC_CALL(void (*)(), "Internal_LoadAchievementDescriptions()"); }
void GameCenterPlatform::Internal_LoadAchievements() { GC_CALL(void (*)(), "Internal_LoadAchievements()"); }
void GameCenterPlatform::Internal_ReportProgress(String* id, double progress)
{
    GC_CALL(void (*)(String*, double), "Internal_ReportProgress(System.String,System.Double)", id, progress);
}
void GameCenterPlatform::Internal_ReportScore(int64_t score, String* category)
{
    GC_CALL(void (*)(int64_t, String*), "Internal_ReportScore(System.Int64,System.String)", score, category);
}
void GameCenterPlatform::Internal_LoadScores(String* category)
{
    GC_CALL(void (*)(String*), "Internal_LoadScores(System.String)", category);
}
void GameCenterPlatform::Internal_ShowAchievementsUI() { GC_CALL(void (*)(), "Internal_ShowAchievementsUI()"); }
void GameCenterPlatform::Internal_ShowLeaderboardUI() { GC_CALL(void (*)(), "Internal_ShowLeaderboardUI()"); }
void GameCenterPlatform::Internal_ShowSpecificLeaderboardUI(String* leaderboardID, int32_t timeScope)
{
    GC_CALL(void (*)(String*, int32_t), "Internal_ShowSpecificLeaderboardUI(System.String,System.Int32)", leaderboardID, timeScope);
}
void GameCenterPlatform::Internal_LoadUsers(Array* userIDs)
{
    GC_CALL(void (*)(Array*), "Internal_LoadUsers(System.String[])", userIDs);
}
void GameCenterPlatform::Internal_ResetAllAchievements() { GC_CALL(void (*)(), "Internal_ResetAllAchievements()"); }
void GameCenterPlatform::Internal_ShowDefaultAchievementBanner(bool value)
{
    GC_CALL(void (*)(bool), "Internal_ShowDefaultAchievementBanner(System.Boolean)", value);
}

void ResetGameCenterPlatformState()
{
    // With the slots empty, an answer that arrives after the reset finds no callback and is
    // ignored.
    s_AuthenticateCallback = s_FriendsCallback = s_ProgressCallback = s_ScoreCallback = s_LeaderboardCallback =
        s_ResetAchievements = nullptr;
    s_AchievementDescriptionLoaderCallback = s_AchievementLoaderCallback = s_ScoreLoaderCallback = s_UsersCallback = nullptr;
    s_adCache = s_friends = s_users = nullptr;
    m_LocalUser = nullptr;
    // The boards are disposed while the list still refers to them; clearing the pointer first
    // would lose the way to their native halves. Nothing is removed during the loop, so going
    // forward is fine here.
    if (m_GcBoards != nullptr)
        for (int32_t i = 0; i < m_GcBoards->get_Count(); ++i)
            static_cast<GcLeaderboard*>(m_GcBoards->get_Item(i))->Dispose();
    m_GcBoards = nullptr;
}

// ----- registration ------------------------------------------------------------------------------------

// One table: the game service platform's classes and their members, in registration order.
void RegisterGameCenterPlatform(Script::Image* image)
{
    using Script::ClassBuilder;
    static const char* const kNamespace = "ZanthEngine.SocialPlatforms.GameCenter";
    Script::RegisterClass<BoolCallback>(image, [](ClassBuilder<BoolCallback>& c) {
        // Delegates are sealed classes derived from MulticastDelegate, as the managed type system
        // requires.
        c.Name(kNamespace, "BoolCallback").Parent<System::MulticastDelegate>().Sealed();
    });
    Script::RegisterClass<ArrayCallback>(image, [](ClassBuilder<ArrayCallback>& c) {
        c.Name(kNamespace, "ArrayCallback").Parent<System::MulticastDelegate>().Sealed();
    });
    Script::RegisterClass<GcUserProfileData>(image, [](ClassBuilder<GcUserProfileData>& c) {
        c.Name(kNamespace, "GcUserProfileData");
        // The field and method macros use the builder without being given it, so the lambda
        // parameter has to keep the name c.
        ZANTH_FIELD(userName);
        ZANTH_FIELD(userID);
        ZANTH_FIELD(isFriend);
        ZANTH_FIELD(image);
        ZANTH_METHOD(ToUserProfile);
    });
    Script::RegisterClass<GcAchievementDescriptionData>(image, [](ClassBuilder<GcAchievementDescriptionData>& c) {
        c.Name(kNamespace, "GcAchievementDescriptionData");
        ZANTH_FIELD(m_Identifier);
        ZANTH_FIELD(m_Title);
        ZANTH_FIELD(m_Image);
        ZANTH_FIELD(m_AchievedDescription);
        ZANTH_FIELD(m_UnachievedDescription);
        ZANTH_FIELD(m_Hidden);
        ZANTH_FIELD(m_Points);
        ZANTH_METHOD(ToAchievementDescription);
    });
    Script::RegisterClass<GcAchievementData>(image, [](ClassBuilder<GcAchievementData>& c) {
        c.Name(kNamespace, "GcAchievementData");
        ZANTH_FIELD(m_Identifier);
        ZANTH_FIELD(m_PercentCompleted);
        ZANTH_FIELD(m_Completed);
        ZANTH_FIELD(m_Hidden);
        ZANTH_FIELD(m_LastReportedDate);
        ZANTH_METHOD(ToAchievement);
    });
    Script::RegisterClass<GcScoreData>(image, [](ClassBuilder<GcScoreData>& c) {
        c.Name(kNamespace, "GcScoreData");
        ZANTH_FIELD(m_Category);
        ZANTH_FIELD(m_ValueLow);
        ZANTH_FIELD(m_ValueHigh);
        ZANTH_FIELD(m_Date);
        ZANTH_FIELD(m_FormattedValue);
        ZANTH_FIELD(m_PlayerID);
        ZANTH_FIELD(m_Rank);
        ZANTH_METHOD(ToScore);
    });
    Script::RegisterClass<GcLeaderboard>(image, [](ClassBuilder<GcLeaderboard>& c) {
        c.Name(kNamespace, "GcLeaderboard").Sealed();
        // Registered through the builder directly, because the access flag has to be passed along
        // with the name.
        c.Field("m_InternalLeaderboard", &GcLeaderboard::m_InternalLeaderboard, Script::kFieldPrivate);
        c.Field("m_GenericLeaderboard", &GcLeaderboard::m_GenericLeaderboard, Script::kFieldPrivate);
        // Constructors carry the reserved name .ctor in managed metadata, so the C++ name Ctor
        // cannot be used as it is.
        ZANTH_METHOD_AS(".ctor", &GcLeaderboard::Ctor);
        ZANTH_METHOD(Contains);
        ZANTH_METHOD(SetScores);
        ZANTH_METHOD(SetLocalScore);
        ZANTH_METHOD(SetMaxRange);
        ZANTH_METHOD(SetTitle);
        ZANTH_METHOD(Internal_LoadScores);
        ZANTH_METHOD(Internal_LoadScoresWithUsers);
        ZANTH_METHOD(Loading);
        ZANTH_METHOD(Dispose);
        c.Finalizer<&GcLeaderboard::Finalize>();
    });
    Script::RegisterClass<GameCenterPlatform>(image, [](ClassBuilder<GameCenterPlatform>& c) {
        c.Name(kNamespace, "GameCenterPlatform").Implements<ISocialPlatform>();
        // The full interface name in front marks an explicit interface implementation: scripts
        // reach these two through ISocialPlatform, not as ordinary members of the class.
        c.Virtual<&GameCenterPlatform::Authenticate>("ZanthEngine.SocialPlatforms.ISocialPlatform.Authenticate");
        c.Virtual<&GameCenterPlatform::LoadFriends>("ZanthEngine.SocialPlatforms.ISocialPlatform.LoadFriends");
        ZANTH_VIRTUAL(get_localUser);
        ZANTH_VIRTUAL(LoadAchievementDescriptions);
        ZANTH_VIRTUAL(ReportProgress);
        ZANTH_VIRTUAL(LoadAchievements);
        ZANTH_VIRTUAL(ReportScore);
        // The cast picks one overload, since the bare member name is ambiguous. Both versions
        // share a managed name and differ only in their parameters.
        c.Virtual<static_cast<void (GameCenterPlatform::*)(String*, ArrayCallback*)>(&GameCenterPlatform::LoadScores)>("LoadScores");
        c.Virtual<static_cast<void (GameCenterPlatform::*)(ILeaderboard*, BoolCallback*)>(&GameCenterPlatform::LoadScores)>("LoadScores");
        ZANTH_VIRTUAL(GetLoading);
        ZANTH_VIRTUAL(ShowAchievementsUI);
        c.Virtual<static_cast<void (GameCenterPlatform::*)()>(&GameCenterPlatform::ShowLeaderboardUI)>("ShowLeaderboardUI");
        ZANTH_VIRTUAL(LoadUsers);
        ZANTH_VIRTUAL(CreateLeaderboard);
        ZANTH_VIRTUAL(CreateAchievement);
        ZANTH_METHOD(ResetAllAchievements);
        ZANTH_METHOD(ShowDefaultAchievementCompletionBanner);
        // The static overload with a board ID and time scope, hence a plain function pointer type;
        // the parameterless one above is an instance method and is registered as virtual.
        ZANTH_METHOD_AS("ShowLeaderboardUI", static_cast<void (*)(String*, TimeScope)>(&GameCenterPlatform::ShowLeaderboardUI));
        ZANTH_METHOD(AuthenticateCallbackWrapper);
        ZANTH_METHOD(ClearFriends);
        ZANTH_METHOD(SetFriends);
        ZANTH_METHOD(SetFriendImage);
        ZANTH_METHOD(TriggerFriendsCallbackWrapper);
        ZANTH_METHOD(ClearUsers);
        ZANTH_METHOD(SetUser);
        ZANTH_METHOD(SetUserImage);
        ZANTH_METHOD(TriggerUsersCallbackWrapper);
        ZANTH_METHOD(ClearAchievementDescriptions);
        ZANTH_METHOD(SetAchievementDescription);
        ZANTH_METHOD(SetAchievementDescriptionImage);
        ZANTH_METHOD(TriggerAchievementDescriptionCallback);
        ZANTH_METHOD(AchievementCallbackWrapper);
        ZANTH_METHOD(ProgressCallbackWrapper);
        ZANTH_METHOD(ScoreCallbackWrapper);
        ZANTH_METHOD(ScoreLoaderCallbackWrapper);
        ZANTH_METHOD(LeaderboardCallbackWrapper);
        ZANTH_METHOD(TriggerResetAchievementCallback);
        // The builder gets the address of each variable, so the managed field and the C++ static
        // are the same storage. The names are strings and have to be changed together with the
        // variables.
        c.StaticField("s_AuthenticateCallback", &s_AuthenticateCallback, Script::kFieldPrivate);
        c.StaticField("s_FriendsCallback", &s_FriendsCallback, Script::kFieldPrivate);
        c.StaticField("s_AchievementDescriptionLoaderCallback", &s_AchievementDescriptionLoaderCallback, Script::kFieldPrivate);
        c.StaticField("s_AchievementLoaderCallback", &s_AchievementLoaderCallback, Script::kFieldPrivate);
        c.StaticField("s_ProgressCallback", &s_ProgressCallback, Script::kFieldPrivate);
        c.StaticField("s_ScoreCallback", &s_ScoreCallback, Script::kFieldPrivate);
        c.StaticField("s_ScoreLoaderCallback", &s_ScoreLoaderCallback, Script::kFieldPrivate);
        c.StaticField("s_LeaderboardCallback", &s_LeaderboardCallback, Script::kFieldPrivate);
        c.StaticField("s_UsersCallback", &s_UsersCallback, Script::kFieldPrivate);
        c.StaticField("s_ResetAchievements", &s_ResetAchievements, Script::kFieldPrivate);
        c.StaticField("m_LocalUser", &m_LocalUser, Script::kFieldPrivate);
    });
}
} // namespace GameCenter
} // namespace SocialPlatforms
} // namespace ZanthEngine
