/*
 * Each handler appends a text entry to ScriptLog(), and tests compare those entries to see which
 * callbacks ran and in what order. RegisterEventTestScripts describes the same classes to the
 * script runtime; main calls it after the engine has started and before any test adds a component.
 * Tests steer some handlers through static members, such as the nested selection target, the event
 * to extend and the hit areas. These statics outlive a single test, so whoever sets one has to put
 * it back.
 */
#include "ScriptApi/EventSystems/Tests/EventTestScripts.h"

#include <string>

#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"

namespace EventTests
{
using namespace ZanthEngine::EventSystems;

namespace
{
// The texts are a contract with the tests, which compare whole entries: "click 1" on the object
// "panel" becomes "panel:click 1". Objects sharing a name cannot be told apart in the log.
void LogEvent(ZanthEngine::Component* self, const std::string& what)
{
    ScriptLog().push_back(std::string(Script::ToUTF8(self->get_gameObject()->get_name()).c_str()) + ":" + what);
}
} // namespace

// Null turns the nested selection off.
ZanthEngine::GameObject* Recorder::s_SelectOnDeselect = nullptr;
// Has to be set before AddAnother is invoked, which dereferences it unchecked.
ZanthEngine::Events::ZanthEvent* Listener::s_Event = nullptr;

void Recorder::OnPointerEnter(PointerEventData*) { LogEvent(this, "enter"); }
void Recorder::OnPointerExit(PointerEventData*) { LogEvent(this, "exit"); }
void Recorder::OnPointerDown(PointerEventData*) { LogEvent(this, "down"); }
void Recorder::OnPointerUp(PointerEventData*) { LogEvent(this, "up"); }
// The count lets a test tell repeated clicks from separate ones; Clicker logs a bare "click"
// instead.
void Recorder::OnPointerClick(PointerEventData* data) { LogEvent(this, "click " + std::to_string(data->clickCount)); }
void Recorder::OnSelect(BaseEventData*) { LogEvent(this, "select"); }
void Recorder::OnDeselect(BaseEventData* data)
{
    // Logged before the nested selection, so this entry precedes whatever that selection logs.
    LogEvent(this, "deselect");
    // The target is not cleared here, so each deselect selects it again while it is set. The event
    // data is only dereferenced in this case.
    if (s_SelectOnDeselect != nullptr)
        data->m_EventSystem->SetSelectedGameObject(s_SelectOnDeselect, data);
}

void Clicker::OnPointerClick(PointerEventData*)
{
    // Logged ahead of the throw, so the entry proves the handler was reached even when it fails.
    LogEvent(this, "click");
    if (Script::StringEquals(get_gameObject()->get_name(), "Thrower"))
        Script::ThrowNew<System::InvalidOperationException>("handler failed");
}

void Listener::OnVoid() { LogEvent(this, "void"); }
void Listener::OnInt(int32_t value) { LogEvent(this, "int " + std::to_string(value)); }
// std::to_string prints six decimals, so 1.5 is logged as "float 1.500000".
void Listener::OnFloat(float value) { LogEvent(this, "float " + std::to_string(value)); }
void Listener::OnText(System::String* value) { LogEvent(this, std::string("text ") + Script::ToUTF8(value).c_str()); }
void Listener::OnObject(ZanthEngine::Object* value)
{
    // A null argument is a valid case and gets its own text, the same one an object named "null"
    // would give.
    LogEvent(this, std::string("object ") + (value ? Script::ToUTF8(value->get_name()).c_str() : "null"));
}
void Listener::OnAny(System::Object*) { LogEvent(this, "any"); }
void Listener::OnData(BaseEventData* data) { LogEvent(this, data != nullptr ? "data" : "no data"); }
void Listener::Throw()
{
    LogEvent(this, "throw");
    Script::ThrowNew<System::InvalidOperationException>("listener failed");
}
void Listener::AddAnother()
{
    LogEvent(this, "add");
    // The listener is bound by name, so renaming OnVoid means changing this string and its
    // registration too. Every call adds again, without looking for an earlier listener.
    s_Event->AddListener(ZanthEngine::Events::MakeAction<ZanthEngine::Events::ZanthAction>(this, "OnVoid"));
}

void Dragger::OnInitializePotentialDrag(PointerEventData*) { LogEvent(this, "potential drag"); }
void Dragger::OnBeginDrag(PointerEventData*) { LogEvent(this, "begin drag"); }
void Dragger::OnDrag(PointerEventData*) { LogEvent(this, "drag"); }
void Dragger::OnEndDrag(PointerEventData*) { LogEvent(this, "end drag"); }
void Dropper::OnDrop(PointerEventData*) { LogEvent(this, "drop"); }

// Shared by all RectRaycaster instances. The order decides the hit index, so the touch tests
// insert new areas at the front to make them nearest.
std::vector<RectRaycaster::Area> RectRaycaster::s_Areas;

// Appends every matching area rather than stopping at the first, so overlapping parents and
// children are all reported.
void RectRaycaster::Raycast(PointerEventData* eventData, RaycastResultList* resultAppendList)
{
    for (const Area& area : s_Areas)
    {
        const ZanthEngine::Vector2 p = eventData->position;
        // Left and bottom edges are inside, right and top are outside. With neighbours 0..100 and
        // 100..200, x = 100 hits only the second, never both.
        if (p.x < area.left || p.x >= area.right || p.y < area.bottom || p.y >= area.top)
            continue;
        RaycastResult hit{};
        hit.m_GameObject = area.target;
        hit.module = this;
        // Taken before the Add, so the first hit in an empty list gets 0 and the next 1. Entries
        // already in the list shift the numbers up.
        hit.index = float(resultAppendList->get_Count());
        resultAppendList->Add(hit);
    }
}

// The direction is logged as its number; a move to the right reads "move 2".
void Navigator::OnMove(AxisEventData* data) { LogEvent(this, "move " + std::to_string(data->moveDir)); }
void Navigator::OnSubmit(BaseEventData*) { LogEvent(this, "submit"); }

void MouseReceiver::OnMousePress() { LogEvent(this, "press"); }
// Same text as Dragger's entry, so an object carrying both would log ambiguous lines.
void MouseReceiver::OnMouseDrag() { LogEvent(this, "drag"); }
void MouseReceiver::OnMouseClick() { LogEvent(this, "click"); }
void MouseReceiver::OnMouseRelease() { LogEvent(this, "release"); }
void MouseReceiver::OnMouseLeave() { LogEvent(this, "leave"); }
void MouseReceiver::OnMouseEnter() { LogEvent(this, "enter"); }
void MouseReceiver::OnMouseStay() { LogEvent(this, "stay"); }

// These overrides only log and do not call the base module's versions.
void ScriptedModule::UpdateModule() { LogEvent(this, "tick"); }
void ScriptedModule::ActivateModule() { LogEvent(this, "activate"); }
void ScriptedModule::DeactivateModule() { LogEvent(this, "deactivate"); }
void ScriptedModule::Process() { LogEvent(this, "process"); }

void FixedRaycaster::Awake()
{
    // Awake overwrites both priorities, so a test must assign its own values after Awake has run.
    m_SortOrder = INT32_MIN;
    m_RenderOrder = INT32_MIN;
}

namespace
{
// Null until RegisterEventTestScripts has run.
Script::Class* s_RecorderClass = nullptr;
}

Script::Class* RecorderClass()
{
    return s_RecorderClass;
}

// Meant to run once: only the image is looked up first, not the classes.
void RegisterEventTestScripts()
{
    using Script::ClassBuilder;
    Script::Image* image = Script::FindImage("Tests.dll");
    if (image == nullptr)
        image = Script::CreateImage("Tests.dll");
    s_RecorderClass = Script::RegisterClass<Recorder>(image, [](ClassBuilder<Recorder>& c) {
        c.Name("EventTests", "Recorder").Parent<ZanthEngine::ScriptBehaviour>();
        // The C++ struct derives from ScriptBehaviour alone, so its handler interfaces exist only
        // through these calls. A new handler needs both its Implements and its ZANTH_METHOD.
        c.Implements<IPointerEnterHandler>().Implements<IPointerExitHandler>().Implements<IPointerDownHandler>();
        c.Implements<IPointerUpHandler>().Implements<IPointerClickHandler>().Implements<ISelectHandler>();
        c.Implements<IDeselectHandler>();
        ZANTH_METHOD(OnPointerEnter);
        ZANTH_METHOD(OnPointerExit);
        ZANTH_METHOD(OnPointerDown);
        ZANTH_METHOD(OnPointerUp);
        ZANTH_METHOD(OnPointerClick);
        ZANTH_METHOD(OnSelect);
        ZANTH_METHOD(OnDeselect);
    });
    Script::RegisterClass<Clicker>(image, [](ClassBuilder<Clicker>& c) {
        c.Name("EventTests", "Clicker").Parent<ZanthEngine::ScriptBehaviour>().Implements<IPointerClickHandler>();
        ZANTH_METHOD(OnPointerClick);
    });
    Script::RegisterClass<Listener>(image, [](ClassBuilder<Listener>& c) {
        // No handler interfaces here: events reach these methods as named targets.
        c.Name("EventTests", "Listener").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_METHOD(OnVoid);
        ZANTH_METHOD(OnInt);
        ZANTH_METHOD(OnFloat);
        ZANTH_METHOD(OnText);
        ZANTH_METHOD(OnObject);
        ZANTH_METHOD(OnAny);
        ZANTH_METHOD(OnData);
        ZANTH_METHOD(Throw);
        ZANTH_METHOD(AddAnother);
    });
    Script::RegisterClass<ScriptedModule>(image, [](ClassBuilder<ScriptedModule>& c) {
        c.Name("EventTests", "ScriptedModule").Parent<BaseInputModule>();
        ZANTH_FIELD(m_Supported);
        ZANTH_FIELD(m_Wants);
        ZANTH_METHOD(Awake);
        // Methods replacing the base module's are registered as virtual, unlike Awake above.
        ZANTH_VIRTUAL(UpdateModule);
        ZANTH_VIRTUAL(IsModuleSupported);
        ZANTH_VIRTUAL(ShouldActivateModule);
        ZANTH_VIRTUAL(ActivateModule);
        ZANTH_VIRTUAL(DeactivateModule);
        ZANTH_VIRTUAL(Process);
    });
    Script::RegisterClass<Navigator>(image, [](ClassBuilder<Navigator>& c) {
        c.Name("EventTests", "Navigator").Parent<ZanthEngine::ScriptBehaviour>();
        c.Implements<IMoveHandler>().Implements<ISubmitHandler>();
        ZANTH_METHOD(OnMove);
        ZANTH_METHOD(OnSubmit);
    });
    Script::RegisterClass<MouseReceiver>(image, [](ClassBuilder<MouseReceiver>& c) {
        c.Name("EventTests", "MouseReceiver").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_METHOD(OnMousePress);
        ZANTH_METHOD(OnMouseDrag);
        ZANTH_METHOD(OnMouseClick);
        ZANTH_METHOD(OnMouseRelease);
        ZANTH_METHOD(OnMouseLeave);
        ZANTH_METHOD(OnMouseEnter);
        ZANTH_METHOD(OnMouseStay);
    });
    Script::RegisterClass<Dragger>(image, [](ClassBuilder<Dragger>& c) {
        c.Name("EventTests", "Dragger").Parent<ZanthEngine::ScriptBehaviour>();
        c.Implements<IInitializePotentialDragHandler>().Implements<IBeginDragHandler>().Implements<IDragHandler>();
        c.Implements<IEndDragHandler>();
        ZANTH_METHOD(OnInitializePotentialDrag);
        ZANTH_METHOD(OnBeginDrag);
        ZANTH_METHOD(OnDrag);
        ZANTH_METHOD(OnEndDrag);
    });
    Script::RegisterClass<Dropper>(image, [](ClassBuilder<Dropper>& c) {
        c.Name("EventTests", "Dropper").Parent<ZanthEngine::ScriptBehaviour>().Implements<IDropHandler>();
        ZANTH_METHOD(OnDrop);
    });
    Script::RegisterClass<RectRaycaster>(image, [](ClassBuilder<RectRaycaster>& c) {
        c.Name("EventTests", "RectRaycaster").Parent<BaseRaycaster>();
        ZANTH_VIRTUAL(Raycast);
    });
    Script::RegisterClass<FixedRaycaster>(image, [](ClassBuilder<FixedRaycaster>& c) {
        c.Name("EventTests", "FixedRaycaster").Parent<BaseRaycaster>();
        ZANTH_FIELD(m_Camera);
        ZANTH_FIELD(m_SortOrder);
        ZANTH_FIELD(m_RenderOrder);
        ZANTH_METHOD(Awake);
        ZANTH_VIRTUAL(get_eventCamera);
        ZANTH_VIRTUAL(get_sortOrderPriority);
        ZANTH_VIRTUAL(get_renderOrderPriority);
    });
}
} // namespace EventTests
