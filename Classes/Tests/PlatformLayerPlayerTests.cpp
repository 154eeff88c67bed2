#include <gtest/gtest.h>

#include "Classes/Tests/PlayerEngineOnce.h"
#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ObjectModel/AwakeFromLoadQueue.h"
#include "Runtime/Player/LevelLoading.h"

// The player's touch door is the platform layer's keyboard; a level coming in closes it.
TEST(PlatformLayerInThePlayer, ALevelLoadClosesTheOnScreenKeyboard)
{
    StartPlayerEngineOnce();
    ITouchInput& keyboard = GetITouchInput();
    keyboard.KeyboardShow(0, true, false, false, false, "name", "");
    ASSERT_TRUE(keyboard.KeyboardIsActive());
    const bool ownManager = GetPersistentManagerPtr() == nullptr;
    if (ownManager)
        InitPersistentManager();
    {
        AwakeFromLoadQueue loaded(kMemTempAlloc);
        IntegrateLoadedLevel(GetLoadedLevel(), "", loaded);
    }
    if (ownManager)
        CleanupPersistentManager();
    EXPECT_FALSE(keyboard.KeyboardIsActive());
    EXPECT_TRUE(keyboard.KeyboardIsDone());
    EXPECT_FALSE(keyboard.KeyboardWasCanceled());
    EXPECT_EQ("name", keyboard.KeyboardGetText());
}
