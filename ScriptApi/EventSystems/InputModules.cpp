/*
 * Turns mouse, touch and button input into UI events. The pointer module keeps one record per
 * pointer id, fills it with position, movement and raycast result, and holds the press, click and
 * drag logic that its two subclasses share. The standalone module first sends navigation events to
 * the selected object and then handles three mouse buttons; the touch module handles each finger,
 * or sends the left mouse button down the touch path where touch is unsupported. In both, the
 * press step comes before the drag step, which reads what the press stored in the record. Delivery
 * goes through ExecuteEvents.
 */
#include "ScriptApi/EventSystems/InputModules.h"

#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/EventSystems/ExecuteEvents.h"
#include "ScriptApi/Mathf.h"

namespace ZanthEngine::EventSystems
{
namespace
{
Vector2 MousePosition()
{
    const Vector3 p = Input::get_mousePosition();
    return Vector2(p.x, p.y);
}

float SquaredLength(Vector2 v)
{
    return v.x * v.x + v.y * v.y;
}

// Calls through the script runtime's virtual dispatch, so that an override in a derived script
// class is the one that runs. The method is looked up once, on first use, and the class must be
// registered by then. The two helpers below work the same way.
MouseState* VirtualGetMousePointerEventData(PointerInputModule* module)
{
    static const Script::Method* s_Method =
        Script::FindMethod(Script::ClassOf<PointerInputModule>(), "GetMousePointerEventData", 0);
    return Script::CallVirtual<MouseState*>(module, s_Method);
}
void VirtualProcessMove(PointerInputModule* module, PointerEventData* data)
{
    static const Script::Method* s_Method = Script::FindMethod(Script::ClassOf<PointerInputModule>(), "ProcessMove", 1);
    Script::CallVirtual<void>(module, s_Method, data);
}
void VirtualProcessDrag(PointerInputModule* module, PointerEventData* data)
{
    static const Script::Method* s_Method = Script::FindMethod(Script::ClassOf<PointerInputModule>(), "ProcessDrag", 1);
    Script::CallVirtual<void>(module, s_Method, data);
}
} // namespace

// ----- mouse state ----------------------------------------------------------------------------------

bool MouseState::AnyPressesThisFrame()
{
    // Looks at each tracked button, so a right or middle press counts as well. With no button
    // tracked yet the answer is false.
    for (int32_t i = 0; i < m_TrackedButtons->get_Count(); ++i)
        if (reinterpret_cast<ButtonState*>(m_TrackedButtons->get_Item(i))->m_EventData->PressedThisFrame())
            return true;
    return false;
}

bool MouseState::AnyReleasesThisFrame()
{
    for (int32_t i = 0; i < m_TrackedButtons->get_Count(); ++i)
        if (reinterpret_cast<ButtonState*>(m_TrackedButtons->get_Item(i))->m_EventData->ReleasedThisFrame())
            return true;
    return false;
}

// Finds the state by button and creates it on first request, so the result is never null and each
// button has one state.
ButtonState* MouseState::GetButtonState(int32_t button)
{
    for (int32_t i = 0; i < m_TrackedButtons->get_Count(); ++i)
    {
        auto* state = reinterpret_cast<ButtonState*>(m_TrackedButtons->get_Item(i));
        if (state->m_Button == button)
            return state;
    }
    ButtonState* state = Script::New<ButtonState>();
    state->m_Button = button;
    // Attached before the state joins the list, because the scans above read m_EventData without a
    // null check.
    state->m_EventData = Script::New<MouseButtonEventData>();
    m_TrackedButtons->Add(state);
    return state;
}

void MouseState::SetButtonState(int32_t button, int32_t stateForMouseButton, PointerEventData* data)
{
    ButtonState* state = GetButtonState(button);
    state->m_EventData->buttonState = stateForMouseButton;
    state->m_EventData->buttonData = data;
}

// ----- the pointer module ---------------------------------------------------------------------------

void PointerInputModule::Ctor()
{
    BaseInputModule::Ctor();
    m_PointerData = Script::New<ObjectList>();
    // One MouseState serves the module for its whole life; each mouse query overwrites its
    // contents.
    m_MouseState = Script::New<MouseState>();
    m_MouseState->Ctor();
}

// Returns true only when this call created the record, so false does not mean that the id is
// unknown. Whether a record exists is told by data, which is null only if none was found and
// create is false.
bool PointerInputModule::GetPointerData(int32_t id, PointerEventData** data, bool create)
{
    for (int32_t i = 0; i < m_PointerData->get_Count(); ++i)
    {
        auto* record = reinterpret_cast<PointerEventData*>(m_PointerData->get_Item(i));
        if (record->pointerId == id)
        {
            *data = record;
            return false;
        }
    }
    *data = nullptr;
    if (!create)
        return false;
    PointerEventData* record = PointerEventData::New(m_EventSystem);
    record->pointerId = id;
    // The search above found no such id, which keeps the list at one record per pointer id.
    m_PointerData->Add(record);
    *data = record;
    return true;
}

void PointerInputModule::RemovePointerData(PointerEventData* data)
{
    // Matches by id, not by address, and stops after the first removal, as an id occurs once. An
    // unknown id changes nothing.
    for (int32_t i = 0; i < m_PointerData->get_Count(); ++i)
        if (reinterpret_cast<PointerEventData*>(m_PointerData->get_Item(i))->pointerId == data->pointerId)
        {
            m_PointerData->RemoveAt(i);
            return;
        }
}

// Looks up without creating, so a mere query adds no record; an unknown id gives null.
PointerEventData* PointerInputModule::GetLastPointerEventData(int32_t id)
{
    PointerEventData* data = nullptr;
    GetPointerData(id, &data, false);
    return data;
}

// Prepares the record of one finger: finds or creates it, sets the press and release flags,
// updates the position and raycasts. A finger without a record counts as pressed whatever its
// phase, so a touch first noticed after its Began phase still gets a press.
PointerEventData* PointerInputModule::GetTouchPointerEventData(Touch input, bool* pressed, bool* released)
{
    PointerEventData* data = nullptr;
    const bool created = GetPointerData(input.get_fingerId(), &data, true);
    data->Reset();
    *pressed = created || input.get_phase() == TouchPhase::Began;
    *released = input.get_phase() == TouchPhase::Ended || input.get_phase() == TouchPhase::Canceled;
    // A new record has no earlier position, so it starts at the touch.
    if (created)
        data->position = input.get_position();
    // Must be computed before the position is overwritten. A finger going from (100, 50) to (104,
    // 53) gives a delta of (4, 3); on a press the delta is zero.
    data->delta = *pressed ? Vector2(0, 0) : input.get_position() - data->position;
    data->position = input.get_position();
    data->button = kButtonLeft;
    m_EventSystem->RaycastAll(data, m_RaycastResultCache);
    data->pointerCurrentRaycast = FindFirstRaycast(m_RaycastResultCache);
    // The cache is shared by the raycasts of all pointers, so it is emptied as soon as the first
    // hit has been copied out.
    m_RaycastResultCache->Clear();
    return data;
}

// Copies only what depends on where the pointer is. Press, click and drag fields are left alone,
// so each mouse button keeps its own press and drag going.
void PointerInputModule::CopyFromTo(PointerEventData* from, PointerEventData* to)
{
    to->position = from->position;
    to->delta = from->delta;
    to->scrollDelta = from->scrollDelta;
    to->pointerCurrentRaycast = from->pointerCurrentRaycast;
    to->pointerEnter = from->pointerEnter;
}

int32_t PointerInputModule::StateForMouseButton(int32_t buttonId)
{
    const bool down = Input::GetMouseButtonDown(buttonId);
    const bool up = Input::GetMouseButtonUp(buttonId);
    // Tested first: a quick click can go down and up within one frame, and the single tests below
    // would report only half of it.
    if (down && up)
        return kPressedAndReleased;
    if (down)
        return kPressed;
    if (up)
        return kReleased;
    return kNotChanged;
}

// Only the left record is computed from input and raycast. Right and middle copy it, since the
// three buttons share one cursor and one raycast is enough.
MouseState* PointerInputModule::GetMousePointerEventData()
{
    PointerEventData* left = nullptr;
    const bool created = GetPointerData(kMouseLeftId, &left, true);
    left->Reset();
    const Vector2 mouse = MousePosition();
    if (created)
        left->position = mouse;
    // Delta comes before the new position is stored. For a new record the position was just set to
    // the mouse, so the first delta is zero and not a jump from the origin.
    left->delta = mouse - left->position;
    left->position = mouse;
    const Vector3 scroll = Input::get_mouseScrollDelta();
    left->scrollDelta = Vector2(scroll.x, scroll.y);
    left->button = kButtonLeft;
    m_EventSystem->RaycastAll(left, m_RaycastResultCache);
    left->pointerCurrentRaycast = FindFirstRaycast(m_RaycastResultCache);
    m_RaycastResultCache->Clear();

    PointerEventData* right = nullptr;
    GetPointerData(kMouseRightId, &right, true);
    CopyFromTo(left, right);
    right->button = kButtonRight;
    PointerEventData* middle = nullptr;
    GetPointerData(kMouseMiddleId, &middle, true);
    CopyFromTo(left, middle);
    middle->button = kButtonMiddle;

    // Input's buttons 0, 1 and 2 feed the left, right and middle records. The returned object is
    // the same one each time, so its contents last only until the next call.
    m_MouseState->SetButtonState(kButtonLeft, StateForMouseButton(0), left);
    m_MouseState->SetButtonState(kButtonRight, StateForMouseButton(1), right);
    m_MouseState->SetButtonState(kButtonMiddle, StateForMouseButton(2), middle);
    return m_MouseState;
}

// Compares squares, which needs no root. With a threshold of 5, a move of (3, 4) gives 25 >= 25
// and starts the drag, while (3, 3) gives 18 and does not. Without useDragThreshold the drag may
// start at once.
bool PointerInputModule::ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold)
{
    return !useDragThreshold || SquaredLength(pressPos - currentPos) >= threshold * threshold;
}

