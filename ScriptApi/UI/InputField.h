/*
 * Holds the state of an editable text field and declares the operations that change, measure and
 * draw it. Positions come in two kinds: indexes into the whole text with any composition, and
 * indexes into the window from m_DrawStart to m_DrawEnd that the label shows; the difference
 * between them is m_DrawStart. A selection runs between m_CaretPosition and m_CaretSelectPosition,
 * and equal values mean a plain caret. After text or caret changes, UpdateLabel picks the window
 * again and queues a rebuild, which then redraws the caret or highlight.
 */
#pragma once

// The text entry widget: settings implied by a content type, per-character validation, carets and
// selections, key editing in place, the on-screen keyboard read every frame, and the value-changed and
// end-edit events; the label shows the window of the text around the caret, and a caret object of its
// own draws the blinking caret or the selection.

#include <cstdint>
#include <string>

#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptApi/InputApi.h"
#include "ScriptApi/TextApi.h"
#include "ScriptApi/UI/CanvasUpdateRegistry.h"
#include "ScriptApi/UI/Selectable.h"
#include "ScriptApi/ZanthEvents.h"

namespace ZanthEngine::UI
{
// A forward declaration is enough here because the header only stores and passes pointers to Text;
// code that calls into it includes the full type.
struct Text;

struct InputField : Selectable
{
    enum ContentType : int32_t
    {
        Standard = 0,
        Autocorrected = 1,
        IntegerNumber = 2,
        DecimalNumber = 3,
        Alphanumeric = 4,
        Name = 5,
        EmailAddress = 6,
        Password = 7,
        Pin = 8,
        Custom = 9,
    };
    // The enums nested here are unscoped, so their names share the scope of InputField. Standard
    // already belongs to ContentType, which is why these values carry an Input prefix.
    enum InputType : int32_t
    {
        InputStandard = 0,
        InputAutoCorrect = 1,
        InputPassword = 2,
    };
    // Alphanumeric, Name and EmailAddress are also ContentType names, so the Validate prefix keeps
    // the two sets apart. The numbers differ too: Name is 5 but ValidateName is 4, so one can't be
    // cast to the other.
    enum CharacterValidation : int32_t
    {
        ValidateNone = 0,
        ValidateInteger = 1,
        ValidateDecimal = 2,
        ValidateAlphanumeric = 3,
        ValidateName = 4,
        ValidateEmailAddress = 5,
    };
    // get_multiLine treats both MultiLine values alike, so layout, scrolling and dragging depend
    // only on whether the value is SingleLine.
    enum LineType : int32_t
    {
        SingleLine = 0,
        MultiLineSubmit = 1,
        MultiLineNewline = 2,
    };
    enum EditState : int32_t
    {
        Continue = 0,
        Finish = 1,
    };
    struct SubmitEvent : Events::ZanthEventObject
    {
        void Ctor() { Events::ZanthEventObject::Ctor(); }
    };
    struct OnChangeEvent : Events::ZanthEventObject
    {
        void Ctor() { Events::ZanthEventObject::Ctor(); }
    };
    // char (string text, int charIndex, char addedChar); 0 rejects.
    struct OnValidateInput : System::MulticastDelegate
    {
    };

    static constexpr const char16_t* kEmailSpecialCharacters = u"!#$%&'*+-/=?^_`{|}~";
    static constexpr char16_t kDecimalPointText = u'.';
    static constexpr char16_t kApostropheText = u'\'';
    static constexpr const char* kCaretObjectNameSuffix = " Input Caret";
    // Both speeds are waits in seconds between scroll steps in MouseDragOutsideRect, so a smaller
    // value scrolls faster: 0.05 allows at most about 20 characters a second, and 0.1 about 10
    // lines a second.
    static constexpr float kHScrollSpeed = 0.05f;
    static constexpr float kVScrollSpeed = 0.1f;

