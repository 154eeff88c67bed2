// The keys that reach the player: animations, facing, sounds near the hero and solve-screen texts;
// questions and passwords; the replay's speech; special actions and the missions they complete.

#include <cmath>
#include <cstdlib>

#include "Game/Corlith/Maze/Actions/Vocabulary.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"

namespace Corlith
{
namespace
{
using namespace Vocabulary;
using R = ActionResolver;
using A = ActionResult;

constexpr const char* kPasswordTitle = "Password";
constexpr const char* kPasswordPrompt = "Enter the password";
// Used twice: as the dialog's limit and to cut the text that comes back.
constexpr int32_t kPasswordLimit = 10;

// ---- presentation

template <bool kCarried, bool kOnce>
A Animate(R& r, const GSValue& value)
{
    const std::string& name = TextArg(value, r.currentKey);
    r.Log("animation " + name);
    // The carried item may be missing or dead; then nothing is animated, but the key is still
    // recorded.
    Item* target = kCarried ? r.item->carrying : r.item;
    if (Alive(target))
        target->SetAnimation(name, kOnce, false);
    r.Record(r.currentKey, value);
    return A::Done;
}

template <bool kRight>
A Face(R& r, const GSValue& value)
{
    r.Log(std::string(r.currentKey));
    // The flag and the position's flip describe the same facing and have to be set together.
    r.item->isFacingRight = kRight;
    r.item->position.FlipHorizontal(kRight);
    r.Record(r.currentKey, value);
    return A::Done;
}

A PlaySound(R& r, const GSValue& value)
{
    const std::string& name = TextArg(value, "playSound");
    r.Log("sound " + name);
    IMazeHost& host = GetIMazeHost();
    const bool solve = host.SolveScreenAlive();
    const bool replay = host.ReplayScreenAlive();
    if (solve || replay)
    {
        // Zero distance is the default, so the sound plays when the item has no tile or there is
        // no living hero on one to measure against.
        int32_t dx = 0, dy = 0;
        auto against = [&](Item* hero) {
            if (r.item->tile == nullptr || !Alive(hero) || hero->tile == nullptr)
                return;
            dx = std::abs(r.item->tile->coord.x - hero->tile->coord.x);
            dy = std::abs(r.item->tile->coord.y - hero->tile->coord.y);
        };
        if (solve)
            against(GetIPlayModes().SolveHero());
        // With both screens alive the replay hero is measured last and, if he can be measured, his
        // distance replaces the solve hero's.
        if (replay)
            against(GetIPlayModes().ReplayHero());
        // Each axis has its own limit, both inclusive: an item at (2, 2) is heard by a hero at (5,
        // 7), but not by one at (6, 2).
        if (dx <= 3 && dy <= 5)
            host.PlaySound(name);
    }
    r.Record(r.currentKey, value);
    return A::Done;
}

A ShowText(R& r, const GSValue& value)
{
    r.Log("showText");
    // Checked before the arguments are read, so malformed ones raise an error only while the solve
    // screen is alive.
    if (!GetIMazeHost().SolveScreenAlive())
        return A::Done;
    const GSDict& params = DictArg(value, "showText");
    std::string text = TextArg(Field(params, "text"), "showText's text");
    const GSValue* displayName = r.item->data ? r.item->data->Find("displayName") : nullptr;
    if (displayName == nullptr)
        throw ActionDataError{"showText needs the item type's displayName"};
    // A missing displayName is an error, but one that is not a string counts as an empty name,
    // which simply removes the token.
    const std::string name = displayName->IsString() ? displayName->AsString() : std::string();
    const std::string token = "nameToken";
    // The search goes on behind the inserted name, so a name that itself contains the token cannot
    // loop for ever. With the name "Bo", "nameToken waits" becomes "Bo waits" and the search
    // resumes at index 2.
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + name.size()))
        text.replace(at, token.size(), name);
    GetIPlayModes().ShowText(text, value.AsDict().dict, 0.5f, 0.0f);
    return A::Done;
}

A HideText(R& r, const GSValue&)
{
    r.Log("hideText");
    if (GetIMazeHost().SolveScreenAlive())
        GetIPlayModes().HideText();
    return A::Done;
}

// ---- questions, passwords and speech

