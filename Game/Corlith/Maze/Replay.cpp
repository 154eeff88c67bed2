#include "Game/Corlith/Maze/Replay.h"

#include <cmath>
#include <cstdlib>

#include "Game/Backend/GSJson.h"

#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Services/Useful.h"
#include "Game/Wire/GameEvents.h"
#include "Foundation/Logging/LogAssert.h"

namespace Corlith
{
namespace
{
// A copy of a value, dictionaries and lists taken apart, so a recording never shares the catalogue's data.
GSValue DeepCopy(const GSValue& value)
{
    if (value.IsDict())
    {
        auto copy = std::make_shared<GSDict>();
        for (const auto& [key, entry] : *value.AsDict().dict)
            copy->Set(key, DeepCopy(entry));
        return GSValue(GSDictRef{copy, value.AsDict().view});
    }
    if (value.IsList() && !value.AsList().typed)
    {
        GSList items;
        for (const GSValue& entry : *value.AsList().list)
            items.push_back(DeepCopy(entry));
        return GSValue::MakeList(std::move(items));
    }
    return value;
}

// The maze clock is a float and goes out as one, with 7 significant digits; held as a double, the
// kind the readers take. Rounded up where the digits fall below the clock: a playback runs an entry
// once its clock is past the entry's time, so a time read back lower would run it a frame early.
double RecordedTime(float clock)
{
    double time = Useful::FloatAsWritten(clock);
    if (float(time) < clock && std::isfinite(clock) && clock > 0)
    {
        const double unit = std::pow(10.0, std::floor(std::log10(double(clock))) - 6);
        time = std::strtod(GSJson::FormatDouble(time + unit).c_str(), nullptr);
    }
    return time;
}
} // namespace

void ReplayRecorder::Action(const GSDict& action, Item* item, Item* otherItem)
{
    // An item destroyed in this frame still counts until the frame ends, the acting one and the other
    // alike: a pit that swallows a crate names the crate it destroyed.
    if (item == nullptr || item->Gone() || ended)
        return;
    auto entry = std::make_shared<GSDict>();
    entry->Set("time", GSValue(RecordedTime(item->maze ? item->maze->mazeLifeTime : 0.0f)));
    entry->Set("id", GSValue(item->itemId));
    if (otherItem != nullptr && !otherItem->Gone())
        entry->Set("otherId", GSValue(otherItem->itemId));
    auto reduced = std::make_shared<GSDict>();
    if (!action.empty())
        reduced->Set(action.begin()->first, DeepCopy(action.begin()->second));
    entry->Set("action", GSValue(GSDictRef{reduced, false}));
    m_actions.AsList().list->push_back(GSValue(GSDictRef{entry, false}));
}

const GSList& ReplayRecorder::Actions() const { return *m_actions.AsList().list; }

DictPtr ReplayRecorder::MakeReplayDictionary(int32_t result) const
{
    auto replay = std::make_shared<GSDict>();
    replay->Set("replayId", GSValue(GetIMazeHost().NewGuid()));
    replay->Set("userName", GSValue(userDisplayName));
    replay->Set("userId", GSValue(userId));
    replay->Set("mazeId", GSValue(mazeId));
    replay->Set("headPrefix", GSValue(headPrefix));
    replay->Set("bodyPrefix", GSValue(bodyPrefix));
    replay->Set("skinPostfix", GSValue(skinPostfix));
    replay->Set("result", GSValue(result));
    replay->Set("noCoinsAndPrizes", GSValue(noCoinsAndPrizes));
    replay->Set("actions", m_actions);
    return replay;
}

void ReplayRecorder::EndRecording(int32_t result)
{
    IMazeHost& host = GetIMazeHost();
    const DictPtr replay = MakeReplayDictionary(result);
    host.SetCurrentReplayId(nullptr);
    int32_t firstFailure = 0;
    if (result == 0 && !host.HasFailedMaze(mazeId))
    {
        host.AddFailedMaze(mazeId);
        firstFailure = 1;
    }
    const std::string replayId = replay->Find(GameEvents::Keys::kReplayId)->AsString();
    std::weak_ptr<bool> alive = m_alive;
    host.SendSaveReplay(*replay, firstFailure, [this, alive, replayId](bool hasErrors) {
        if (hasErrors)
        {
            ZANTH_LOG_INFO("The replay could not be saved.");
            return;
        }
        ZANTH_LOG_INFO("Replay saved.");
        GetIMazeHost().SetCurrentReplayId(&replayId);
        if (!alive.expired())
            ended = true;
    });
}

void RecordAction(const GSDict& action, Item* item, Item* otherItem)
{
    if (ReplayRecorder* recorder = GetIMazeHost().GetReplayRecorder())
        recorder->Action(action, item, otherItem);
}

bool Replay::SetReplay(const GSDict& replay)
{
    m_actions.clear();
    m_next = 0;
    std::string* fields[] = {&headPrefix, &bodyPrefix, &skinPostfix, &userDisplayName, &userId};
    const char* keys[] = {"headPrefix", "bodyPrefix", "skinPostfix", "userName", "userId"};
    for (int i = 0; i < 5; ++i)
    {
        const GSValue* value = replay.Find(keys[i]);
        if (value == nullptr || !value->IsString())
        {
            ZANTH_LOG_ERROR("The replay has no text under '%s'.", keys[i]);
            return false;
        }
        *fields[i] = value->AsString();
    }
    const GSValue* actions = replay.Find("actions");
    if (actions == nullptr || !actions->IsList())
    {
        ZANTH_LOG_ERROR("The replay has no list of actions.");
        return false;
    }
    const GSList& list = *actions->AsList().list;
    if (list.size() > MazeLimits::kMaxReplayActions)
    {
        ZANTH_LOG_ERROR("The replay has %zu actions; at most %zu are played.", list.size(), MazeLimits::kMaxReplayActions);
        return false;
    }
    // An action due after the limit (or never) would keep the replay from ending.
    for (const GSValue& entry : list)
        if (const GSValue* time = entry.IsDict() ? entry.AsDict().dict->Find("time") : nullptr)
        {
            const double at = double(Useful::ObjectToFloat(*time));
            if (!(at <= MazeLimits::kMaxReplaySeconds))
            {
                ZANTH_LOG_ERROR("A replay action is due at %g s; replays end within %g s.", at, MazeLimits::kMaxReplaySeconds);
                return false;
            }
        }
    m_actions = list;
    return true;
}

void Replay::Update()
{
    while (maze != nullptr && m_next < m_actions.size())
    {
        const GSValue& next = m_actions[m_next];
        if (next.IsDict())
        {
            const GSDict& entry = *next.AsDict().dict;
            const GSValue* time = entry.Find("time");
            if (!(maze->mazeLifeTime > (time ? Useful::ObjectToFloat(*time) : 0.0f)))
                return;
            Item* other = nullptr;
            if (const GSValue* otherId = entry.Find("otherId"))
                other = maze->ItemWithId(Useful::ObjectToInt(*otherId));
            const GSValue* id = entry.Find("id");
            Item* item = id ? maze->ItemWithId(Useful::ObjectToInt(*id)) : nullptr;
            const GSValue* action = entry.Find("action");
            if (item != nullptr && action != nullptr && action->IsDict())
                item->DoAction(action->AsDict().dict, other);
        }
        ++m_next;
    }
}
} // namespace Corlith