    // UpdateLabel writes only the visible, possibly masked part of the text into this label, so
    // its text must not be read back as the value of the field.
    Text* m_TextComponent;
    Graphic* m_Placeholder;
    // The mode fields are plain int32_t rather than the enum types, so the compiler won't catch a
    // value from the wrong enum.
    int32_t m_ContentType;
    int32_t m_InputType;
    char16_t m_AsteriskChar;
    int32_t m_KeyboardType;
    int32_t m_LineType;
    // While this is false, UpdateGeometry returns before it creates or fills the caret object.
    bool m_HideMobileInput;
    int32_t m_CharacterValidation;
    int32_t m_CharacterLimit;
    SubmitEvent* m_EndEdit;
    OnChangeEvent* m_OnValueChange;
    OnValidateInput* m_OnValidateInput;
    Color m_SelectionColor;
    System::String* m_Text;
    float m_CaretBlinkRate;
    // The fixed end of a selection, counted without the composition. UpdateLabel inserts the
    // composition string at this index.
    int32_t m_CaretPosition;
    // The moving end of a selection, which dragging changes while the anchor stays put. It may be
    // smaller than m_CaretPosition, so code that walks a selection has to order the two first.
    int32_t m_CaretSelectPosition;
    RectTransform* caretRectTrans;
    // Four vertices kept between redraws; GenerateCursor makes them on first use and rewrites
    // their positions on each later call.
    System::Array* m_CursorVerts;
    // Lays out the whole text, out-of-bounds part included, to choose the window. The label's own
    // generator lays out just the window, so an index for one must be shifted by m_DrawStart
    // before it is used with the other.
    TextGenerator* m_InputTextCache;
    CanvasRenderer* m_CachedInputRenderer;
    // Set around Populate in UpdateLabel; while it is true, a nested UpdateLabel call returns at
    // once.
    bool m_PreventFontCallback;
    // Scratch list that UpdateGeometry fills, hands to the renderer and clears, so it is empty
    // between rebuilds.
    System::Collections::Generic::List<UIVertex>* m_Vbo;
    // True while the field takes input. It gates the caret, the highlight and the blink loop, and
    // get_isFocused reports it.
    bool m_AllowInput;
    bool m_ShouldActivateNextUpdate;
    // Set by OnBeginDrag and cleared by OnEndDrag; the scroll loop of MouseDragOutsideRect ends
    // once it is false.
    bool m_UpdateDrag;
    bool m_DragPositionOutOfBounds;
    // The current blink phase, not whether the field has focus; GenerateCursor draws nothing while
    // it is false.
    bool m_CaretVisible;
    // Non-null while a blink loop exists. SetCaretActive tests it so that two loops never run
    // together, and CaretBlink resets it on leaving its loop.
    System::Collections::IEnumerator* m_BlinkCoroutine;
    float m_BlinkStartTime;
    // First shown index, with m_DrawEnd one past the last: 4 and 9 show the five characters 4 to
    // 8. The pair persists between updates, so the view moves only when the caret or layout
    // requires it.
    int32_t m_DrawStart;
    int32_t m_DrawEnd;
    System::Collections::IEnumerator* m_DragCoroutine;
    System::String* m_OriginalText;
    bool m_WasCanceled;
    bool m_HasDoneFocusTransition;
    Event* m_ProcessingEvent;

    // Static, so all fields share one on-screen keyboard; while it is set, MayDrag refuses pointer
    // input on each of them.
    static TouchScreenKeyboard* m_Keyboard;

    void Ctor();

