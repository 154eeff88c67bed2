// The keys that steer the list itself (states, next actions, signals, random picks, waits) and the
// keys of a solve's outcome and rules; with the argument readers all the families share.

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "Game/Corlith/Maze/Actions/Vocabulary.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Services/Useful.h"
#include "Foundation/Logging/LogAssert.h"

namespace Corlith
{
namespace Vocabulary
{
// The reference points into the dictionary held by value, so it is good only as long as value is.
// A wrong kind throws rather than yielding an empty dictionary, which ends the branch before it
// has changed anything that comes after the read.
const GSDict& DictArg(const GSValue& value, std::string_view what)
{
    if (!value.IsDict())
        throw ActionDataError{std::string(what) + " needs a dictionary"};
    return *value.AsDict().dict;
}

const GSList& ListArg(const GSValue& value, std::string_view what)
{
    if (!value.IsList())
        throw ActionDataError{std::string(what) + " needs a list"};
    return *value.AsList().list;
}

const std::string& TextArg(const GSValue& value, std::string_view what)
{
    if (!value.IsString())
        throw ActionDataError{std::string(what) + " needs a text"};
    return value.AsString();
}

// Only an absent key throws. A key that is present with a null value is returned as it is, and the
// reader that gets it decides what null means.
const GSValue& Field(const GSDict& dict, std::string_view key)
{
    const GSValue* value = dict.Find(key);
    if (value == nullptr)
        throw ActionDataError{"the argument lacks '" + std::string(key) + "'"};
    return *value;
}

float FloatArg(const GSValue& value) { return Useful::ObjectToFloat(value); }
int32_t IntArg(const GSValue& value) { return Useful::ObjectToInt(value); }

// For log lines only. Dictionaries and lists shrink to a mark, and whatever is neither text,
// dictionary nor list goes through the float conversion.
std::string Describe(const GSValue& value)
{
    if (value.IsString())
        return value.AsString();
    if (value.IsDict())
        return "{...}";
    if (value.IsList())
        return "[...]";
    char text[32];
    // %g keeps six significant digits, so 1234567 is shown as 1.23457e+06. Even a negative float
    // with an exponent fits the buffer easily.
    std::snprintf(text, sizeof(text), "%g", double(Useful::ObjectToFloat(value)));
    return text;
}
} // namespace Vocabulary

namespace
{
using namespace Vocabulary;
using R = ActionResolver;
using A = ActionResult;

// Mutual links (a child whose signal signals its parent back) would recurse without end.
constexpr int kMaxSignalDepth = 16;
// Shared by all resolvers, because the nesting runs through a new resolver at each link and no
// single one could see how deep it is. It goes up before the linked lists run and down after them,
// so it is back at 0 once the outermost signal returns.
int s_signalDepth = 0;

A SetState(R& r, const GSValue& value)
{
    const std::string& state = TextArg(value, "setState");
    r.Log("setState " + state);
    r.item->SetState(state);
    r.Record(r.currentKey, value);
    return A::Done;
}

A NextActions(R& r, const GSValue& value)
{
    r.Log("nextActions");
    r.item->DoNextActions();
    r.Record(r.currentKey, value);
    return A::Done;
}

// Runs the "signal" trigger of the child and then of the parent, passing this item as their other
// item. Those lists run on resolvers of their own, so a delay in one of them does not hold up this
// list. Nothing is recorded here; the branches the signal sets off do their own recording.
A SignalLinked(R& r, const GSValue& value)
{
    r.Log("signalLinked " + Describe(value));
    // With two items signalling each other, the nested calls see depths 0 to 15 and pass; the
    // seventeenth sees 16 and stops. It returns Done, so the list that asked goes on with its next
    // action.
    if (s_signalDepth >= kMaxSignalDepth)
    {
        ZANTH_LOG_ERROR("signalLinked of item %d went %d links deep: linked items signal each other; stopped.",
                        r.item->itemId, kMaxSignalDepth);
        return A::Done;
    }
    ++s_signalDepth;
    Item* self = r.item;
    if (Alive(self->childItem))
        ActionResolver::DoActions(*self->childItem, "signal", self);
    // Checked only now, not together with the child, since the child's actions have already run
    // and may have destroyed the parent.
    if (Alive(self->parentItem))
        ActionResolver::DoActions(*self->parentItem, "signal", self);
    --s_signalDepth;
    return A::Done;
}

// Runs one element of the list as if it stood in the list itself. It runs on this same resolver,
// so a wait that the element sets lands in r's own fields. The pick itself is not recorded; any
// recording is left to the branch of the picked action.
A RandomAction(R& r, const GSValue& value)
{
    r.Log("randomAction");
    const GSList& list = ListArg(value, "randomAction");
    // Nothing to pick from: nothing happens and the list goes on.
    if (list.empty())
        return A::Done;
    // The index is used unchecked, so this relies on the whole-number RandomRange leaving out its
    // upper end: three elements must give 0, 1 or 2.
    const int32_t index = GetIMazeHost().RandomRange(0, int32_t(list.size()));
    // A copy, so the picked action stays held while it runs, whatever its actions do to the list
    // it came from.
    const GSValue picked = list[std::size_t(index)];
    r.GoAction(DictArg(picked, "randomAction's element"));
    return A::Done;
}

A Delay(R& r, const GSValue& value)
{
    const float seconds = FloatArg(value);
    r.Log("delay " + Describe(value));
    // Waiting() counts a delay only while the countdown is above zero, so zero or less must answer
    // Done: Wait would claim a wait that no field shows. A delay of 1.5 is stored and the list
    // stops here until the countdown has run out.
    if (seconds <= 0)
        return A::Done;
    r.delayCountdown = seconds;
    return A::Wait;
}

// Draws the wait anew each time the action runs. Both ends are required, and a range reaching
// below zero, such as -1 to 2, makes some runs go on without waiting.
A RandomDelay(R& r, const GSValue& value)
{
    const GSDict& range = DictArg(value, "randomDelay");
    const float lo = FloatArg(Field(range, "min"));
    const float hi = FloatArg(Field(range, "max"));
    const float seconds = GetIMazeHost().RandomRange(lo, hi);
    if (seconds <= 0)
    {
        r.Log("randomDelay: no wait");
        return A::Done;
    }
    r.Log("randomDelay " + Describe(GSValue(double(seconds))));
    r.delayCountdown = seconds;
    return A::Wait;
}

// One body for both waits; kCollide chooses the item list to look through and the pair of fields
// to set. A wait starts only if at least one live item in that list has the attribute named by the
// word. With two neighbours of which one has it, the list stops; with none, it goes on at once.
template <bool kCollide>
A WaitForUn(R& r, const GSValue& value)
{
    const std::string& word = TextArg(value, kCollide ? "waitForUncollide" : "waitForUnneighbour");
    bool clear = true;
    for (Item* other : kCollide ? r.item->collidingWith : r.item->neighbourWith)
        if (Alive(other) && other->HasAttribute(word))
            clear = false;
    if (clear)
    {
        r.Log("nothing to wait for");
        return A::Done;
    }
    r.Log("waiting");
    if (kCollide)
    {
        // The word says which items are waited for and the flag says that the wait is on.
        // Waiting() looks at the flag alone, so both have to be set together.
        r.waitingForUncollide = word;
        r.isWaitingForUncollide = true;
    }
    else
    {
        r.waitingForUnneighbour = word;
        r.isWaitingForUnneighbour = true;
    }
    return A::Wait;
}

// ---- outcome and rules

A Win(R& r, const GSValue& value)
{
    r.Log("win");
    IMazeHost& host = GetIMazeHost();
    // The two screens are asked separately, not as alternatives, so each one that is alive gets
    // told. With neither alive the win is still logged and handed to the recorder.
    if (host.SolveScreenAlive())
        GetIPlayModes().SolveWin();
    if (host.ReplayScreenAlive())
        GetIPlayModes().ReplayWin();
    r.Record(r.currentKey, value);
    return A::Done;
}

A Lose(R& r, const GSValue& value)
{
    r.Log("lose");
    IMazeHost& host = GetIMazeHost();
    if (host.SolveScreenAlive())
        GetIPlayModes().SolveLose();
    if (host.ReplayScreenAlive())
        GetIPlayModes().ReplayLose();
    r.Record(r.currentKey, value);
    return A::Done;
}

A GainPrize(R& r, const GSValue&)
{
    r.Log("gainPrize");
    IMazeHost& host = GetIMazeHost();
    // Tested before the other item is looked at, so a missing other item is an error only in a
    // real solve; while testing or publishing the action passes quietly.
    if (!host.SolveScreenAlive() || host.Testing() || host.Publishing())
        return A::Done;
    if (!Alive(r.otherItem))
        throw ActionDataError{"gainPrize needs the other item"};
    GetIPlayModes().AddPrizeGained(r.otherItem->type);
    return A::Done;
}

A Coins(R& r, const GSValue& value)
{
    r.Log("coins " + Describe(value));
    if (GetIMazeHost().SolveScreenAlive())
    {
        IPlayModes& modes = GetIPlayModes();
        // Added in 64 bits and then held to the 32-bit range, so the total stops at the limit
        // instead of wrapping round: 2147483000 plus 1000 is stored as 2147483647. A negative
        // value takes coins away, and the total may fall below zero.
        const int64_t sum = int64_t(modes.MoneyGained()) + IntArg(value);
        modes.SetMoneyGained(int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX)));
    }
    return A::Done;
}

