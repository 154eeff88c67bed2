#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/AssetFiles/TransferUtility.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Player/Tests/PlayerTestEnvironment.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

namespace
{
double gRealTime = 0;
double SimulatedClock() { return gRealTime; }

class TimeManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gRealTime = 100.0;
        TimeManager::SetRealTimeSource(&SimulatedClock);
        time = MakeObject<TimeManager>();
    }
    void TearDown() override
    {
        Object::DestroyObject(time);
        TimeManager::SetRealTimeSource(nullptr);
    }
    // Runs the frame's fixed steps and answers how many ran.
    int RunFixedSteps(std::vector<double>* times = nullptr)
    {
        int steps = 0;
        while (time->StepFixedTime())
        {
            EXPECT_TRUE(time->IsUsingFixedTimeStep());
            if (times)
                times->push_back(time->GetCurTime());
            if (++steps > 100000)
                break;
        }
        EXPECT_FALSE(time->IsUsingFixedTimeStep());
        return steps;
    }
    // Bytes of the three settings as the data stores them.
    static std::vector<uint8_t> Settings(float fixedStep, float maximumStep, float scale)
    {
        BlockMemoryCacheWriter sink(kMemTempAlloc);
        BinaryWriteTransfer transfer;
        transfer.SetCacheWriter(sink);
        transfer.Transfer(fixedStep, "Fixed Timestep");
        transfer.Transfer(maximumStep, "Maximum Allowed Timestep");
        transfer.Transfer(scale, "m_TimeScale");
        size_t size = transfer.GetCachedWriter().GetPosition();
        transfer.CompleteWriting();
        std::vector<uint8_t> bytes(size);
        MemoryCacherReadBlocks(sink.GetBlocks(), size, BlockMemoryCacheWriter::kBlockSize).Read(bytes.data(), 0, size);
        return bytes;
    }

    TimeManager* time = nullptr;
};
} // namespace

TEST_F(TimeManagerTest, FirstFrameKeepsTimeSecondTakesTheNominalStepThirdFollowsRealTime)
{
    time->SetTimeScale(1.5f);
    time->Update();
    EXPECT_EQ(time->GetCurTime(), 0.0);
    gRealTime += 0.5;
    time->Update();
    EXPECT_FLOAT_EQ(float(time->GetCurTime()), 0.02f * 1.5f);
    gRealTime += 0.1;
    time->Update();
    EXPECT_NEAR(time->GetCurTime(), 0.03 + 0.1 * 1.5, 1e-6);
    EXPECT_EQ(time->GetFrameCount(), 3);
}

TEST_F(TimeManagerTest, FixedStepsFillTheFrameAndTheFirstDoesNotAdvance)
{
    time->Update();
    time->Update();     // 0.02 (nominal)
    gRealTime += 0.03;  // the zero time moved with the nominal step: 0.05 in all
    time->Update();
    EXPECT_NEAR(time->GetCurTime(), 0.05, 1e-9);
    std::vector<double> fixedTimes;
    EXPECT_EQ(RunFixedSteps(&fixedTimes), 3);
    ASSERT_EQ(fixedTimes.size(), 3u);
    EXPECT_NEAR(fixedTimes[0], 0.0, 1e-9);
    EXPECT_NEAR(fixedTimes[1], 0.02, 1e-6);
    EXPECT_NEAR(fixedTimes[2], 0.04, 1e-6);
    EXPECT_NEAR(time->GetCurTime(), 0.05, 1e-9); // the frame clock is active again
}

TEST_F(TimeManagerTest, LongFrameIsClampedToTheMaximumStep)
{
    time->Update();
    time->Update();
    RunFixedSteps();
    gRealTime += 2.0;
    time->Update();
    EXPECT_NEAR(time->GetCurTime(), 0.02 + 1.0 / 3.0, 1e-6);
    int steps = RunFixedSteps();
    EXPECT_GE(steps, 16);
    EXPECT_LE(steps, 17);
}