    // Settings.
    Text* get_textComponent() { return m_TextComponent; }
    // Stores the pointer only; the new label gets its text at the next UpdateLabel.
    void set_textComponent(Text* value) { m_TextComponent = value; }
    Graphic* get_placeholder() { return m_Placeholder; }
    void set_placeholder(Graphic* value) { m_Placeholder = value; }
    SubmitEvent* get_onEndEdit() { return m_EndEdit; }
    void set_onEndEdit(SubmitEvent* value) { m_EndEdit = value; }
    OnChangeEvent* get_onValueChange() { return m_OnValueChange; }
    void set_onValueChange(OnChangeEvent* value) { m_OnValueChange = value; }
    OnValidateInput* get_onValidateInput() { return m_OnValidateInput; }
    void set_onValidateInput(OnValidateInput* value) { m_OnValidateInput = value; }
    int32_t get_characterLimit() { return m_CharacterLimit; }
    void set_characterLimit(int32_t value) { m_CharacterLimit = value; }
    char16_t get_asteriskChar() { return m_AsteriskChar; }
    void set_asteriskChar(char16_t value) { m_AsteriskChar = value; }
    Color get_selectionColor() { return m_SelectionColor; }
    void set_selectionColor(Color value) { m_SelectionColor = value; }
    int32_t get_contentType() { return m_ContentType; }
    void set_contentType(int32_t value);
    int32_t get_lineType() { return m_LineType; }
    void set_lineType(int32_t value);
    int32_t get_inputType() { return m_InputType; }
    void set_inputType(int32_t value);
    int32_t get_keyboardType() { return m_KeyboardType; }
    void set_keyboardType(int32_t value);
    int32_t get_characterValidation() { return m_CharacterValidation; }
    void set_characterValidation(int32_t value);
    float get_caretBlinkRate() { return m_CaretBlinkRate; }
    void set_caretBlinkRate(float value);
    bool get_shouldHideMobileInput() { return m_HideMobileInput; }
    void set_shouldHideMobileInput(bool value) { m_HideMobileInput = value; }
    bool get_multiLine() { return m_LineType == MultiLineSubmit || m_LineType == MultiLineNewline; }
    bool get_isFocused() { return m_AllowInput; }
    bool get_wasCanceled() { return m_WasCanceled; }
    System::String* get_text();
    void set_text(System::String* value);
    // Reports the moving end of the selection, the same value as get_selectionFocusPosition,
    // rather than m_CaretPosition.
    int32_t get_caretPosition() { return m_CaretSelectPosition + CompositionLength(); }
    void set_caretPosition(int32_t value);
    int32_t get_selectionAnchorPosition() { return m_CaretPosition + CompositionLength(); }
    void set_selectionAnchorPosition(int32_t value);
    int32_t get_selectionFocusPosition() { return m_CaretSelectPosition + CompositionLength(); }
    void set_selectionFocusPosition(int32_t value);
    TextGenerator* get_cachedInputTextGenerator();
    static System::String* get_clipboard();
    static void set_clipboard(System::String* value);

    // Virtuals, in slot order.
    void OnEnable();
    void OnDisable();
    void DoStateTransition(int32_t state, bool instant);
    void OnPointerDown(EventSystems::PointerEventData* eventData);
    void OnSelect(EventSystems::BaseEventData* eventData);
    void OnDeselect(EventSystems::BaseEventData* eventData);
    void LateUpdate();
    void OnBeginDrag(EventSystems::PointerEventData* eventData);
    void OnDrag(EventSystems::PointerEventData* eventData);
    void OnEndDrag(EventSystems::PointerEventData* eventData);
    void OnUpdateSelected(EventSystems::BaseEventData* eventData);
    void Append(System::String* input);
    void Append(char16_t input);
    void Rebuild(CanvasUpdate update);
    void OnPointerClick(EventSystems::PointerEventData* eventData);
    void OnSubmit(EventSystems::BaseEventData* eventData);
    bool IsDestroyed() { return UIBehaviour::IsDestroyed(); }
    Transform* get_transform() { return Component::get_transform(); }