void PointerInputModule::ProcessMove(PointerEventData* pointerEvent)
{
    HandlePointerExitAndEnter(pointerEvent, pointerEvent->pointerCurrentRaycast.m_GameObject);
}

void PointerInputModule::ProcessDrag(PointerEventData* pointerEvent)
{
    // Drag events follow movement: a pointer held still sends none, even in the middle of a drag.
    if (!pointerEvent->IsPointerMoving())
        return;
    // pointerDrag was chosen at press time. The distance is measured from the press position, not
    // from the last frame, so slow movement adds up until it passes the threshold.
    if (pointerEvent->pointerDrag != nullptr && !pointerEvent->dragging &&
        ShouldStartDrag(pointerEvent->pressPosition, pointerEvent->position, float(m_EventSystem->get_pixelDragThreshold()),
                        pointerEvent->useDragThreshold))
    {
        // Sent before dragging is set, so the begin handler still sees dragging as false. The
        // first drag event follows in the same call.
        ExecuteEvents::Execute(pointerEvent->pointerDrag, pointerEvent, ExecuteEvents::beginDragHandler);
        pointerEvent->dragging = true;
    }
    if (pointerEvent->dragging && pointerEvent->pointerDrag != nullptr)
    {
        // Once a drag starts on another object than the pressed one, the press is given up: that
        // object gets its pointer-up now and can no longer be clicked on release. Later calls come
        // through here with a null press, for which Execute finds no handlers.
        if (pointerEvent->m_PointerPress != pointerEvent->pointerDrag)
        {
            ExecuteEvents::Execute(pointerEvent->m_PointerPress, pointerEvent, ExecuteEvents::pointerUpHandler);
            pointerEvent->eligibleForClick = false;
            pointerEvent->set_pointerPress(nullptr);
            pointerEvent->rawPointerPress = nullptr;
        }
        ExecuteEvents::Execute(pointerEvent->pointerDrag, pointerEvent, ExecuteEvents::dragHandler);
    }
}

