/*
 * Builds the default and full states of the social data objects, turns them into text and
 * describes them to the script runtime. Objects are made in two steps, Script::New and then Ctor,
 * and the shorter constructors fill in the default texts from the header. The ToString methods
 * share TextForm, which appends pieces from left to right and accepts null strings.
 * RegisterSocialData ties each C++ type to its script name, fields and methods; the links between
 * the Impl classes and their interfaces exist there and not in the C++ inheritance.
 */
#include "ScriptApi/SocialPlatforms/SocialData.h"

#include <cinttypes>
#include <cstdio>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/TextureApi.h"

namespace ZanthEngine
{
namespace SocialPlatforms
{
using System::String;

namespace
{
// Joins the parts in the text of profiles, achievements and descriptions. Scores and leaderboards
// use labelled, quoted parts instead.
constexpr const char* kSeparator = " - ";
// Visible to subclasses.
constexpr uint16_t kFieldFamily = 0x4;

// Builds a text form piece by piece; absent strings count as empty.
struct TextForm
{
    // Starts as the empty string and not as null, because the first append already passes it to
    // Concat.
    String* text = Script::EmptyString();
    TextForm& operator<<(const char* utf8)
    {
        // Concat returns a new string, so the form moves its pointer to the result; the earlier
        // text is not changed.
        text = String::Concat(text, Script::NewString(utf8));
        return *this;
    }
    TextForm& operator<<(String* s)
    {
        // A null part still keeps its place: a description without a title shows two separators
        // with nothing between them.
        text = String::Concat(text, s != nullptr ? s : Script::EmptyString());
        return *this;
    }
    // Pointers other than const char* and String* convert implicitly to bool in C++. A Texture2D*
    // streamed into a form would therefore land here and print "True" or "False" instead of
    // failing to compile.
    TextForm& operator<<(bool value) { return *this << (value ? "True" : "False"); }
    // Callers cast int32_t and uint32_t values to int64_t first. Without the cast, the bool,
    // int64_t and double overloads fit equally well and the call is ambiguous.
    TextForm& operator<<(int64_t value)
    {
        // The longest value, -9223372036854775808, takes 20 characters and a terminator, so 24
        // bytes are enough.
        char number[24];
        snprintf(number, sizeof(number), "%" PRId64, value);
        return *this << static_cast<const char*>(number);
    }
    TextForm& operator<<(double value)
    {
        char number[32];
        // Fifteen significant digits, without trailing zeros: 100.0 gives "100", 12.5 gives
        // "12.5", and a third of a hundred gives "33.3333333333333". The longest result, with
        // sign, point and a three-digit exponent, is 22 characters and fits the buffer.
        snprintf(number, sizeof(number), "%.15g", value);
        return *this << static_cast<const char*>(number);
    }
    TextForm& operator<<(System::DateTime value) { return *this << value.ToString(); }
};

// The table is indexed by the number of the state, so its order has to follow UserState; a new
// state needs an entry here and a higher bound below.
const char* StateName(UserState state)
{
    static const char* const kNames[] = {"Online", "OnlineAndAway", "OnlineAndBusy", "Offline", "Playing"};
    // The unsigned cast lets one comparison cover both ends: -1 becomes 4294967295, fails the test
    // and gives an empty text instead of reading before the table.
    return unsigned(state) < 5 ? kNames[int(state)] : "";
}
// The enum's int32_t can hold numbers without a name; such a value prints as empty text.
const char* UserScopeName(UserScope scope) { return scope == UserScope::Global ? "Global" : scope == UserScope::FriendsOnly ? "FriendsOnly" : ""; }
const char* TimeScopeName(TimeScope scope)
{
    return scope == TimeScope::Today ? "Today" : scope == TimeScope::Week ? "Week" : scope == TimeScope::AllTime ? "AllTime" : "";
}
} // namespace

namespace Impl
{
void UserProfile::Ctor()
{
    m_UserName = Script::NewString(kDefaultUserName);
    m_ID = Script::NewString(kDefaultUserID);
    m_IsFriend = false;
    m_State = UserState::Offline;
    // Each default profile gets a texture of its own. It is constructed before it is stored, so
    // m_Image never refers to a texture whose Ctor has not run.
    Texture2D* image = Script::New<Texture2D>();
    image->Ctor(32, 32);
    m_Image = image;
}

// Takes the references as they are, null included; ToString prints a null name or id as empty.
void UserProfile::Ctor(String* name, String* id, bool friendFlag, UserState state, Texture2D* image)
{
    m_UserName = name;
    m_ID = id;
    m_IsFriend = friendFlag;
    m_State = state;
    m_Image = image;
}

// The id comes before the name, the reverse of the constructor's order, and the image is left out.
// A default profile gives "0 - Uninitialized - False - Offline".
String* UserProfile::ToString()
{
    TextForm form;
    form << m_ID << kSeparator << m_UserName << kSeparator << m_IsFriend << kSeparator << StateName(m_State);
    return form.text;
}

void LocalUser::Ctor()
{
    // The qualification matters: a plain Ctor() would name this method and recurse without end.
    // The base part sets the default id, by which the platform can recognise a user that has not
    // been filled in.
    UserProfile::Ctor();
    // An empty array, not null, so that code asking for the number of friends before any delivery
    // gets 0.
    m_Friends = Script::NewArray<UserProfile*>(0);
    m_Authenticated = false;
}

void Achievement::Ctor() { Ctor(Script::NewString(kDefaultAchievementID), 0.0); }

// The completed flag is not derived from the percentage: an achievement made here with 100.0 still
// starts as not completed. The percentage is stored without a range check.
void Achievement::Ctor(String* id, double percent)
{
    set_id(id);
    set_percentCompleted(percent);
    m_Completed = false;
    m_Hidden = false;
    // A zero date whose kind is neither UTC nor local, as nothing has been reported yet.
    m_LastReportedDate = System::DateTime::Make(0, System::DateTimeKind::Unspecified);
}

// Percentage and completed flag are taken separately, and nothing here makes them agree; the
// caller decides both.
void Achievement::Ctor(String* id, double percent, bool completed, bool hidden, System::DateTime lastReportedDate)
{
    set_id(id);
    set_percentCompleted(percent);
    m_Completed = completed;
    m_Hidden = hidden;
    m_LastReportedDate = lastReportedDate;
}

// The default achievement gives "unknown - 0 - False - False - " followed by the text of its zero
// date.
String* Achievement::ToString()
{
    TextForm form;
    form << m_Id << kSeparator << m_PercentCompleted << kSeparator << m_Completed << kSeparator << m_Hidden << kSeparator
         << m_LastReportedDate;
    return form.text;
}

void AchievementDescription::Ctor(String* id, String* title, Texture2D* image, String* achievedDescription,
                                  String* unachievedDescription, bool hidden, int32_t points)
{
    set_id(id);
    m_Title = title;
    m_Image = image;
    m_AchievedDescription = achievedDescription;
    m_UnachievedDescription = unachievedDescription;
    m_Hidden = hidden;
    m_Points = points;
}

String* AchievementDescription::ToString()
{
    TextForm form;
    form << m_Id << kSeparator << m_Title << kSeparator << m_AchievedDescription << kSeparator << m_UnachievedDescription
         << kSeparator << int64_t(m_Points) << kSeparator << m_Hidden;
    return form.text;
}

void Score::Ctor(String* leaderboardID, int64_t value)
{
    // The date is the moment of construction, not of reporting. The formatted text stays empty,
    // since no formatting of the number happens here, and the rank of -1 is replaced only by using
    // the full constructor.
    Ctor(leaderboardID, value, Script::NewString(kDefaultUserID), System::DateTime::get_Now(), Script::EmptyString(), -1);
}

// The formatted text is independent of the number: a later set_value changes m_Value and leaves
// m_FormattedValue as it was.
void Score::Ctor(String* leaderboardID, int64_t value, String* userID, System::DateTime date, String* formattedValue,
                 int32_t rank)
{
    set_leaderboardID(leaderboardID);
    set_value(value);
    m_Date = date;
    m_FormattedValue = formattedValue;
    m_UserID = userID;
    m_Rank = rank;
}

// Prints the raw number, not the formatted text. A score of 1500 from the short constructor starts
// with "Rank: '-1' Value: '1500'".
String* Score::ToString()
{
    TextForm form;
    form << "Rank: '" << int64_t(m_Rank) << "' Value: '" << m_Value << "' Category: '" << m_LeaderboardID
         << "' PlayerID: '" << m_UserID << "' Date: '" << m_Date;
    return form.text;
}

// Gives every field a usable start, so a new board can be printed or requested at once. Setting
// the id later does not touch the title or the local score's category, which keep "unknown" until
// they are set themselves.
void Leaderboard::Ctor()
{
    set_id(Script::NewString(kDefaultLeaderboardID));
    // Range has no C++ constructor, so its two numbers are indeterminate until Ctor runs. The
    // values 1 and 10 ask for places 1 to 10, the same as the defaults of GcBoardQuery.
    Range range;
    range.Ctor(1, 10);
    set_range(range);
    set_userScope(UserScope::Global);
    set_timeScope(TimeScope::AllTime);
    m_Loading = false;
    m_LocalUserScore = Script::New<Score>();
    m_LocalUserScore->Ctor(Script::NewString(kDefaultLeaderboardID), 0);
    m_MaxRange = 0;
    // Empty arrays matter here: ToString raises on a null score or user-id array.
    m_Scores = Script::NewArray<Score*>(0);
    m_Title = Script::NewString(kDefaultLeaderboardID);
    m_UserIDs = Script::NewArray<String*>(0);
}

String* Leaderboard::ToString()
{
    // Both arrays are checked before get_Length is called on them, and before any text is built,
    // so a failing call raises at once.
    Script::ThrowIfNull(m_Scores);
    Script::ThrowIfNull(m_UserIDs);
    TextForm form;
    // The two range numbers are start and count, not first and last place: places 11 to 20 print
    // as [11,10]. Arrays show just their lengths. m_MaxRange is unsigned, and widening it to
    // int64_t keeps 4294967295 from printing as -1.
    form << "ID: '" << m_Id << "' Title: '" << m_Title << "' Loading: '" << m_Loading << "' Range: [" << int64_t(m_Range.from)
         << "," << int64_t(m_Range.count) << "] MaxRange: '" << int64_t(m_MaxRange) << "' Scores: '"
         << int64_t(m_Scores->get_Length()) << "' UserScope: '" << UserScopeName(m_UserScope) << "' TimeScope: '"
         << TimeScopeName(m_TimeScope) << "' UserFilter: '" << int64_t(m_UserIDs->get_Length());
    return form.text;
}
} // namespace Impl

// One table: the social platform's data classes and their members, in registration order.
void RegisterSocialData(Script::Image* image)
{
    using Script::ClassBuilder;
    using namespace Impl;
    // The enums are registered by name alone, without their constants.
    Script::RegisterClass<UserState>(image, [](ClassBuilder<UserState>& c) { c.Name("ZanthEngine.SocialPlatforms", "UserState"); });
    Script::RegisterClass<UserScope>(image, [](ClassBuilder<UserScope>& c) { c.Name("ZanthEngine.SocialPlatforms", "UserScope"); });
    Script::RegisterClass<TimeScope>(image, [](ClassBuilder<TimeScope>& c) { c.Name("ZanthEngine.SocialPlatforms", "TimeScope"); });
    Script::RegisterClass<Range>(image, [](ClassBuilder<Range>& c) {
        c.Name("ZanthEngine.SocialPlatforms", "Range");
        c.Field("from", &Range::from);
        c.Field("count", &Range::count);
        // ".ctor" is the name .NET gives constructors, so the C++ method Ctor is registered under
        // that name and not its own.
        ZANTH_METHOD_AS(".ctor", &Range::Ctor);
    });
    // The interfaces carry just a name here; ILeaderboard below is the one that also lists
    // methods.
    Script::RegisterClass<ILocalUser>(image, [](ClassBuilder<ILocalUser>& c) {
        c.Name("ZanthEngine.SocialPlatforms", "ILocalUser").Interface();
    });
    Script::RegisterClass<IUserProfile>(image, [](ClassBuilder<IUserProfile>& c) {
        c.Name("ZanthEngine.SocialPlatforms", "IUserProfile").Interface();
    });
    Script::RegisterClass<IAchievement>(image, [](ClassBuilder<IAchievement>& c) {
        c.Name("ZanthEngine.SocialPlatforms", "IAchievement").Interface();
    });
    Script::RegisterClass<IAchievementDescription>(image, [](ClassBuilder<IAchievementDescription>& c) {
        c.Name("ZanthEngine.SocialPlatforms", "IAchievementDescription").Interface();
    });
    Script::RegisterClass<IScore>(image, [](ClassBuilder<IScore>& c) { c.Name("ZanthEngine.SocialPlatforms", "IScore").Interface(); });
    Script::RegisterClass<ILeaderboard>(image, [](ClassBuilder<ILeaderboard>& c) {
        c.Name("ZanthEngine.SocialPlatforms", "ILeaderboard").Interface();
        // These four reads cover what Internal_LoadScores needs: category, player scope, range and
        // time scope. The signatures are written out as template arguments because the C++ struct
        // ILeaderboard is empty and has no members to point to.
        c.AbstractMethod<System::String*()>("get_id");
        c.AbstractMethod<UserScope()>("get_userScope");
        c.AbstractMethod<Range()>("get_range");
        c.AbstractMethod<TimeScope()>("get_timeScope");
    });
    Script::RegisterClass<ISocialPlatform>(image, [](ClassBuilder<ISocialPlatform>& c) {
        c.Name("ZanthEngine.SocialPlatforms", "ISocialPlatform").Interface();
    });

    // The fields are registered as family, while the other Impl classes use private ones.
    Script::RegisterClass<UserProfile>(image, [](ClassBuilder<UserProfile>& c) {
        c.Name("ZanthEngine.SocialPlatforms.Impl", "UserProfile").Implements<IUserProfile>();
        c.Field("m_UserName", &UserProfile::m_UserName, kFieldFamily);
        c.Field("m_ID", &UserProfile::m_ID, kFieldFamily);
        c.Field("m_IsFriend", &UserProfile::m_IsFriend, kFieldFamily);
        c.Field("m_State", &UserProfile::m_State, kFieldFamily);
        c.Field("m_Image", &UserProfile::m_Image, kFieldFamily);
        // Ctor is overloaded, so its address alone is ambiguous; the cast picks the overload.
        // AchievementDescription and Leaderboard have one Ctor each and need no cast.
        ZANTH_METHOD_AS(".ctor", static_cast<void (UserProfile::*)()>(&UserProfile::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (UserProfile::*)(System::String*, System::String*, bool, UserState, Texture2D*)>(
                                     &UserProfile::Ctor));
        ZANTH_VIRTUAL(ToString);
        ZANTH_VIRTUAL(get_userName);
        ZANTH_VIRTUAL(get_id);
        ZANTH_VIRTUAL(get_isFriend);
        ZANTH_VIRTUAL(get_state);
        ZANTH_METHOD(get_image);
        ZANTH_METHOD(SetUserName);
        ZANTH_METHOD(SetUserID);
        ZANTH_METHOD(SetImage);
    });
    Script::RegisterClass<LocalUser>(image, [](ClassBuilder<LocalUser>& c) {
        // UserProfile is registered just above, so the parent comes before its subclass. The
        // profile's members are not listed again here.
        c.Name("ZanthEngine.SocialPlatforms.Impl", "LocalUser").Parent<UserProfile>().Implements<ILocalUser>();
        // The C++ field is an untyped System::Array*, so the element type has to be given
        // explicitly.
        c.ArrayField<UserProfile*>("m_Friends", &LocalUser::m_Friends, Script::kFieldPrivate);
        c.Field("m_Authenticated", &LocalUser::m_Authenticated, Script::kFieldPrivate);
        c.Field("m_Underage", &LocalUser::m_Underage, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", static_cast<void (LocalUser::*)()>(&LocalUser::Ctor));
        ZANTH_VIRTUAL(get_authenticated);
        ZANTH_METHOD(get_underage);
        ZANTH_METHOD(get_friends);
        ZANTH_METHOD(SetFriends);
        ZANTH_METHOD(SetAuthenticated);
        ZANTH_METHOD(SetUnderage);
    });
    Script::RegisterClass<Achievement>(image, [](ClassBuilder<Achievement>& c) {
        c.Name("ZanthEngine.SocialPlatforms.Impl", "Achievement").Implements<IAchievement>();
        c.Field("m_Completed", &Achievement::m_Completed, Script::kFieldPrivate);
        c.Field("m_Hidden", &Achievement::m_Hidden, Script::kFieldPrivate);
        c.Field("m_LastReportedDate", &Achievement::m_LastReportedDate, Script::kFieldPrivate);
        // The script name follows C#'s form for the storage of an auto-property and differs from
        // the C++ name m_Id. Lookups by field name depend on this exact spelling.
        c.Field("<id>k__BackingField", &Achievement::m_Id, Script::kFieldPrivate);
        c.Field("<percentCompleted>k__BackingField", &Achievement::m_PercentCompleted, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", static_cast<void (Achievement::*)()>(&Achievement::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (Achievement::*)(System::String*, double)>(&Achievement::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (Achievement::*)(System::String*, double, bool, bool, System::DateTime)>(
                                     &Achievement::Ctor));
        ZANTH_VIRTUAL(ToString);
        ZANTH_VIRTUAL(get_id);
        ZANTH_VIRTUAL(set_id);
        ZANTH_VIRTUAL(get_percentCompleted);
        ZANTH_VIRTUAL(set_percentCompleted);
        // Completed, hidden and the date have getters but no setters, so through these methods a
        // script can change just the id and the percentage.
        ZANTH_VIRTUAL(get_completed);
        ZANTH_VIRTUAL(get_hidden);
        ZANTH_VIRTUAL(get_lastReportedDate);
    });
    Script::RegisterClass<AchievementDescription>(image, [](ClassBuilder<AchievementDescription>& c) {
        c.Name("ZanthEngine.SocialPlatforms.Impl", "AchievementDescription").Implements<IAchievementDescription>();
        c.Field("m_Title", &AchievementDescription::m_Title, Script::kFieldPrivate);
        c.Field("m_Image", &AchievementDescription::m_Image, Script::kFieldPrivate);
        c.Field("m_AchievedDescription", &AchievementDescription::m_AchievedDescription, Script::kFieldPrivate);
        c.Field("m_UnachievedDescription", &AchievementDescription::m_UnachievedDescription, Script::kFieldPrivate);
        c.Field("m_Hidden", &AchievementDescription::m_Hidden, Script::kFieldPrivate);
        c.Field("m_Points", &AchievementDescription::m_Points, Script::kFieldPrivate);
        c.Field("<id>k__BackingField", &AchievementDescription::m_Id, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", &AchievementDescription::Ctor);
        ZANTH_VIRTUAL(ToString);
        ZANTH_VIRTUAL(get_id);
        ZANTH_VIRTUAL(set_id);
        ZANTH_VIRTUAL(get_title);
        ZANTH_VIRTUAL(get_achievedDescription);
        ZANTH_VIRTUAL(get_unachievedDescription);
        ZANTH_VIRTUAL(get_hidden);
        ZANTH_VIRTUAL(get_points);
        ZANTH_METHOD(get_image);
        // Lets the picture be replaced after construction, which suits images that are delivered
        // separately from the texts.
        ZANTH_METHOD(SetImage);
    });
    Script::RegisterClass<Score>(image, [](ClassBuilder<Score>& c) {
        c.Name("ZanthEngine.SocialPlatforms.Impl", "Score").Implements<IScore>();
        c.Field("m_Date", &Score::m_Date, Script::kFieldPrivate);
        c.Field("m_FormattedValue", &Score::m_FormattedValue, Script::kFieldPrivate);
        c.Field("m_UserID", &Score::m_UserID, Script::kFieldPrivate);
        c.Field("m_Rank", &Score::m_Rank, Script::kFieldPrivate);
        c.Field("<leaderboardID>k__BackingField", &Score::m_LeaderboardID, Script::kFieldPrivate);
        c.Field("<value>k__BackingField", &Score::m_Value, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", static_cast<void (Score::*)(System::String*, int64_t)>(&Score::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (Score::*)(System::String*, int64_t, System::String*, System::DateTime,
                                                             System::String*, int32_t)>(&Score::Ctor));
        ZANTH_VIRTUAL(ToString);
        ZANTH_VIRTUAL(get_leaderboardID);
        ZANTH_VIRTUAL(set_leaderboardID);
        ZANTH_VIRTUAL(get_value);
        ZANTH_VIRTUAL(set_value);
        // Date, formatted text, user and rank have no setters; a score gets them from its
        // constructor.
        ZANTH_METHOD(get_date);
        ZANTH_METHOD(get_formattedValue);
        ZANTH_METHOD(get_userID);
        ZANTH_METHOD(get_rank);
    });
    Script::RegisterClass<Leaderboard>(image, [](ClassBuilder<Leaderboard>& c) {
        c.Name("ZanthEngine.SocialPlatforms.Impl", "Leaderboard").Implements<ILeaderboard>();
        c.Field("m_Loading", &Leaderboard::m_Loading, Script::kFieldPrivate);
        c.Field("m_LocalUserScore", &Leaderboard::m_LocalUserScore, Script::kFieldPrivate);
        c.Field("m_MaxRange", &Leaderboard::m_MaxRange, Script::kFieldPrivate);
        c.ArrayField<Score*>("m_Scores", &Leaderboard::m_Scores, Script::kFieldPrivate);
        c.Field("m_Title", &Leaderboard::m_Title, Script::kFieldPrivate);
        c.ArrayField<System::String*>("m_UserIDs", &Leaderboard::m_UserIDs, Script::kFieldPrivate);
        c.Field("<id>k__BackingField", &Leaderboard::m_Id, Script::kFieldPrivate);
        c.Field("<userScope>k__BackingField", &Leaderboard::m_UserScope, Script::kFieldPrivate);
        c.Field("<range>k__BackingField", &Leaderboard::m_Range, Script::kFieldPrivate);
        c.Field("<timeScope>k__BackingField", &Leaderboard::m_TimeScope, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", &Leaderboard::Ctor);
        ZANTH_VIRTUAL(ToString);
        // ILeaderboard declares these four getters as abstract under the same names. In the .NET
        // model a method that implements an interface member has to be virtual.
        ZANTH_VIRTUAL(get_id);
        ZANTH_VIRTUAL(get_userScope);
        ZANTH_VIRTUAL(get_range);
        ZANTH_VIRTUAL(get_timeScope);
        ZANTH_VIRTUAL(set_id);
        ZANTH_VIRTUAL(set_userScope);
        ZANTH_VIRTUAL(set_range);
        ZANTH_VIRTUAL(set_timeScope);
        ZANTH_METHOD(get_loading);
        ZANTH_METHOD(get_localUserScore);
        ZANTH_METHOD(get_maxRange);
        ZANTH_METHOD(get_scores);
        ZANTH_METHOD(get_title);
        // These setters take delivered results, one part per call, so a board can briefly hold new
        // scores beside an old title or maximum range.
        ZANTH_METHOD(SetLocalUserScore);
        ZANTH_METHOD(SetMaxRange);
        ZANTH_METHOD(SetScores);
        ZANTH_METHOD(SetTitle);
        ZANTH_METHOD(GetUserFilter);
    });
}
} // namespace SocialPlatforms
} // namespace ZanthEngine