// Four keys share this body. kOther aims it at the other item, and a target that is gone or was
// never given is passed over without an error.
template <bool kOther, bool kEnable>
A SetWalking(R& r, const GSValue&)
{
    r.Log(kEnable ? "walking on" : "walking off");
    Item* target = kOther ? r.otherItem : r.item;
    if (Alive(target))
        target->SetWalkingEnabled(kEnable);
    return A::Done;
}

A DisableSeeing(R& r, const GSValue&)
{
    r.Log("seeing off");
    r.item->seeingEnabled = false;
    // The two flags are kept opposite to each other here and in EnableSeeing; changing one alone
    // would leave them contradicting each other.
    r.item->forceSeeingDisabled = true;
    return A::Done;
}

A EnableSeeing(R& r, const GSValue&)
{
    r.Log("seeing on");
    r.item->seeingEnabled = true;
    r.item->forceSeeingDisabled = false;
    // The item has not moved, but the maze is told that it reached its tile. The flags must be set
    // before this call, so that whatever the maze does for the arrival finds seeing already on.
    if (r.item->maze != nullptr)
        r.item->maze->ItemReachedTile(*r.item);
    return A::Done;
}

template <bool kDisabled>
A Buttons(R& r, const GSValue&)
{
    r.Log(kDisabled ? "buttons off" : "buttons on");
    if (GetIMazeHost().SolveScreenAlive())
        GetIPlayModes().SetButtonsDisabled(kDisabled);
    return A::Done;
}
} // namespace