// Each pointer is taken off the object it hovers before the records are dropped; afterwards there
// would be no record left to send the exit from.
void PointerInputModule::ClearSelection()
{
    BaseEventData* baseEventData = GetBaseEventData();
    for (int32_t i = 0; i < m_PointerData->get_Count(); ++i)
        HandlePointerExitAndEnter(reinterpret_cast<PointerEventData*>(m_PointerData->get_Item(i)), nullptr);
    m_PointerData->Clear();
    m_EventSystem->SetSelectedGameObject(nullptr, baseEventData);
}

// Compares the nearest object that can be selected, not the one hit, so pressing a label inside
// the selected button keeps the selection. It only clears; selecting the new object is not done
// here.
void PointerInputModule::DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventData* pointerEvent)
{
    GameObject* selectHandler = ExecuteEvents::GetEventHandler(currentOverGo, ExecuteEvents::selectHandler);
    if (selectHandler != m_EventSystem->get_currentSelectedGameObject())
        m_EventSystem->SetSelectedGameObject(nullptr, pointerEvent);
}

bool PointerInputModule::IsPointerOverGameObject(int32_t pointerId)
{
    PointerEventData* data = GetLastPointerEventData(pointerId);
    // True while the record has an entered object. An id without a record, such as a finger
    // already lifted, gives false.
    return data != nullptr && data->pointerEnter != nullptr;
}