void CopyAnswerLists(R& r, const GSValue& value)
{
    const GSDict& lists = DictArg(value, r.currentKey);
    // The new dictionary is filled before it is assigned, so a malformed list throws and leaves
    // the resolver's earlier lists as they were.
    auto copy = std::make_shared<GSDict>();
    for (const auto& [key, list] : lists)
        copy->Set(key, GSValue::MakeList(ListArg(list, "an answer")));
    r.questionResultActions = copy;
}

const std::vector<std::string>& UserTexts(R& r, std::size_t needed)
{
    // Guards the fixed indexes that the callers use next; the returned reference belongs to the
    // item.
    if (!r.item->userTextInputs || r.item->userTextInputs->size() < needed)
        throw ActionDataError{std::string(r.currentKey) + " needs the item's texts"};
    return *r.item->userTextInputs;
}

A AskQuestion(R& r, const GSValue& value)
{
    r.Log("askQuestion");
    // The texts are, in order, the question, the right answer and two wrong ones.
    const std::vector<std::string>& texts = UserTexts(r, 4);
    CopyAnswerLists(r, value);
    const std::string& right = texts[1];
    std::vector<std::string> answers = {texts[1], texts[2], texts[3]};
    int32_t n = int32_t(answers.size());
    while (n > 1)
    {
        const int32_t k = GetIMazeHost().RandomRange(0, n);
        --n;
        std::swap(answers[std::size_t(k)], answers[std::size_t(n)]);
    }
    // The right answer is found again by its text after the shuffle: {texts[2], texts[1],
    // texts[3]} gives index 1. If a wrong answer has the same text, the last match counts.
    for (int32_t i = 0; i < 3; ++i)
        if (answers[std::size_t(i)] == right)
            r.correctAnswerIndex = i;
    // The completion holds only the serial, never the resolver, which may be gone when the player
    // answers; FindLive then yields null and the answer is dropped. The lists and the right index
    // are set before the dialog opens, so they are ready whenever the answer comes.
    const uint64_t serial = r.serial;
    GetIPlayModes().MultiButtonDialog(texts[0], answers, [serial](int32_t index) {
        if (ActionResolver* resolver = ActionResolver::FindLive(serial))
            resolver->QuestionAnswered(index);
    });
    return A::Done;
}

A AskPassword(R& r, const GSValue& value)
{
    r.Log("askPassword");
    const std::vector<std::string>& texts = UserTexts(r, 1);
    CopyAnswerLists(r, value);
    // As with a question, the expected text is in place before the dialog is asked for.
    r.correctPassword = texts[0];
    const uint64_t serial = r.serial;
    GetIPlayModes().InputDialog(kPasswordTitle, kPasswordPrompt, kPasswordLimit, [serial](const std::string& text) {
        if (ActionResolver* resolver = ActionResolver::FindLive(serial))
            resolver->PasswordEntered(text.substr(0, std::size_t(kPasswordLimit)));
    });
    return A::Done;
}

A Speech(R& r, const GSValue& value)
{
    r.Log("speech " + Describe(value));
    if (!GetIMazeHost().ReplayScreenAlive())
        return A::Done;
    // Null is a valid value here and ends the speech; anything else must be text.
    if (value.IsNull())
        GetIPlayModes().EndSpeak();
    else
        GetIPlayModes().Speak(TextArg(value, "speech"));
    return A::Done;
}

// ---- special actions

const std::string& TextOr(const GSDict& dict, std::string_view key, const std::string& fallback)
{
    // Only a missing key gives the fallback. It is returned by reference, so it has to outlive the
    // result, which is why the caller passes a static string.
    const GSValue* value = dict.Find(key);
    return value != nullptr ? TextArg(*value, key) : fallback;
}