namespace Vocabulary
{
// The texts are the keys as the action data spells them. Each entry must have the Branch
// signature, which is why variants are separate template instances and not extra arguments.
void AddFlowActions(Table& table)
{
    table.insert(table.end(), {{"setState", &SetState},
                               {"nextActions", &NextActions},
                               {"signalLinked", &SignalLinked},
                               {"randomAction", &RandomAction},
                               {"delay", &Delay},
                               {"randomDelay", &RandomDelay},
                               {"waitForUncollide", &WaitForUn<true>},
                               {"waitForUnneighbour", &WaitForUn<false>}});
}

void AddOutcomeActions(Table& table)
{
    table.insert(table.end(), {{"win", &Win},
                               {"lose", &Lose},
                               {"gainPrize", &GainPrize},
                               {"coins", &Coins},
                               {"disableWalking", &SetWalking<false, false>},
                               {"enableWalking", &SetWalking<false, true>},
                               {"disableOtherWalking", &SetWalking<true, false>},
                               {"enableOtherWalking", &SetWalking<true, true>},
                               {"disableSeeing", &DisableSeeing},
                               {"enableSeeing", &EnableSeeing},
                               {"disableButtons", &Buttons<true>},
                               {"enableButtons", &Buttons<false>}});
}
} // namespace Vocabulary
} // namespace Corlith