// Handles press and release for one pointer. Both flags can be set in one frame, so the press
// block stands first and the release block then finishes what it stored. With neither flag set
// nothing happens.
void PointerInputModule::ProcessPress(PointerEventData* data, bool pressed, bool released, bool touch)
{
    GameObject* currentOverGo = data->pointerCurrentRaycast.m_GameObject;
    if (pressed)
    {
        data->eligibleForClick = true;
        data->delta = Vector2(0, 0);
        data->dragging = false;
        data->useDragThreshold = true;
        // The starting point for the drag threshold in ProcessDrag.
        data->pressPosition = data->position;
        data->pointerPressRaycast = data->pointerCurrentRaycast;
        DeselectIfSelectionChanged(currentOverGo, data);
        // A finger does not hover before it lands, and ProcessMove runs only after this method, so
        // the enter has to be sent here to come before the pointer-down.
        if (touch && data->pointerEnter != currentOverGo)
        {
            HandlePointerExitAndEnter(data, currentOverGo);
            data->pointerEnter = currentOverGo;
        }
        // The pressed object is the nearest one that handled pointer-down. If none did, the
        // nearest click handler takes its place, so that an object with only a click method can
        // still be clicked.
        GameObject* newPressed = ExecuteEvents::ExecuteHierarchy(currentOverGo, data, ExecuteEvents::pointerDownHandler);
        if (newPressed == nullptr)
            newPressed = ExecuteEvents::GetEventHandler(currentOverGo, ExecuteEvents::pointerClickHandler);
        const float time = Time::get_unscaledTime();
        // Presses on the same object less than 0.3 seconds apart add up. Presses at 10.0 and 10.2
        // give a count of 2; the next at 10.6 is 0.4 later and starts again at 1. The old
        // clickTime and lastPress must be read before the lines below store this press.
        if (newPressed == data->lastPress && time - data->clickTime < 0.3f)
            ++data->clickCount;
        else
            data->clickCount = 1;
        data->set_pointerPress(newPressed);
        data->rawPointerPress = currentOverGo;
        data->clickTime = time;
        // Only a candidate until ProcessDrag passes the threshold. It is told at once, before that
        // test, so its handler can still change the record's drag settings.
        data->pointerDrag = ExecuteEvents::GetEventHandler(currentOverGo, ExecuteEvents::dragHandler);
        if (data->pointerDrag != nullptr)
            ExecuteEvents::Execute(data->pointerDrag, data, ExecuteEvents::initializePotentialDrag);
    }
    if (released)
    {
        ExecuteEvents::Execute(data->m_PointerPress, data, ExecuteEvents::pointerUpHandler);
        GameObject* clickHandler = ExecuteEvents::GetEventHandler(currentOverGo, ExecuteEvents::pointerClickHandler);
        // A click needs the release over the same click handler as the press, and no drag that
        // took the press away. Otherwise a pending drag makes this a drop on whatever lies under
        // the pointer.
        if (data->m_PointerPress == clickHandler && data->eligibleForClick)
            ExecuteEvents::Execute(data->m_PointerPress, data, ExecuteEvents::pointerClickHandler);
        else if (data->pointerDrag != nullptr)
            ExecuteEvents::ExecuteHierarchy(currentOverGo, data, ExecuteEvents::dropHandler);
        data->eligibleForClick = false;
        data->set_pointerPress(nullptr);
        data->rawPointerPress = nullptr;
        // The drop above comes before the end of the drag, and both need pointerDrag, so it is
        // cleared only after them. A candidate that never passed the threshold gets no end event.
        if (data->pointerDrag != nullptr && data->dragging)
            ExecuteEvents::Execute(data->pointerDrag, data, ExecuteEvents::endDragHandler);
        data->dragging = false;
        data->pointerDrag = nullptr;
        // A lifted finger is over nothing any more, so its exit is sent now and the entered object
        // forgotten.
        if (touch)
        {
            ExecuteEvents::ExecuteHierarchy(data->pointerEnter, data, ExecuteEvents::pointerExitHandler);
            data->pointerEnter = nullptr;
        }
        else if (currentOverGo != data->pointerEnter)
        {
            // A mouse stays on screen after the release. If the object under it has changed, the
            // pointer is first moved to nothing and then onto the new object, so the hover state
            // is rebuilt from empty.
            HandlePointerExitAndEnter(data, nullptr);
            HandlePointerExitAndEnter(data, currentOverGo);
        }
    }
}

