/*
 * Turns pointer, selection and canvas group changes into one of four visual states, and moves the
 * selection between widgets on directional input. Event handlers set a flag and call
 * EvaluateAndTransitionToSelectionState, which works out the state and passes it on to
 * DoStateTransition, where the transition mode picks a colour tween, a sprite swap or an animation
 * trigger. Setters such as set_colors join one step later, through OnSetProperty, and redraw the
 * stored state without working it out again. OnEnable and OnDisable keep the shared s_List, which
 * FindSelectable searches for a neighbour. Overridable steps such as DoStateTransition are called
 * through V-prefixed methods that find the script method by name, so RegisterSelectableClasses
 * must run first.
 */
#include "ScriptApi/UI/Selectable.h"

#include <limits>

#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/ListRegistration.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/AnimationApi.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/Quaternion.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/EventSystems/ExecuteEvents.h"
#include "ScriptApi/UI/Graphic.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UICollections/UICollections.h"

namespace ZanthEngine::UI
{
// Shared by all widgets and created on first use, so code here reaches it through
// get_allSelectables rather than directly.
EventSystems::ObjectList* Selectable::s_List = nullptr;

namespace
{
// Declares a function-local static, so the lookup by name and parameter count runs once per
// calling method, on its first call, and the result is kept. The classes must be registered before
// that call. The trailing (void)0 takes the semicolon written after the macro.
#define ZANTH_SELECTABLE_VIRTUAL(name, count)                                                              \
    static const Script::Method* s_Method = Script::FindMethod(Script::ClassOf<Selectable>(), name, count); \
    (void)0

using Collections::SetPropertyUtility;

} // namespace

Navigation Navigation::get_defaultNavigation()
{
    // The empty braces null the four links; Automatic then makes the direction search do the work,
    // since the links are read in Explicit mode.
    Navigation navigation{};
    navigation.m_Mode = Automatic;
    return navigation;
}

ColorBlock ColorBlock::get_defaultColorBlock()
{
    // Has no initialiser, so a field added to ColorBlock needs its own assignment below.
    ColorBlock block;
    block.m_NormalColor = Color(255 / 255.0f, 255 / 255.0f, 255 / 255.0f, 255 / 255.0f);
    block.m_HighlightedColor = Color(245 / 255.0f, 245 / 255.0f, 245 / 255.0f, 255 / 255.0f);
    block.m_PressedColor = Color(200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 255 / 255.0f);
    // Same grey as pressed, but at about half opacity: 128 / 255 is roughly 0.5.
    block.m_DisabledColor = Color(200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 128 / 255.0f);
    block.m_ColorMultiplier = 1.0f;
    block.m_FadeDuration = 0.1f;
    return block;
}

void AnimationTriggers::Ctor()
{
    m_NormalTrigger = Script::NewString(kDefaultNormalAnimName);
    // The constant is named for selection but holds "Highlighted", the trigger used for the
    // Highlighted state.
    m_HighlightedTrigger = Script::NewString(kDefaultSelectedAnimName);
    m_PressedTrigger = Script::NewString(kDefaultPressedAnimName);
    m_DisabledTrigger = Script::NewString(kDefaultDisabledAnimName);
}

AnimationTriggers* AnimationTriggers::New()
{
    // Allocation and construction are separate steps: Ctor has to follow, as it is what fills in
    // the four default names.
    auto* triggers = Script::New<AnimationTriggers>();
    triggers->Ctor();
    return triggers;
}

// ----- Selectable --------------------------------------------------------------------------------------

void Selectable::Ctor()
{
    // The base constructor runs first, before this class sets its own fields.
    ScriptBehaviour::Ctor();
    m_Navigation = Navigation::get_defaultNavigation();
    m_Transition = ColorTint;
    m_Colors = ColorBlock::get_defaultColorBlock();
    m_SpriteState = SpriteState{};
    // Each widget gets its own triggers object, so renaming a trigger on one leaves the others
    // alone until set_animationTriggers makes two widgets share one.
    m_AnimationTriggers = AnimationTriggers::New();
    m_Interactable = true;
    // Assumes no blocking group until OnCanvasGroupChanged has walked the parents and found
    // otherwise.
    m_GroupsAllowInteraction = true;
    m_CurrentSelectionState = Normal;
    m_CanvasGroupCache = Script::New<System::Collections::Generic::List<System::Object*>>();
}

EventSystems::ObjectList* Selectable::get_allSelectables()
{
    if (s_List == nullptr)
        s_List = Script::New<EventSystems::ObjectList>();
    return s_List;
}

void Selectable::set_navigation(Navigation value)
{
    // The redraw is skipped when SetStruct returns false. The other setters that use
    // SetPropertyUtility follow the same pattern.
    if (SetPropertyUtility::SetStruct(m_Navigation, value))
        OnSetProperty();
}

void Selectable::set_transition(int32_t value)
{
    if (SetPropertyUtility::SetStruct(m_Transition, value))
        OnSetProperty();
}

void Selectable::set_colors(ColorBlock value)
{
    if (SetPropertyUtility::SetStruct(m_Colors, value))
        OnSetProperty();
}

void Selectable::set_spriteState(SpriteState value)
{
    if (SetPropertyUtility::SetStruct(m_SpriteState, value))
        OnSetProperty();
}

void Selectable::set_animationTriggers(AnimationTriggers* value)
{
    // AnimationTriggers is held by pointer, so the utility's class variant is used. Editing a name
    // inside the current object does not come through here and starts no transition.
    if (SetPropertyUtility::SetClass(m_AnimationTriggers, value))
        OnSetProperty();
}

void Selectable::set_targetGraphic(Graphic* value)
{
    if (SetPropertyUtility::SetClass(m_TargetGraphic, value))
        OnSetProperty();
}

void Selectable::set_interactable(bool value)
{
    // Switching this off leaves m_CurrentSelectionState as it was;
    // InternalEvaluateAndTransitionToSelectionState puts Disabled in its place when drawing.
    // Switching it on again therefore brings back the earlier look, for example Highlighted.
    if (SetPropertyUtility::SetStruct(m_Interactable, value))
        OnSetProperty();
}

Image* Selectable::get_image()
{
    // A target of another Graphic type gives null, and DoSpriteSwap then does nothing.
    return m_TargetGraphic != nullptr ? Script::As<Image>(m_TargetGraphic) : nullptr;
}

void Selectable::set_image(Image* value)
{
    // Assigns without calling OnSetProperty, unlike set_targetGraphic, so the new image takes on
    // the widget's look at the next transition.
    m_TargetGraphic = value;
}

void Selectable::Awake()
{
    // Only fills a gap: a graphic assigned beforehand is kept.
    if (m_TargetGraphic == nullptr)
        m_TargetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable()
{
    // From here on other widgets can find this one through FindSelectable. OnDisable must undo it.
    get_allSelectables()->Add(this);
    // There is no event to judge by here, so the state comes from m_HasSelection alone.
    m_CurrentSelectionState = m_HasSelection ? Highlighted : Normal;
    // Instant, so an enabled widget appears in its state at once instead of fading into it.
    InternalEvaluateAndTransitionToSelectionState(true);
}

void Selectable::OnDisable()
{
    // Leaves the list first, so direction searches stop offering this widget.
    get_allSelectables()->Remove(this);
    InstantClearState();
}

// Works out whether the canvas groups on this object and its parents allow interaction. The walk
// goes upwards and ends at the first object with a group that either blocks interaction or ignores
// its parent groups. Example: a child group that is interactable and ignores its parents keeps the
// widget usable under a blocked parent, because the parent is never looked at.
void Selectable::OnCanvasGroupChanged()
{
    bool allow = true;
    for (Transform* t = get_transform(); t != nullptr;)
    {
        // One list serves every level, so it is emptied before the next object's groups are
        // fetched.
        m_CanvasGroupCache->Clear();
        t->get_gameObject()->GetComponents<CanvasGroup>(m_CanvasGroupCache);
        bool stop = false;
        for (int32_t i = 0; i < m_CanvasGroupCache->get_Count(); ++i)
        {
            // The list is typed for plain objects; the cast is unchecked and relies on only
            // CanvasGroup components having been requested.
            auto* group = reinterpret_cast<CanvasGroup*>(m_CanvasGroupCache->get_Item(i));
            if (!group->get_interactable())
            {
                allow = false;
                stop = true;
            }
            // Checked separately from interactable, so a group that ignores its parents can still
            // block the widget itself. The loop also finishes the remaining groups on this object
            // before the walk stops.
            if (group->get_ignoreParentGroups())
                stop = true;
        }
        if (stop)
            break;
        t = t->get_parent();
    }
    // Keeps the cache from holding on to the last object's groups until the next walk.
    m_CanvasGroupCache->Clear();
    // Redraws only on a real change, so a group event that leaves the answer the same starts no
    // new fade.
    if (allow != m_GroupsAllowInteraction)
    {
        m_GroupsAllowInteraction = allow;
        OnSetProperty();
    }
}

// Drops the pointer and selection flags and puts the target back to a neutral look. It applies the
// effect directly instead of going through DoStateTransition, whose check for an active object
// would return early once the object has been deactivated.
void Selectable::InstantClearState()
{
    m_IsPointerInside = m_IsPointerDown = m_HasSelection = false;
    switch (m_Transition)
    {
    case ColorTint:
        // Plain white, not m_NormalColor, so neither the configured tint nor the colour multiplier
        // remains on the graphic.
        StartColorTween(Color::get_white(), true);
        break;
    case SpriteSwap:
        DoSpriteSwap(nullptr);
        break;
    case Animation:
        TriggerAnimation(m_AnimationTriggers != nullptr ? m_AnimationTriggers->m_NormalTrigger : nullptr);
        break;
    default:
        break;
    }
}

// Picks the colour, sprite and trigger for the state, then applies the one that the transition
// mode uses. An unknown state keeps the defaults: black, no sprite and no trigger.
void Selectable::DoStateTransition(int32_t state, bool instant)
{
    Color tint = Color::get_black();
    Sprite* sprite = nullptr;
    System::String* trigger = nullptr;
    AnimationTriggers* triggers = m_AnimationTriggers;
    switch (state)
    {
    case Normal:
        // Sets no sprite for Normal: the null goes on to DoSpriteSwap and removes the override
        // left by an earlier state.
        tint = m_Colors.m_NormalColor;
        trigger = triggers ? triggers->m_NormalTrigger : nullptr;
        break;
    case Highlighted:
        tint = m_Colors.m_HighlightedColor;
        sprite = m_SpriteState.m_HighlightedSprite;
        trigger = triggers ? triggers->m_HighlightedTrigger : nullptr;
        break;
    case Pressed:
        tint = m_Colors.m_PressedColor;
        sprite = m_SpriteState.m_PressedSprite;
        trigger = triggers ? triggers->m_PressedTrigger : nullptr;
        break;
    case Disabled:
        tint = m_Colors.m_DisabledColor;
        sprite = m_SpriteState.m_DisabledSprite;
        trigger = triggers ? triggers->m_DisabledTrigger : nullptr;
        break;
    default:
        break;
    }
    // An inactive object shows nothing; OnEnable applies the stored state when the widget comes
    // back.
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    switch (m_Transition)
    {
    case ColorTint:
        // The multiplier scales the tint here, so the stored colours stay unscaled. With a
        // multiplier of 2, a channel of 0.4 is passed on as 0.8.
        StartColorTween(tint * m_Colors.m_ColorMultiplier, instant);
        break;
    case SpriteSwap:
        DoSpriteSwap(sprite);
        break;
    case Animation:
        // The instant flag has no effect in this mode or in the sprite mode; only the colour tween
        // reads it.
        TriggerAnimation(trigger);
        break;
    default:
        break;
    }
}

void Selectable::StartColorTween(Color targetColor, bool instant)
{
    if (m_TargetGraphic == nullptr)
        return;
    // A duration of zero stands for an instant change; otherwise the fade takes m_FadeDuration,
    // 0.1 by default.
    m_TargetGraphic->CrossFadeColor(targetColor, instant ? 0.0f : m_Colors.m_FadeDuration, true, true, true);
}

void Selectable::DoSpriteSwap(Sprite* newSprite)
{
    if (Image* image = get_image())
        image->set_overrideSprite(newSprite);
}

void Selectable::TriggerAnimation(System::String* triggerName)
{
    ZanthEngine::Animator* animator = GetComponent<ZanthEngine::Animator>();
    // The mode is checked again here because this method can be called on its own. An empty or
    // null trigger name means the state has no animation, so the triggers already set are left
    // untouched.
    if (m_Transition != Animation || animator == nullptr || !animator->get_isActiveAndEnabled() ||
        animator->get_runtimeAnimatorController() == nullptr || System::String::IsNullOrEmpty(triggerName))
        return;
    // Only the new state's trigger stays set.
    AnimationTriggers* triggers = m_AnimationTriggers;
    // Resetting comes before setting, since triggerName is normally one of these four and would
    // otherwise be cleared again. Without the reset, a quick change from Highlighted to Pressed
    // could leave both triggers waiting.
    if (triggers != nullptr)
        for (System::String* trigger : {triggers->m_NormalTrigger, triggers->m_HighlightedTrigger, triggers->m_PressedTrigger,
                                        triggers->m_DisabledTrigger})
            if (!System::String::IsNullOrEmpty(trigger))
                animator->ResetTrigger(trigger);
    animator->SetTrigger(triggerName);
}

// Says whether the widget should look highlighted: it is selected, or the pointer's position and
// press belong to it. Pressed outranks it, so a pressed widget gives false.
bool Selectable::IsHighlighted(EventSystems::BaseEventData* eventData)
{
    if (!IsActive() || IsPressed())
        return false;
    bool selected = m_HasSelection;
    auto* pointer = eventData != nullptr ? Script::As<EventSystems::PointerEventData>(eventData) : nullptr;
    // For pointer events, three cases count: the press began here and the pointer has been dragged
    // off, the pointer is inside with its press recorded on this object, or it is inside with
    // nothing pressed. A pointer that enters while another object is held matches none of them, so
    // dragging across a row of buttons does not light them up.
    if (pointer != nullptr)
    {
        GameObject* press = pointer->get_pointerPress();
        GameObject* self = get_gameObject();
        selected |= (m_IsPointerDown && !m_IsPointerInside && press == self) ||
                    (!m_IsPointerDown && m_IsPointerInside && press == self) ||
                    (!m_IsPointerDown && m_IsPointerInside && press == nullptr);
    }
    else
        selected |= m_IsPointerInside;
    return selected;
}

// Order is priority: Pressed, then Highlighted, then Normal. Disabled is never stored here.
// Example: entering gives Highlighted, pressing gives Pressed, dragging off while held gives
// Highlighted, and releasing outside gives Normal unless the widget is selected.
void Selectable::UpdateSelectionState(EventSystems::BaseEventData* eventData)
{
    if (IsPressed())
        m_CurrentSelectionState = Pressed;
    else if (IsHighlighted(eventData))
        m_CurrentSelectionState = Highlighted;
    else
        m_CurrentSelectionState = Normal;
}

void Selectable::EvaluateAndTransitionToSelectionState(EventSystems::BaseEventData* eventData)
{
    // The handlers have already updated their flags, so an inactive widget still tracks events but
    // keeps its stored state and look.
    if (!IsActive())
        return;
    UpdateSelectionState(eventData);
    InternalEvaluateAndTransitionToSelectionState(false);
}

void Selectable::InternalEvaluateAndTransitionToSelectionState(bool instant)
{
    // Works on a local copy, so Disabled affects what is drawn and not m_CurrentSelectionState.
    int32_t state = m_CurrentSelectionState;
    if (IsActive() && !VIsInteractable())
        state = Disabled;
    // Goes through the script class so that a derived widget can draw the state its own way.
    VDoStateTransition(state, instant);
}

void Selectable::OnPointerDown(EventSystems::PointerEventData* eventData)
{
    if (eventData->button != EventSystems::kButtonLeft)
        return;
    EventSystems::EventSystem* system = EventSystems::EventSystem::get_current();
    // Pressing also selects the widget, unless it is not interactable or its navigation mode is
    // None, which keeps it out of selection by pointer.
    if (VIsInteractable() && m_Navigation.m_Mode != Navigation::None && system != nullptr)
        system->SetSelectedGameObject(get_gameObject(), eventData);
    // Set even when the widget is not interactable; the Disabled look still wins when the state is
    // drawn. The evaluation comes last so that it sees the flag.
    m_IsPointerDown = true;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnPointerUp(EventSystems::PointerEventData* eventData)
{
    if (eventData->button != EventSystems::kButtonLeft)
        return;
    // Clears the flag wherever the pointer is, so a release outside the widget also ends the
    // press.
    m_IsPointerDown = false;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnPointerEnter(EventSystems::PointerEventData* eventData)
{
    m_IsPointerInside = true;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnPointerExit(EventSystems::PointerEventData* eventData)
{
    m_IsPointerInside = false;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnSelect(EventSystems::BaseEventData* eventData)
{
    m_HasSelection = true;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnDeselect(EventSystems::BaseEventData* eventData)
{
    m_HasSelection = false;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::Select()
{
    EventSystems::EventSystem* system = EventSystems::EventSystem::get_current();
    // Does nothing while the event system is already changing the selection, which keeps a call
    // made from a select or deselect handler from starting a second change inside the first.
    if (system == nullptr || system->get_alreadySelecting())
        return;
    system->SetSelectedGameObject(get_gameObject(), system->get_baseEventDataCache());
}

void Selectable::OnMove(EventSystems::AxisEventData* eventData)
{
    switch (eventData->moveDir)
    {
    case EventSystems::kMoveLeft:
        // The lookup goes through the script class, so a derived widget can replace the search for
        // one direction and leave the others as they are.
        Navigate(eventData, VFindSelectableOnLeft());
        break;
    case EventSystems::kMoveUp:
        Navigate(eventData, VFindSelectableOnUp());
        break;
    case EventSystems::kMoveRight:
        Navigate(eventData, VFindSelectableOnRight());
        break;
    case EventSystems::kMoveDown:
        Navigate(eventData, VFindSelectableOnDown());
        break;
    default:
        break;
    }
}

void Selectable::Navigate(EventSystems::AxisEventData* eventData, Selectable* target)
{
    // With no target, or an inactive one, the event is left untouched and the selection stays
    // where it is. The active check matters for Explicit links, which may point at a disabled
    // widget.
    if (target != nullptr && target->IsActive())
        eventData->set_selectedObject(target->get_gameObject());
}

// An Explicit link is returned even when it is null, with no fallback to searching. Otherwise the
// mode's bits decide: Automatic (3) contains Horizontal (1), so it searches, while Vertical (2)
// gives null. The other three directions work alike, with up and down testing the Vertical bit.
Selectable* Selectable::FindSelectableOnLeft()
{
    if (m_Navigation.m_Mode == Navigation::Explicit)
        return m_Navigation.m_SelectOnLeft;
    // Rotates the local left into world space, so on a widget turned by 90 degrees the search
    // follows the widget's own left, not the screen's.
    if ((m_Navigation.m_Mode & Navigation::Horizontal) != 0)
        return FindSelectable(get_transform()->get_rotation() * Vector3::get_left());
    return nullptr;
}

Selectable* Selectable::FindSelectableOnRight()
{
    if (m_Navigation.m_Mode == Navigation::Explicit)
        return m_Navigation.m_SelectOnRight;
    if ((m_Navigation.m_Mode & Navigation::Horizontal) != 0)
        return FindSelectable(get_transform()->get_rotation() * Vector3::get_right());
    return nullptr;
}

Selectable* Selectable::FindSelectableOnUp()
{
    if (m_Navigation.m_Mode == Navigation::Explicit)
        return m_Navigation.m_SelectOnUp;
    if ((m_Navigation.m_Mode & Navigation::Vertical) != 0)
        return FindSelectable(get_transform()->get_rotation() * Vector3::get_up());
    return nullptr;
}

Selectable* Selectable::FindSelectableOnDown()
{
    if (m_Navigation.m_Mode == Navigation::Explicit)
        return m_Navigation.m_SelectOnDown;
    if ((m_Navigation.m_Mode & Navigation::Vertical) != 0)
        return FindSelectable(get_transform()->get_rotation() * Vector3::get_down());
    return nullptr;
}

// Finds the best enabled, interactable neighbour in a world-space direction, or null. It measures
// from the edge of this widget's rect to each candidate's centre, and favours those that are both
// near and well aligned.
Selectable* Selectable::FindSelectable(Vector3 dir)
{
    dir = Vector3::Normalize(dir);
    Transform* transform = get_transform();
    // The edge point is worked out in the rect's own space, so the world direction is first
    // rotated back into it, and TransformPoint then returns the result to world space.
    const Vector3 local = Quaternion::Inverse(transform->get_rotation()) * dir;
    const Vector3 pos = transform->TransformPoint(
        GetPointOnRectEdge(Script::As<RectTransform>(transform), Vector2(local.x, local.y)));
    float maxScore = -std::numeric_limits<float>::infinity();
    Selectable* best = nullptr;
    EventSystems::ObjectList* list = get_allSelectables();
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        // The cast is unchecked, so the shared list must hold nothing but Selectables. This widget
        // is in the list too, hence the comparison with this.
        auto* sel = reinterpret_cast<Selectable*>(list->get_Item(i));
        if (sel == this || Object::op_Equality(sel, nullptr))
            continue;
        // Mode None hides a widget from other widgets' searches as well as stopping its own.
        if (!sel->VIsInteractable() || sel->m_Navigation.m_Mode == Navigation::None)
            continue;
        Transform* selTransform = sel->get_transform();
        auto* selRect = Script::As<RectTransform>(selTransform);
        // Uses the rect's centre, as the transform's origin is the pivot and may lie off centre.
        // Without a rect, the origin serves.
        const Vector3 centre = selRect != nullptr ? Vector3(selRect->get_rect().get_center()) : Vector3::get_zero();
        const Vector3 v = selTransform->TransformPoint(centre) - pos;
        const float dot = Vector3::Dot(dir, v);
        // Drops candidates behind or exactly to the side. It also drops one whose centre lies on
        // the start point, where the division below would be by zero.
        if (dot <= 0)
            continue;
        // Equals the cosine of the angle divided by the distance. A widget 100 units straight
        // ahead scores 100 / 10000 = 0.01; one 50 units away at 45 degrees scores about 35.4 /
        // 2500 = 0.014 and wins.
        const float score = dot / v.get_sqrMagnitude();
        // A strict comparison, so on equal scores the widget that comes first in the list is kept.
        if (score > maxScore)
        {
            maxScore = score;
            best = sel;
        }
    }
    return best;
}

// Returns the point where a ray from the rect's centre along dir meets the border, in the rect's
// local space. A zero direction gives the centre itself.
Vector3 Selectable::GetPointOnRectEdge(RectTransform* rect, Vector2 dir)
{
    if (rect == nullptr)
        return Vector3::get_zero();
    if (dir != Vector2::get_zero())
    {
        const float ax = dir.x < 0 ? -dir.x : dir.x;
        const float ay = dir.y < 0 ? -dir.y : dir.y;
        // Scales dir so that its larger component becomes 1 or -1, which puts it on the edge of a
        // square. (0.6, 0.8) becomes (0.75, 1); halved and scaled by a 200 by 100 rect, it lands
        // 75 right of and 50 above the centre, on the top edge.
        dir = dir / (ax > ay ? ax : ay);
    }
    const Rect r = rect->get_rect();
    const Vector2 point = r.get_center() + Vector2::Scale(r.get_size(), dir * 0.5f);
    return Vector3(point.x, point.y, 0);
}

// ----- dispatch ----------------------------------------------------------------------------------------

bool Selectable::VIsInteractable()
{
    // The name and count must match a method registered with RegisterSelectableClasses. Renaming a
    // virtual means changing its ZANTH_VIRTUAL entry and this string together.
    ZANTH_SELECTABLE_VIRTUAL("IsInteractable", 0);
    return Script::CallVirtual<bool>(this, s_Method);
}
void Selectable::VDoStateTransition(int32_t state, bool instant)
{
    ZANTH_SELECTABLE_VIRTUAL("DoStateTransition", 2);
    Script::CallVirtual<void>(this, s_Method, state, instant);
}
Selectable* Selectable::VFindSelectableOnLeft()
{
    ZANTH_SELECTABLE_VIRTUAL("FindSelectableOnLeft", 0);
    return Script::CallVirtual<Selectable*>(this, s_Method);
}
Selectable* Selectable::VFindSelectableOnRight()
{
    ZANTH_SELECTABLE_VIRTUAL("FindSelectableOnRight", 0);
    return Script::CallVirtual<Selectable*>(this, s_Method);
}
Selectable* Selectable::VFindSelectableOnUp()
{
    ZANTH_SELECTABLE_VIRTUAL("FindSelectableOnUp", 0);
    return Script::CallVirtual<Selectable*>(this, s_Method);
}
Selectable* Selectable::VFindSelectableOnDown()
{
    ZANTH_SELECTABLE_VIRTUAL("FindSelectableOnDown", 0);
    return Script::CallVirtual<Selectable*>(this, s_Method);
}
void Selectable::VOnPointerDown(EventSystems::PointerEventData* eventData)
{
    ZANTH_SELECTABLE_VIRTUAL("OnPointerDown", 1);
    Script::CallVirtual<void>(this, s_Method, eventData);
}

// ----- registration ------------------------------------------------------------------------------------

// One table: the selectables' classes and their members, in registration order.
void RegisterSelectableClasses(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<Navigation>(image, [](ClassBuilder<Navigation>& c) {
        c.Name("ZanthEngine.UI", "Navigation").Serializable();
        ZANTH_PRIVATE_FIELD(m_Mode).Attribute(Script::New<SerializeField>());
        // The links name the widget class, which is registered after this record: typed by its base here.
        Script::Class* link = Script::ClassOf<EventSystems::UIBehaviour>();
        // Registers a link by hand because its declared class differs from the C++ member type.
        // The offset counts from the start of the object, so the header size is added to the
        // member's offset.
        auto linkField = [&](const char* name, Selectable* Navigation::*member) {
            c.FieldOfClass(name, link, Script::Detail::OffsetOfMember(member) + Script::kObjectHeaderSize,
                           Script::kFieldPrivate)
                .Attribute(Script::New<SerializeField>());
        };
        linkField("m_SelectOnUp", &Navigation::m_SelectOnUp);
        linkField("m_SelectOnDown", &Navigation::m_SelectOnDown);
        linkField("m_SelectOnLeft", &Navigation::m_SelectOnLeft);
        linkField("m_SelectOnRight", &Navigation::m_SelectOnRight);
        ZANTH_METHOD(get_mode);
        ZANTH_METHOD(set_mode);
        ZANTH_METHOD(get_defaultNavigation);
    });
    Script::RegisterClass<ColorBlock>(image, [](ClassBuilder<ColorBlock>& c) {
        c.Name("ZanthEngine.UI", "ColorBlock").Serializable();
        ZANTH_PRIVATE_FIELD(m_NormalColor).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_HighlightedColor).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_PressedColor).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_DisabledColor).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_ColorMultiplier).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_FadeDuration).Attribute(Script::New<SerializeField>());
        ZANTH_METHOD(get_normalColor);
        ZANTH_METHOD(set_normalColor);
        ZANTH_METHOD(get_highlightedColor);
        ZANTH_METHOD(set_highlightedColor);
        ZANTH_METHOD(get_pressedColor);
        ZANTH_METHOD(set_pressedColor);
        ZANTH_METHOD(get_disabledColor);
        ZANTH_METHOD(set_disabledColor);
        ZANTH_METHOD(get_colorMultiplier);
        ZANTH_METHOD(set_colorMultiplier);
        ZANTH_METHOD(get_fadeDuration);
        ZANTH_METHOD(set_fadeDuration);
        ZANTH_METHOD(get_defaultColorBlock);
    });
    Script::RegisterClass<SpriteState>(image, [](ClassBuilder<SpriteState>& c) {
        c.Name("ZanthEngine.UI", "SpriteState").Serializable();
        ZANTH_PRIVATE_FIELD(m_HighlightedSprite).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_PressedSprite).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_DisabledSprite).Attribute(Script::New<SerializeField>());
        ZANTH_METHOD(get_highlightedSprite);
        ZANTH_METHOD(set_highlightedSprite);
        ZANTH_METHOD(get_pressedSprite);
        ZANTH_METHOD(set_pressedSprite);
        ZANTH_METHOD(get_disabledSprite);
        ZANTH_METHOD(set_disabledSprite);
    });
    Script::RegisterClass<AnimationTriggers>(image, [](ClassBuilder<AnimationTriggers>& c) {
        c.Name("ZanthEngine.UI", "AnimationTriggers").Serializable();
        ZANTH_PRIVATE_FIELD(m_NormalTrigger).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_HighlightedTrigger).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_PressedTrigger).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_DisabledTrigger).Attribute(Script::New<SerializeField>());
        // Exposes Ctor under the script constructor name, so objects created by scripts get the
        // same default trigger names as those from New.
        ZANTH_METHOD_AS(".ctor", &AnimationTriggers::Ctor);
        ZANTH_METHOD(get_normalTrigger);
        ZANTH_METHOD(set_normalTrigger);
        ZANTH_METHOD(get_highlightedTrigger);
        ZANTH_METHOD(set_highlightedTrigger);
        ZANTH_METHOD(get_pressedTrigger);
        ZANTH_METHOD(set_pressedTrigger);
        ZANTH_METHOD(get_disabledTrigger);
        ZANTH_METHOD(set_disabledTrigger);
    });
    Script::RegisterClass<Selectable>(image, [](ClassBuilder<Selectable>& c) {
        // UIBehaviour serves as the parent and also types the Navigation links, so its class has
        // to be registered before this function runs.
        c.Name("ZanthEngine.UI", "Selectable").Parent<EventSystems::UIBehaviour>();
        c.Implements<EventSystems::IMoveHandler>().Implements<EventSystems::IPointerDownHandler>();
        c.Implements<EventSystems::IPointerUpHandler>().Implements<EventSystems::IPointerEnterHandler>();
        c.Implements<EventSystems::IPointerExitHandler>().Implements<EventSystems::ISelectHandler>();
        c.Implements<EventSystems::IDeselectHandler>();
        ZANTH_PRIVATE_FIELD(m_Navigation).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_Transition).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_Colors).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_SpriteState).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_AnimationTriggers).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_Interactable).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_TargetGraphic).Attribute(Script::New<SerializeField>());
        // This field and the ones below carry no SerializeField attribute: they hold runtime state
        // that events and canvas group walks rebuild.
        ZANTH_PRIVATE_FIELD(m_GroupsAllowInteraction);
        ZANTH_PRIVATE_FIELD(m_CurrentSelectionState);
        ZANTH_PRIVATE_FIELD(m_CanvasGroupCache);
        // These three are given explicit names because their script names differ from the C++
        // members.
        c.Field("<isPointerInside>k__BackingField", &Selectable::m_IsPointerInside, Script::kFieldPrivate);
        c.Field("<isPointerDown>k__BackingField", &Selectable::m_IsPointerDown, Script::kFieldPrivate);
        c.Field("<hasSelection>k__BackingField", &Selectable::m_HasSelection, Script::kFieldPrivate);
        c.StaticField("s_List", &Selectable::s_List, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", &Selectable::Ctor);
        ZANTH_METHOD(get_allSelectables);
        ZANTH_METHOD(get_navigation);
        ZANTH_METHOD(set_navigation);
        ZANTH_METHOD(get_transition);
        ZANTH_METHOD(set_transition);
        ZANTH_METHOD(get_colors);
        ZANTH_METHOD(set_colors);
        ZANTH_METHOD(get_spriteState);
        ZANTH_METHOD(set_spriteState);
        ZANTH_METHOD(get_animationTriggers);
        ZANTH_METHOD(set_animationTriggers);
        ZANTH_METHOD(get_targetGraphic);
        ZANTH_METHOD(set_targetGraphic);
        ZANTH_METHOD(get_interactable);
        ZANTH_METHOD(set_interactable);
        ZANTH_METHOD(get_image);
        ZANTH_METHOD(set_image);
        ZANTH_METHOD(get_currentSelectionState);
        ZANTH_METHOD(get_isPointerInside);
        ZANTH_METHOD(set_isPointerInside);
        ZANTH_METHOD(get_isPointerDown);
        ZANTH_METHOD(set_isPointerDown);
        ZANTH_METHOD(get_hasSelection);
        ZANTH_METHOD(set_hasSelection);
        // The virtual entries follow the order of the declarations in the header, which is the
        // slot order; keep the two lists in step when adding one.
        ZANTH_VIRTUAL(Awake);
        ZANTH_VIRTUAL(OnEnable);
        ZANTH_VIRTUAL(OnDisable);
        ZANTH_VIRTUAL(OnDidApplyAnimationProperties);
        ZANTH_VIRTUAL(OnCanvasGroupChanged);
        ZANTH_VIRTUAL(IsInteractable);
        ZANTH_VIRTUAL(InstantClearState);
        ZANTH_VIRTUAL(DoStateTransition);
        ZANTH_VIRTUAL(FindSelectableOnLeft);
        ZANTH_VIRTUAL(FindSelectableOnRight);
        ZANTH_VIRTUAL(FindSelectableOnUp);
        ZANTH_VIRTUAL(FindSelectableOnDown);
        ZANTH_VIRTUAL(OnMove);
        ZANTH_VIRTUAL(OnPointerDown);
        ZANTH_VIRTUAL(OnPointerUp);
        ZANTH_VIRTUAL(OnPointerEnter);
        ZANTH_VIRTUAL(OnPointerExit);
        ZANTH_VIRTUAL(OnSelect);
        ZANTH_VIRTUAL(OnDeselect);
        ZANTH_VIRTUAL(Select);
        ZANTH_METHOD(IsPressed);
        ZANTH_METHOD(FindSelectable);
        ZANTH_METHOD(GetPointOnRectEdge);
    });
    // The navigation record's link accessors, now that the widget class exists.
    ClassBuilder<Navigation> c(Script::ClassOf<Navigation>());
    ZANTH_METHOD(get_selectOnUp);
    ZANTH_METHOD(set_selectOnUp);
    ZANTH_METHOD(get_selectOnDown);
    ZANTH_METHOD(set_selectOnDown);
    ZANTH_METHOD(get_selectOnLeft);
    ZANTH_METHOD(set_selectOnLeft);
    ZANTH_METHOD(get_selectOnRight);
    ZANTH_METHOD(set_selectOnRight);
}
} // namespace ZanthEngine::UI
