/*
 * Runs the action lists that items carry. A trigger on an item is turned into one flat list by
 * SelectActions, and Start gives that list to a new resolver, which runs it at once through
 * ContinueActions and GoAction. A branch may stop the list, and the resolver then stays live until
 * Update, an uncollide or unneighbour check, or an answer to a question continues it. Branches can
 * start further lists, so resolvers nest on the stack; finished ones are therefore parked and
 * freed only when no walk is running.
 */
#include "Game/Corlith/Maze/Actions/ActionResolver.h"

#include <algorithm>
#include <unordered_map>

#include "Foundation/Utilities/DoorSlot.h"
#include "Game/Corlith/Maze/Actions/Vocabulary.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Maze/Replay.h"
#include "Game/Corlith/Services/Useful.h"
#include "Foundation/Logging/LogAssert.h"

namespace Corlith
{
namespace
{
DoorSlot<IPlayModes> s_playModes;

// Live resolvers, and finished ones kept until the next frame: a resolver may finish while a branch
// of its own (or a nested call into it) is still on the stack.
std::vector<std::unique_ptr<ActionResolver>> s_owned;
// Plain pointers to the unfinished resolvers in s_owned. Both lists must change together, or this
// one is left pointing at freed memory.
std::vector<ActionResolver*> s_instances;
std::vector<std::unique_ptr<ActionResolver>> s_finished;
// How many resolver walks are on the stack; with none, the finished ones can go.
int s_walking = 0;
// Lists that start lists (spawned items meeting, signals, fallbacks) could nest without end.
constexpr int kMaxNesting = 48;

// Counts a walk for as long as it stands, early returns and exceptions included. While the count
// is above zero nothing in s_finished is freed.
struct Walking
{
    Walking() { ++s_walking; }
    ~Walking() { --s_walking; }
};

const GSValue* FindIn(const DictPtr& dict, std::string_view key) { return dict ? dict->Find(key) : nullptr; }

bool Contains(const std::vector<std::string>& words, std::string_view word)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

// A missing value or one that is not a list gives no words, and entries that are not strings are
// passed over.
std::vector<std::string> Words(const GSValue* list)
{
    std::vector<std::string> words;
    if (list != nullptr && list->IsList())
        for (const GSValue& word : *list->AsList().list)
            if (word.IsString())
                words.push_back(word.AsString());
    return words;
}

// The lists of a trigger's entry whose condition words hold, appended in the entry's order.
void AppendMatching(const GSValue* entry, const std::vector<std::string>& conditions,
                    const std::vector<std::string>& suppressed, GSList& result)
{
    if (entry == nullptr || !entry->IsDict())
        return;
    for (const auto& [word, list] : *entry->AsDict().dict)
    {
        // A word counts when it holds and is not suppressed. A value that is not a list is skipped
        // without stopping the others.
        if (!Contains(conditions, word) || Contains(suppressed, word) || !list.IsList())
            continue;
        const GSList& actions = *list.AsList().list;
        result.insert(result.end(), actions.begin(), actions.end());
    }
}

// Built on first use and kept from then on.
const std::unordered_map<std::string_view, ActionResolver::Branch>& BranchTable()
{
    static const auto table = [] {
        Vocabulary::Table entries;
        Vocabulary::AddFlowActions(entries);
        Vocabulary::AddOutcomeActions(entries);
        Vocabulary::AddPresentationActions(entries);
        Vocabulary::AddLifeActions(entries);
        Vocabulary::AddMovementActions(entries);
        Vocabulary::AddShapeActions(entries);
        Vocabulary::AddQuestionActions(entries);
        Vocabulary::AddSpecialActions(entries);
        std::unordered_map<std::string_view, ActionResolver::Branch> map;
        // The map stores views, so the key text must outlive the local entries. A key added twice
        // keeps its first branch, which makes the order of the Add calls above count.
        for (const auto& [key, branch] : entries)
            map.emplace(key, branch);
        return map;
    }();
    return table;
}
} // namespace

IPlayModes& GetIPlayModes() { return s_playModes.Get(); }
void SetIPlayModes(IPlayModes* playModes) { s_playModes.Set(playModes); }
// The resolver door's default: the one the slot stands in with.
ActionResolverDoor& GetActionResolverDoor() { return DoorSlot<IActionResolver, ActionResolverDoor>::GetDefault(); }

const std::vector<ActionResolver*>& ActionResolver::Instances() { return s_instances; }

// Lets code that answers later hold a number instead of a pointer: once the resolver has finished,
// the search gives null. Serials start at 1, so 0 matches nothing.
ActionResolver* ActionResolver::FindLive(uint64_t serial)
{
    for (ActionResolver* resolver : s_instances)
        if (resolver->serial == serial)
            return resolver;
    return nullptr;
}

// Null means the key is no action; GoAction passes over such keys.
ActionResolver::Branch ActionResolver::FindBranch(std::string_view key)
{
    const auto& table = BranchTable();
    auto it = table.find(key);
    return it != table.end() ? it->second : nullptr;
}

// Collects the words that hold now, then joins every list filed under one of them. With {"coin":
// [a, b, c], "always": [d]} and an other item that has the attribute "coin", all four actions are
// chosen; with no other item, only d.
GSList ActionResolver::SelectActions(Item& item, const std::string& actionsType, Item* otherItem)
{
    GSList result;
    result.reserve(8);
    // An item that has not taken its first state acts on nothing, and is acted on by nothing.
    if (!item.hasSpriteList || (otherItem != nullptr && !otherItem->hasSpriteList))
        return result;
    std::vector<std::string> conditions;
    if (otherItem != nullptr)
        conditions = otherItem->GetAttributes();

    const std::vector<std::string> ignored = Words(FindIn(item.data, "ignoreCarried"));
    // Only a living carried item counts, and only if this item's "ignoreCarried" does not name its
    // type.
    Item* carried = Alive(item.carrying) && !Contains(ignored, item.carrying->type) ? item.carrying : nullptr;
    // What is carried can silence words in its carrier's table, for this trigger alone.
    std::vector<std::string> suppressed;
    if (carried != nullptr)
        if (const GSValue* ignores = FindIn(carried->stateData, "carrierIgnores"); ignores != nullptr && ignores->IsDict())
            suppressed = Words(ignores->AsDict().dict->Find(actionsType));

    // Each direction adds exactly one word of its pair, so a table can react to a blocked side as
    // well as an open one.
    conditions.emplace_back("always");
    conditions.emplace_back(item.CanWalkLeft() ? "canWalkLeft" : "cannotWalkLeft");
    conditions.emplace_back(item.CanWalkRight() ? "canWalkRight" : "cannotWalkRight");
    conditions.emplace_back(item.CanWalkUp() ? "canWalkUp" : "cannotWalkUp");
    conditions.emplace_back(item.CanWalkDown() ? "canWalkDown" : "cannotWalkDown");

    DictPtr table = item.GetActions();
    AppendMatching(table ? table->Find(actionsType) : nullptr, conditions, suppressed, result);
    // The carried item can also lend actions to its carrier. They follow the carrier's own, and
    // the suppressed words do not apply to them.
    if (carried != nullptr)
        if (const GSValue* carrierActions = FindIn(carried->stateData, "carrierActions");
            carrierActions != nullptr && carrierActions->IsDict())
            AppendMatching(carrierActions->AsDict().dict->Find(actionsType), conditions, {}, result);
    return result;
}

void ActionResolver::DoActions(Item& item, const std::string& actionsType, Item* otherItem)
{
    if (!item.hasSpriteList || (otherItem != nullptr && !otherItem->hasSpriteList))
        return;
    GSList selected = SelectActions(item, actionsType, otherItem);
    if (!selected.empty())
        Start(item, std::move(selected), otherItem);
    // Asked after the hero's list has started, and also when nothing was selected, but not for a
    // hero still without its first state.
    if (item.type == "hero" && actionsType == "next" && GetIMazeHost().SolveScreenAlive())
        GetIPlayModes().HeroWalkCheck();
}

// Runs a ready list as it is, with no trigger, conditions or first-state check. The list is
// copied, because the resolver removes entries as it goes.
void ActionResolver::DoActions(Item& item, const GSList& actions, Item* otherItem)
{
    if (!actions.empty())
        Start(item, GSList(actions), otherItem);
}

// The list runs before this returns, so the resolver handed back may already be finished. It stays
// readable until the next clearing of s_finished. Null means the nesting limit was reached and
// nothing ran.
ActionResolver* ActionResolver::Start(Item& item, GSList actions, Item* otherItem)
{
    if (s_walking == 0)
        s_finished.clear();
    // With 47 walks on the stack one more list may start, and its own walk is the 48th; a list
    // started from inside that one is refused.
    if (s_walking >= kMaxNesting)
    {
        ZANTH_LOG_ERROR("Item %d's actions start lists %d deep: the chain is stopped here.", item.itemId, kMaxNesting);
        return nullptr;
    }
    // Each resolver has its own allocation, so the reference below stays good when nested starts
    // make the vector grow.
    s_owned.push_back(std::make_unique<ActionResolver>());
    ActionResolver& resolver = *s_owned.back();
    static uint64_t s_serials = 0;
    resolver.serial = ++s_serials;
    s_instances.push_back(&resolver);
    resolver.actions = std::move(actions);
    resolver.item = &item;
    resolver.otherItem = otherItem;
    resolver.ContinueActions();
    return &resolver;
}

// Takes the resolver off the live lists but keeps the object, since its own ContinueActions is
// usually still running. A second call does nothing.
void ActionResolver::InstanceFinished(ActionResolver& instance)
{
    if (instance.finished)
        return;
    instance.finished = true;
    std::erase(s_instances, &instance);
    auto it = std::find_if(s_owned.begin(), s_owned.end(), [&](const auto& owned) { return owned.get() == &instance; });
    if (it != s_owned.end())
    {
        s_finished.push_back(std::move(*it));
        s_owned.erase(it);
    }
}

// Runs entries until one stops the list or none is left. Each entry that ran is removed, even the
// one that stopped it, so a later call goes on with the next: if b stops [a, b, c], only c
// remains.
void ActionResolver::ContinueActions()
{
    if (finished || Waiting())
        return;
    Walking walking;
    // Branches may change or replace the list while it is walked, so the loop goes over a copy.
    const GSList snapshot = actions;
    for (const GSValue& entry : snapshot)
    {
        if (!entry.IsDict())
        {
            ZANTH_LOG_ERROR("An action of item %d is not a dictionary: its list stops here.", item ? item->itemId : 0);
            return;
        }
        bool ok = true;
        try
        {
            ok = GoAction(*entry.AsDict().dict);
        }
        catch (const ActionDataError& error)
        {
            ZANTH_LOG_ERROR("Action of item %d (%s) failed: %s", item ? item->itemId : 0, item ? item->type.c_str() : "",
                            error.what.c_str());
            return;
        }
        const GSDict* ran = entry.AsDict().dict.get();
        // Found by the identity of its dictionary and not by position, as positions may have
        // shifted. If a branch swapped in a new list, there may be nothing to remove.
        auto it = std::find_if(actions.begin(), actions.end(),
                               [&](const GSValue& value) { return value.IsDict() && value.AsDict().dict.get() == ran; });
        if (it != actions.end())
            actions.erase(it);
        if (!ok)
            break;
    }
    // An empty list is not the end while a question is open: the resolver has to live on to
    // receive the answer and run its list.
    if (actions.empty() && (questionResultActions == nullptr || questionAnswered))
        InstanceFinished(*this);
}

// Runs the first key that is an action and returns whether the list may go on. Unknown keys are
// skipped, and a branch that answers NextKey passes the turn to the following key. Done ends the
// entry, so keys after it are not run here.
bool ActionResolver::GoAction(const GSDict& action)
{
    // A destroyed item's game object lasts to the end of the frame: the rest of a list that
    // destroyed it still acts on it; a list resumed later finds it gone.
    if (item == nullptr || item->Gone())
        return true;
    // A branch can run another entry on this same resolver, which would leave the inner key
    // behind; the outer one is put back after each branch.
    const std::string_view outerKey = currentKey;
    for (const auto& [key, value] : action)
    {
        Branch branch = FindBranch(key);
        if (branch == nullptr)
            continue;
        currentKey = key;
        const ActionResult result = branch(*this, value);
        currentKey = outerKey;
        if (result == ActionResult::NextKey)
            continue;
        return result == ActionResult::Done;
    }
    return true;
}

// A countdown of zero or less means no delay is running. With 0.3 set and steps of 0.2 it goes to
// 0.1 and then below zero, and the list resumes on the second step. The time overshot is not
// passed on.
void ActionResolver::Update(float dt)
{
    if (delayCountdown > 0)
    {
        delayCountdown -= dt;
        if (delayCountdown <= 0)
            ContinueActions();
    }
}

void ActionResolver::Frame(Maze& maze, float dt)
{
    // Must come before Walking below, which raises the count and would keep this from ever
    // clearing.
    if (s_walking == 0)
        s_finished.clear();
    Walking walking;
    // Resuming a list can start or finish others and so change s_instances. The copy keeps the
    // loop steady: resolvers started now wait for the next frame, and finished ones are skipped by
    // their flag.
    const std::vector<ActionResolver*> live = s_instances;
    for (ActionResolver* resolver : live)
        if (!resolver->finished && resolver->item != nullptr && resolver->item->maze == &maze)
            resolver->Update(dt);
}

// Drops the maze's resolvers and any that have no item. They are destroyed on the spot and not
// parked, so none of them may still be running when this is called.
void ActionResolver::MazeGone(Maze& maze)
{
    if (s_walking == 0)
        s_finished.clear();
    for (std::size_t i = 0; i < s_owned.size();)
    {
        ActionResolver& resolver = *s_owned[i];
        if (resolver.item == nullptr || resolver.item->maze == &maze)
        {
            resolver.finished = true;
            // The plain pointer goes before the object it points to. After the erase the next
            // resolver sits at index i, hence no step forward.
            std::erase(s_instances, &resolver);
            s_owned.erase(s_owned.begin() + std::ptrdiff_t(i));
            continue;
        }
        ++i;
    }
}

// Which item left does not matter here: each resolver of this item looks again at everything still
// touching it.
void ActionResolver::Uncollide(Item& item, Item&)
{
    Walking walking;
    const std::vector<ActionResolver*> live = s_instances;
    for (ActionResolver* resolver : live)
        if (!resolver->finished && resolver->item == &item)
            resolver->CheckUncollide();
}

void ActionResolver::Unneighbour(Item& item, Item&)
{
    Walking walking;
    const std::vector<ActionResolver*> live = s_instances;
    for (ActionResolver* resolver : live)
        if (!resolver->finished && resolver->item == &item)
            resolver->CheckUnneighbour();
}

// The wait ends only when no living item with the attribute still touches. Waiting for "coin" with
// two coins touching, the first to leave changes nothing. The one that leaves must already be out
// of collidingWith, or it still counts.
void ActionResolver::CheckUncollide()
{
    if (!isWaitingForUncollide)
        return;
    for (Item* other : item->collidingWith)
        if (Alive(other) && other->HasAttribute(waitingForUncollide))
            return;
    // Cleared before going on, because the rest of the list may set a new wait that clearing
    // afterwards would wipe out.
    isWaitingForUncollide = false;
    waitingForUncollide.clear();
    ContinueActions();
}

// The same rule as CheckUncollide, over the neighbours instead of the colliding items.
void ActionResolver::CheckUnneighbour()
{
    if (!isWaitingForUnneighbour)
        return;
    for (Item* other : item->neighbourWith)
        if (Alive(other) && other->HasAttribute(waitingForUnneighbour))
            return;
    isWaitingForUnneighbour = false;
    waitingForUnneighbour.clear();
    ContinueActions();
}

// Puts the answer's list in place of what was left of the old one and runs it. An answer with no
// list leaves the old list untouched.
void ActionResolver::RunAnswer(const char* answerKey)
{
    const GSValue* list = questionResultActions ? questionResultActions->Find(answerKey) : nullptr;
    if (list == nullptr || !list->IsList())
        return;
    actions = *list->AsList().list;
    ContinueActions();
}

void ActionResolver::QuestionAnswered(int32_t index)
{
    // Set before the answer's list runs, since ContinueActions does not finish a resolver whose
    // question is still open.
    questionAnswered = true;
    if (questionResultActions == nullptr)
        return;
    // With the correct index at 2, an answer of 2 is correct, 0 is wrong and -1 is cancelled.
    RunAnswer(index < 0 ? "cancelled" : index == correctAnswerIndex ? "correct" : "wrong");
}

void ActionResolver::PasswordEntered(const std::string& password)
{
    questionAnswered = true;
    // Empty text counts as cancelled and is never compared.
    if (password.empty())
        return RunAnswer("cancelled");
    // Letter case is ignored, so "Open" matches "open". The sizes are compared first because
    // std::equal reads as many characters from the second text as the first has.
    const bool same = password.size() == correctPassword.size() &&
                      std::equal(password.begin(), password.end(), correctPassword.begin(), [](char a, char b) {
                          // The cast matters for bytes above 127: tolower is undefined for
                          // negative values other than EOF.
                          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                      });
    RunAnswer(same ? "correct" : "wrong");
}

void ActionResolver::Log(const std::string& text, const char* type) const
{
    if (item == nullptr)
        return;
    // Written if the item's type is the one being debugged or the one the caller names; otherwise
    // the text is dropped.
    if ((!debugType.empty() && debugType == item->type) || (type != nullptr && item->type == type))
        ZANTH_LOG_INFO("%s", text.c_str());
}

// Wraps one key and its value in the same shape a list entry has, so a replay can run it as an
// action.
void ActionResolver::Record(std::string_view key, const GSValue& value) const
{
    GSDict action;
    action.Set(key, value);
    RecordAction(action, item, otherItem);
}
} // namespace Corlith
