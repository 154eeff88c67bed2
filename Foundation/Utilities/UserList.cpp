/*
 * Keeps two-way links between a list and its users, each side holding its position on the other.
 * Removal fills the gap with the last entry and corrects that entry's partner, so it takes
 * constant time but does not keep the order of users.
 */
#include "Foundation/Utilities/UserList.h"

void UserListNode::Clear()
{
    if (m_List != nullptr)
        m_List->RemoveEntry(m_Index);
    m_List = nullptr;
    m_Index = -1;
}

void UserList::RemoveEntry(int32_t index)
{
    int32_t last = int32_t(m_Entries.size()) - 1;
    if (index != last)
    {
        // With entries A, B, C, removing index 0 puts C in slot 0, and C's partner must then
        // record 0 instead of 2.
        Entry moved = m_Entries[size_t(last)];
        m_Entries[size_t(index)] = moved;
        if (moved.partnerIndex == -1)
            static_cast<UserListNode*>(moved.partner)->m_Index = index;
        else
            static_cast<UserList*>(moved.partner)->m_Entries[size_t(moved.partnerIndex)].partnerIndex = index;
    }
    m_Entries.pop_back();
}

void UserList::AddUser(UserListNode& node)
{
    // Must come before the size is read: the node may already be in this list, and detaching it
    // shortens the list.
    node.Clear();
    node.m_List = this;
    node.m_Index = int32_t(m_Entries.size());
    m_Entries.push_back(Entry{&node, -1});
}

void UserList::AddUserMutual(UserList& a, UserList& b)
{
    int32_t countA = int32_t(a.m_Entries.size());
    int32_t countB = int32_t(b.m_Entries.size());
    a.m_Entries.push_back(Entry{&b, countB});
    b.m_Entries.push_back(Entry{&a, countA});
}

void UserList::Clear()
{
    for (size_t k = 0; k < m_Entries.size(); ++k)
    {
        // Read afresh each round, because RemoveEntry on a partner linked twice can change the
        // positions stored in later entries here.
        Entry entry = m_Entries[k];
        if (entry.partnerIndex == -1)
        {
            UserListNode* node = static_cast<UserListNode*>(entry.partner);
            node->m_List = nullptr;
            node->m_Index = -1;
        }
        else
            static_cast<UserList*>(entry.partner)->RemoveEntry(entry.partnerIndex);
    }
    m_Entries.clear_dealloc();
}

void UserList::Reserve(size_t count) { m_Entries.reserve(count); }

void UserList::SendNotification(int kind)
{
    if (kind != kObjectDeleted && kind != kObjectModified)
        return;
    size_t i = m_Entries.size();
    while (i > 0)
    {
        --i;
        Entry entry = m_Entries[i];
        if (entry.partnerIndex == -1)
        {
            if (UserListListener* listener = static_cast<UserListNode*>(entry.partner)->GetListener())
            {
                if (kind == kObjectDeleted)
                    listener->OnUserListObjectDeleted();
                else
                    listener->OnUserListObjectModified();
            }
        }
        // If listener 1 of 0..2 detaches itself, entry 2, already notified, moves into slot 1 and
        // the loop goes on to 0. The clamp covers larger removals.
        if (i > m_Entries.size())
            i = m_Entries.size();
    }
}
