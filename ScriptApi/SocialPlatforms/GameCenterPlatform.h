/*
 * Connects the script side's social interfaces to the native game service and back. A request
 * method takes a script callback, and the Internal_ calls carry plain values to the native side,
 * with enums as int32_t. Answers return through the static callbacks, several of them as Gc...Data
 * records whose To... methods produce the Impl objects. Those callbacks carry no request identity,
 * so the waiting script callback has to come from static state, which ResetGameCenterPlatformState
 * forgets. Boards take a path of their own: a GcLeaderboard stands between one Impl::Leaderboard
 * and its native load.
 */
#pragma once

// The Game Center social platform: requests go to the native layer through internal calls; results
// come back, on the main thread, as calls of the static callbacks below.

#include <cstdint>

#include "Platform/ScriptRuntime/Delegate.h"
#include "ScriptApi/SocialPlatforms/SocialData.h"

namespace ZanthEngine
{
namespace SocialPlatforms
{
namespace GameCenter
{
// The callbacks scripts give: one bool, or one array.
struct BoolCallback : System::MulticastDelegate {};
struct ArrayCallback : System::MulticastDelegate {};

// One player as delivered from the native side, for SetFriends and SetUser alike. The flag is an
// int32_t here but a bool in Impl::UserProfile, so the record has to be converted, not cast. It
// has no UserState field, so the state of the resulting profile cannot come from the record.
struct GcUserProfileData
{
    System::String* userName;
    System::String* userID;
    int32_t isFriend;
    Texture2D* image;
    Impl::UserProfile* ToUserProfile() const;
};

struct GcAchievementDescriptionData
{
    System::String* m_Identifier;
    System::String* m_Title;
    Texture2D* m_Image;
    System::String* m_AchievedDescription;
    System::String* m_UnachievedDescription;
    int32_t m_Hidden;
    int32_t m_Points;
    Impl::AchievementDescription* ToAchievementDescription() const;
};

struct GcAchievementData
{
    System::String* m_Identifier;
    double m_PercentCompleted;
    int32_t m_Completed;
    int32_t m_Hidden;
    int32_t m_LastReportedDate;
    Impl::Achievement* ToAchievement() const;
};

struct GcScoreData
{
    System::String* m_Category;
    // The score is carried in two 32-bit fields, while GcScoreRecord and Impl::Score each hold one
    // int64_t; a reader needs both fields for the full value.
    int32_t m_ValueLow;
    int32_t m_ValueHigh;
    int32_t m_Date;
    System::String* m_FormattedValue;
    System::String* m_PlayerID;
    int32_t m_Rank;
    Impl::Score* ToScore() const;
};

// Ties one script board to its native load. The setters receive the parts of a result separately:
// scores, local score, maximum range and title.
struct GcLeaderboard : System::Object
{
    void* m_InternalLeaderboard;
    Impl::Leaderboard* m_GenericLeaderboard;

