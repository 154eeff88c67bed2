/*
 * Lays out the objects that the platform fills and scripts read. The structs have no C++
 * constructors: an object is allocated through the script runtime and one of its Ctor methods then
 * sets the starting values. Strings, arrays and textures are held as plain pointers to script
 * objects, and setters swap the pointer without copying. The Impl structs derive from
 * System::Object and not from the interface structs, so passing one as an interface takes a cast;
 * RegisterSocialData declares the relation to the runtime.
 */
#pragma once

// The social layer's data: players, achievements, their descriptions, scores and leaderboards, with the
// interfaces a social platform hands them out through. Plain data: setters only store, nothing calls
// the platform.

#include <cstdint>

#include "Platform/ScriptRuntime/TextLibrary.h"

namespace Script
{
struct Image;
}

namespace ZanthEngine
{
struct Texture2D;

namespace SocialPlatforms
{
// The fixed texts of the defaults; the platform compares the local user's id with kDefaultUserID.
inline constexpr const char* kDefaultUserName = "Uninitialized";
inline constexpr const char* kDefaultUserID = "0";
inline constexpr const char* kDefaultAchievementID = "unknown";
// Serves a new Leaderboard three times: as its id, as its title and as the category of its local
// score.
inline constexpr const char* kDefaultLeaderboardID = "unknown";

// The numbers index the name table behind UserProfile::ToString, so changing them means changing
// that table. Zero means Online, so a new profile has to be set to Offline explicitly.
enum class UserState : int32_t
{
    Online = 0,
    OnlineAndAway = 1,
    OnlineAndBusy = 2,
    Offline = 3,
    Playing = 4,
};
enum class UserScope : int32_t
{
    Global = 0,
    FriendsOnly = 1,
};
// Zero is Today, so a board gets AllTime only because its Ctor sets it. The number 2 for AllTime
// is also the default in GcBoardQuery.
enum class TimeScope : int32_t
{
    Today = 0,
    Week = 1,
    AllTime = 2,
};

// A start and a length, not two ends: from 1 with count 10 covers places 1 to 10, and from 11 with
// count 10 covers 11 to 20. Neither number is checked.
struct Range
{
    int32_t from;
    int32_t count;
    void Ctor(int32_t fromValue, int32_t valueCount)
    {
        from = fromValue;
        count = valueCount;
    }
};

// Empty on the C++ side: they give pointers a type in signatures, while their members, where
// listed, exist in the registration.
struct ILocalUser : System::Object {};
struct IUserProfile : System::Object {};
struct IAchievement : System::Object {};
struct IAchievementDescription : System::Object {};
struct IScore : System::Object {};
struct ILeaderboard : System::Object {};
struct ISocialPlatform : System::Object {};

namespace Impl
{
struct UserProfile : System::Object
{
    System::String* m_UserName;
    System::String* m_ID;
    bool m_IsFriend;
    UserState m_State;
    Texture2D* m_Image;

    // The default name and id, not a friend, offline, a new 32 x 32 texture.
    void Ctor();
    // Name and id have the same type, so swapping them compiles without complaint; the name comes
    // first.
    void Ctor(System::String* name, System::String* id, bool friendFlag, UserState state, Texture2D* image);
    System::String* ToString();
    System::String* get_userName() { return m_UserName; }
    System::String* get_id() { return m_ID; }
    bool get_isFriend() { return m_IsFriend; }
    UserState get_state() { return m_State; }
    Texture2D* get_image() { return m_Image; }
    void SetUserName(System::String* name) { m_UserName = name; }
    void SetUserID(System::String* id) { m_ID = id; }
    void SetImage(Texture2D* image) { m_Image = image; }
};

struct LocalUser : UserProfile
{
    System::Array* m_Friends; // UserProfile[]
    bool m_Authenticated;
    bool m_Underage;

    // Hides both UserProfile constructors: a LocalUser cannot be given name, id and the rest
    // through an unqualified Ctor call and takes them through the setters.
    void Ctor();
    bool get_authenticated() { return m_Authenticated; }
    bool get_underage() { return m_Underage; }
    System::Array* get_friends() { return m_Friends; }
    // Keeps the array itself: a later delivery into the same array shows here.
    void SetFriends(System::Array* friends) { m_Friends = friends; }
    void SetAuthenticated(bool value) { m_Authenticated = value; }
    void SetUnderage(bool value) { m_Underage = value; }
};

struct Achievement : System::Object
{
    bool m_Completed;
    bool m_Hidden;
    System::DateTime m_LastReportedDate;
    System::String* m_Id;
    // Independent of m_Completed: set_percentCompleted(100.0) does not mark the achievement as
    // completed.
    double m_PercentCompleted;