TEST_F(TimeManagerTest, TimeScaleRulesAndCaptureFrameRate)
{
    LogCapture capture;
    for (float refused : {101.0f, -1.0f})
        time->SetTimeScale(refused);
    EXPECT_EQ(capture.CountContaining("Time.timeScale is out of range. Needs to be between 0 and 100."), 2u);
    EXPECT_EQ(time->GetTimeScale(), 1.0f);
    time->SetTimeScale(100);
    EXPECT_EQ(time->GetTimeScale(), 100.0f);

    time->SetTimeScale(2);
    time->Update();
    time->Update();
    gRealTime += 0.01;
    time->Update();
    EXPECT_NEAR(time->GetDeltaTime(), 0.02, 1e-6);

    time->SetTimeScale(0);
    RunFixedSteps();
    double before = time->GetCurTime();
    gRealTime += 0.5;
    time->Update();
    EXPECT_EQ(time->GetCurTime(), before);
    EXPECT_EQ(time->GetDeltaTime(), 0.0f);
    EXPECT_EQ(RunFixedSteps(), 0);

    time->SetTimeScale(1);
    time->SetCaptureFrameRate(25);
    before = time->GetCurTime();
    gRealTime += 5;
    time->Update();
    EXPECT_NEAR(time->GetCurTime() - before, 0.04, 1e-9);
}

TEST_F(TimeManagerTest, LoadedSettingsAreClampedSoAZeroFixedStepCannotLoopForever)
{
    struct Case
    {
        float fixedStep, maximumStep, expectedFixed, expectedMaximum;
    } cases[] = {
        {0.0f, 0.1f, 0.0001f, 0.1f},
        {0.02f, 0.01f, 0.02f, 0.02f},
        {50.0f, 60.0f, 10.0f, 60.0f},
        {NAN, 0.5f, 0.0001f, 0.5f},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = Settings(c.fixedStep, c.maximumStep, 1.0f);
        ReadObjectBytes(*time, bytes);
        time->AwakeFromLoad(AwakeFromLoadMode(1));
        EXPECT_EQ(time->GetFixedDeltaTime(), c.expectedFixed) << c.fixedStep;
        EXPECT_EQ(time->GetMaximumTimestep(), c.expectedMaximum) << c.fixedStep;
    }
    // A frame with the smallest fixed step still ends.
    std::vector<uint8_t> bytes = Settings(0.0f, 0.01f, 1.0f);
    ReadObjectBytes(*time, bytes);
    time->ResetTime();
    time->Update();
    time->Update();
    EXPECT_LE(RunFixedSteps(), 202);
}

TEST_F(TimeManagerTest, SettingsRoundTripAndLevelClock)
{
    time->SetTimeScale(0.5f);
    std::vector<uint8_t> bytes = WriteObjectBytes(*time);
    EXPECT_EQ(bytes, Settings(0.02f, 1.0f / 3.0f, 0.5f));
    TimeManager* copy = MakeObject<TimeManager>();
    ReadObjectBytes(*copy, bytes);
    EXPECT_EQ(copy->GetTimeScale(), 0.5f);
    EXPECT_EQ(copy->GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(copy->GetMaximumTimestep(), 1.0f / 3.0f);
    Object::DestroyObject(copy);

    time->SetTimeScale(1);
    time->Update();
    time->Update();
    gRealTime += 0.25;
    time->Update();
    double atLoad = time->GetCurTime();
    time->DidLoadLevel();
    EXPECT_NEAR(time->GetTimeSinceLevelLoad(), 0.0, 1e-12);
    time->Update(); // first frame after the load keeps its time
    EXPECT_EQ(time->GetCurTime(), atLoad);
    time->Update(); // then the nominal step
    EXPECT_NEAR(time->GetTimeSinceLevelLoad(), 0.02, 1e-6);

    TypeTree tree;
    GenerateTypeTree(*time, tree, 0);
    ASSERT_EQ(tree.m_Children.size(), 3u);
    EXPECT_EQ(tree.m_Type, "TimeManager");
    EXPECT_EQ(tree.m_Children.front().m_Name, "Fixed Timestep");
    EXPECT_EQ(tree.m_Children.front().m_MetaFlag, 2048u);
    EXPECT_EQ(tree.m_Children.back().m_Name, "m_TimeScale");
}
