#pragma once

#include "Runtime/ObjectModel/GameManager.h"

// The engine's clock. Once a frame it advances the game time from the real time, scaled by the time
// scale and clamped by the maximum step; it decides how many fixed steps the frame runs and switches the
// clock everyone reads between the fixed clock (inside a fixed step) and the frame clock. Main thread only.
class TimeManager : public GlobalGameManager
{
    ZANTH_DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit TimeManager(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);

    // One clock: times in seconds.
    struct TimeHolder
    {
        double m_CurFrameTime = 0;
        double m_LastFrameTime = 0;
        float m_DeltaTime = 0;
        float m_SmoothDeltaTime = 0;
        float m_SmoothingWeight = 0;
        float m_InvDeltaTime = 0;
    };

    // The fixed clock's step from the settings read.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Fixed timestep into 0.0001..10, and the maximum step at least the fixed step.
    void CheckConsistency() override;

    // Once a frame: advances the frame clock.
    virtual void Update();
    // True when one more fixed step runs now (the active clock is then the fixed clock).
    bool StepFixedTime();
    // Back to time 0 with a fresh start (first frame, nominal step, first fixed step).
    void ResetTime();
    // Advances the frame clock to the time (seconds).
    void SetTime(double time);
    // Accepts 0 to 100; anything else is refused with an error.
    void SetTimeScale(float scale);
    // The next update advances by the nominal step (pause and resume).
    void RequestNominalStep() { m_ActiveNominalStep = true; }
    // Restarts the level clock.
    void DidLoadLevel();

    // What scripts and the engine read: the active clock.
    double GetCurTime() const { return m_ActiveTime.m_CurFrameTime; }
    // The frame clock and the time of the last fixed step, whatever clock is active.
    double GetFrameTime() const { return m_DynamicTime.m_CurFrameTime; }
    double GetFixedTime() const { return m_FixedTime.m_CurFrameTime; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.m_CurFrameTime + m_LevelLoadOffset; }
    float GetDeltaTime() const { return m_ActiveTime.m_DeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.m_InvDeltaTime; }
    double GetRealtimeSinceStartupSampled() const { return m_RealtimeStartOfFrame; }
    double GetUnscaledDeltaTime() const { return m_UnscaledDeltaTime; }
    float GetTimeScale() const { return m_TimeScale; }
    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    float GetMaximumTimestep() const { return m_MaximumTimestep; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderFrameCount() const { return m_RenderFrameCount; }
    bool IsUsingFixedTimeStep() const { return m_InFixedStep; }
    // Game time advances by 1 / rate per frame when the rate is 1 or more; 0 is off.
    void SetCaptureFrameRate(int rate) { m_CaptureFrameRate = rate; }
    int GetCaptureFrameRate() const { return m_CaptureFrameRate; }
    // Seconds since the last reset, sampled now.
    double GetRealtimeSinceStartup() const;

    // The monotonic clock in seconds that the real time is read from (the platform's by default; tests
    // drive a simulated one). A test seam of this clock, not a service of another module: it is never
    // null, null restores the platform's.
    static void SetRealTimeSource(double (*source)());

private:
    void ApplySmoothing(TimeHolder& clock);

    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrameAfterReset = true;
    bool m_ActiveNominalStep = true;
    bool m_FirstFixedFrameAfterReset = true;
    int m_FrameCount = 0;
    int m_RenderFrameCount = 0;
    int m_CaptureFrameRate = 0;
    double m_ZeroTime = 0;
    double m_RealZeroTime = 0;
    double m_LevelLoadOffset = 0;
    double m_RealtimeStartOfFrame = 0;
    double m_UnscaledDeltaTime = 0;
    bool m_InFixedStep = false;
    float m_TimeScale = 1.0f;
    float m_MaximumTimestep = 1.0f / 3.0f;
};

// The manager of the context (slot ManagerContext::kTimeManager).
TimeManager& GetTimeManager();
TimeManager* GetTimeManagerPtr();
// Seconds since the time manager's last reset.
double GetRealtimeSinceStartup();
