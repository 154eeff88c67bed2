/*
 * Checks the order in which the owners in a user list receive a message, from the last entry to
 * the first, and that a receiver may disconnect its own node while being told. Entries whose class
 * has no handler are passed over.
 */
#include <gtest/gtest.h>

#include "Foundation/Utilities/UserList.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/UserListMessages.h"
#include "Runtime/ObjectModel/Tests/SceneTestSetup.h"

namespace
{
using Log = std::vector<std::string>;

class UserListMessageTest : public SceneTest
{
};

TEST_F(UserListMessageTest, OwnersHearFromLastToFirstAndReceiversMayLeave)
{
    GameObject& g = MakeObject("g");
    SceneRecorder& a = AddRecorder(g, "a");
    SceneRecorder& b = AddRecorder(g, "b");
    SceneRecorder& c = AddRecorder(g, "c");
    SceneRecorder& deaf = AddRecorder(g, "deaf", ClassID(Rigidbody)); // its class has no handler
    UserList list(&a);
    UserListNode nodeA(&a), nodeB(&b), nodeC(&c), nodeDeaf(&deaf);
    list.AddUser(nodeA);
    list.AddUser(nodeB);
    list.AddUser(nodeDeaf);
    list.AddUser(nodeC);
    {
        UserList linked(&b);
        // The linked list becomes the fifth entry and its owner is b, so b hears first; deaf, the
        // third entry, stays silent.
        UserList::AddUserMutual(list, linked);
        SceneLog().clear();
        SendMessageToUsers(list, kOnDidModifyAvatar);
        EXPECT_EQ(SceneLog(), (Log{"user:b", "user:c", "user:b", "user:a"}));
    }

    // b leaves while it is told: c moves into its place, and nobody hears twice.
    b.leaveOnUserMessage = &nodeB;
    SceneLog().clear();
    SendMessageToUsers(list, kOnDidModifyAvatar);
    EXPECT_EQ(SceneLog(), (Log{"user:c", "user:b", "user:a"}));
    // The three left are a, deaf and c; the linked entry went with its list.
    EXPECT_EQ(list.size(), 3u);
    EXPECT_FALSE(nodeB.IsConnected());

    UserList empty(&a);
    SceneLog().clear();
    SendMessageToUsers(empty, kOnDidModifyAvatar);
    EXPECT_TRUE(SceneLog().empty());
    list.Clear();
}
} // namespace