namespace
{
EngineString PointerText(ObjectList* records)
{
    EngineString text;
    for (int32_t i = 0; i < records->get_Count(); ++i)
    {
        auto* record = reinterpret_cast<PointerEventData*>(records->get_Item(i));
        text += "<B>Pointer:</b> " + EngineString(std::to_string(record->pointerId).c_str()) + "\n";
        text += Script::ToUTF8(record->ToString());
    }
    return text;
}
} // namespace

System::String* PointerInputModule::ToString()
{
    EngineString text = EngineString("<b>Pointer Input Module of type: </b>") + klass->name + "\n";
    text += PointerText(m_PointerData);
    return Script::NewString(text.c_str());
}

// ----- the standalone module ------------------------------------------------------------------------

void StandaloneInputModule::Ctor()
{
    // The base constructor creates the record list and mouse state. The names set after it are
    // defaults that serialized fields can replace.
    PointerInputModule::Ctor();
    m_HorizontalAxis = Script::NewString("Horizontal");
    m_VerticalAxis = Script::NewString("Vertical");
    m_SubmitButton = Script::NewString("Submit");
    m_CancelButton = Script::NewString("Cancel");
    m_InputActionsPerSecond = 10.0f;
}

void StandaloneInputModule::UpdateModule()
{
    // The old sample has to move over before the new one is read; ShouldActivateModule compares
    // the two to detect movement.
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = MousePosition();
}

bool StandaloneInputModule::IsModuleSupported()
{
    // Without a mouse the module runs only if the mobile flag allows it.
    return m_AllowActivationOnMobileDevice || Input::get_mousePresent();
}

bool StandaloneInputModule::ShouldActivateModule()
{
    if (!BaseInputModule::ShouldActivateModule())
        return false;
    // One signal is enough: submit, cancel, either axis away from zero, mouse movement or a left
    // press.
    bool should = Input::GetButtonDown(m_SubmitButton);
    should |= Input::GetButtonDown(m_CancelButton);
    should |= !Mathf::Approximately(Input::GetAxisRaw(m_HorizontalAxis), 0.0f);
    should |= !Mathf::Approximately(Input::GetAxisRaw(m_VerticalAxis), 0.0f);
    should |= SquaredLength(m_MousePosition - m_LastMousePosition) > 0.0f;
    should |= Input::GetMouseButtonDown(0);
    return should;
}

void StandaloneInputModule::ActivateModule()
{
    // Both samples start equal, so the time spent inactive does not show up as mouse movement.
    m_MousePosition = MousePosition();
    m_LastMousePosition = m_MousePosition;
    GameObject* toSelect = m_EventSystem->get_currentSelectedGameObject();
    // The current selection is kept; the configured first object is used only when nothing is
    // selected, so that navigation has somewhere to start.
    if (toSelect == nullptr)
        toSelect = m_EventSystem->get_firstSelectedGameObject();
    m_EventSystem->SetSelectedGameObject(toSelect, GetBaseEventData());
}

// An event marked used stops the later navigation steps: a text field that uses the update event
// gets neither move nor submit that frame. Mouse handling runs in either case.
void StandaloneInputModule::Process()
{
    bool used = SendUpdateEventToSelectedObject();
    if (m_EventSystem->get_sendNavigationEvents())
    {
        if (!used)
            used |= SendMoveEventToSelectedObject();
        if (!used)
            SendSubmitEventToSelectedObject();
    }
    ProcessMouseEvent();
}

bool StandaloneInputModule::SendUpdateEventToSelectedObject()
{
    GameObject* selected = m_EventSystem->get_currentSelectedGameObject();
    // Without a selection nothing was used, so Process goes on to the move step.
    if (selected == nullptr)
        return false;
    BaseEventData* data = GetBaseEventData();
    ExecuteEvents::Execute(selected, data, ExecuteEvents::updateSelectedHandler);
    return data->get_used();
}

