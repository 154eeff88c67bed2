#pragma once

// Fixtures of the start-up, frame and level tests: a recording behaviour, a component holding one
// reference (to make assets used), a trace that the recording modules write into, and the set-up that
// enters these classes into the running test engine.

#include <string>
#include <vector>

#include "Foundation/Utilities/EngineModule.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/ObjectModel/PPtr.h"

inline constexpr int CLASS_FrameRecorder = 16; // free in the class table; derives from Behaviour
inline constexpr int CLASS_AssetHolder = 22;   // free in the class table; derives from Component

// What the recording modules and behaviours saw this test, in order.
std::vector<std::string>& FrameTrace();

class FrameRecorder : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(FrameRecorder, Behaviour)
public:
    explicit FrameRecorder(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    void Update() override { FrameTrace().push_back("update"); }
    void FixedUpdate() override { FrameTrace().push_back("fixed-update"); }
    void LateUpdate() override { FrameTrace().push_back("late-update"); }
    void AddToManager() override;
    void RemoveFromManager() override;
    static void InitializeClass();

    // Cleared when it hears OnApplicationQuit: the script that cancels the quit.
    bool cancelQuit = false;

private:
    UpdateListNode m_Update;
    UpdateListNode m_Fixed;
    UpdateListNode m_Late;
};

class AssetHolder : public Component
{
    ZANTH_DECLARE_OBJECT_CLASS(AssetHolder, Component)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit AssetHolder(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    PPtr<Object> m_Asset;
};

// The registerClasses step of the player tests' module: the classes above.
void RegisterPlayerLoopTestClasses();
// The player tests' frame work: while recording, each traced phase appends its label to FrameTrace()
// (or runs the test's own work for it instead).
std::span<const FrameWork> GetPlayerLoopTestFrameWork();
void SetFramePhaseRecording(bool recording);
// The work a test runs in place of the phase's label (null: the label again).
void SetFramePhaseOverride(FramePhase phase, void (*work)());
void ClearFramePhaseOverrides();

// Starts the player's test engine, the classes above included; idempotent.
void StartPlayerLoopTestClasses();