    // Editing.
    void EnforceContentType();
    char16_t Validate(System::String* text, int32_t pos, char16_t ch);
    bool IsValidChar(char16_t c);
    void Insert(char16_t c);
    void Delete();
    void Backspace();
    void ForwardSpace();
    System::String* GetSelectedString();
    void MoveLeft(bool shift, bool ctrl);
    void MoveRight(bool shift, bool ctrl);
    // The short form passes true for goToFirstChar; MoveDown does the same with goToLastChar.
    void MoveUp(bool shift) { MoveUp(shift, true); }
    void MoveUp(bool shift, bool goToFirstChar);
    void MoveDown(bool shift) { MoveDown(shift, true); }
    void MoveDown(bool shift, bool goToLastChar);
    void MoveTextStart(bool shift);
    void MoveTextEnd(bool shift);
    void SelectAll();
    // Focus selects the whole text, so what is typed next applies to that selection.
    void OnFocus() { SelectAll(); }
    int32_t FindtNextWordBegin();
    int32_t FindtPrevWordBegin();
    int32_t KeyPressed(Event* evt);
    // Drops the result of KeyPressed; a caller that needs it has to call KeyPressed directly.
    void ProcessEvent(Event* e) { KeyPressed(e); }
    void SendOnValueChanged();
    void SendOnSubmit();
    void ActivateInputField();
    void ActivateInputFieldInternal();
    void DeactivateInputField();

    // Lines of the shown layout.
    int32_t DetermineCharacterLine(int32_t charPos, TextGenerator* generator);
    // Static and tied to no field state: the result is an index in the generator passed in, so it
    // counts from the window start when that is the label's generator.
    static int32_t GetLineStartPosition(TextGenerator* gen, int32_t line);
    static int32_t GetLineEndPosition(TextGenerator* gen, int32_t line);
    int32_t LineUpCharacterPosition(int32_t originalPos, bool goToFirstChar);
    int32_t LineDownCharacterPosition(int32_t originalPos, bool goToLastChar);

    // Display.
    void UpdateLabel();
    void MarkGeometryAsDirty();
    void SetDrawRangeToContainCaretPosition(TextGenerator* gen, int32_t caretPos, int32_t& drawStart, int32_t& drawEnd);
    void SetCaretVisible();
    void SetCaretActive();
    Script::Generator CaretBlink();
    void UpdateGeometry();
    void AssignPositioningIfNeeded();
    void OnFillVBO(System::Collections::Generic::List<UIVertex>* vbo);
    void GenerateCursor(System::Collections::Generic::List<UIVertex>* vbo, Vector2 roundingOffset);
    void GenerateHightlight(System::Collections::Generic::List<UIVertex>* vbo, Vector2 roundingOffset);
    void CreateCursorVerts();
    bool MayDrag(EventSystems::PointerEventData* eventData);
    Vector2 ScreenToLocal(Vector2 screen);
    int32_t GetCharacterIndexFromPosition(Vector2 pos);
    int32_t GetUnclampedCharacterLineFromPosition(Vector2 pos, TextGenerator* generator);
    Script::Generator MouseDragOutsideRect(EventSystems::PointerEventData* eventData);
    bool IsSelectionVisible();
    static float SumLineHeights(int32_t endLine, TextGenerator* generator);

    // Internal positions, the composition included.
    int32_t CompositionLength();
    // Adds the composition length because the laid-out text contains the composition, while the
    // stored position does not count it.
    int32_t get_caretPositionInternal() { return m_CaretPosition + CompositionLength(); }
    void set_caretPositionInternal(int32_t value);
    int32_t get_caretSelectPositionInternal() { return m_CaretSelectPosition + CompositionLength(); }
    void set_caretSelectPositionInternal(int32_t value);
    // Both sides get the same composition length added, so the outcome depends on the stored
    // positions alone: 2 and 5 are a selection in either order, 5 and 5 are not.
    bool HasSelection() { return get_caretPositionInternal() != get_caretSelectPositionInternal(); }
    // Works in place: the argument is a reference, so callers pass the variable they want limited.
    void ClampPos(int32_t& pos);
};

void RegisterInputFieldClasses(Script::Image* image);
} // namespace ZanthEngine::UI