bool StandaloneInputModule::AllowMoveEventProcessing(float time)
{
    // A fresh axis press passes at once; a held axis has to wait until m_NextAction.
    return Input::GetButtonDown(m_HorizontalAxis) || Input::GetButtonDown(m_VerticalAxis) || m_NextAction < time;
}

Vector2 StandaloneInputModule::GetRawMoveVector()
{
    Vector2 move(Input::GetAxisRaw(m_HorizontalAxis), Input::GetAxisRaw(m_VerticalAxis));
    // On the frame of the press an axis may have only begun to rise, so any non-zero value is
    // raised to full strength: 0.3 becomes 1 and -0.3 becomes -1. Exact zero stays zero.
    if (Input::GetButtonDown(m_HorizontalAxis))
        move.x = move.x < 0 ? -1.0f : (move.x > 0 ? 1.0f : move.x);
    if (Input::GetButtonDown(m_VerticalAxis))
        move.y = move.y < 0 ? -1.0f : (move.y > 0 ? 1.0f : move.y);
    return move;
}

bool StandaloneInputModule::SendMoveEventToSelectedObject()
{
    const float time = Time::get_unscaledTime();
    if (!AllowMoveEventProcessing(time))
        return false;
    const Vector2 move = GetRawMoveVector();
    AxisEventData* data = GetAxisEventData(move.x, move.y, 0.6f);
    // The test uses the record's vector, not the raw one. With no selection the target is null,
    // and Execute then finds no handlers.
    if (!Mathf::Approximately(data->moveVector.x, 0.0f) || !Mathf::Approximately(data->moveVector.y, 0.0f))
        ExecuteEvents::Execute(m_EventSystem->get_currentSelectedGameObject(), data, ExecuteEvents::moveHandler);
    // At the default rate of 10 an event at 5.0 seconds holds back a held axis until after 5.1.
    // The wait restarts even if the vector was near zero and nothing was sent.
    m_NextAction = time + 1.0f / m_InputActionsPerSecond;
    return data->get_used();
}

bool StandaloneInputModule::SendSubmitEventToSelectedObject()
{
    GameObject* selected = m_EventSystem->get_currentSelectedGameObject();
    if (selected == nullptr)
        return false;
    BaseEventData* data = GetBaseEventData();
    if (Input::GetButtonDown(m_SubmitButton))
        ExecuteEvents::Execute(selected, data, ExecuteEvents::submitHandler);
    // Submit and cancel are tested separately and share one record, so both can go out in a frame,
    // and either handler can mark it used.
    if (Input::GetButtonDown(m_CancelButton))
        ExecuteEvents::Execute(selected, data, ExecuteEvents::cancelHandler);
    return data->get_used();
}

void StandaloneInputModule::ProcessMousePress(MouseButtonEventData* data)
{
    ProcessPress(data->buttonData, data->PressedThisFrame(), data->ReleasedThisFrame(), false);
}

void StandaloneInputModule::ProcessMouseEvent()
{
    // Fetched anew on each call, and through the virtual helper so that an override can supply the
    // state.
    MouseState* state = VirtualGetMousePointerEventData(this);
    const bool pressed = state->AnyPressesThisFrame();
    const bool released = state->AnyReleasesThisFrame();
    MouseButtonEventData* left = state->GetButtonState(kButtonLeft)->m_EventData;
    PointerEventData* leftData = left->buttonData;
    // An idle frame ends here. The left record can speak for movement and scrolling because the
    // other two copy both from it.
    if (!(pressed || released || leftData->IsPointerMoving() || leftData->IsScrolling()))
        return;
    // Press, then hover, then drag: the press sets pointerDrag and the press position that the
    // drag step reads.
    ProcessMousePress(left);
    VirtualProcessMove(this, leftData);
    VirtualProcessDrag(this, leftData);
    // Right and middle get press and drag but no hover step; there is one cursor, and the left
    // record has already handled its enter and exit.
    MouseButtonEventData* right = state->GetButtonState(kButtonRight)->m_EventData;
    ProcessMousePress(right);
    VirtualProcessDrag(this, right->buttonData);
    MouseButtonEventData* middle = state->GetButtonState(kButtonMiddle)->m_EventData;
    ProcessMousePress(middle);
    VirtualProcessDrag(this, middle->buttonData);
    if (!Mathf::Approximately(SquaredLength(leftData->scrollDelta), 0.0f))
    {
        // Scrolling is taken from the left record only and goes to the nearest scroll handler at
        // or above the object under the cursor.
        GameObject* scrollHandler =
            ExecuteEvents::GetEventHandler(leftData->pointerCurrentRaycast.m_GameObject, ExecuteEvents::scrollHandler);
        ExecuteEvents::ExecuteHierarchy(scrollHandler, leftData, ExecuteEvents::scrollHandler);
    }
}

