#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"

class Object;
class UserList;

// Receives the notifications an asset sends to its users when it is deleted or modified.
class UserListListener
{
public:
    virtual void OnUserListObjectDeleted() = 0;
    virtual void OnUserListObjectModified() = 0;

protected:
    ~UserListListener() = default;
};

// One membership: its owner is a user of at most one list through it. Lives inside its owner, which
// must clear it before it goes away.
class UserListNode
{
public:
    explicit UserListNode(Object* owner = nullptr, UserListListener* listener = nullptr)
        : m_Owner(owner), m_Listener(listener) {}
    ~UserListNode() { Clear(); }
    UserListNode(const UserListNode&) = delete;
    UserListNode& operator=(const UserListNode&) = delete;

    void SetOwner(Object* owner) { m_Owner = owner; }
    void SetListener(UserListListener* listener) { m_Listener = listener; }
    Object* GetOwner() const { return m_Owner; }
    UserListListener* GetListener() const { return m_Listener; }
    UserList* GetList() const { return m_List; }
    int GetIndex() const { return m_Index; }
    bool IsConnected() const { return m_List != nullptr; }

    // Detaches the node from its list, if any.
    void Clear();

private:
    friend class UserList;
    Object* m_Owner;
    UserList* m_List = nullptr;
    int32_t m_Index = -1;
    UserListListener* m_Listener;
};

// The users of an object: nodes, and other lists linked in both directions. Every link is stored on
// both sides with its position on the other side, so attaching and detaching never search.
class UserList
{
public:
    struct Entry
    {
        void* partner;       // a UserListNode, or a UserList when partnerIndex >= 0
        int32_t partnerIndex; // -1 for a node; else the mirrored entry's position in the partner list
    };

    enum NotificationKind
    {
        kObjectDeleted = 0,
        kObjectModified = 1,
    };

    explicit UserList(Object* owner = nullptr) : m_Owner(owner), m_Entries(kMemDynamicArray) {}
    ~UserList() { Clear(); }
    UserList(const UserList&) = delete;
    UserList& operator=(const UserList&) = delete;

    void SetOwner(Object* owner) { m_Owner = owner; }
    Object* GetOwner() const { return m_Owner; }
    size_t size() const { return m_Entries.size(); }
    const Entry& operator[](size_t i) const { return m_Entries[i]; }

    // Makes the node a user of this list; a node attached elsewhere is detached first.
    void AddUser(UserListNode& node);
    // Links two lists to each other; each gets one entry.
    static void AddUserMutual(UserList& a, UserList& b);
    // Removes every link, updating every partner, and releases the storage.
    void Clear();
    // Makes room for count entries without changing the contents.
    void Reserve(size_t count);
    // Calls every listening node's deleted (kind 0) or modified (kind 1) notification, from the last
    // user to the first; a listener may detach itself meanwhile. Other kinds do nothing.
    void SendNotification(int kind);

private:
    friend class UserListNode;
    void RemoveEntry(int32_t index);

    Object* m_Owner;
    DynamicArray<Entry, 4> m_Entries;
};
