/*
 * Declares the widget base together with the settings records it holds, and the function that
 * registers them with the script runtime. Navigation, ColorBlock and SpriteState are plain values,
 * so their getters on Selectable return copies and a change takes effect once the record is passed
 * back to its setter. AnimationTriggers is an object held by pointer and can be shared. Code that
 * needs a derived widget's behaviour calls the V-prefixed methods, since the plain ones run this
 * class's version directly.
 */
#pragma once

// The base of every interactive widget: a selection state derived from pointer and selection events and
// the canvas groups above, shown on a target graphic by a colour tint, a sprite swap or animation
// triggers, and navigation to a neighbour named explicitly or found by direction.

#include <cstdint>

#include "ScriptApi/Colors.h"
#include "ScriptApi/EventSystems/EventSystem.h"
#include "ScriptApi/UIApi.h"

namespace ZanthEngine
{
struct Sprite;
}

namespace ZanthEngine::UI
{
struct Graphic;
struct Image;
struct Selectable;

// Says how directional input leaves a widget. Held by value, so a copy duplicates the links but
// not the widgets they point to.
struct Navigation
{
    // The first three non-zero values are bit flags: Automatic is Horizontal and Vertical
    // together, 1 | 2 = 3. Explicit is 4, so it shares no bit with them, and the searches test for
    // it first.
    enum Mode : int32_t
    {
        None = 0,
        Horizontal = 1,
        Vertical = 2,
        Automatic = 3,
        Explicit = 4,
    };
    int32_t m_Mode;
    // The four links are read only in Explicit mode and may be null, which means no neighbour on
    // that side.
    Selectable* m_SelectOnUp;
    Selectable* m_SelectOnDown;
    Selectable* m_SelectOnLeft;
    Selectable* m_SelectOnRight;

    int32_t get_mode() const { return m_Mode; }
    void set_mode(int32_t value) { m_Mode = value; }
    Selectable* get_selectOnUp() const { return m_SelectOnUp; }
    void set_selectOnUp(Selectable* value) { m_SelectOnUp = value; }
    Selectable* get_selectOnDown() const { return m_SelectOnDown; }
    void set_selectOnDown(Selectable* value) { m_SelectOnDown = value; }
    Selectable* get_selectOnLeft() const { return m_SelectOnLeft; }
    void set_selectOnLeft(Selectable* value) { m_SelectOnLeft = value; }
    Selectable* get_selectOnRight() const { return m_SelectOnRight; }
    void set_selectOnRight(Selectable* value) { m_SelectOnRight = value; }
    static Navigation get_defaultNavigation();
};

// Tints for the four states, plus how they are applied. The setters only store the value, without
// clamping it.
struct ColorBlock
{
    Color m_NormalColor;
    Color m_HighlightedColor;
    Color m_PressedColor;
    Color m_DisabledColor;
    // Scales each state's tint when it is drawn; 1 leaves the colours as they are and 0 would turn
    // them all to zero.
    float m_ColorMultiplier;
    // Length of the colour fade; an instant transition ignores it.
    float m_FadeDuration;

    Color get_normalColor() const { return m_NormalColor; }
    void set_normalColor(Color value) { m_NormalColor = value; }
    Color get_highlightedColor() const { return m_HighlightedColor; }
    void set_highlightedColor(Color value) { m_HighlightedColor = value; }
    Color get_pressedColor() const { return m_PressedColor; }
    void set_pressedColor(Color value) { m_PressedColor = value; }
    Color get_disabledColor() const { return m_DisabledColor; }
    void set_disabledColor(Color value) { m_DisabledColor = value; }
    float get_colorMultiplier() const { return m_ColorMultiplier; }
    void set_colorMultiplier(float value) { m_ColorMultiplier = value; }
    float get_fadeDuration() const { return m_FadeDuration; }
    void set_fadeDuration(float value) { m_FadeDuration = value; }
    static ColorBlock get_defaultColorBlock();
};

// Replacement images for sprite swapping. Normal has no entry because that state removes the
// override instead of setting one.
struct SpriteState
{
    Sprite* m_HighlightedSprite;
    Sprite* m_PressedSprite;
    Sprite* m_DisabledSprite;

