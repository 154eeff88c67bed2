#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Game/Corlith/Maze/MazeWorld.h"

// Replays: the record of one solve attempt (what ran, on which items, at which maze time) and its
// playback on a fresh copy of the maze.

namespace Corlith
{
class Item;
class Maze;

class ReplayRecorder
{
public:
    std::string headPrefix;
    std::string bodyPrefix;
    std::string skinPostfix;
    std::string userDisplayName;
    std::string userId;
    std::string mazeId;
    bool noCoinsAndPrizes = false;

    void BeginRecording() { m_actions = GSValue::MakeList(); }
    // Appends {time, id, otherId?, action: the action's first key only}; nothing for an absent item.
    void Action(const GSDict& action, Item* item, Item* otherItem);
    // The replay dictionary of the attempt (result 1 solved, 0 lost or quit).
    DictPtr MakeReplayDictionary(int32_t result) const;
    // Builds the dictionary and saves it; a successful save ends the recorder (`ended`).
    void EndRecording(int32_t result);
    const GSList& Actions() const;
    bool ended = false;

private:
    GSValue m_actions = GSValue::MakeList();
    // Lets a save answered after the recorder went do nothing to it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The resolver's record door: the play state's recorder when there is one.
void RecordAction(const GSDict& action, Item* item, Item* otherItem);

class Replay
{
public:
    Maze* maze = nullptr;
    std::string headPrefix;
    std::string bodyPrefix;
    std::string skinPostfix;
    std::string userDisplayName;
    std::string userId;

    // Takes a copy of the recorded actions; false (logged, nothing to play) when the dictionary lacks
    // one of the keys it reads or holds another kind there, or its actions pass the replay limits.
    bool SetReplay(const GSDict& replay);
    // Runs every action whose time the maze clock is strictly past, in order.
    void Update();
    bool Finished() const { return m_next >= m_actions.size(); }

private:
    GSList m_actions;
    std::size_t m_next = 0;
};
} // namespace Corlith
