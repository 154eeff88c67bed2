#pragma once

// The input modules: the pointer module's per-pointer records and its press, move and drag logic; the
// standalone module (mouse, navigation axes and buttons) and the touch module (touches, or the mouse
// where touch is not supported). All input comes from the managed Input API.

#include "ScriptApi/EventSystems/EventSystem.h"
#include "ScriptApi/InputApi.h"

namespace ZanthEngine::EventSystems
{
struct MouseButtonEventData : System::Object
{
    int32_t buttonState;
    PointerEventData* buttonData;

    bool PressedThisFrame() { return buttonState == kPressed || buttonState == kPressedAndReleased; }
    bool ReleasedThisFrame() { return buttonState == kReleased || buttonState == kPressedAndReleased; }
};

struct ButtonState : System::Object
{
    int32_t m_Button;
    MouseButtonEventData* m_EventData;
};

struct MouseState : System::Object
{
    ObjectList* m_TrackedButtons; // ButtonState

    void Ctor() { m_TrackedButtons = Script::New<ObjectList>(); }
    bool AnyPressesThisFrame();
    bool AnyReleasesThisFrame();
    ButtonState* GetButtonState(int32_t button);
    void SetButtonState(int32_t button, int32_t stateForMouseButton, PointerEventData* data);
};

struct PointerInputModule : BaseInputModule
{
    static constexpr int32_t kMouseLeftId = -1;
    static constexpr int32_t kMouseRightId = -2;
    static constexpr int32_t kMouseMiddleId = -3;

    ObjectList* m_PointerData; // PointerEventData, one per pointer id
    MouseState* m_MouseState;

    void Ctor();
    // True when the record was created.
    bool GetPointerData(int32_t id, PointerEventData** data, bool create);
    void RemovePointerData(PointerEventData* data);
    PointerEventData* GetTouchPointerEventData(Touch input, bool* pressed, bool* released);
    static void CopyFromTo(PointerEventData* from, PointerEventData* to);
    static int32_t StateForMouseButton(int32_t buttonId);
    PointerEventData* GetLastPointerEventData(int32_t id);
    static bool ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold);
    void ClearSelection();
    void DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventData* pointerEvent);
    bool IsPointerOverGameObject(int32_t pointerId);
    System::String* ToString();

    // Virtual.
    MouseState* GetMousePointerEventData();
    void ProcessMove(PointerEventData* pointerEvent);
    void ProcessDrag(PointerEventData* pointerEvent);

    // The shared press and release core; touch selects the touch module's enter and exit handling.
    void ProcessPress(PointerEventData* data, bool pressed, bool released, bool touch);
};

struct StandaloneInputModule : PointerInputModule
{
    float m_NextAction;
    Vector2 m_LastMousePosition;
    Vector2 m_MousePosition;
    System::String* m_HorizontalAxis;
    System::String* m_VerticalAxis;
    System::String* m_SubmitButton;
    System::String* m_CancelButton;
    float m_InputActionsPerSecond;
    bool m_AllowActivationOnMobileDevice;

    void Ctor();
    void UpdateModule();
    bool IsModuleSupported();
    bool ShouldActivateModule();
    void ActivateModule();
    void DeactivateModule() { ClearSelection(); }
    void Process();
    bool SendUpdateEventToSelectedObject();
    bool SendMoveEventToSelectedObject();
    bool SendSubmitEventToSelectedObject();
    bool AllowMoveEventProcessing(float time);
    Vector2 GetRawMoveVector();
    void ProcessMouseEvent();
    void ProcessMousePress(MouseButtonEventData* data);
    int32_t get_inputMode() { return 0; }
};

struct TouchInputModule : PointerInputModule
{
    Vector2 m_LastMousePosition;
    Vector2 m_MousePosition;
    bool m_AllowActivationOnStandalone;

    void UpdateModule();
    bool IsModuleSupported();
    bool UseFakeInput();
    bool ShouldActivateModule();
    void Process();
    void DeactivateModule() { ClearSelection(); }
    void ProcessTouchEvents();
    void FakeTouches();
    System::String* ToString();
};

void RegisterInputModuleClasses(Script::Image* image);
} // namespace ZanthEngine::EventSystems