    Sprite* get_highlightedSprite() const { return m_HighlightedSprite; }
    void set_highlightedSprite(Sprite* value) { m_HighlightedSprite = value; }
    Sprite* get_pressedSprite() const { return m_PressedSprite; }
    void set_pressedSprite(Sprite* value) { m_PressedSprite = value; }
    Sprite* get_disabledSprite() const { return m_DisabledSprite; }
    void set_disabledSprite(Sprite* value) { m_DisabledSprite = value; }
};

// Trigger names for the four states. An empty or null name makes TriggerAnimation return without
// touching the animator.
struct AnimationTriggers : System::Object
{
    static constexpr const char* kDefaultNormalAnimName = "Normal";
    static constexpr const char* kDefaultSelectedAnimName = "Highlighted";
    static constexpr const char* kDefaultPressedAnimName = "Pressed";
    static constexpr const char* kDefaultDisabledAnimName = "Disabled";

    System::String* m_NormalTrigger;
    System::String* m_HighlightedTrigger;
    System::String* m_PressedTrigger;
    System::String* m_DisabledTrigger;

    void Ctor();
    static AnimationTriggers* New();
    System::String* get_normalTrigger() { return m_NormalTrigger; }
    void set_normalTrigger(System::String* value) { m_NormalTrigger = value; }
    System::String* get_highlightedTrigger() { return m_HighlightedTrigger; }
    void set_highlightedTrigger(System::String* value) { m_HighlightedTrigger = value; }
    System::String* get_pressedTrigger() { return m_PressedTrigger; }
    void set_pressedTrigger(System::String* value) { m_PressedTrigger = value; }
    System::String* get_disabledTrigger() { return m_DisabledTrigger; }
    void set_disabledTrigger(System::String* value) { m_DisabledTrigger = value; }
};

// The members are also registered as script fields, so adding, renaming or retyping one means
// updating RegisterSelectableClasses too.
struct Selectable : EventSystems::UIBehaviour
{
    // Chooses the one effect that shows a state. The none value has a longer name, so it is not
    // confused with Navigation::None.
    enum Transition : int32_t
    {
        TransitionNone = 0,
        ColorTint = 1,
        SpriteSwap = 2,
        Animation = 3,
    };
    // Disabled is worked out at drawing time and is not written to m_CurrentSelectionState by this
    // class.
    enum SelectionState : int32_t
    {
        Normal = 0,
        Highlighted = 1,
        Pressed = 2,
        Disabled = 3,
    };

    Navigation m_Navigation;
    int32_t m_Transition;
    ColorBlock m_Colors;
    SpriteState m_SpriteState;
    AnimationTriggers* m_AnimationTriggers;
    bool m_Interactable;
    // May be null, in which case colour tweens and sprite swaps do nothing. Awake looks for a
    // Graphic on the same object if none is set.
    Graphic* m_TargetGraphic;
    // Result of the last canvas group walk, kept so that IsInteractable need not climb the parents
    // on each call.
    bool m_GroupsAllowInteraction;
    // The state before interactability is considered, so a widget drawn as Disabled can still hold
    // Highlighted here.
    int32_t m_CurrentSelectionState;
    // Scratch list reused by OnCanvasGroupChanged, which spares an allocation per walk; it is left
    // empty between walks.
    System::Collections::Generic::List<System::Object*>* m_CanvasGroupCache;
    // These three flags are the raw input to the state. They are kept apart because pointer and
    // selection events arrive independently.
    bool m_IsPointerInside;
    bool m_IsPointerDown;
    bool m_HasSelection;

    static EventSystems::ObjectList* s_List;

    void Ctor();
    static EventSystems::ObjectList* get_allSelectables();

