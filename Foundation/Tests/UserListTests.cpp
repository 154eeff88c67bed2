/*
 * Checks that UserList and UserListNode keep their links to each other correct while entries come
 * and go. The tests link lists and nodes, detach one side, then inspect the other directly or
 * through ExpectConsistent. Later ones send notifications, including to listeners that detach
 * while being notified.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Foundation/Utilities/UserList.h"

namespace
{
// Checks the invariants of every entry: nodes know their position, mutual links mirror each other.
void ExpectConsistent(const UserList& list)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        const UserList::Entry& e = list[i];
        // The index tells which type the untyped partner pointer has, so it is tested before
        // either cast: -1 means a node, otherwise another list, whose slot partnerIndex must point
        // back to slot i here.
        if (e.partnerIndex == -1)
        {
            const UserListNode* node = static_cast<const UserListNode*>(e.partner);
            EXPECT_EQ(node->GetList(), &list);
            EXPECT_EQ(node->GetIndex(), int(i));
        }
        else
        {
            const UserList* other = static_cast<const UserList*>(e.partner);
            ASSERT_LT(size_t(e.partnerIndex), other->size());
            EXPECT_EQ((*other)[size_t(e.partnerIndex)].partner, &list);
            EXPECT_EQ((*other)[size_t(e.partnerIndex)].partnerIndex, int(i));
        }
    }
}

TEST(UserList, DetachMovesLastIntoTheGap)
{
    UserList list;
    UserListNode a, b, c;
    list.AddUser(a);
    list.AddUser(b);
    list.AddUser(c);
    a.Clear();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].partner, &c);
    EXPECT_EQ(c.GetIndex(), 0);
    EXPECT_EQ(a.GetIndex(), -1);
    EXPECT_EQ(a.GetList(), nullptr);
    c.Clear(); // the last entry only shortens the array
    EXPECT_EQ(list.size(), 1u);
    // The first detach left c in slot 0 and b in slot 1, so b has moved down by one here.
    EXPECT_EQ(list[0].partner, &b);
    ExpectConsistent(list);
}

TEST(UserList, AddUserMovesANodeBetweenLists)
{
    UserList x, y;
    UserListNode n, m;
    x.AddUser(n);
    x.AddUser(m);
    // n is still in x at this point, so this call has to take it out of x, where m remains.
    y.AddUser(n);
    EXPECT_EQ(x.size(), 1u);
    EXPECT_EQ(y.size(), 1u);
    EXPECT_EQ(n.GetList(), &y);
    EXPECT_EQ(n.GetIndex(), 0);
    ExpectConsistent(x);
    ExpectConsistent(y);
}

TEST(UserList, ClearingOneSideOfMutualLinksRepairsTheOther)
{
    UserList a, b, c, d;
    UserList::AddUserMutual(a, b);
    UserList::AddUserMutual(c, b);
    UserList::AddUserMutual(a, b); // a second, independent link
    UserList::AddUserMutual(d, b);
    UserListNode node;
    b.AddUser(node);
    // b holds five entries by now: a, c, a, d and node. Clearing a must remove both of its links,
    // and the three partners left must know their new slots.
    a.Clear();
    EXPECT_EQ(a.size(), 0u);
    ASSERT_EQ(b.size(), 3u);
    for (size_t i = 0; i < b.size(); ++i)
        EXPECT_NE(b[i].partner, &a);
    ExpectConsistent(b);
    ExpectConsistent(c);
    ExpectConsistent(d);
    b.Clear();
    EXPECT_EQ(c.size(), 0u);
    EXPECT_EQ(d.size(), 0u);
    EXPECT_FALSE(node.IsConnected());
}

struct Listener : UserListListener
{
    int deleted = 0, modified = 0;
    UserListNode node{nullptr, this};
    bool detachOnNotify = false;
    void OnUserListObjectDeleted() override
    {
        ++deleted;
        if (detachOnNotify)
            node.Clear();
    }
    void OnUserListObjectModified() override { ++modified; }
};

TEST(UserList, NotificationsReachEveryListenerOnce)
{
    UserList list;
    // Sized once and never grown: each node was given its Listener's address, which a reallocation
    // would change.
    std::vector<Listener> listeners(5);
    for (Listener& l : listeners)
        list.AddUser(l.node);
    // One listener leaves from the middle and one from the end during the walk; closing the gaps
    // must neither skip a listener nor notify one twice.
    listeners[1].detachOnNotify = true;
    listeners[4].detachOnNotify = true;
    list.SendNotification(UserList::kObjectDeleted);
    for (const Listener& l : listeners)
        EXPECT_EQ(l.deleted, 1);
    EXPECT_EQ(list.size(), 3u);
    ExpectConsistent(list);

    list.SendNotification(UserList::kObjectModified);
    list.SendNotification(2); // unknown kinds do nothing
    EXPECT_EQ(listeners[0].modified, 1);
    EXPECT_EQ(listeners[1].modified, 0);
    for (Listener& l : listeners)
        l.node.Clear();
}

TEST(UserList, EmptyListAndNodeWithoutListener)
{
    UserList list;
    list.SendNotification(UserList::kObjectDeleted);
    UserListNode silent;
    list.AddUser(silent);
    list.SendNotification(UserList::kObjectModified);
    list.Reserve(16);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(silent.GetIndex(), 0);
}
}
