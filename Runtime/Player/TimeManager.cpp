/*
 * Turns real time into the game time that the rest of the engine reads. Update moves the frame
 * clock, m_DynamicTime, and StepFixedTime then lets m_FixedTime catch up with it, one step a call,
 * until it returns false. Both copy the clock in use to m_ActiveTime, which GetCurTime and
 * GetDeltaTime read. m_ZeroTime ties the two times together: it is the real time at which game
 * time would have been 0, and SetTime moves it whenever game time departs from real time.
 */
#include "Runtime/Player/TimeManager.h"

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Threads/SystemTime.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
const float kNominalStep = 0.02f;
const float kMinimumFixedStep = 0.0001f;
const float kMaximumFixedStep = 10.0f;

double (*gRealTime)() = &GetTimeSinceStartup;
double Now() { return gRealTime(); }
} // namespace

void TimeManager::SetRealTimeSource(double (*source)()) { gRealTime = source ? source : &GetTimeSinceStartup; }

void TimeManager::RegisterClass() { RegisterObjectClass<TimeManager>(kConcreteClass); }

TimeManager::TimeManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // Comes before ResetTime, which divides by this step; the member's default of 0 would give an
    // infinite inverse.
    m_FixedTime.m_DeltaTime = kNominalStep;
    ResetTime();
}

template<class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTime.m_DeltaTime, "Fixed Timestep", 2048);
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep", 2048);
    transfer.Transfer(m_TimeScale, "m_TimeScale", 2048);
    // Nothing else clamps loaded settings: a fixed step of 0 would make StepFixedTime run forever.
    if constexpr (TransferFunction::kIsReading)
        CheckConsistency();
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(TimeManager)

void TimeManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Only the step itself is serialized, so its inverse is derived here: 0.02 gives 50. The
    // division relies on CheckConsistency having kept the step above 0.
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
}

void TimeManager::CheckConsistency()
{
    float& fixedStep = m_FixedTime.m_DeltaTime;
    // Written so that a NaN becomes the minimum as well.
    if (!(fixedStep >= kMinimumFixedStep))
        fixedStep = kMinimumFixedStep;
    if (fixedStep > kMaximumFixedStep)
        fixedStep = kMaximumFixedStep;
    // Tested once the fixed step has its final value: a step of 0.5 raises a maximum of 0.33 to
    // 0.5. A NaN maximum also fails the test and is replaced.
    if (!(m_MaximumTimestep >= fixedStep))
        m_MaximumTimestep = fixedStep;
}

void TimeManager::ResetTime()
{
    m_DynamicTime.m_CurFrameTime = 0;
    m_DynamicTime.m_LastFrameTime = 0;
    m_DynamicTime.m_DeltaTime = kNominalStep;
    m_DynamicTime.m_InvDeltaTime = 1.0f / kNominalStep;
    m_DynamicTime.m_SmoothDeltaTime = 0;
    m_DynamicTime.m_SmoothingWeight = 0;

    m_FixedTime.m_CurFrameTime = 0;
    m_FixedTime.m_LastFrameTime = 0;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;

    m_ActiveTime = m_DynamicTime;
    m_FirstFrameAfterReset = true;
    m_ActiveNominalStep = true;
    m_FirstFixedFrameAfterReset = true;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;
    m_CaptureFrameRate = 0;
    m_ZeroTime = m_RealZeroTime = Now();
    m_LevelLoadOffset = 0;
    m_RealtimeStartOfFrame = 0;
    m_UnscaledDeltaTime = 0;
}

void TimeManager::ApplySmoothing(TimeHolder& clock)
{
    clock.m_InvDeltaTime = clock.m_DeltaTime > 0.00001f ? 1.0f / clock.m_DeltaTime : 1.0f;
    // The weight climbs 0.2, 0.36, 0.488 towards 1, so the newest delta's share falls from 1
    // towards 0.2. Deltas of 0.02 and then 0.04 smooth to 0.02 and about 0.031.
    clock.m_SmoothingWeight = clock.m_SmoothingWeight * 0.8f + 0.2f;
    float share = 0.2f / clock.m_SmoothingWeight;
    clock.m_SmoothDeltaTime = clock.m_DeltaTime * share + (1.0f - share) * clock.m_SmoothDeltaTime;
}