// Counts the history entries that pass every filter and compares them with "count", which is 1 if
// not given. With count 2 and maxDistance 3, entries at distances 1, 2.5 and 3 give two matches,
// because the distance must be strictly smaller, and the requirement is met.
bool RequirementMet(const GSDict& requirement, const std::vector<DictPtr>& history, bool timed, float now)
{
    static const std::string kEmpty;
    const std::string& action = TextOr(requirement, "action", kEmpty);
    const std::string& itemType = TextOr(requirement, "itemType", kEmpty);
    const GSValue* countValue = requirement.Find("count");
    const int32_t count = countValue != nullptr ? IntArg(*countValue) : 1;
    const GSValue* distanceValue = requirement.Find("maxDistance");
    const float maxDistance = distanceValue != nullptr ? FloatArg(*distanceValue) : 999.0f;
    int32_t found = 0;
    for (const DictPtr& entry : history)
    {
        if (TextArg(Field(*entry, "action"), "action") != action)
            continue;
        // A requirement without an item type accepts entries of any type.
        if (!itemType.empty() && TextArg(Field(*entry, "itemType"), "itemType") != itemType)
            continue;
        if (!(maxDistance > FloatArg(Field(*entry, "distance"))))
            continue;
        // A timed mission counts only what is less than one second old: at time 12, an entry from
        // 11.5 counts and one from 11 does not.
        if (timed && !(now - FloatArg(Field(*entry, "time")) < 1.0f))
            continue;
        ++found;
    }
    return found >= count;
}

A SpecialAction(R& r, const GSValue& value)
{
    r.Log("specialAction " + Describe(value));
    IMazeHost& host = GetIMazeHost();
    if (!host.SolveScreenAlive() || host.Publishing() || host.Testing())
        return A::Done;
    IPlayModes& modes = GetIPlayModes();
    const float now = modes.LevelTime();
    Item* hero = modes.SolveHero();
    const Vector2f at = r.item->position.Position();
    // Without a living hero the item's own position stands in, so the distance is 0 and any
    // positive maxDistance accepts the entry.
    const Vector2f heroAt = Alive(hero) ? hero->position.Position() : at;
    auto entry = std::make_shared<GSDict>();
    entry->Set("itemType", GSValue(r.item->type));
    entry->Set("action", GSValue(TextArg(value, "specialAction")));
    entry->Set("time", GSValue(double(now)));
    entry->Set("distance", GSValue(double(std::hypot(at.x - heroAt.x, at.y - heroAt.y))));
    Maze& maze = *r.item->maze;
    // Added before the missions are checked, so the action being run counts towards them. The
    // history belongs to the maze and so gathers the actions of all its items.
    maze.specialActionHistory.push_back(entry);

    const std::vector<DictPtr> missions = modes.CurrentMissions();
    for (std::size_t i = 0; i < missions.size(); ++i)
    {
        if (!missions[i])
            throw ActionDataError{"a mission is not a dictionary"};
        const GSDict& mission = *missions[i];
        const GSValue* type = mission.Find("type");
        const GSValue* requirements = mission.Find("actions");
        // Missions of other kinds are passed over quietly, whereas a null mission is a data error.
        if (type == nullptr || !type->IsString() || requirements == nullptr)
            continue;
        const bool timed = type->AsString() == "timedSpecialAction";
        if (!timed && type->AsString() != "specialAction")
            continue;
        // Every requirement has to hold, and the first that fails ends the check; an empty list
        // counts as met.
        bool met = true;
        for (const GSValue& requirement : ListArg(*requirements, "a mission's actions"))
            if (!RequirementMet(DictArg(requirement, "a requirement"), maze.specialActionHistory, timed, now))
            {
                met = false;
                break;
            }
        // A mission is named by its place in the list, so skipped missions must still advance i.
        if (met)
            modes.MissionCompleted(int32_t(i));
    }
    return A::NextKey;
}
} // namespace

namespace Vocabulary
{
void AddPresentationActions(Table& table)
{
    // The three animation keys share one function, whose first flag picks the carried item and
    // whose second is handed to SetAnimation.
    table.insert(table.end(), {{"animateOnce", &Animate<false, true>},
                               {"animateCarriedOnce", &Animate<true, true>},
                               {"setAnimation", &Animate<false, false>},
                               {"faceLeft", &Face<false>},
                               {"faceRight", &Face<true>},
                               {"playSound", &PlaySound},
                               {"showText", &ShowText},
                               {"hideText", &HideText}});
}

void AddQuestionActions(Table& table)
{
    table.insert(table.end(), {{"askQuestion", &AskQuestion}, {"askPassword", &AskPassword}, {"speech", &Speech}});
}

void AddSpecialActions(Table& table) { table.insert(table.end(), {{"specialAction", &SpecialAction}}); }
} // namespace Vocabulary
} // namespace Corlith
