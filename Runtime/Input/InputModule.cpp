/*
 * Connects the input manager to the rest of the engine through the module record at the end: class
 * and binding registration, startup and shutdown, and two functions run at set phases of the
 * frame. Outside callers reach the manager through one interface object, installed at startup.
 * Calls that need the manager look it up anew and keep no pointer, so they follow the context when
 * a manager is loaded late or replaced.
 */
#include "Runtime/Input/InputModule.h"

#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/Input/InputBindings.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/WindowInput.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ObjectModel/ClassRegistration.h"

namespace
{
// The player's and the platform layer's door to the input manager; without a manager loaded it keeps
// the quit flag itself and ignores the rest.
class InputModuleInterface : public IInput
{
public:
    void ResetInputAxes() override
    {
        if (InputManager* input = GetInputManagerPtr())
            input->ResetInput();
    }
    bool GetEndOfFrameFlag() override
    {
        InputManager* input = GetInputManagerPtr();
        return input != nullptr && input->GetInputResetFlag();
    }
    bool GetQuitFlag() override
    {
        InputManager* input = GetInputManagerPtr();
        return input != nullptr ? input->GetQuitFlag() : IInput::GetQuitFlag();
    }
    // Reads and writes choose the store by the same test, so a quit flag set without a manager is
    // read back for as long as there is none.
    void SetQuitFlag(bool quit) override
    {
        if (InputManager* input = GetInputManagerPtr())
            input->SetQuitFlag(quit);
        else
            IInput::SetQuitFlag(quit);
    }
    void SetKeyState(int code, bool down) override
    {
        if (InputManager* input = GetInputManagerPtr())
            input->SetKeyState(code, down);
    }
    void SetJoystickAxis(int slot, int axis, float value) override
    {
        if (InputManager* input = GetInputManagerPtr())
            input->SetJoystickAxis(slot, axis, value);
    }
    void SetMousePosition(float x, float y) override
    {
        if (InputManager* input = GetInputManagerPtr())
            input->SetMousePosition(Vector2f(x, y));
    }
    void SetMouseDelta(float x, float y) override
    {
        if (InputManager* input = GetInputManagerPtr())
            input->SetMouseDelta(Vector2f(x, y));
    }
    void SetMouseScrollDelta(float x, float y) override
    {
        if (InputManager* input = GetInputManagerPtr())
            input->SetMouseScrollDelta(Vector2f(x, y));
    }
    // True without a manager, the same answer a new manager gives by its member's initial value.
    bool GetSimulateMouseWithTouches() override
    {
        InputManager* input = GetInputManagerPtr();
        return input == nullptr || input->GetSimulateMouseWithTouches();
    }
    bool GetKey(int code) override
    {
        InputManager* input = GetInputManagerPtr();
        return input != nullptr && input->GetKey(code);
    }
    // The :: picks the free function; the bare name would find this method and recurse. A null
    // name gives 0, like an unknown one.
    int StringToKey(const char* name) override { return name != nullptr ? ::StringToKey(name) : 0; }
    // A level load closes the on-screen keyboard, which the platform layer keeps.
    void HideKeyboard() override { GetITouchInput().KeyboardHide(); }
};

// Static objects, so the pointers handed out at startup stay valid until shutdown withdraws them.
InputModuleInterface gInputInterface;
WindowInputForwarder gWindowInput;

void RegisterInputClasses()
{
    RegisterModuleClass<InputManager>(&InputManager::InitializeClass, nullptr, &InputManager::CleanupClass);
}

void StartupInput()
{
    SetIInput(&gInputInterface);
    AddWindowInputListener(&gWindowInput);
}

void ShutdownInput()
{
    RemoveWindowInputListener(&gWindowInput);
    SetIInput(nullptr);
}

void ProcessInput()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ProcessInput();
}

void InputEndFrame()
{
    if (InputManager* input = GetInputManagerPtr())
        input->InputEndFrame();
}

// The evaluation needs the down and up sets still filled: a key pressed and released within one
// frame counts as held only through them, until the clearing empties them.
const FrameWork kInputFrameWork[] = {
    {FramePhase::kInput, &ProcessInput},
    {FramePhase::kInputNewFrame, &InputEndFrame},
};
} // namespace

// The extern declaration in the header gives this const external linkage; without it the record
// would be local to this file.
const EngineModule kInputModule = {.name = "Input",
                                   .registerClasses = &RegisterInputClasses,
                                   .registerInternalCalls = &RegisterInputBindings,
                                   .startup = &StartupInput,
                                   .shutdown = &ShutdownInput,
                                   .frameWork = kInputFrameWork};