// ----- the touch module -----------------------------------------------------------------------------

void TouchInputModule::UpdateModule()
{
    // The samples matter only for faked input, where mouse movement can activate the module.
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = MousePosition();
}

bool TouchInputModule::IsModuleSupported()
{
    // Without touch hardware the module runs only if the standalone flag allows it, and it then
    // fakes touches from the mouse.
    return m_AllowActivationOnStandalone || Input::get_touchSupported();
}

bool TouchInputModule::UseFakeInput()
{
    return !Input::get_touchSupported();
}

bool TouchInputModule::ShouldActivateModule()
{
    if (!BaseInputModule::ShouldActivateModule())
        return false;
    // With faked input the touch list is not consulted; a left press or mouse movement activates
    // instead.
    if (UseFakeInput())
        return Input::GetMouseButtonDown(0) || SquaredLength(m_MousePosition - m_LastMousePosition) > 0.0f;
    for (int32_t i = 0; i < Input::get_touchCount(); ++i)
    {
        const TouchPhase phase = Input::GetTouch(i).get_phase();
        // A finger that is just ending or canceled does not activate the module; one that is down
        // in any of these phases does.
        if (phase == TouchPhase::Began || phase == TouchPhase::Moved || phase == TouchPhase::Stationary)
            return true;
    }
    return false;
}

void TouchInputModule::Process()
{
    if (UseFakeInput())
        FakeTouches();
    else
        ProcessTouchEvents();
}

void TouchInputModule::ProcessTouchEvents()
{
    for (int32_t i = 0; i < Input::get_touchCount(); ++i)
    {
        const Touch touch = Input::GetTouch(i);
        bool pressed = false, released = false;
        PointerEventData* data = GetTouchPointerEventData(touch, &pressed, &released);
        ProcessPress(data, pressed, released, true);
        // On release the record is dropped after ProcessPress has sent the last events from it.
        // Finger ids can return, and the next touch with this id then gets a new record and counts
        // as pressed.
        if (!released)
        {
            VirtualProcessMove(this, data);
            VirtualProcessDrag(this, data);
        }
        else
            RemovePointerData(data);
    }
}

void TouchInputModule::FakeTouches()
{
    // The left mouse record plays the finger. Unlike a real touch record it is kept after the
    // release, so the next press finds its last position.
    MouseState* state = VirtualGetMousePointerEventData(this);
    MouseButtonEventData* left = state->GetButtonState(kButtonLeft)->m_EventData;
    if (left->PressedThisFrame())
        left->buttonData->delta = Vector2(0, 0);
    ProcessPress(left->buttonData, left->PressedThisFrame(), left->ReleasedThisFrame(), true);
    // A finger exists only while it touches, so hover and drag are handled only while the button
    // is held.
    if (Input::GetMouseButton(0))
    {
        VirtualProcessMove(this, left->buttonData);
        VirtualProcessDrag(this, left->buttonData);
    }
}

System::String* TouchInputModule::ToString()
{
    EngineString text = UseFakeInput() ? "Input: Faked" : "Input: Touch";
    text += "\n";
    text += PointerText(m_PointerData);
    return Script::NewString(text.c_str());
}

// ----- registration ---------------------------------------------------------------------------------

