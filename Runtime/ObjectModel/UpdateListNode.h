#pragma once

#include <cstddef>

class Behaviour;
struct UpdateRun;

// A behaviour's place in one update list: which run of entries holds it and where. A behaviour owns
// one per update step it takes part in; leaving its list on destruction.
struct UpdateListNode
{
    explicit UpdateListNode(Behaviour* owner = nullptr) : data(owner) {}
    ~UpdateListNode();
    UpdateListNode(const UpdateListNode&) = delete;
    UpdateListNode& operator=(const UpdateListNode&) = delete;

    bool IsInList() const { return run != nullptr; }

    Behaviour* data;
    UpdateRun* run = nullptr;
    size_t index = 0;
};
