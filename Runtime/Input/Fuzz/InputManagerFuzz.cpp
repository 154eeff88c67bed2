// Reading the input manager's axes from their file form (mainData carries them), then evaluating them
// for a frame with keys, joysticks and the mouse in use. Input: the bytes of the serialized manager.

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputModule.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Streaming/StreamingModule.h"

namespace
{
// The caller owns the result and must release it with Object::DestroyObject. Its constructor has
// already filled in the default axes.
InputManager* NewInputManager()
{
    return static_cast<InputManager*>(Object::Produce(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

void ZanthFuzzInitialize()
{
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kStreamingModule,
                                                   &kPlayerModule, &kInputModule};
    StartEngineForTests(kModules);
}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    InputManager* input = NewInputManager();
    std::vector<uint8_t> bytes = WriteObjectBytes(*input);
    seeds.Add("default axes", bytes.data(), bytes.size());
    input->GetAxes().resize(1);
    input->GetAxes()[0].type = InputAxis::kJoystickAxis;
    // Update hands joyNum and axis to GetJoystickAxis unchanged, so this seed leads to the range
    // checks there.
    input->GetAxes()[0].joyNum = 11;
    input->GetAxes()[0].axis = 19;
    bytes = WriteObjectBytes(*input);
    seeds.Add("one joystick axis", bytes.data(), bytes.size());
    Object::DestroyObject(input);
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    InputManager* input = NewInputManager();
    ReadObjectBytes(*input, data, size);
    // This calls ResetInput, so it has to come before the input is set below. Run later, it would
    // wipe the held keys, the joystick value and the mouse delta.
    input->CheckConsistency();
    input->SetKeyState(StringToKey("right"), true);
    input->SetKeyState(323, true);
    // Slot 1 is used because ProcessInput rebuilds slot 0 from the other slots. The -0.7 then
    // shows up in slot 0 as well.
    input->SetJoystickAxis(1, 0, -0.7f);
    input->SetMouseDelta(Vector2f(3, -2));
    input->ProcessInput(0.02f);
    // Names come from the input bytes and may repeat, in which case GetAxisRaw returns the
    // strongest match.
    for (const InputAxis& axis : input->GetAxes())
        (void)input->GetAxisRaw(axis.m_Name);
    input->InputEndFrame();
    Object::DestroyObject(input);
    return 0;
}