void TimeManager::SetTime(double time)
{
    m_DynamicTime.m_LastFrameTime = m_DynamicTime.m_CurFrameTime;
    m_DynamicTime.m_CurFrameTime = time;
    m_DynamicTime.m_DeltaTime = float(m_DynamicTime.m_CurFrameTime - m_DynamicTime.m_LastFrameTime);
    ApplySmoothing(m_DynamicTime);
    m_ActiveTime = m_DynamicTime;
    // Rebasing makes the next Update measure from here. Without it, time held back by the maximum
    // step or the scale would return as elapsed time a frame later.
    m_ZeroTime = Now() - m_DynamicTime.m_CurFrameTime;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;

    if (m_CaptureFrameRate >= 1)
    {
        SetTime(m_DynamicTime.m_CurFrameTime + (1.0 / m_CaptureFrameRate) * m_TimeScale);
        return;
    }
    // After a reset the first update stays at time 0, the second adds the nominal 0.02 and the
    // third measures real time, so a slow start does not show up as one long frame.
    if (m_FirstFrameAfterReset)
    {
        m_FirstFrameAfterReset = false;
        return;
    }
    if (m_ActiveNominalStep)
    {
        m_ActiveNominalStep = false;
        SetTime(m_DynamicTime.m_CurFrameTime + double(m_TimeScale * kNominalStep));
        m_ActiveTime.m_SmoothingWeight = 0;
        m_DynamicTime.m_SmoothingWeight = 0;
        return;
    }

    double now = Now();
    double sample = now - m_RealZeroTime;
    m_UnscaledDeltaTime = sample - m_RealtimeStartOfFrame;
    m_RealtimeStartOfFrame = sample;

    double elapsed = (now - m_ZeroTime) - m_DynamicTime.m_CurFrameTime;
    double step;
    // The limit applies before the scale: a 2 s hitch at scale 2 and maximum 1/3 advances 2/3 s.
    // The lower bound covers a clock that stood still or went back, so a negative elapsed time is
    // never applied.
    if (elapsed > double(m_MaximumTimestep))
        step = double(m_MaximumTimestep * m_TimeScale);
    else if (elapsed < 0.00001)
        step = double(m_TimeScale * 0.00001f);
    else if (m_TimeScale > 1.0f - 0.000001f && m_TimeScale < 1.0f + 0.000001f)
    {
        // Unscaled: follow the real time exactly, leaving the zero time where it is.
        m_DynamicTime.m_LastFrameTime = m_DynamicTime.m_CurFrameTime;
        m_DynamicTime.m_CurFrameTime = now - m_ZeroTime;
        m_DynamicTime.m_DeltaTime = float(elapsed);
        ApplySmoothing(m_DynamicTime);
        m_ActiveTime = m_DynamicTime;
        return;
    }
    else
        step = double(m_TimeScale) * elapsed;
    SetTime(m_DynamicTime.m_CurFrameTime + step);
}

bool TimeManager::StepFixedTime()
{
    // With frame time 0.05 and a step of 0.02 after a reset, the calls run steps at 0, 0.02 and
    // 0.04; then 0.06 lies ahead of the frame and the call returns false.
    double next = m_FixedTime.m_CurFrameTime + double(m_FixedTime.m_DeltaTime);
    if (next > m_DynamicTime.m_CurFrameTime)
    {
        if (!m_FirstFixedFrameAfterReset)
        {
            m_ActiveTime = m_DynamicTime;
            m_InFixedStep = false;
            return false;
        }
        // The first fixed step after a reset runs without advancing.
        m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
    }
    else
    {
        m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
        if (!m_FirstFixedFrameAfterReset)
            m_FixedTime.m_CurFrameTime = next;
    }
    m_ActiveTime = m_FixedTime;
    m_InFixedStep = true;
    m_FirstFixedFrameAfterReset = false;
    return true;
}

void TimeManager::SetTimeScale(float scale)
{
    if (scale >= 0.0f && scale <= 100.0f)
        m_TimeScale = scale;
    else
        LogErrorAt(288, "Time.timeScale is out of range. Needs to be between 0 and 100.");
}

void TimeManager::DidLoadLevel()
{
    // Cancels the current frame time, so GetTimeSinceLevelLoad starts from 0; the two flags keep
    // the load's duration out of game time.
    m_LevelLoadOffset = -m_DynamicTime.m_CurFrameTime;
    m_FirstFrameAfterReset = true;
    m_ActiveNominalStep = true;
}

double TimeManager::GetRealtimeSinceStartup() const { return Now() - m_RealZeroTime; }

TimeManager& GetTimeManager() { return static_cast<TimeManager&>(GetManagerFromContext(ManagerContext::kTimeManager)); }
TimeManager* GetTimeManagerPtr()
{
    return static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
}

double GetRealtimeSinceStartup()
{
    TimeManager* manager = GetTimeManagerPtr();
    return manager != nullptr ? manager->GetRealtimeSinceStartup() : GetTimeSinceStartup();
}
