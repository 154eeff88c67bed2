/*
 * Checks how the module getters switch between a default part and an installed one. The installed
 * pointers outlive a single test, so a test that installs a stack object passes null to the setter
 * before that object goes away; otherwise later getters would hand out a dangling reference.
 */
#include <gtest/gtest.h>

#include "Runtime/ModuleInterfaces/GfxDeviceInterface.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"

namespace
{
class ValidDevice : public IGfxDevice
{
public:
    bool IsValidState() override { return true; }
    const char* GetGpuNotSupportedReason() override { return "no shaders"; }
};

class QuitKeepingInput : public IInput
{
public:
    bool GetQuitFlag() override { return kept; }
    void SetQuitFlag(bool quit) override { kept = quit; }
    bool kept = false;
};
} // namespace

TEST(ModuleInterfaces, WithoutAModuleTheDefaultsAnswerNeutrallyAndNoDeviceExists)
{
    EXPECT_FALSE(HasGfxDevice());
    IGfxDevice& device = GetIGfxDevice();
    EXPECT_FALSE(device.IsValidState());
    EXPECT_FALSE(device.HandleInvalidState());
    EXPECT_STREQ(device.GetGpuNotSupportedReason(), "");
    uint8_t pixel[4] = {1, 2, 3, 4};
    EXPECT_FALSE(device.ReadbackImage(pixel, 0, 0, 1, 1));
    EXPECT_EQ(pixel[0], 1) << "the default device writes nothing";

    // Non-zero starting values, so the zeros below prove that the default wrote to them.
    int x = 5, y = 5, width = 5, height = 5;
    GetIRendering().GetWindowRect(x, y, width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_FALSE(GetIGUI().MouseUsed());
    EXPECT_FALSE(GetIScreen().IsMouseInsideScreen());
}

TEST(ModuleInterfaces, AnInstalledDeviceAnswersUntilTheDefaultIsPutBack)
{
    ValidDevice valid;
    SetIGfxDevice(&valid);
    EXPECT_TRUE(HasGfxDevice());
    EXPECT_EQ(&GetIGfxDevice(), &valid);
    EXPECT_STREQ(GetIGfxDevice().GetGpuNotSupportedReason(), "no shaders");
    // Reached even after a failed check above, since EXPECT macros do not end the test.
    SetIGfxDevice(nullptr);
    EXPECT_FALSE(HasGfxDevice());
    EXPECT_FALSE(GetIGfxDevice().IsValidState());
}

TEST(ModuleInterfaces, TheQuitFlagLivesInTheDefaultInputUntilAnInputModuleTakesIt)
{
    SetInputQuitFlag(true);
    EXPECT_TRUE(GetInputQuitFlag());
    QuitKeepingInput input;
    SetIInput(&input);
    // The default was just given true while kept starts false, so installing a module does not
    // carry the flag over.
    EXPECT_FALSE(GetInputQuitFlag()) << "the module's own flag";
    SetInputQuitFlag(true);
    EXPECT_TRUE(input.kept);
    SetIInput(nullptr);
    // The default last received true; clearing it keeps that from leaking into later tests.
    SetInputQuitFlag(false);
    EXPECT_FALSE(GetInputQuitFlag());
}
