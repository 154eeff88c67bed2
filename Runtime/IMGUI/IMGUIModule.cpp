/*
 * Connects the immediate-mode GUI to the engine: an IGUI object forwards the player's calls to the
 * GUI manager and state, and a module record supplies startup, shutdown, bindings and frame work.
 * Script passes are bracketed by BeginGUIState and EndGUIState, which share the current GUI state
 * and pass the previous id list between them. Most calls accept a missing manager or state and
 * then do nothing or return a neutral value.
 */
#include "Runtime/IMGUI/IMGUIModule.h"

#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/IMGUI/GUIBindings.h"
#include "Runtime/IMGUI/GUIClipDrawing.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
// The player's door to the GUI manager.
class IMGUIInterface : public IGUI
{
public:
    void CreateGUIManager() override { GUIManager::InitGUIManager(); }
    void ReleaseGUIManager() override
    {
        CleanupGUIClipResources();
        GUIManager::CleanupGUIManager();
    }
    bool MouseUsed() override
    {
        GUIManager* manager = GUIManager::Instance();
        return manager != nullptr && manager->GetMouseUsed();
    }
    void SendMouseEvents(bool mouseUsedByGUI) override
    {
        ScriptingMethodPtr send = GetCommonScriptingClasses().doSendMouseEvents;
        if (send == nullptr)
            return;
        ScriptingInvocation invocation(send);
        invocation.arguments.AddInt(mouseUsedByGUI ? 1 : 0);
        invocation.arguments.AddInt(1); // cameras that render into textures take no mouse messages
        CallScriptingInvocationChecked(invocation);
    }
    void QueueEvent(const InputEvent& event) override
    {
        if (GUIManager::Instance() != nullptr)
            GetGUIManager().QueueEvent(event);
    }
    void Repaint() override
    {
        if (GUIManager* manager = GUIManager::Instance())
            manager->Repaint();
    }

    // A script behaviour's OnGUI pass: its control ids, inside a clip pass.
    void* CreateGUIState() override { return new IDList; }
    // The cast back to IDList is needed for its destructor to run; the pointer must come from
    // CreateGUIState.
    void DestroyGUIState(void* idList) override { delete static_cast<IDList*>(idList); }
    // Returns the id list that was current, which the caller must hand to EndGUIState so that
    // nested passes return to the outer list. Null can mean either no GUI state or no earlier
    // list.
    void* BeginGUIState(void* idList) override
    {
        GUIState* state = GetGUIStatePtr();
        if (state == nullptr)
            return nullptr;
        IDList* previous = state->currentIDList;
        state->ResetPerPassValues();
        state->clip.BeginOnGUI(state->GetEvent());
        state->BeginObjectGUI(static_cast<IDList*>(idList));
        return previous;
    }
    void EndGUIState(void* previous, bool afterException) override
    {
        GUIState* state = GetGUIStatePtr();
        if (state == nullptr)
            return;
        state->EndObjectGUI();
        state->currentIDList = static_cast<IDList*>(previous);
        // An exception can leave clips pushed by the script on the stack, so it is reset whole
        // instead of closing one balanced pass.
        if (afterException)
            state->clip.Reset();
        else
            state->clip.EndOnGUI(state->GetEvent());
    }
    int GetCurrentEventType() override
    {
        GUIState* state = GetGUIStatePtr();
        return state != nullptr ? state->GetEvent().type : kEventIgnore;
    }
};

IMGUIInterface gIMGUIInterface;

void StartupIMGUI()
{
    GUIManager::InitGUIManager();
    SetIGUI(&gIMGUIInterface);
}

void ShutdownIMGUI()
{
    // The interface is withdrawn first, so the player no longer finds it while the clip resources
    // and the manager are torn down.
    SetIGUI(nullptr);
    CleanupGUIClipResources();
    GUIManager::CleanupGUIManager();
}

void ProcessQueuedGUIEvents()
{
    if (GUIManager* manager = GUIManager::Instance())
        manager->ProcessQueuedEvents();
}

void RepaintGUI()
{
    if (GUIManager* manager = GUIManager::Instance())
        manager->Repaint();
}

void ClearGUIEvents() { GetGUIManager().Clear(); }

const FrameWork kIMGUIFrameWork[] = {
    {FramePhase::kGUIEvents, &ProcessQueuedGUIEvents},
    {FramePhase::kGUIRepaint, &RepaintGUI},
    {FramePhase::kGUIEventsClear, &ClearGUIEvents},
};
} // namespace

// A const object at namespace scope has internal linkage by default; the extern declaration in the
// included header is what lets other code link to this one.
const EngineModule kIMGUIModule = {.name = "IMGUI",
                                   .registerInternalCalls = &RegisterGUIBindings,
                                   .startup = &StartupIMGUI,
                                   .shutdown = &ShutdownIMGUI,
                                   .frameWork = kIMGUIFrameWork};