    void Ctor(Impl::Leaderboard* board) { m_GenericLeaderboard = board; }
    // Compares addresses, not ids, so two boards that both still have the default id "unknown" are
    // told apart.
    bool Contains(Impl::Leaderboard* board) { return m_GenericLeaderboard == board; }
    void SetScores(System::Array* scoreDatas);
    void SetLocalScore(GcScoreData scoreData);
    void SetMaxRange(uint32_t maxRange);
    void SetTitle(System::String* title);
    // The enums travel as their numbers: a default Leaderboard means from 1, count 10, playerScope
    // 0 (Global) and timeScope 2 (AllTime). The variant with users takes neither range nor player
    // scope.
    void Internal_LoadScores(System::String* category, int32_t from, int32_t count, int32_t playerScope, int32_t timeScope);
    void Internal_LoadScoresWithUsers(System::String* category, int32_t timeScope, System::Array* userIDs);
    bool Loading();
    void Dispose();
    void Finalize() { Dispose(); }
};

struct GameCenterPlatform : System::Object
{
    // Requests. Those that need an authenticated player answer at once without one (false or an empty array).
    void Authenticate(ILocalUser* user, BoolCallback* callback);
    void LoadFriends(ILocalUser* user, BoolCallback* callback);
    ILocalUser* get_localUser();
    void LoadAchievementDescriptions(ArrayCallback* callback);
    void ReportProgress(System::String* id, double progress, BoolCallback* callback);
    void LoadAchievements(ArrayCallback* callback);
    void ReportScore(int64_t score, System::String* board, BoolCallback* callback);
    void LoadScores(System::String* category, ArrayCallback* callback);
    // This callback carries one bool, so the scores have to be read from the board; the overload
    // above has an array to hand over instead.
    void LoadScores(ILeaderboard* board, BoolCallback* callback);
    bool GetLoading(ILeaderboard* board);
    void ShowAchievementsUI();
    void ShowLeaderboardUI();
    void LoadUsers(System::Array* userIDs, ArrayCallback* callback);
    ILeaderboard* CreateLeaderboard();
    IAchievement* CreateAchievement();
    static void ResetAllAchievements(BoolCallback* callback);
    static void ShowDefaultAchievementCompletionBanner(bool value);
    static void ShowLeaderboardUI(System::String* leaderboardID, TimeScope timeScope);

    // The local user, made on first use.
    static Impl::LocalUser* LocalUser();

    // Callbacks of the native layer.
    static void AuthenticateCallbackWrapper(int32_t result);
    // A friends delivery is split over four calls: ClearFriends takes a size, SetFriends and
    // SetFriendImage address one entry by its number, and the trigger brings the result. Images
    // have their own call, so a picture can come separately from the text data.
    static void ClearFriends(int32_t size);
    static void SetFriends(GcUserProfileData data, int32_t number);
    static void SetFriendImage(Texture2D* texture, int32_t number);
    static void TriggerFriendsCallbackWrapper(int32_t result);
    static void ClearUsers(int32_t size);
    static void SetUser(GcUserProfileData data, int32_t number);
    static void SetUserImage(Texture2D* texture, int32_t number);
    // Unlike the friends trigger, this one has no result parameter, so no failure code can pass
    // through it.
    static void TriggerUsersCallbackWrapper();
    static void ClearAchievementDescriptions(int32_t size);
    static void SetAchievementDescription(GcAchievementDescriptionData data, int32_t number);
    static void SetAchievementDescriptionImage(Texture2D* texture, int32_t number);
    static void TriggerAchievementDescriptionCallback();
    static void AchievementCallbackWrapper(System::Array* achievements);
    static void ProgressCallbackWrapper(bool success);
    static void ScoreCallbackWrapper(bool success);
    static void ScoreLoaderCallbackWrapper(System::Array* scores);
    static void LeaderboardCallbackWrapper(bool success);
    static void TriggerResetAchievementCallback(bool result);

    // Internal calls.
    static void Internal_Authenticate();
    static bool Internal_Authenticated();
    static System::String* Internal_UserName();
    static System::String* Internal_UserID();
    static bool Internal_Underage();
    static Texture2D* Internal_UserImage();
    static void Internal_LoadFriends();
    static void Internal_LoadAchievementDescriptions();
    static void Internal_LoadAchievements();
    static void Internal_ReportProgress(System::String* id, double progress);
    static void Internal_ReportScore(int64_t score, System::String* category);
    static void Internal_LoadScores(System::String* category);
    static void Internal_ShowAchievementsUI();
    static void Internal_ShowLeaderboardUI();
    static void Internal_ShowSpecificLeaderboardUI(System::String* leaderboardID, int32_t timeScope);
    static void Internal_LoadUsers(System::Array* userIDs);
    static void Internal_ResetAllAchievements();
    static void Internal_ShowDefaultAchievementBanner(bool value);
};

void RegisterGameCenterPlatform(Script::Image* image);
// Forgets the static state (tests).
void ResetGameCenterPlatformState();
} // namespace GameCenter
} // namespace SocialPlatforms
} // namespace ZanthEngine
