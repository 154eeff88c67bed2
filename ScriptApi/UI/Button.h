#pragma once

// Buttons that click and submit (a submit flashes the pressed state), on/off toggles whose check graphic
// fades, and groups that keep at most one of their toggles on.

#include <cstdint>

#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptApi/UI/CanvasUpdateRegistry.h"
#include "ScriptApi/UI/Selectable.h"
#include "ScriptApi/ZanthEvents.h"

namespace ZanthEngine::UI
{
struct Button : Selectable
{
    struct ButtonClickedEvent : Events::ZanthEvent
    {
        void Ctor() { Events::ZanthEvent::Ctor(); }
    };

    ButtonClickedEvent* m_OnClick;

    void Ctor();
    ButtonClickedEvent* get_onClick() { return m_OnClick; }
    void set_onClick(ButtonClickedEvent* value) { m_OnClick = value; }
    void Press();
    void OnPointerClick(EventSystems::PointerEventData* eventData);
    void OnSubmit(EventSystems::BaseEventData* eventData);
    Script::Generator OnFinishSubmit();
};

struct ToggleGroup;

struct Toggle : Selectable
{
    enum ToggleTransition : int32_t
    {
        ToggleNone = 0,
        Fade = 1,
    };
    struct ToggleEvent : Events::ZanthEventBool
    {
        void Ctor() { Events::ZanthEventBool::Ctor(); }
    };

    int32_t toggleTransition;
    Graphic* graphic;
    ToggleGroup* m_Group;
    ToggleEvent* onValueChanged;
    bool m_IsOn;

    void Ctor();
    bool get_isOn() { return m_IsOn; }
    void set_isOn(bool value) { Set(value, true); }
    void Set(bool value) { Set(value, true); }
    void Set(bool value, bool sendCallback);
    ToggleGroup* get_group() { return m_Group; }
    void set_group(ToggleGroup* value);
    void OnPointerClick(EventSystems::PointerEventData* eventData);
    void OnSubmit(EventSystems::BaseEventData* eventData);
    void InternalToggle();
    void Rebuild(CanvasUpdate) {}
    bool IsDestroyed() { return UIBehaviour::IsDestroyed(); }
    Transform* get_transform() { return Component::get_transform(); }
    void PlayEffect(bool instant);
    void SetToggleGroup(ToggleGroup* newGroup, bool setMemberValue);

    void OnEnable();
    void Start() { PlayEffect(true); }
    void OnDisable();
};

struct ToggleGroup : EventSystems::UIBehaviour
{
    bool m_AllowSwitchOff;
    System::Collections::Generic::List<System::Object*>* m_Toggles;

    void Ctor();
    bool get_allowSwitchOff() { return m_AllowSwitchOff; }
    void set_allowSwitchOff(bool value) { m_AllowSwitchOff = value; }
    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    // ArgumentException when the toggle is not a registered member.
    void NotifyToggleOn(Toggle* toggle);
    bool AnyTogglesOn();
    // The members that are on, read as the sequence is walked.
    Script::Generator ActiveToggles();
    void SetAllTogglesOff();
};

void RegisterButtonClasses(Script::Image* image);
} // namespace ZanthEngine::UI
