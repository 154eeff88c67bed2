/*
 * Provides the test classes and the traced frame work that the player loop tests watch. A recorder
 * component and a set of generated phase functions append short labels to one global trace, which
 * tests read and clear. The phase functions do nothing until recording is switched on, and a test
 * can replace the work of a single phase with its own function. The trace, the recording switch
 * and the replacements are global, so they carry over between tests unless reset.
 */
#include "Runtime/Player/Tests/PlayerLoopTestSetup.h"

#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/Player/Tests/PlayerTestEnvironment.h"
#include "Runtime/Serialize/ObjectTransfer.h"

// Returns the list itself, not a copy, so callers can clear it or append to it. It is created on
// first use and lives until the program ends.
std::vector<std::string>& FrameTrace()
{
    static std::vector<std::string> trace;
    return trace;
}

void FrameRecorder::RegisterClass() { RegisterObjectClass<FrameRecorder>(kConcreteClass); }

FrameRecorder::FrameRecorder(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Update(this), m_Fixed(this), m_Late(this)
{
}

// Joins the normal, fixed and late update lists through one node each, all with order 0.
// RemoveFromManager must take out the same three nodes, or a list would go on pointing into a
// removed recorder.
void FrameRecorder::AddToManager()
{
    GetBehaviourManager().AddBehaviour(m_Update, 0);
    GetFixedBehaviourManager().AddBehaviour(m_Fixed, 0);
    GetLateBehaviourManager().AddBehaviour(m_Late, 0);
}

void FrameRecorder::RemoveFromManager()
{
    BaseBehaviourManager::RemoveBehaviour(m_Update);
    BaseBehaviourManager::RemoveBehaviour(m_Fixed);
    BaseBehaviourManager::RemoveBehaviour(m_Late);
}

namespace
{
// The message is traced before the flag is touched, so a cancelled quit is recorded too. Clearing
// the input quit flag is how the recorder calls the quit off.
void HearQuit(Object* receiver, int, MessageData&)
{
    FrameTrace().push_back("quit-message");
    // The cast holds because the handler is registered for FrameRecorder's class id alone.
    if (static_cast<FrameRecorder*>(receiver)->cancelQuit)
        SetInputQuitFlag(false);
}

// Writes "pause:1" on pausing and "pause:0" on resuming.
void HearPause(Object*, int, MessageData& data) { FrameTrace().push_back(std::string("pause:") + (data.GetBool() ? "1" : "0")); }

void HearLevelLoaded(Object*, int, MessageData& data) { FrameTrace().push_back("level-loaded:" + std::to_string(data.GetInt())); }
} // namespace

void FrameRecorder::InitializeClass()
{
    // The last argument declares the parameter type and has to fit what the handler reads: none
    // for quit, a bool for pause, an int for the level index.
    GameObject::RegisterMessageHandler(kClassID, kOnApplicationQuit, &HearQuit, 0);
    GameObject::RegisterMessageHandler(kClassID, kOnApplicationPause, &HearPause, kMessageParamBool);
    GameObject::RegisterMessageHandler(kClassID, kOnLevelWasLoaded, &HearLevelLoaded, kMessageParamInt);
}

void AssetHolder::RegisterClass() { RegisterObjectClass<AssetHolder>(kConcreteClass); }

template<class TransferFunction>
void AssetHolder::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // This strong reference is what counts as use of the asset: while the holder is alive, a
    // collection of unused assets leaves the asset in memory.
    transfer.Transfer(m_Asset, "m_Asset", kStrongPPtrMask);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(AssetHolder)

void RegisterPlayerLoopTestClasses()
{
    Object::RegisterClassCallbacks(CLASS_FrameRecorder, &FrameRecorder::RegisterClass, &FrameRecorder::InitializeClass,
                                   nullptr, nullptr);
    // AssetHolder handles no messages, so it has no class initialisation to register.
    Object::RegisterClassCallbacks(CLASS_AssetHolder, &AssetHolder::RegisterClass, nullptr, nullptr, nullptr);
}

namespace
{
bool gRecording = false;
// Indexed by the phase's numeric value; null means that the phase writes its label.
void (*gOverrides[kFramePhaseCount])() = {};

// The fallback is null, so a phase added to the traced work needs a label of its own below:
// building a string from a null pointer is undefined.
template<FramePhase Phase>
const char* const kLabel = nullptr;
// The trace's names of the phases; the determinism hash of the frame tests is computed over them.
template<> const char* const kLabel<FramePhase::kFixedAnimatorsSecondPass> = "slot0";
// These strings are compared and hashed as they stand, so changing one changes the expected result
// of the frame tests even if the order of phases is the same.
template<> const char* const kLabel<FramePhase::kAnimatorsSecondPass> = "slot1";
template<> const char* const kLabel<FramePhase::kAnimatorsFirstPass> = "slot2";
template<> const char* const kLabel<FramePhase::kFixedAnimatorsFirstPass> = "slot3";
template<> const char* const kLabel<FramePhase::kFixedPhysics> = "slot4";
template<> const char* const kLabel<FramePhase::kPhysicsInterpolation> = "slot5";
template<> const char* const kLabel<FramePhase::kStillPhysics> = "slot6";
template<> const char* const kLabel<FramePhase::kCloth> = "slot7";
template<> const char* const kLabel<FramePhase::kBeforeFixedSteps> = "slot8";
template<> const char* const kLabel<FramePhase::kPhysics2DWriteBack> = "slot9";
template<> const char* const kLabel<FramePhase::kFixedPhysics2D> = "slot10";
template<> const char* const kLabel<FramePhase::kNavigation> = "slot11";
template<> const char* const kLabel<FramePhase::kFixedLegacyAnimation> = "slot13";
template<> const char* const kLabel<FramePhase::kLegacyAnimation> = "slot13";
template<> const char* const kLabel<FramePhase::kWorldSpaceCanvases> = "slot14";
template<> const char* const kLabel<FramePhase::kCameraSpaceCanvases> = "slot15";
template<> const char* const kLabel<FramePhase::kOverlayCanvases> = "slot16";
template<> const char* const kLabel<FramePhase::kCanvasUpdate> = "slot17";
template<> const char* const kLabel<FramePhase::kCameraCanvasesUpdate> = "slot18";
template<> const char* const kLabel<FramePhase::kWillRenderCanvases> = "slot19";
template<> const char* const kLabel<FramePhase::kInput> = "input";
template<> const char* const kLabel<FramePhase::kPlatformEvents> = "platform";
template<> const char* const kLabel<FramePhase::kGUIEvents> = "gui";
template<> const char* const kLabel<FramePhase::kSkinning> = "skinning";
template<> const char* const kLabel<FramePhase::kQueuedMessages> = "queued";
template<> const char* const kLabel<FramePhase::kCameras> = "render-cameras";
template<> const char* const kLabel<FramePhase::kGUIRepaint> = "repaint";
template<> const char* const kLabel<FramePhase::kInputNewFrame> = "input-new-frame";
template<> const char* const kLabel<FramePhase::kPendingScriptCall> = "script-call";
template<> const char* const kLabel<FramePhase::kFixedAudio> = "audio-fixed";
template<> const char* const kLabel<FramePhase::kAudio> = "audio-update";
template<> const char* const kLabel<FramePhase::kVideoTextures> = "video";
template<> const char* const kLabel<FramePhase::kParticlesBegin> = "particles-begin";
template<> const char* const kLabel<FramePhase::kProceduralMaterials> = "procedural";
template<> const char* const kLabel<FramePhase::kCursorInWindow> = "cursor";
template<> const char* const kLabel<FramePhase::kRenderBufferCollection> = "render-buffers";

template<FramePhase Phase>
void Record()
{
    // Checked before the replacement, so with recording off a replaced phase does nothing either.
    if (!gRecording)
        return;
    // A replacement runs instead of the label; the phase then appears in the trace only if the
    // replacement writes something itself.
    if (void (*work)() = gOverrides[int(Phase)])
        work();
    else
        FrameTrace().push_back(kLabel<Phase>);
}

// Expands to one entry per phase, pairing it with its own instantiation of Record. That lets a
// plain function pointer without arguments know which phase it stands for.
template<FramePhase... Phases>
constexpr FrameWork kTracedWork[] = {{Phases, &Record<Phases>}...};

// Listing the phases here creates the table in this order; a phase left out gets no entry and
// never shows in the trace.
constexpr auto& kWork = kTracedWork<
    FramePhase::kFixedAnimatorsSecondPass, FramePhase::kAnimatorsSecondPass, FramePhase::kAnimatorsFirstPass,
    FramePhase::kFixedAnimatorsFirstPass, FramePhase::kFixedPhysics, FramePhase::kPhysicsInterpolation,
    FramePhase::kStillPhysics, FramePhase::kCloth, FramePhase::kBeforeFixedSteps, FramePhase::kPhysics2DWriteBack,
    FramePhase::kFixedPhysics2D, FramePhase::kNavigation, FramePhase::kFixedLegacyAnimation, FramePhase::kLegacyAnimation,
    FramePhase::kWorldSpaceCanvases, FramePhase::kCameraSpaceCanvases, FramePhase::kOverlayCanvases,
    FramePhase::kCanvasUpdate, FramePhase::kCameraCanvasesUpdate, FramePhase::kWillRenderCanvases, FramePhase::kInput,
    FramePhase::kPlatformEvents, FramePhase::kGUIEvents, FramePhase::kSkinning, FramePhase::kQueuedMessages,
    FramePhase::kCameras, FramePhase::kGUIRepaint, FramePhase::kInputNewFrame, FramePhase::kPendingScriptCall,
    FramePhase::kFixedAudio, FramePhase::kAudio, FramePhase::kVideoTextures, FramePhase::kParticlesBegin,
    FramePhase::kProceduralMaterials, FramePhase::kCursorInWindow, FramePhase::kRenderBufferCollection>;
} // namespace

// The span refers to a constant table with static lifetime, so it may be kept for as long as the
// program runs.
std::span<const FrameWork> GetPlayerLoopTestFrameWork() { return kWork; }
void SetFramePhaseRecording(bool recording) { gRecording = recording; }
// Passing null brings back the label for that one phase.
void SetFramePhaseOverride(FramePhase phase, void (*work)()) { gOverrides[int(phase)] = work; }
// Resets the replacements only; the recording switch and the trace keep their state.
void ClearFramePhaseOverrides()
{
    for (auto& work : gOverrides)
        work = nullptr;
}

void StartPlayerLoopTestClasses() { StartPlayerForTests(); }
