/*
 * Turns pointer clicks and submit events into button presses and toggle flips, and keeps grouped
 * toggles exclusive. Input takes effect only while the control is active and interactable, and
 * then ends in a script event that listeners receive. Toggle and ToggleGroup call each other: a
 * toggle that comes on notifies its group, and the group switches the others off through their own
 * setters, so their callbacks run too. A toggle has to be registered with its group before it may
 * notify it. The last function describes these classes to the script runtime.
 */
#include "ScriptApi/UI/Button.h"

#include <string>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/EventSystems/ExecuteEvents.h"
#include "ScriptApi/UI/Graphic.h"

namespace ZanthEngine::UI
{
// ----- Button ------------------------------------------------------------------------------------------

void Button::Ctor()
{
    Selectable::Ctor();
    m_OnClick = Events::NewEvent<ButtonClickedEvent>();
}

void Button::Press()
{
    if (!IsActive() || !VIsInteractable())
        return;
    m_OnClick->Invoke();
}

// Clicks from buttons other than the left one are ignored; the active and interactable checks are
// left to Press.
void Button::OnPointerClick(EventSystems::PointerEventData* eventData)
{
    if (eventData->button != EventSystems::kButtonLeft)
        return;
    Press();
}

void Button::OnSubmit(EventSystems::BaseEventData*)
{
    Press();
    // Checked a second time because the listeners that Press has just run may have deactivated the
    // button or made it non-interactable, and then there is no pressed state to show.
    if (!IsActive() || !VIsInteractable())
        return;
    VDoStateTransition(Pressed, false);
    StartCoroutine(OnFinishSubmit());
}

// Holds the pressed look for one fade duration, then returns to the selection state. The step is
// added before the yield: with a fade of 0.1 and steps of 0.04, elapsed goes 0.04, 0.08, 0.12, so
// it yields three times. A fade of 0 does not yield at all.
Script::Generator Button::OnFinishSubmit()
{
    const float fadeTime = m_Colors.m_FadeDuration;
    float elapsed = 0;
    while (elapsed < fadeTime)
    {
        // Unscaled time lets the flash finish even when the game's time scale is 0.
        elapsed += Time::get_unscaledDeltaTime();
        co_yield nullptr;
    }
    // The state is read now rather than when the submit began, so a selection change made during
    // the wait is the one shown.
    VDoStateTransition(m_CurrentSelectionState, false);
}

// ----- Toggle ------------------------------------------------------------------------------------------

void Toggle::Ctor()
{
    Selectable::Ctor();
    toggleTransition = Fade;
    onValueChanged = Events::NewEvent<ToggleEvent>();
}

void Toggle::set_group(ToggleGroup* value)
{
    m_Group = value;
    SetToggleGroup(m_Group, true);
    PlayEffect(true);
}

// The new value is stored before the group is asked, because both AnyTogglesOn and the nested
// setter calls from NotifyToggleOn read m_IsOn. Setting the current value again returns at once,
// which also ends the recursion through the group.
void Toggle::Set(bool value, bool sendCallback)
{
    if (value == m_IsOn)
        return;
    m_IsOn = value;
    // Only an active toggle consults its group, in step with SetToggleGroup, which registers a
    // toggle only while it is active; NotifyToggleOn throws for one that is not registered.
    if (m_Group != nullptr && IsActive())
    {
        // Switching off the last toggle that is on is undone when the group does not allow it.
        // When another toggle has just come on, AnyTogglesOn is already true, so the old one stays
        // off.
        if (m_IsOn || (!m_Group->AnyTogglesOn() && !m_Group->m_AllowSwitchOff))
        {
            m_IsOn = true;
            m_Group->NotifyToggleOn(this);
        }
    }
    PlayEffect(toggleTransition == ToggleNone);
    // Listeners get m_IsOn, not the value argument: if the group turned the toggle back on,
    // Set(false) reports true.
    if (sendCallback)
        onValueChanged->Invoke(m_IsOn);
}

void Toggle::PlayEffect(bool instant)
{
    // The check graphic is optional; without one the toggle still changes state and calls its
    // listeners.
    if (graphic == nullptr)
        return;
    graphic->CrossFadeAlpha(m_IsOn ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

// With setMemberValue false, m_Group is left as it is, so a toggle can leave the list while
// disabled and still know which group to rejoin.
void Toggle::SetToggleGroup(ToggleGroup* newGroup, bool setMemberValue)
{
    ToggleGroup* oldGroup = m_Group;
    // This has to come before m_Group is overwritten, since the pointer is the only link to the
    // group being left.
    if (m_Group != nullptr)
        m_Group->UnregisterToggle(this);
    if (setMemberValue)
        m_Group = newGroup;
    if (m_Group != nullptr && IsActive())
        m_Group->RegisterToggle(this);
    if (newGroup != nullptr && newGroup != oldGroup && m_IsOn && IsActive())
        m_Group->NotifyToggleOn(this);
}

void Toggle::OnPointerClick(EventSystems::PointerEventData* eventData)
{
    if (eventData->button != EventSystems::kButtonLeft)
        return;
    InternalToggle();
}

void Toggle::OnSubmit(EventSystems::BaseEventData*)
{
    InternalToggle();
}

// Shared by click and submit. Script code that calls set_isOn directly does not pass through these
// checks.
void Toggle::InternalToggle()
{
    if (!IsActive() || !VIsInteractable())
        return;
    set_isOn(!m_IsOn);
}

void Toggle::OnEnable()
{
    Selectable::OnEnable();
    SetToggleGroup(m_Group, false);
    PlayEffect(true);
}

void Toggle::OnDisable()
{
    // Takes the toggle off the group's list but keeps m_Group for the next OnEnable. The
    // registration step inside is skipped once IsActive() is false.
    SetToggleGroup(nullptr, false);
    Selectable::OnDisable();
}

// ----- ToggleGroup -------------------------------------------------------------------------------------

void ToggleGroup::Ctor()
{
    ScriptBehaviour::Ctor();
    m_Toggles = Script::New<System::Collections::Generic::List<System::Object*>>();
}

void ToggleGroup::RegisterToggle(Toggle* toggle)
{
    // Enabling repeatedly must not list a toggle twice.
    if (!m_Toggles->Contains(toggle))
        m_Toggles->Add(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle)
{
    // SetToggleGroup calls this before each registration, so the toggle may not be in the list
    // yet; the list is then unchanged.
    m_Toggles->Remove(toggle);
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle)
{
    if (toggle == nullptr || !m_Toggles->Contains(toggle))
    {
        // The std::string takes its own copy of the text, as the temporary from ToUTF8 is gone
        // after this statement.
        const std::string name = toggle != nullptr ? Script::ToUTF8(toggle->get_name()).c_str() : "null";
        Script::ThrowNew(Script::ClassOf<System::ArgumentException>(), "Toggle %s is not part of ToggleGroup %s",
                         name.c_str(), Script::ToUTF8(get_name()).c_str());
    }
    // The setters run listeners that may register or unregister toggles, so the count is read
    // again on each pass.
    for (int32_t i = 0; i < m_Toggles->get_Count(); ++i)
    {
        // The cast holds because entries are added by RegisterToggle, which accepts only a Toggle.
        auto* member = reinterpret_cast<Toggle*>(m_Toggles->get_Item(i));
        if (member != toggle)
            member->set_isOn(false);
    }
}

bool ToggleGroup::AnyTogglesOn()
{
    for (int32_t i = 0; i < m_Toggles->get_Count(); ++i)
        if (reinterpret_cast<Toggle*>(m_Toggles->get_Item(i))->m_IsOn)
            return true;
    return false;
}

Script::Generator ToggleGroup::ActiveToggles()
{
    for (int32_t i = 0; i < m_Toggles->get_Count(); ++i)
    {
        auto* member = reinterpret_cast<Toggle*>(m_Toggles->get_Item(i));
        if (member->m_IsOn)
            co_yield member;
    }
}

void ToggleGroup::SetAllTogglesOff()
{
    const bool oldAllowSwitchOff = m_AllowSwitchOff;
    // Without this, Set would turn the last toggle back on: with only A on, switching A off leaves
    // AnyTogglesOn false and A would be restored. The group's own setting is put back after the
    // loop.
    m_AllowSwitchOff = true;
    for (int32_t i = 0; i < m_Toggles->get_Count(); ++i)
        reinterpret_cast<Toggle*>(m_Toggles->get_Item(i))->set_isOn(false);
    m_AllowSwitchOff = oldAllowSwitchOff;
}

// ----- registration ------------------------------------------------------------------------------------

void RegisterButtonClasses(Script::Image* image)
{
    using Script::ClassBuilder;
    using namespace EventSystems;
    Script::RegisterClass<Button::ButtonClickedEvent>(image, [](ClassBuilder<Button::ButtonClickedEvent>& c) {
        c.Name("ZanthEngine.UI", "Button/ButtonClickedEvent").Parent<Events::ZanthEvent>().Serializable();
        ZANTH_METHOD_AS(".ctor", &Button::ButtonClickedEvent::Ctor);
    });
    Script::RegisterClass<Button>(image, [](ClassBuilder<Button>& c) {
        c.Name("ZanthEngine.UI", "Button").Parent<Selectable>();
        c.Implements<IPointerClickHandler>().Implements<ISubmitHandler>();
        ZANTH_PRIVATE_FIELD(m_OnClick).Attribute(Script::New<SerializeField>());
        ZANTH_METHOD_AS(".ctor", &Button::Ctor);
        ZANTH_METHOD(get_onClick);
        ZANTH_METHOD(set_onClick);
        ZANTH_METHOD(Press);
        ZANTH_VIRTUAL(OnPointerClick);
        ZANTH_VIRTUAL(OnSubmit);
        ZANTH_METHOD(OnFinishSubmit);
    });
    Script::RegisterClass<Toggle::ToggleEvent>(image, [](ClassBuilder<Toggle::ToggleEvent>& c) {
        c.Name("ZanthEngine.UI", "Toggle/ToggleEvent").Parent<Events::ZanthEventBool>().Serializable();
        ZANTH_METHOD_AS(".ctor", &Toggle::ToggleEvent::Ctor);
    });
    // Comes ahead of Toggle, whose m_Group field and group accessors use this class.
    Script::RegisterClass<ToggleGroup>(image, [](ClassBuilder<ToggleGroup>& c) {
        c.Name("ZanthEngine.UI", "ToggleGroup").Parent<UIBehaviour>();
        ZANTH_PRIVATE_FIELD(m_AllowSwitchOff).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_Toggles);
        ZANTH_METHOD_AS(".ctor", &ToggleGroup::Ctor);
        ZANTH_METHOD(get_allowSwitchOff);
        ZANTH_METHOD(set_allowSwitchOff);
        ZANTH_METHOD(AnyTogglesOn);
        ZANTH_METHOD(ActiveToggles);
        ZANTH_METHOD(SetAllTogglesOff);
    });
    Script::RegisterClass<Toggle>(image, [](ClassBuilder<Toggle>& c) {
        c.Name("ZanthEngine.UI", "Toggle").Parent<Selectable>();
        c.Implements<IPointerClickHandler>().Implements<ISubmitHandler>().Implements<ICanvasElement>();
        ZANTH_FIELD(toggleTransition);
        ZANTH_FIELD(graphic);
        ZANTH_PRIVATE_FIELD(m_Group).Attribute(Script::New<SerializeField>());
        ZANTH_FIELD(onValueChanged);
        ZANTH_PRIVATE_FIELD(m_IsOn).Attribute(Script::New<SerializeField>());
        ZANTH_METHOD_AS(".ctor", &Toggle::Ctor);
        ZANTH_METHOD(get_isOn);
        ZANTH_METHOD(set_isOn);
        // Set is overloaded, so each registration needs a cast to choose the signature; both are
        // exposed under one script name.
        c.Method<static_cast<void (Toggle::*)(bool)>(&Toggle::Set)>("Set");
        c.Method<static_cast<void (Toggle::*)(bool, bool)>(&Toggle::Set)>("Set");
        ZANTH_METHOD(get_group);
        ZANTH_METHOD(set_group);
        ZANTH_VIRTUAL(OnEnable);
        ZANTH_VIRTUAL(Start);
        ZANTH_VIRTUAL(OnDisable);
        // Rebuild, IsDestroyed and get_transform are the three ICanvasElement methods that the
        // canvas update registry looks up by name.
        ZANTH_VIRTUAL(Rebuild);
        ZANTH_VIRTUAL(OnPointerClick);
        ZANTH_VIRTUAL(OnSubmit);
        ZANTH_VIRTUAL(IsDestroyed);
        ZANTH_VIRTUAL(get_transform);
        ZANTH_METHOD(InternalToggle);
        ZANTH_METHOD(PlayEffect);
        ZANTH_METHOD(SetToggleGroup);
    });
    // The group's member calls, now that the toggle class exists.
    ClassBuilder<ToggleGroup> c(Script::ClassOf<ToggleGroup>());
    // These macros are given no builder, so they depend on the local variable being called c, like
    // the lambda parameters above.
    ZANTH_METHOD(RegisterToggle);
    ZANTH_METHOD(UnregisterToggle);
    ZANTH_METHOD(NotifyToggleOn);
}
} // namespace ZanthEngine::UI
