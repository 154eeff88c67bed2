#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ObjectModel/Object.h"

class AnimationClip;
class GameObject;

// Starts the engine with the animation module and the modules below it, once per test binary, with a
// time manager whose clock the tests set.
void StartAnimationTests();

// Each test's objects are destroyed after it; the clock starts at 0.
class AnimationTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    GameObject& MakeObject(const char* name);
    AnimationClip& MakeClip(const char* name);
    // Moves the frame clock to the time and runs the legacy animation phase.
    void RunFrameAt(double seconds);

    std::vector<InstanceID> m_Made;
};
