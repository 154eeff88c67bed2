#pragma once

// An event's listeners in the order they were added, each added and removed in constant time: a
// combined delegate copies every member on each change, so an event with thousands of listeners that
// come and go (a text each) costs the square of their number.

#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

namespace System
{
struct Delegate;
struct Object;
} // namespace System

namespace Script
{
struct Method;

class DelegateList
{
public:
    DelegateList() = default;
    DelegateList(const DelegateList&) = delete;
    DelegateList& operator=(const DelegateList&) = delete;
    ~DelegateList();

    // Each member of the delegate, after those already there; null adds nothing.
    void Add(System::Delegate* handler);
    // The last added listener of the same target and method, for each member; others are ignored.
    void Remove(System::Delegate* handler);
    // Calls every listener in order with the arguments (the invokers' convention). The listeners are
    // those of the moment of the call: one added or removed by a listener counts from the next call.
    // Exceptions propagate and stop the call.
    void Invoke(void** args);
    std::size_t Count() const { return m_Order.size(); }

private:
    struct Key
    {
        const System::Object* target;
        const Method* method;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash
    {
        std::size_t operator()(const Key& key) const
        {
            return std::hash<const void*>()(key.target) * 31 + std::hash<const void*>()(key.method);
        }
    };
    struct Entry
    {
        uint32_t handle; // keeps the listener alive while listed
        Key key;
    };
    std::list<Entry> m_Order;
    std::unordered_map<Key, std::vector<std::list<Entry>::iterator>, KeyHash> m_Index;
};
} // namespace Script
