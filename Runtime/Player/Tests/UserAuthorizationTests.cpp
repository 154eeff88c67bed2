#include <gtest/gtest.h>

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Player/UserAuthorization.h"
#include "Runtime/Player/Tests/PlayerLoopTestSetup.h"

TEST(UserAuthorization, AReplyClearsTheRequestAndAPendingRequestHasADialogOnlyWhileItLasts)
{
    StartPlayerLoopTestClasses();
    UserAuthorizationManager manager;
    EXPECT_EQ(manager.GetGrantedMask(), 0u) << "camera and microphone are not granted unasked";

    manager.SetRequest(2, nullptr);
    EXPECT_EQ(manager.GetAuthorizationDialog(), nullptr) << "the dialog object has no script behaviour here";
    int before = Object::FindObjectsOfType(ClassID(GameObject), nullptr, false);
    EXPECT_EQ(manager.GetAuthorizationDialog(), nullptr);
    EXPECT_EQ(Object::FindObjectsOfType(ClassID(GameObject), nullptr, false), before) << "made once";

    manager.ReplyToUserAuthorizationRequest(true, false);
    EXPECT_EQ(manager.GetGrantedMask(), 2u) << "only what was asked for";
    EXPECT_EQ(manager.GetRequestedMode(), 0u);
    EXPECT_EQ(manager.GetAuthorizationDialog(), nullptr);
    EXPECT_EQ(Object::FindObjectsOfType(ClassID(GameObject), nullptr, false), before - 1) << "the leftover dialog goes";
}
