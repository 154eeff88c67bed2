#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include "Foundation/Strings/EngineString.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ObjectModel/GameManager.h"

// Key codes: every key, mouse button and joystick button is a code below kKeyCodeCount; 0 is no key.
enum
{
    kKeyCodeCount = 570,
    kMouseButtonKeyBase = 323,    // mouse button b is 323 + b
    kJoystickButtonKeyBase = 330, // button b of any joystick is 330 + b, of joystick j 330 + 20 j + b
    kJoystickSlotCount = 12,      // slot 0 combines slots 1 to 11
    kJoystickAxisCount = 20,
};

// The key-name table: built when the input manager class initialises, freed when it cleans up.
// Unknown names give 0, codes without a name the empty string.
int StringToKey(const EngineString& name);
EngineString KeyToString(int code);

class InputManager;

// One configured axis: keys, mouse buttons, mouse movement or a joystick axis mapped to [-1, 1] with
// smoothing.
class InputAxis
{
public:
    enum Type
    {
        kKeyOrButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
    };

    explicit InputAxis(const EngineString& name = EngineString());
    virtual ~InputAxis() = default;
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;

    // The frame's evaluation against the manager's state; dt is the frame's scaled delta time (seconds).
    virtual void Update(const InputManager& input, float dt);

    // Set-up helpers of the default axes.
    void MakeKeyAxis(int positive, int negative, int altPositive, int altNegative);
    void MakeButton(int positive, int altPositive);
    void MakeMouseAxis(int axisNumber);
    void MakeJoystickAxis(int axisNumber);

    // rawValue for key axes, value for every other type.
    float GetRawValue() const { return type == kKeyOrButton ? rawValue : value; }

    static const char* GetTypeString() { return "InputAxis"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    EngineString m_Name;
    EngineString descriptiveName;
    EngineString descriptiveNegativeName;
    int32_t positiveButton = 0;
    int32_t negativeButton = 0;
    int32_t altPositiveButton = 0;
    int32_t altNegativeButton = 0;
    int32_t joyNum = 0;
    int32_t type = kKeyOrButton;
    float value = 0;
    float rawValue = 0;
    int32_t axis = 0;
    float gravity = 0;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;
};

// The project's axes and the input state of the current frame: keys and buttons held, gone down and
// gone up this frame, the (simulated) mouse, joystick axes and the typed and composed text. The
// platform layer writes it, the player loop evaluates it once a frame, scripts read it. Main thread only.
class InputManager : public GlobalGameManager
{
    ZANTH_DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit InputManager(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);

    static void InitializeClass();
    static void CleanupClass();

    // Erases the axes and the composition string, then adds the default axes.
    void Reset() override;
    void CheckConsistency() override;

    // A key or button change; codes outside [0, 570) are ignored.
    void SetKeyState(int code, bool down);
    bool GetKey(int code) const;
    bool GetKeyDown(int code) const;
    bool GetKeyUp(int code) const;
    bool GetMouseButton(int button) const { return GetKey(kMouseButtonKeyBase + button); }
    bool GetMouseButtonDown(int button) const { return GetKeyDown(kMouseButtonKeyBase + button); }
    bool GetMouseButtonUp(int button) const { return GetKeyUp(kMouseButtonKeyBase + button); }

    // Ignored, and read as 0, when the slot or axis number is out of range.
    void SetJoystickAxis(int slot, int axisNumber, float value);
    float GetJoystickAxis(int slot, int axisNumber) const;

    // The named axis of largest magnitude among those of that name (the first on ties); 0 when none.
    float GetAxis(const EngineString& name) const;
    float GetAxisRaw(const EngineString& name) const;
    // Some key axis of that name has one of its four keys gone down this frame.
    bool GetButtonDown(const EngineString& name) const;

    // The simulated mouse in screen pixels, y from the bottom; deltas are this frame's.
    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }
    const Vector2f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector2f& delta) { m_MouseDelta = delta; }
    const Vector2f& GetMouseScrollDelta() const { return m_ScrollDelta; }
    void SetMouseScrollDelta(const Vector2f& delta) { m_ScrollDelta = delta; }

    // Combines the joysticks into slot 0 and updates every axis (dt in seconds; the first form reads the
    // time manager's scaled frame delta).
    void ProcessInput();
    void ProcessInput(float dt);
    // Empties the down and up sets, the deltas and the input string.
    void InputEndFrame();
    // Zeroes every axis, key set, joystick value and delta; the mouse position stays.
    void ResetInput();

    const EngineString& GetInputString() const { return m_InputString; }
    const EngineString& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const EngineString& text) { m_CompositionString = text; }
    const Vector2f& GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    void SetCompositionCursorPos(const Vector2f& position) { m_CompositionCursorPos = position; }
    int GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int mode) { m_IMECompositionMode = mode; }

    bool GetInputResetFlag() const { return m_InputResetFlag; }
    void SetInputResetFlag(bool on) { m_InputResetFlag = on; }
    bool GetQuitFlag() const { return m_QuitFlag; }
    void SetQuitFlag(bool quit) { m_QuitFlag = quit; }
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool simulate) { m_SimulateMouseWithTouches = simulate; }

    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }

private:
    void AddDefaultAxes();

    std::vector<InputAxis> m_Axes;
    std::bitset<kKeyCodeCount> m_KeysHeld;
    std::bitset<kKeyCodeCount> m_KeysDown;
    std::bitset<kKeyCodeCount> m_KeysUp;
    Vector2f m_MouseDelta{0, 0};
    Vector2f m_ScrollDelta{0, 0};
    Vector2f m_MousePosition{0, 0};
    std::vector<std::vector<float>> m_JoystickAxes;
    EngineString m_InputString;
    EngineString m_CompositionString;
    Vector2f m_CompositionCursorPos{0, 0};
    bool m_InputResetFlag = false;
    int32_t m_IMECompositionMode = 0;
    bool m_QuitFlag = false;
    bool m_SimulateMouseWithTouches = true;
};

// The manager of the context (slot ManagerContext::kInputManager); null before the global managers load.
InputManager& GetInputManager();
InputManager* GetInputManagerPtr();
