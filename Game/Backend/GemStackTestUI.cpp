/*
 * Feeds a diagnostic console from two sources, the engine's log and the backend's messages, and
 * draws it on each GUI pass. Awake builds the console and registers the log handler; Start then
 * installs the message listener, which needs that console. Log lines can come from any thread, so
 * g_consoleMutex guards the boxed pointer while HandleLog copies it and Release takes it away.
 * Both OnDestroy and Finalize end in Release, which can run twice.
 */
#include "Game/Backend/GemStackTestUI.h"

#include "Foundation/Utilities/DoorSlot.h"
#include "Game/Backend/GSTypedResponse.h"
#include "Game/Backend/GemStackConsole.h"
#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Textures/ScreenManager.h"

#include <mutex>

namespace
{
class NoConsoleGui final : public IConsoleGui
{
public:
    void Label(const std::string&, int, int) override {}
    bool Button(const std::string&, int, int) override { return false; }
    // Gives the text back unchanged, so a pass without a real GUI does not wipe what the field
    // holds.
    std::string TextField(const std::string& text, int, int) override { return text; }
    void BeginHorizontal() override {}
    void EndHorizontal() override {}
    void TextArea(int, int, int, int, const std::string&) override {}
};

DoorSlot<IConsoleGui, NoConsoleGui> g_gui;

// Log lines arrive on any thread while the main thread may be releasing the console.
std::mutex g_consoleMutex;

// The screen orientation value of automatic rotation.
constexpr int kAutoRotation = 5;
} // namespace

IConsoleGui& GetIConsoleGui()
{
    return g_gui.Get();
}

void SetIConsoleGui(IConsoleGui* gui)
{
    g_gui.Set(gui);
}

void GemStackTestUI::Awake()
{
    if (m_Console == nullptr)
    {
        auto console = std::make_shared<GemStackConsole>();
        console->engineLog = [](const std::string& line) { ZANTH_LOG_INFO("%s", line.c_str()); };
        std::lock_guard lock(g_consoleMutex);
        // The box is published under the lock because a log line on another thread may be looking
        // at m_Console.
        m_Console = new std::shared_ptr<GemStackConsole>(std::move(console));
    }
    // The engine's log, from whatever thread writes it.
    const Script::Method* handler = Script::FindMethod(Script::ClassOf<GemStackTestUI>(), "HandleLog", 3);
    m_LogHandler = static_cast<ZanthEngine::Application::LogCallback*>(
        Script::CreateDelegate(Script::ClassOf<ZanthEngine::Application::LogCallback>(), this, handler));
    ZanthEngine::Application::RegisterLogCallbackThreaded(m_LogHandler);
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetRequestedOrientation(kAutoRotation);
}

void GemStackTestUI::Start()
{
    if (m_Console == nullptr)
        return;
    // Replaces any listener set before; the later one wins.
    std::weak_ptr<GemStackConsole> console = *m_Console;
    // Captures only a weak pointer: the listener stays installed after Release, then finds no
    // console to lock and drops the message.
    GSMessageHandler::_AllMessages = [console](const GSMessage& message) {
        if (std::shared_ptr<GemStackConsole> alive = console.lock())
            alive->HandleGemStackMessageReceived(message);
    };
}

void GemStackTestUI::OnGUI()
{
    if (m_Console == nullptr)
        return;
    // Without a screen manager the console is drawn for a 0 by 0 screen.
    int width = 0, height = 0;
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        width = screen->GetWidth();
        height = screen->GetHeight();
    }
    (*m_Console)->OnGUI(GetIConsoleGui(), width, height);
}

void GemStackTestUI::HandleLog(System::String* text, System::String*, ZanthEngine::LogType)
{
    // The copy keeps the console alive if Release runs meanwhile, and calling it outside the lock
    // lets a log line written during the call come back here without a deadlock.
    std::shared_ptr<GemStackConsole> console;
    {
        std::lock_guard lock(g_consoleMutex);
        if (m_Console != nullptr)
            console = *m_Console;
    }
    if (console)
        console->HandleLog(text != nullptr ? std::string(Script::ToUTF8(text).c_str()) : std::string());
}

void GemStackTestUI::Release()
{
    // The engine's log stops reaching a console that is gone (unless another handler replaced it).
    if (m_LogHandler != nullptr && ZanthEngine::Application::s_LogCallback == m_LogHandler)
        ZanthEngine::Application::RegisterLogCallbackThreaded(nullptr);
    m_LogHandler = nullptr;
    std::shared_ptr<GemStackConsole>* box;
    {
        std::lock_guard lock(g_consoleMutex);
        box = m_Console;
        m_Console = nullptr;
    }
    // Deleted outside the lock, so a log line written while the console is torn down does not
    // block on g_consoleMutex. On a second call box is null and delete does nothing.
    delete box;
}

void GemStackTestUI::OnDestroy()
{
    Release();
}

void GemStackTestUI::Finalize()
{
    Release();
}

ZANTH_REGISTER(GemStackTestUI)
{
    c.Name("", "GemStackTestUI").Parent<ZanthEngine::ScriptBehaviour>();
    ZANTH_METHOD(Awake);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(OnGUI);
    ZANTH_METHOD(OnDestroy);
    ZANTH_METHOD(HandleLog);
    c.Finalizer<&GemStackTestUI::Finalize>();
}
