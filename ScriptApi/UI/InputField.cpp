#include "ScriptApi/UI/InputField.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/ListRegistration.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/EventSystems/ExecuteEvents.h"
#include "ScriptApi/IMGUI/GUIContentApi.h"
#include "ScriptApi/IMGUI/TextEditor.h"
#include "ScriptApi/Mathf.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/UI/Graphic.h"
#include "ScriptApi/UI/LayoutFitters.h"
#include "ScriptApi/UI/Text.h"
#include "ScriptApi/UI/InputFieldText.h"
#include "ScriptApi/YieldInstructions.h"

namespace ZanthEngine::UI
{
TouchScreenKeyboard* InputField::m_Keyboard = nullptr;

namespace InputFieldText
{
std::u16string Units(const System::String* s)
{
    return s != nullptr ? std::u16string(s->chars, size_t(s->get_Length())) : std::u16string();
}

System::String* StringOf(const std::u16string& units)
{
    return Script::NewString(units.data(), int32_t(units.size()));
}

UICharInfo CharAt(TextGenerator* gen, int32_t index)
{
    return gen->get_characters()->get_Item(index);
}

UILineInfo LineAt(TextGenerator* gen, int32_t index)
{
    return gen->get_lines()->get_Item(index);
}
} // namespace InputFieldText

namespace
{
using InputFieldText::Units;
using InputFieldText::StringOf;

typedef System::Collections::Generic::List<UIVertex> VertexListT;

constexpr int32_t kKeyDownEvent = 4;

bool SameText(const System::String* a, const System::String* b)
{
    return Units(a) == Units(b);
}

int32_t CompositionLengthNow()
{
    System::String* composition = Input::get_compositionString();
    return composition != nullptr ? composition->get_Length() : 0;
}

Events::ZanthAction* Callback(InputField* field, const char* method)
{
    return Events::MakeAction<Events::ZanthAction>(field, method);
}
} // namespace

// ----- construction and settings -----------------------------------------------------------------------

void InputField::Ctor()
{
    Selectable::Ctor();
    m_AsteriskChar = u'*';
    m_EndEdit = Events::NewEvent<SubmitEvent>();
    m_OnValueChange = Events::NewEvent<OnChangeEvent>();
    m_SelectionColor = Color(168 / 255.0f, 206 / 255.0f, 255 / 255.0f, 192 / 255.0f);
    m_Text = Script::NewString("");
    m_CaretBlinkRate = 1.7f;
    m_Vbo = Script::New<VertexListT>();
    m_OriginalText = Script::NewString("");
    m_ProcessingEvent = Script::New<Event>();
    m_ProcessingEvent->Ctor();
}

void InputField::set_contentType(int32_t value)
{
    if (m_ContentType == value)
        return;
    m_ContentType = value;
    EnforceContentType();
}

void InputField::set_lineType(int32_t value)
{
    if (m_LineType == value)
        return;
    m_LineType = value;
    if (m_ContentType != Standard && m_ContentType != Autocorrected)
        m_ContentType = Custom;
}

void InputField::set_inputType(int32_t value)
{
    if (m_InputType == value)
        return;
    m_InputType = value;
    m_ContentType = Custom;
}

void InputField::set_keyboardType(int32_t value)
{
    if (m_KeyboardType == value)
        return;
    m_KeyboardType = value;
    m_ContentType = Custom;
}

void InputField::set_characterValidation(int32_t value)
{
    if (m_CharacterValidation == value)
        return;
    m_CharacterValidation = value;
    m_ContentType = Custom;
}

void InputField::set_caretBlinkRate(float value)
{
    if (m_CaretBlinkRate == value)
        return;
    m_CaretBlinkRate = value;
    if (m_AllowInput)
        SetCaretActive();
}

void InputField::EnforceContentType()
{
    const int32_t kDefault = int32_t(TouchScreenKeyboardType::Default);
    switch (m_ContentType)
    {
    case Standard:
        m_InputType = InputStandard;
        m_KeyboardType = kDefault;
        m_CharacterValidation = ValidateNone;
        break;
    case Autocorrected:
        m_InputType = InputAutoCorrect;
        m_KeyboardType = kDefault;
        m_CharacterValidation = ValidateNone;
        break;
    case IntegerNumber:
        m_LineType = SingleLine;
        m_InputType = InputStandard;
        m_KeyboardType = int32_t(TouchScreenKeyboardType::NumberPad);
        m_CharacterValidation = ValidateInteger;
        break;
    case DecimalNumber:
        m_LineType = SingleLine;
        m_InputType = InputStandard;
        m_KeyboardType = int32_t(TouchScreenKeyboardType::NumbersAndPunctuation);
        m_CharacterValidation = ValidateDecimal;
        break;
    case Alphanumeric:
        m_LineType = SingleLine;
        m_InputType = InputStandard;
        m_KeyboardType = int32_t(TouchScreenKeyboardType::ASCIICapable);
        m_CharacterValidation = ValidateAlphanumeric;
        break;
    case Name:
        m_LineType = SingleLine;
        m_InputType = InputStandard;
        m_KeyboardType = kDefault;
        m_CharacterValidation = ValidateName;
        break;
    case EmailAddress:
        m_LineType = SingleLine;
        m_InputType = InputStandard;
        m_KeyboardType = int32_t(TouchScreenKeyboardType::EmailAddress);
        m_CharacterValidation = ValidateEmailAddress;
        break;
    case Password:
        m_LineType = SingleLine;
        m_InputType = InputPassword;
        m_KeyboardType = kDefault;
        m_CharacterValidation = ValidateNone;
        break;
    case Pin:
        m_LineType = SingleLine;
        m_InputType = InputPassword;
        m_KeyboardType = int32_t(TouchScreenKeyboardType::NumberPad);
        m_CharacterValidation = ValidateInteger;
        break;
    default:
        break;
    }
}

// ----- text and positions ------------------------------------------------------------------------------

System::String* InputField::get_text()
{
    // The keyboard's own text is unvalidated and unlimited until the next frame's read: the field's text
    // is the one that holds.
    return m_Text;
}

void InputField::set_text(System::String* value)
{
    if (value == nullptr)
        value = Script::NewString("");
    if (SameText(value, get_text()))
        return;
    m_Text = value;
    if (m_Keyboard != nullptr)
        m_Keyboard->set_text(m_Text);
    const int32_t length = m_Text->get_Length();
    if (m_CaretPosition > length)
        m_CaretPosition = m_CaretSelectPosition = length;
    SendOnValueChanged();
    UpdateLabel();
}

int32_t InputField::CompositionLength()
{
    return CompositionLengthNow();
}

void InputField::ClampPos(int32_t& pos)
{
    const int32_t length = get_text()->get_Length();
    if (pos < 0)
        pos = 0;
    else if (pos > length)
        pos = length;
}

void InputField::set_caretPositionInternal(int32_t value)
{
    m_CaretPosition = value;
    ClampPos(m_CaretPosition);
}

void InputField::set_caretSelectPositionInternal(int32_t value)
{
    m_CaretSelectPosition = value;
    ClampPos(m_CaretSelectPosition);
}

void InputField::set_caretPosition(int32_t value)
{
    set_selectionAnchorPosition(value);
    set_selectionFocusPosition(value);
}

void InputField::set_selectionAnchorPosition(int32_t value)
{
    if (CompositionLength() != 0)
        return;
    m_CaretPosition = value;
    ClampPos(m_CaretPosition);
}

void InputField::set_selectionFocusPosition(int32_t value)
{
    if (CompositionLength() != 0)
        return;
    m_CaretSelectPosition = value;
    ClampPos(m_CaretSelectPosition);
}

TextGenerator* InputField::get_cachedInputTextGenerator()
{
    if (m_InputTextCache == nullptr)
        m_InputTextCache = TextGenerator::New();
    return m_InputTextCache;
}

System::String* InputField::get_clipboard()
{
    auto* editor = Script::New<TextEditor>();
    editor->Ctor();
    editor->Paste();
    return editor->content->m_Text;
}

void InputField::set_clipboard(System::String* value)
{
    auto* editor = Script::New<TextEditor>();
    editor->Ctor();
    editor->content->m_Text = value;
    editor->OnFocus();
    editor->Copy();
}

void InputField::SendOnValueChanged()
{
    if (m_OnValueChange != nullptr)
        m_OnValueChange->Invoke(get_text());
}

void InputField::SendOnSubmit()
{
    if (m_EndEdit != nullptr)
        m_EndEdit->Invoke(m_Text);
}

// ----- events and activation ---------------------------------------------------------------------------

void InputField::OnUpdateSelected(EventSystems::BaseEventData* eventData)
{
    if (!m_AllowInput)
        return;
    bool consumed = false;
    while (Event::PopEvent(m_ProcessingEvent))
    {
        if (m_ProcessingEvent->get_rawType() != kKeyDownEvent)
            continue;
        consumed = true;
        if (KeyPressed(m_ProcessingEvent) == Finish)
        {
            DeactivateInputField();
            break;
        }
    }
    if (consumed)
        UpdateLabel();
    eventData->Use();
}

void InputField::LateUpdate()
{
    if (m_ShouldActivateNextUpdate)
    {
        if (!m_AllowInput)
        {
            ActivateInputFieldInternal();
            m_ShouldActivateNextUpdate = false;
            return;
        }
        m_ShouldActivateNextUpdate = false;
    }
    if (!TouchScreenKeyboard::get_isSupported() || !m_AllowInput)
        return;
    AssignPositioningIfNeeded();
    if (m_Keyboard == nullptr || !m_Keyboard->get_active())
    {
        if (m_Keyboard != nullptr && m_Keyboard->get_wasCanceled())
            m_WasCanceled = true;
        OnDeselect(nullptr);
        return;
    }
    System::String* val = m_Keyboard->get_text();
    if (!SameText(val, m_Text))
    {
        std::u16string text;
        bool submit = false;
        for (char16_t c : Units(val))
        {
            if (c == u'\r' || c == 3)
                c = u'\n';
            System::String* sofar = StringOf(text);
            if (m_OnValidateInput != nullptr)
            {
                int32_t index = int32_t(text.size());
                void* args[] = {sofar, &index, &c};
                c = Script::Unbox<char16_t>(Script::InvokeDelegate(m_OnValidateInput, args));
            }
            else if (m_CharacterValidation != ValidateNone)
                c = Validate(sofar, int32_t(text.size()), c);
            if (m_LineType == MultiLineSubmit && c == u'\n')
            {
                submit = true;
                break;
            }
            if (c != 0)
                text.push_back(c);
        }
        // The limit and the value-changed event hold for a submitting line feed too.
        if (m_CharacterLimit > 0 && int32_t(text.size()) > m_CharacterLimit)
            text.resize(size_t(m_CharacterLimit));
        m_Text = StringOf(text);
        m_CaretPosition = m_CaretSelectPosition = int32_t(text.size());
        if (!SameText(m_Text, val))
            m_Keyboard->set_text(m_Text);
        SendOnValueChanged();
        UpdateLabel();
        if (submit)
        {
            OnDeselect(nullptr);
            return;
        }
    }
    if (m_Keyboard->get_done())
    {
        if (m_Keyboard->get_wasCanceled())
            m_WasCanceled = true;
        OnDeselect(nullptr);
    }
}

void InputField::ActivateInputField()
{
    if (m_TextComponent == nullptr || m_TextComponent->get_font() == nullptr || !IsActive() || !VIsInteractable())
        return;
    if (m_AllowInput && m_Keyboard != nullptr && !m_Keyboard->get_active())
    {
        m_Keyboard->set_active(true);
        m_Keyboard->set_text(m_Text);
    }
    m_ShouldActivateNextUpdate = true;
}

void InputField::ActivateInputFieldInternal()
{
    EventSystems::EventSystem* system = EventSystems::EventSystem::get_current();
    if (system != nullptr && system->get_currentSelectedGameObject() != get_gameObject())
        system->SetSelectedGameObject(get_gameObject());
    if (TouchScreenKeyboard::get_isSupported())
    {
        if (Input::get_touchSupported())
            TouchScreenKeyboard::set_hideInput(get_shouldHideMobileInput());
        const auto type = TouchScreenKeyboardType(m_KeyboardType);
        m_Keyboard = m_InputType == InputPassword
                         ? TouchScreenKeyboard::Open(m_Text, type, false, get_multiLine(), true)
                         : TouchScreenKeyboard::Open(m_Text, type, m_InputType == InputAutoCorrect, get_multiLine());
    }
    else
    {
        Input::set_imeCompositionMode(IMECompositionMode::On);
        OnFocus();
    }
    m_AllowInput = true;
    m_OriginalText = get_text();
    m_WasCanceled = false;
    SetCaretVisible();
    UpdateLabel();
}

void InputField::DeactivateInputField()
{
    if (!m_AllowInput)
        return;
    m_HasDoneFocusTransition = false;
    m_AllowInput = false;
    // Closing the keyboard, restoring a cancelled edit and resetting the carets hold for every field;
    // only the submit waits on interactability.
    if (m_WasCanceled)
        set_text(m_OriginalText);
    if (m_Keyboard != nullptr)
    {
        m_Keyboard->set_active(false);
        m_Keyboard = nullptr;
    }
    m_CaretPosition = m_CaretSelectPosition = 0;
    if (m_TextComponent != nullptr && VIsInteractable())
        SendOnSubmit();
    Input::set_imeCompositionMode(IMECompositionMode::Auto);
    MarkGeometryAsDirty();
}

void InputField::OnSelect(EventSystems::BaseEventData* eventData)
{
    Selectable::OnSelect(eventData);
    ActivateInputField();
}

void InputField::OnDeselect(EventSystems::BaseEventData* eventData)
{
    DeactivateInputField();
    Selectable::OnDeselect(eventData);
}

void InputField::OnPointerClick(EventSystems::PointerEventData* eventData)
{
    if (eventData->button != EventSystems::kButtonLeft)
        return;
    ActivateInputField();
}

void InputField::OnSubmit(EventSystems::BaseEventData*)
{
    if (!IsActive() || !VIsInteractable() || m_AllowInput)
        return;
    m_ShouldActivateNextUpdate = true;
}

void InputField::DoStateTransition(int32_t state, bool instant)
{
    if (m_HasDoneFocusTransition)
        state = Highlighted;
    else if (state == Pressed)
        m_HasDoneFocusTransition = true;
    Selectable::DoStateTransition(state, instant);
}

void InputField::OnEnable()
{
    Selectable::OnEnable();
    if (m_Text == nullptr)
        m_Text = Script::NewString("");
    m_DrawStart = 0;
    m_DrawEnd = m_Text->get_Length();
    if (m_TextComponent != nullptr)
    {
        m_TextComponent->RegisterDirtyVerticesCallback(Callback(this, "MarkGeometryAsDirty"));
        m_TextComponent->RegisterDirtyVerticesCallback(Callback(this, "UpdateLabel"));
        UpdateLabel();
    }
}

void InputField::OnDisable()
{
    m_BlinkCoroutine = nullptr;
    DeactivateInputField();
    if (m_TextComponent != nullptr)
    {
        m_TextComponent->UnregisterDirtyVerticesCallback(Callback(this, "MarkGeometryAsDirty"));
        m_TextComponent->UnregisterDirtyVerticesCallback(Callback(this, "UpdateLabel"));
    }
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    if (m_CachedInputRenderer != nullptr && !Object::op_Equality(m_CachedInputRenderer, nullptr))
    {
        m_Vbo->Clear();
        m_CachedInputRenderer->SetVertices(m_Vbo);
    }
    Selectable::OnDisable();
}

// ----- registration ------------------------------------------------------------------------------------

// One table: the input field's classes and their members, in registration order.
void RegisterInputFieldClasses(Script::Image* image)
{
    using Script::ClassBuilder;
    using namespace EventSystems;
    Script::RegisterClass<InputField::SubmitEvent>(image, [](ClassBuilder<InputField::SubmitEvent>& c) {
        c.Name("ZanthEngine.UI", "InputField/SubmitEvent").Parent<Events::ZanthEventObject>().Serializable();
        ZANTH_METHOD_AS(".ctor", &InputField::SubmitEvent::Ctor);
    });
    Script::RegisterClass<InputField::OnChangeEvent>(image, [](ClassBuilder<InputField::OnChangeEvent>& c) {
        c.Name("ZanthEngine.UI", "InputField/OnChangeEvent").Parent<Events::ZanthEventObject>().Serializable();
        ZANTH_METHOD_AS(".ctor", &InputField::OnChangeEvent::Ctor);
    });
    Script::RegisterClass<InputField::OnValidateInput>(image, [](ClassBuilder<InputField::OnValidateInput>& c) {
        c.Name("ZanthEngine.UI", "InputField/OnValidateInput").Parent<System::MulticastDelegate>().Sealed();
    });
    // One table: the input field's members, in registration order.
    Script::RegisterClass<InputField>(image, [](ClassBuilder<InputField>& c) {
        c.Name("ZanthEngine.UI", "InputField").Parent<Selectable>();
        c.Implements<IUpdateSelectedHandler>().Implements<IBeginDragHandler>().Implements<IDragHandler>();
        c.Implements<IEndDragHandler>().Implements<IPointerClickHandler>().Implements<ISubmitHandler>();
        c.Implements<ICanvasElement>();
        ZANTH_PRIVATE_FIELD(m_TextComponent).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_Placeholder).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_ContentType).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_InputType).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_AsteriskChar).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_KeyboardType).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_LineType).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_HideMobileInput).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_CharacterValidation).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_CharacterLimit).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_EndEdit).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_OnValueChange).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_OnValidateInput).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_SelectionColor).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_Text).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_CaretBlinkRate).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_CaretPosition);
        ZANTH_PRIVATE_FIELD(m_CaretSelectPosition);
        ZANTH_PRIVATE_FIELD(caretRectTrans);
        c.ArrayField<UIVertex>("m_CursorVerts", &InputField::m_CursorVerts, Script::kFieldPrivate);
        ZANTH_PRIVATE_FIELD(m_InputTextCache);
        ZANTH_PRIVATE_FIELD(m_CachedInputRenderer);
        ZANTH_PRIVATE_FIELD(m_PreventFontCallback);
        ZANTH_PRIVATE_FIELD(m_Vbo);
        ZANTH_PRIVATE_FIELD(m_AllowInput);
        ZANTH_PRIVATE_FIELD(m_ShouldActivateNextUpdate);
        ZANTH_PRIVATE_FIELD(m_UpdateDrag);
        ZANTH_PRIVATE_FIELD(m_DragPositionOutOfBounds);
        ZANTH_PRIVATE_FIELD(m_CaretVisible);
        ZANTH_PRIVATE_FIELD(m_BlinkCoroutine);
        ZANTH_PRIVATE_FIELD(m_BlinkStartTime);
        ZANTH_PRIVATE_FIELD(m_DrawStart);
        ZANTH_PRIVATE_FIELD(m_DrawEnd);
        ZANTH_PRIVATE_FIELD(m_DragCoroutine);
        ZANTH_PRIVATE_FIELD(m_OriginalText);
        ZANTH_PRIVATE_FIELD(m_WasCanceled);
        ZANTH_PRIVATE_FIELD(m_HasDoneFocusTransition);
        ZANTH_PRIVATE_FIELD(m_ProcessingEvent);
        c.StaticField("m_Keyboard", &InputField::m_Keyboard, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", &InputField::Ctor);
        ZANTH_METHOD(get_textComponent);
        ZANTH_METHOD(set_textComponent);
        ZANTH_METHOD(get_placeholder);
        ZANTH_METHOD(set_placeholder);
        ZANTH_METHOD(get_onEndEdit);
        ZANTH_METHOD(set_onEndEdit);
        ZANTH_METHOD(get_onValueChange);
        ZANTH_METHOD(set_onValueChange);
        ZANTH_METHOD(get_onValidateInput);
        ZANTH_METHOD(set_onValidateInput);
        ZANTH_METHOD(get_characterLimit);
        ZANTH_METHOD(set_characterLimit);
        ZANTH_METHOD(get_asteriskChar);
        ZANTH_METHOD(set_asteriskChar);
        ZANTH_METHOD(get_selectionColor);
        ZANTH_METHOD(set_selectionColor);
        ZANTH_METHOD(get_contentType);
        ZANTH_METHOD(set_contentType);
        ZANTH_METHOD(get_lineType);
        ZANTH_METHOD(set_lineType);
        ZANTH_METHOD(get_inputType);
        ZANTH_METHOD(set_inputType);
        ZANTH_METHOD(get_keyboardType);
        ZANTH_METHOD(set_keyboardType);
        ZANTH_METHOD(get_characterValidation);
        ZANTH_METHOD(set_characterValidation);
        ZANTH_METHOD(get_caretBlinkRate);
        ZANTH_METHOD(set_caretBlinkRate);
        ZANTH_METHOD(get_shouldHideMobileInput);
        ZANTH_METHOD(set_shouldHideMobileInput);
        ZANTH_METHOD(get_multiLine);
        ZANTH_METHOD(get_isFocused);
        ZANTH_METHOD(get_wasCanceled);
        ZANTH_METHOD(get_text);
        ZANTH_METHOD(set_text);
        ZANTH_METHOD(get_caretPosition);
        ZANTH_METHOD(set_caretPosition);
        ZANTH_METHOD(get_selectionAnchorPosition);
        ZANTH_METHOD(set_selectionAnchorPosition);
        ZANTH_METHOD(get_selectionFocusPosition);
        ZANTH_METHOD(set_selectionFocusPosition);
        ZANTH_METHOD(get_cachedInputTextGenerator);
        ZANTH_METHOD(get_clipboard);
        ZANTH_METHOD(set_clipboard);
        ZANTH_VIRTUAL(OnEnable);
        ZANTH_VIRTUAL(OnDisable);
        ZANTH_VIRTUAL(DoStateTransition);
        ZANTH_VIRTUAL(OnPointerDown);
        ZANTH_VIRTUAL(OnSelect);
        ZANTH_VIRTUAL(OnDeselect);
        ZANTH_VIRTUAL(LateUpdate);
        ZANTH_VIRTUAL(OnBeginDrag);
        ZANTH_VIRTUAL(OnDrag);
        ZANTH_VIRTUAL(OnEndDrag);
        ZANTH_VIRTUAL(OnUpdateSelected);
        c.Virtual<static_cast<void (InputField::*)(System::String*)>(&InputField::Append)>("Append");
        c.Virtual<static_cast<void (InputField::*)(char16_t)>(&InputField::Append)>("Append");
        ZANTH_VIRTUAL(Rebuild);
        ZANTH_VIRTUAL(OnPointerClick);
        ZANTH_VIRTUAL(OnSubmit);
        ZANTH_VIRTUAL(IsDestroyed);
        ZANTH_VIRTUAL(get_transform);
        ZANTH_METHOD(ActivateInputField);
        ZANTH_METHOD(DeactivateInputField);
        ZANTH_METHOD(MoveTextStart);
        ZANTH_METHOD(MoveTextEnd);
        ZANTH_METHOD(ProcessEvent);
        ZANTH_METHOD(UpdateLabel);
        ZANTH_METHOD(MarkGeometryAsDirty);
        ZANTH_METHOD(GetCharacterIndexFromPosition);
        ZANTH_METHOD(ScreenToLocal);
        ZANTH_METHOD(IsSelectionVisible);
        ZANTH_METHOD(SumLineHeights);
        ZANTH_METHOD(CaretBlink);
        ZANTH_METHOD(MouseDragOutsideRect);
    });
}
} // namespace ZanthEngine::UI