void RegisterInputModuleClasses(Script::Image* image)
{
    using Script::ClassBuilder;
    // The record classes come first, then the pointer module, and after it the two modules that
    // name it as their parent.
    Script::RegisterClass<MouseButtonEventData>(image, [](ClassBuilder<MouseButtonEventData>& c) {
        c.Name("ZanthEngine.EventSystems", "PointerInputModule/MouseButtonEventData");
        ZANTH_FIELD(buttonState);
        ZANTH_FIELD(buttonData);
        ZANTH_METHOD(PressedThisFrame);
        ZANTH_METHOD(ReleasedThisFrame);
    });
    Script::RegisterClass<ButtonState>(image, [](ClassBuilder<ButtonState>& c) {
        c.Name("ZanthEngine.EventSystems", "PointerInputModule/ButtonState");
        ZANTH_PRIVATE_FIELD(m_Button);
        ZANTH_PRIVATE_FIELD(m_EventData);
    });
    Script::RegisterClass<MouseState>(image, [](ClassBuilder<MouseState>& c) {
        c.Name("ZanthEngine.EventSystems", "PointerInputModule/MouseState");
        ZANTH_PRIVATE_FIELD(m_TrackedButtons);
        ZANTH_METHOD_AS(".ctor", &MouseState::Ctor);
        ZANTH_METHOD(AnyPressesThisFrame);
        ZANTH_METHOD(AnyReleasesThisFrame);
        ZANTH_METHOD(GetButtonState);
    });
    Script::RegisterClass<PointerInputModule>(image, [](ClassBuilder<PointerInputModule>& c) {
        c.Name("ZanthEngine.EventSystems", "PointerInputModule").Parent<BaseInputModule>().Abstract();
        ZANTH_PRIVATE_FIELD(m_PointerData);
        ZANTH_PRIVATE_FIELD(m_MouseState);
        ZANTH_METHOD_AS(".ctor", &PointerInputModule::Ctor);
        // The virtual helpers at the top look up three of these methods by name and parameter
        // count, so renaming one here would break its lookup.
        ZANTH_VIRTUAL(IsPointerOverGameObject);
        ZANTH_VIRTUAL(GetMousePointerEventData);
        ZANTH_VIRTUAL(ProcessMove);
        ZANTH_VIRTUAL(ProcessDrag);
        c.Virtual<&PointerInputModule::ToString>("ToString");
        ZANTH_METHOD(ClearSelection);
        ZANTH_METHOD(GetLastPointerEventData);
    });
    Script::RegisterClass<StandaloneInputModule>(image, [](ClassBuilder<StandaloneInputModule>& c) {
        c.Name("ZanthEngine.EventSystems", "StandaloneInputModule").Parent<PointerInputModule>();
        ZANTH_PRIVATE_FIELD(m_NextAction);
        ZANTH_PRIVATE_FIELD(m_LastMousePosition);
        ZANTH_PRIVATE_FIELD(m_MousePosition);
        // The SerializeField attribute marks private fields that are meant to be saved; the timing
        // and mouse samples above go without it, as they are state of the running module.
        ZANTH_PRIVATE_FIELD(m_HorizontalAxis).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_VerticalAxis).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_SubmitButton).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_CancelButton).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_InputActionsPerSecond).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_AllowActivationOnMobileDevice).Attribute(Script::New<SerializeField>());
        ZANTH_METHOD_AS(".ctor", &StandaloneInputModule::Ctor);
        ZANTH_VIRTUAL(UpdateModule);
        ZANTH_VIRTUAL(IsModuleSupported);
        ZANTH_VIRTUAL(ShouldActivateModule);
        ZANTH_VIRTUAL(ActivateModule);
        ZANTH_VIRTUAL(DeactivateModule);
        ZANTH_VIRTUAL(Process);
        ZANTH_METHOD(get_inputMode);
    });
    Script::RegisterClass<TouchInputModule>(image, [](ClassBuilder<TouchInputModule>& c) {
        c.Name("ZanthEngine.EventSystems", "TouchInputModule").Parent<PointerInputModule>();
        ZANTH_PRIVATE_FIELD(m_LastMousePosition);
        ZANTH_PRIVATE_FIELD(m_MousePosition);
        ZANTH_PRIVATE_FIELD(m_AllowActivationOnStandalone).Attribute(Script::New<SerializeField>());
        // The touch module registers the pointer module's constructor as its own, since it adds no
        // set-up beyond the record list and mouse state.
        ZANTH_METHOD_AS(".ctor", &PointerInputModule::Ctor);
        ZANTH_VIRTUAL(UpdateModule);
        ZANTH_VIRTUAL(IsModuleSupported);
        ZANTH_VIRTUAL(ShouldActivateModule);
        ZANTH_VIRTUAL(DeactivateModule);
        ZANTH_VIRTUAL(Process);
        c.Virtual<&TouchInputModule::ToString>("ToString");
    });
}
} // namespace ZanthEngine::EventSystems