    void Ctor();
    void Ctor(System::String* id, double percent);
    void Ctor(System::String* id, double percent, bool completed, bool hidden, System::DateTime lastReportedDate);
    System::String* ToString();
    System::String* get_id() { return m_Id; }
    void set_id(System::String* value) { m_Id = value; }
    double get_percentCompleted() { return m_PercentCompleted; }
    void set_percentCompleted(double value) { m_PercentCompleted = value; }
    bool get_completed() { return m_Completed; }
    bool get_hidden() { return m_Hidden; }
    System::DateTime get_lastReportedDate() { return m_LastReportedDate; }
};

struct AchievementDescription : System::Object
{
    System::String* m_Title;
    Texture2D* m_Image;
    System::String* m_AchievedDescription;
    System::String* m_UnachievedDescription;
    bool m_Hidden;
    int32_t m_Points;
    System::String* m_Id;

    void Ctor(System::String* id, System::String* title, Texture2D* image, System::String* achievedDescription,
              System::String* unachievedDescription, bool hidden, int32_t points);
    System::String* ToString();
    System::String* get_id() { return m_Id; }
    void set_id(System::String* value) { m_Id = value; }
    System::String* get_title() { return m_Title; }
    Texture2D* get_image() { return m_Image; }
    System::String* get_achievedDescription() { return m_AchievedDescription; }
    System::String* get_unachievedDescription() { return m_UnachievedDescription; }
    bool get_hidden() { return m_Hidden; }
    int32_t get_points() { return m_Points; }
    // Swaps the reference; a picture already handed out by get_image stays as it was.
    void SetImage(Texture2D* image) { m_Image = image; }
};

struct Score : System::Object
{
    System::DateTime m_Date;
    System::String* m_FormattedValue;
    System::String* m_UserID;
    // Signed, because the short constructor stores -1.
    int32_t m_Rank;
    System::String* m_LeaderboardID;
    int64_t m_Value;

    // The default user, the current local time, an empty formatted value, rank -1.
    void Ctor(System::String* leaderboardID, int64_t value);
    // Three parameters are strings: board, user and formatted text. Their order is the only guard
    // against mixing them up.
    void Ctor(System::String* leaderboardID, int64_t value, System::String* userID, System::DateTime date,
              System::String* formattedValue, int32_t rank);
    System::String* ToString();
    System::String* get_leaderboardID() { return m_LeaderboardID; }
    void set_leaderboardID(System::String* value) { m_LeaderboardID = value; }
    int64_t get_value() { return m_Value; }
    void set_value(int64_t value) { m_Value = value; }
    System::DateTime get_date() { return m_Date; }
    System::String* get_formattedValue() { return m_FormattedValue; }
    System::String* get_userID() { return m_UserID; }
    int32_t get_rank() { return m_Rank; }
};

// Holds a request and its answer together. Id, user scope, range, time scope and user filter say
// what to load; scores, local score, maximum range and title take what came back. Changing the
// request part does not clear the old answer.
struct Leaderboard : System::Object
{
    bool m_Loading;
    Score* m_LocalUserScore;
    uint32_t m_MaxRange;
    System::Array* m_Scores;  // Score[]
    System::String* m_Title;
    System::Array* m_UserIDs; // string[]
    System::String* m_Id;
    UserScope m_UserScope;
    Range m_Range;
    TimeScope m_TimeScope;

    void Ctor();
    // A null score or user-id array raises NullReferenceException.
    System::String* ToString();
    System::String* get_id() { return m_Id; }
    UserScope get_userScope() { return m_UserScope; }
    Range get_range() { return m_Range; }
    TimeScope get_timeScope() { return m_TimeScope; }
    void set_id(System::String* value) { m_Id = value; }
    void set_userScope(UserScope value) { m_UserScope = value; }
    void set_range(Range value) { m_Range = value; }
    void set_timeScope(TimeScope value) { m_TimeScope = value; }
    bool get_loading() { return m_Loading; }
    Score* get_localUserScore() { return m_LocalUserScore; }
    uint32_t get_maxRange() { return m_MaxRange; }
    System::Array* get_scores() { return m_Scores; }
    System::String* get_title() { return m_Title; }
    void SetLocalUserScore(Score* score) { m_LocalUserScore = score; }
    void SetMaxRange(uint32_t maxRange) { m_MaxRange = maxRange; }
    // Replaces the whole array and does not append. The board keeps the caller's array, so later
    // writes to its elements show through get_scores.
    void SetScores(System::Array* scores) { m_Scores = scores; }
    void SetTitle(System::String* title) { m_Title = title; }
    // Returns the array itself, not a copy, so a caller that writes to its elements changes the
    // board's filter.
    System::Array* GetUserFilter() { return m_UserIDs; }
};
} // namespace Impl

void RegisterSocialData(Script::Image* image);
} // namespace SocialPlatforms
} // namespace ZanthEngine