    Navigation get_navigation() { return m_Navigation; }
    void set_navigation(Navigation value);
    int32_t get_transition() { return m_Transition; }
    void set_transition(int32_t value);
    ColorBlock get_colors() { return m_Colors; }
    void set_colors(ColorBlock value);
    SpriteState get_spriteState() { return m_SpriteState; }
    void set_spriteState(SpriteState value);
    AnimationTriggers* get_animationTriggers() { return m_AnimationTriggers; }
    void set_animationTriggers(AnimationTriggers* value);
    Graphic* get_targetGraphic() { return m_TargetGraphic; }
    void set_targetGraphic(Graphic* value);
    bool get_interactable() { return m_Interactable; }
    void set_interactable(bool value);
    // The target graphic when it is an image, else null.
    Image* get_image();
    void set_image(Image* value);
    int32_t get_currentSelectionState() { return m_CurrentSelectionState; }
    bool get_isPointerInside() { return m_IsPointerInside; }
    // The flag setters only store: unlike the event handlers they start no evaluation, so the look
    // changes at the next event.
    void set_isPointerInside(bool value) { m_IsPointerInside = value; }
    bool get_isPointerDown() { return m_IsPointerDown; }
    void set_isPointerDown(bool value) { m_IsPointerDown = value; }
    bool get_hasSelection() { return m_HasSelection; }
    void set_hasSelection(bool value) { m_HasSelection = value; }

    // Virtuals, in slot order.
    void Awake();
    void OnEnable();
    void OnDisable();
    // An animation writes the fields directly and bypasses the setters, so the redraw has to be
    // started from here.
    void OnDidApplyAnimationProperties() { OnSetProperty(); }
    void OnCanvasGroupChanged();
    // Both the widget's own switch and the groups above must agree. Callers in this class use
    // VIsInteractable, so that an override counts.
    bool IsInteractable() { return m_GroupsAllowInteraction && m_Interactable; }
    void InstantClearState();
    void DoStateTransition(int32_t state, bool instant);
    Selectable* FindSelectableOnLeft();
    Selectable* FindSelectableOnRight();
    Selectable* FindSelectableOnUp();
    Selectable* FindSelectableOnDown();
    void OnMove(EventSystems::AxisEventData* eventData);
    void OnPointerDown(EventSystems::PointerEventData* eventData);
    void OnPointerUp(EventSystems::PointerEventData* eventData);
    void OnPointerEnter(EventSystems::PointerEventData* eventData);
    void OnPointerExit(EventSystems::PointerEventData* eventData);
    void OnSelect(EventSystems::BaseEventData* eventData);
    void OnDeselect(EventSystems::BaseEventData* eventData);
    void Select();

    // Needs the pointer inside as well as down: dragging off ends the pressed look, and dragging
    // back while still held restores it.
    bool IsPressed() { return IsActive() && m_IsPointerInside && m_IsPointerDown; }
    bool IsHighlighted(EventSystems::BaseEventData* eventData);
    void UpdateSelectionState(EventSystems::BaseEventData* eventData);
    void EvaluateAndTransitionToSelectionState(EventSystems::BaseEventData* eventData);
    void InternalEvaluateAndTransitionToSelectionState(bool instant);
    // Redraws the stored state with a fade. It does not look at the flags again, so use
    // EvaluateAndTransitionToSelectionState after changing one.
    void OnSetProperty() { InternalEvaluateAndTransitionToSelectionState(false); }
    void Navigate(EventSystems::AxisEventData* eventData, Selectable* target);
    // Takes a direction in world space; its length does not matter, as it is normalised first.
    Selectable* FindSelectable(Vector3 dir);
    static Vector3 GetPointOnRectEdge(RectTransform* rect, Vector2 dir);
    void StartColorTween(Color targetColor, bool instant);
    void DoSpriteSwap(Sprite* newSprite);
    // Triggers need the animator API, which the engine does not have yet: always a no-op.
    void TriggerAnimation(System::String* triggerName);

    // Dispatch through the script class, so derived widgets' overrides run.
    bool VIsInteractable();
    void VDoStateTransition(int32_t state, bool instant);
    Selectable* VFindSelectableOnLeft();
    Selectable* VFindSelectableOnRight();
    Selectable* VFindSelectableOnUp();
    Selectable* VFindSelectableOnDown();
    void VOnPointerDown(EventSystems::PointerEventData* eventData);
};

// Call once the UIBehaviour class exists and before any V-prefixed method runs, since those look
// up their script method on first use and keep the result.
void RegisterSelectableClasses(Script::Image* image);
} // namespace ZanthEngine::UI
