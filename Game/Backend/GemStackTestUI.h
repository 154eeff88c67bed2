#pragma once

// The diagnostic console as a script behaviour: it takes the engine's log lines (on any thread) and
// the backend's pushed messages into its list and draws its controls through the immediate-mode GUI
// each GUI pass.

#include <memory>

#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/EngineObjects.h"

class GemStackConsole;
class IConsoleGui;

struct GemStackTestUI : ZanthEngine::ScriptBehaviour
{
    void Awake();
    void Start();
    void OnGUI();
    void OnDestroy();
    void Finalize();

    void HandleLog(System::String* text, System::String* stackTrace, ZanthEngine::LogType type);

    // The console behind the behaviour; null before Awake and after OnDestroy.
    GemStackConsole* NativeConsole() { return m_Console ? m_Console->get() : nullptr; }

    ZANTH_MANAGED_CLASS(GemStackTestUI);

private:
    void Release();
    // Boxed: the pushed-message listener holds it weakly, so it never outlives the behaviour.
    std::shared_ptr<GemStackConsole>* m_Console;
    ZanthEngine::Application::LogCallback* m_LogHandler;
};

// The immediate-mode controls the console draws with. No immediate-mode GUI exists yet: until one
// installs its own, a do-nothing one stands in (no control is drawn or pressed).
IConsoleGui& GetIConsoleGui();
// Null puts the do-nothing controls back.
void SetIConsoleGui(IConsoleGui* gui);
