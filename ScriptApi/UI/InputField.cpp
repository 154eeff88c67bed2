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
#include "ScriptApi/YieldInstructions.h"

namespace ZanthEngine::UI
{
TouchScreenKeyboard* InputField::m_Keyboard = nullptr;

namespace
{
typedef System::Collections::Generic::List<UIVertex> VertexListT;

constexpr int32_t kKeyDownEvent = 4;
constexpr char16_t kSeparators[] = {u' ', u'.', u','};

std::u16string Units(const System::String* s)
{
    return s != nullptr ? std::u16string(s->chars, size_t(s->get_Length())) : std::u16string();
}

System::String* StringOf(const std::u16string& units)
{
    return Script::NewString(units.data(), int32_t(units.size()));
}

bool SameText(const System::String* a, const System::String* b)
{
    return Units(a) == Units(b);
}

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Letters of any script; cased letters are told apart by their own case mapping.
bool IsLetter(char16_t c)
{
    return IsAsciiLetter(c) || (c >= 0xC0 && c != 0xD7 && c != 0xF7 && std::iswalpha(wint_t(c))) ||
           (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

bool IsUpper(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z';
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return true;
    return std::iswupper(wint_t(c)) != 0;
}

bool IsLower(char16_t c)
{
    if (c < 0x80)
        return c >= u'a' && c <= u'z';
    if (c >= 0xDF && c <= 0xFF && c != 0xF7)
        return true;
    return std::iswlower(wint_t(c)) != 0;
}

char16_t ToUpper(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return char16_t(c - 0x20);
    return char16_t(std::towupper(wint_t(c)));
}

char16_t ToLower(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return char16_t(c + 0x20);
    return char16_t(std::towlower(wint_t(c)));
}

bool IsSeparator(char16_t c)
{
    return std::find(std::begin(kSeparators), std::end(kSeparators), c) != std::end(kSeparators);
}

int32_t CompositionLengthNow()
{
    System::String* composition = Input::get_compositionString();
    return composition != nullptr ? composition->get_Length() : 0;
}

UICharInfo CharAt(TextGenerator* gen, int32_t index)
{
    return gen->get_characters()->get_Item(index);
}

UILineInfo LineAt(TextGenerator* gen, int32_t index)
{
    return gen->get_lines()->get_Item(index);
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

// ----- validation and editing --------------------------------------------------------------------------

char16_t InputField::Validate(System::String* textString, int32_t pos, char16_t ch)
{
    if (m_CharacterValidation == ValidateNone || !get_enabled())
        return ch;
    const std::u16string text = Units(textString);
    const int32_t length = int32_t(text.size());
    if (m_CharacterValidation == ValidateInteger || m_CharacterValidation == ValidateDecimal)
    {
        if (pos == 0 && length > 0 && text[0] == u'-')
            return 0;
        if (IsDigit(ch))
            return ch;
        if (ch == u'-' && pos == 0)
            return ch;
        if (ch == kDecimalPointText && m_CharacterValidation == ValidateDecimal &&
            text.find(kDecimalPointText) == std::u16string::npos)
            return ch;
        return 0;
    }
    if (m_CharacterValidation == ValidateAlphanumeric)
        return IsAsciiLetter(ch) || IsDigit(ch) ? ch : 0;
    const char16_t last = length > 0 ? text[size_t(std::clamp(pos, 0, length - 1))] : u' ';
    const char16_t next = length > 0 ? text[size_t(std::clamp(pos + 1, 0, length - 1))] : u'\n';
    if (m_CharacterValidation == ValidateName)
    {
        if (IsLetter(ch))
        {
            if (IsLower(ch) && last == u' ')
                return ToUpper(ch);
            if (IsUpper(ch) && last != u' ' && last != kApostropheText)
                return ToLower(ch);
            return ch;
        }
        if (ch == u' ')
            return last != u' ' && last != kApostropheText && next != u' ' && next != kApostropheText ? ch : 0;
        if (ch == kApostropheText)
            return last != u' ' && last != kApostropheText && next != kApostropheText &&
                           text.find(kApostropheText) == std::u16string::npos
                       ? ch
                       : 0;
        return 0;
    }
    if (m_CharacterValidation == ValidateEmailAddress)
    {
        if (IsAsciiLetter(ch) || IsDigit(ch))
            return ch;
        if (ch == u'@')
            return text.find(u'@') == std::u16string::npos ? ch : 0;
        if (std::u16string_view(kEmailSpecialCharacters).find(ch) != std::u16string_view::npos)
            return ch;
        if (ch == u'.')
            return last != u'.' && next != u'.' ? ch : 0;
        return 0;
    }
    return 0;
}

bool InputField::IsValidChar(char16_t c)
{
    if (c == 127)
        return false;
    if (c == u'\t' || c == u'\n')
        return true;
    Font* font = m_TextComponent != nullptr ? m_TextComponent->get_font() : nullptr;
    return font != nullptr && font->HasCharacter(c);
}

void InputField::Append(System::String* input)
{
    if (TouchScreenKeyboard::get_isSupported() || input == nullptr)
        return;
    for (char16_t c : Units(input))
        if (c >= u' ')
            Append(c);
}

void InputField::Append(char16_t input)
{
    if (TouchScreenKeyboard::get_isSupported())
        return;
    if (m_OnValidateInput != nullptr)
    {
        System::String* text = get_text();
        int32_t index = get_caretPositionInternal();
        void* args[] = {text, &index, &input};
        input = Script::Unbox<char16_t>(Script::InvokeDelegate(m_OnValidateInput, args));
    }
    else if (m_CharacterValidation != ValidateNone)
        input = Validate(get_text(), get_caretPositionInternal(), input);
    if (input == 0)
        return;
    Insert(input);
}

void InputField::Insert(char16_t c)
{
    Delete();
    std::u16string text = Units(get_text());
    if (m_CharacterLimit > 0 && int32_t(text.size()) >= m_CharacterLimit)
        return;
    text.insert(size_t(std::clamp(m_CaretPosition, 0, int32_t(text.size()))), 1, c);
    m_Text = StringOf(text);
    const int32_t next = get_caretPositionInternal() + 1;
    set_caretPositionInternal(next);
    set_caretSelectPositionInternal(next);
    SendOnValueChanged();
}

void InputField::Delete()
{
    if (!HasSelection())
        return;
    const std::u16string text = Units(get_text());
    const int32_t length = int32_t(text.size());
    const int32_t anchor = std::clamp(get_caretPositionInternal(), 0, length);
    const int32_t focus = std::clamp(get_caretSelectPositionInternal(), 0, length);
    if (anchor < focus)
    {
        m_Text = StringOf(text.substr(0, size_t(anchor)) + text.substr(size_t(focus)));
        set_caretSelectPositionInternal(get_caretPositionInternal());
    }
    else
    {
        m_Text = StringOf(text.substr(0, size_t(focus)) + text.substr(size_t(anchor)));
        set_caretPositionInternal(get_caretSelectPositionInternal());
    }
}

void InputField::Backspace()
{
    if (HasSelection())
        Delete();
    else
    {
        const int32_t pos = get_caretPositionInternal();
        if (pos <= 0)
            return;
        std::u16string text = Units(get_text());
        text.erase(size_t(pos - 1), 1);
        m_Text = StringOf(text);
        set_caretSelectPositionInternal(pos - 1);
        set_caretPositionInternal(pos - 1);
    }
    SendOnValueChanged();
    UpdateLabel();
}

void InputField::ForwardSpace()
{
    if (HasSelection())
        Delete();
    else
    {
        std::u16string text = Units(get_text());
        const int32_t pos = get_caretPositionInternal();
        if (pos >= int32_t(text.size()))
            return;
        text.erase(size_t(pos), 1);
        m_Text = StringOf(text);
    }
    SendOnValueChanged();
    UpdateLabel();
}

System::String* InputField::GetSelectedString()
{
    if (!HasSelection())
        return Script::NewString("");
    const std::u16string text = Units(get_text());
    const int32_t length = int32_t(text.size());
    int32_t start = std::clamp(std::min(get_caretPositionInternal(), get_caretSelectPositionInternal()), 0, length);
    int32_t end = std::clamp(std::max(get_caretPositionInternal(), get_caretSelectPositionInternal()), 0, length);
    return StringOf(text.substr(size_t(start), size_t(end - start)));
}

int32_t InputField::FindtNextWordBegin()
{
    const std::u16string text = Units(get_text());
    const int32_t length = int32_t(text.size());
    const int32_t from = get_caretSelectPositionInternal() + 1;
    if (from >= length)
        return length;
    for (int32_t i = from; i < length; ++i)
        if (IsSeparator(text[size_t(i)]))
            return i + 1;
    return length;
}

int32_t InputField::FindtPrevWordBegin()
{
    const std::u16string text = Units(get_text());
    const int32_t from = get_caretSelectPositionInternal() - 2;
    if (from < 0)
        return 0;
    for (int32_t i = std::min(from, int32_t(text.size()) - 1); i >= 0; --i)
        if (IsSeparator(text[size_t(i)]))
            return i + 1;
    return 0;
}

void InputField::MoveLeft(bool shift, bool ctrl)
{
    if (HasSelection() && !shift)
    {
        const int32_t p = std::min(get_caretPositionInternal(), get_caretSelectPositionInternal());
        set_caretPositionInternal(p);
        set_caretSelectPositionInternal(p);
        return;
    }
    const int32_t p = ctrl ? FindtPrevWordBegin() : get_caretSelectPositionInternal() - 1;
    if (shift)
        set_caretSelectPositionInternal(p);
    else
    {
        set_caretSelectPositionInternal(p);
        set_caretPositionInternal(p);
    }
}

void InputField::MoveRight(bool shift, bool ctrl)
{
    if (HasSelection() && !shift)
    {
        const int32_t p = std::max(get_caretPositionInternal(), get_caretSelectPositionInternal());
        set_caretPositionInternal(p);
        set_caretSelectPositionInternal(p);
        return;
    }
    const int32_t p = ctrl ? FindtNextWordBegin() : get_caretSelectPositionInternal() + 1;
    if (shift)
        set_caretSelectPositionInternal(p);
    else
    {
        set_caretSelectPositionInternal(p);
        set_caretPositionInternal(p);
    }
}

void InputField::MoveUp(bool shift, bool goToFirstChar)
{
    if (HasSelection() && !shift)
    {
        const int32_t p = std::min(get_caretPositionInternal(), get_caretSelectPositionInternal());
        set_caretPositionInternal(p);
        set_caretSelectPositionInternal(p);
    }
    const int32_t p = get_multiLine() ? LineUpCharacterPosition(get_caretSelectPositionInternal(), goToFirstChar) : 0;
    if (shift)
        set_caretSelectPositionInternal(p);
    else
    {
        set_caretSelectPositionInternal(p);
        set_caretPositionInternal(p);
    }
}

void InputField::MoveDown(bool shift, bool goToLastChar)
{
    if (HasSelection() && !shift)
    {
        const int32_t p = std::max(get_caretPositionInternal(), get_caretSelectPositionInternal());
        set_caretPositionInternal(p);
        set_caretSelectPositionInternal(p);
    }
    const int32_t p = get_multiLine() ? LineDownCharacterPosition(get_caretSelectPositionInternal(), goToLastChar)
                                      : get_text()->get_Length();
    if (shift)
        set_caretSelectPositionInternal(p);
    else
    {
        set_caretSelectPositionInternal(p);
        set_caretPositionInternal(p);
    }
}

void InputField::MoveTextStart(bool shift)
{
    if (shift)
        set_caretSelectPositionInternal(0);
    else
    {
        set_caretPositionInternal(0);
        set_caretSelectPositionInternal(get_caretPositionInternal());
    }
    UpdateLabel();
}

void InputField::MoveTextEnd(bool shift)
{
    const int32_t end = get_text()->get_Length();
    if (shift)
        set_caretSelectPositionInternal(end);
    else
    {
        set_caretPositionInternal(end);
        set_caretSelectPositionInternal(get_caretPositionInternal());
    }
    UpdateLabel();
}

void InputField::SelectAll()
{
    set_caretPositionInternal(get_text()->get_Length());
    set_caretSelectPositionInternal(0);
}

int32_t InputField::KeyPressed(Event* evt)
{
    const int32_t modifiers = evt->get_modifiers();
    const bool shift = (modifiers & 1) != 0;
    const bool ctrl = (modifiers & 2) != 0; // this device family uses Control, not Command
    const bool alt = (modifiers & 4) != 0;
    const bool ctrlOnly = ctrl && !alt && !shift;
    // Copying or cutting a password would put it in the clear on the copy buffer.
    const bool secret = m_InputType == InputPassword;
    switch (evt->get_keyCode())
    {
    case 8:
        Backspace();
        return Continue;
    case 127:
        ForwardSpace();
        return Continue;
    case 278:
        MoveTextStart(shift);
        return Continue;
    case 279:
        MoveTextEnd(shift);
        return Continue;
    case 97:
        if (ctrlOnly)
        {
            SelectAll();
            return Continue;
        }
        break;
    case 99:
        if (ctrlOnly)
        {
            if (!secret)
                set_clipboard(GetSelectedString());
            return Continue;
        }
        break;
    case 118:
        if (ctrlOnly)
        {
            Append(get_clipboard());
            return Continue;
        }
        break;
    case 120:
        if (ctrlOnly)
        {
            if (!secret)
            {
                set_clipboard(GetSelectedString());
                Delete();
                SendOnValueChanged();
                UpdateLabel();
            }
            return Continue;
        }
        break;
    case 276:
        MoveLeft(shift, ctrl);
        return Continue;
    case 275:
        MoveRight(shift, ctrl);
        return Continue;
    case 273:
        MoveUp(shift, true);
        return Continue;
    case 274:
        MoveDown(shift, true);
        return Continue;
    case 13:
    case 271:
        if (m_LineType != MultiLineNewline)
            return Finish;
        break;
    case 27:
        m_WasCanceled = true;
        return Finish;
    default:
        break;
    }
    char16_t c = evt->get_character();
    if (!get_multiLine() && c == u'\t')
        return Continue;
    if (c == u'\r' || c == 3)
        c = u'\n';
    if (IsValidChar(c))
        Append(c);
    if (c == 0 && CompositionLength() > 0)
        UpdateLabel();
    return Continue;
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

// ----- lines -------------------------------------------------------------------------------------------

int32_t InputField::DetermineCharacterLine(int32_t charPos, TextGenerator* generator)
{
    if (!get_multiLine())
        return 0;
    const int32_t lineCount = generator->get_lineCount();
    for (int32_t i = 0; i < lineCount - 1; ++i)
        if (LineAt(generator, i + 1).startCharIdx > charPos)
            return i;
    return lineCount - 1;
}

int32_t InputField::GetLineStartPosition(TextGenerator* gen, int32_t line)
{
    line = std::clamp(line, 0, gen->get_lineCount() - 1);
    return LineAt(gen, line).startCharIdx;
}

int32_t InputField::GetLineEndPosition(TextGenerator* gen, int32_t line)
{
    line = std::max(line, 0);
    if (line + 1 < gen->get_lineCount())
        return LineAt(gen, line + 1).startCharIdx;
    return gen->get_characterCountVisible();
}

int32_t InputField::LineUpCharacterPosition(int32_t originalPos, bool goToFirstChar)
{
    TextGenerator* gen = get_cachedInputTextGenerator();
    if (originalPos >= gen->get_characterCountVisible())
        return 0;
    const UICharInfo original = CharAt(gen, originalPos);
    const int32_t line = DetermineCharacterLine(originalPos, gen);
    if (line <= 0)
        return goToFirstChar ? 0 : originalPos;
    const int32_t endCharIdx = LineAt(gen, line).startCharIdx - 1;
    for (int32_t i = LineAt(gen, line - 1).startCharIdx; i < endCharIdx; ++i)
        if (CharAt(gen, i).cursorPos.x >= original.cursorPos.x)
            return i;
    return endCharIdx;
}

int32_t InputField::LineDownCharacterPosition(int32_t originalPos, bool goToLastChar)
{
    TextGenerator* gen = get_cachedInputTextGenerator();
    if (originalPos >= gen->get_characterCountVisible())
        return get_text()->get_Length();
    const UICharInfo original = CharAt(gen, originalPos);
    const int32_t line = DetermineCharacterLine(originalPos, gen);
    if (line + 1 >= gen->get_lineCount())
        return goToLastChar ? get_text()->get_Length() : originalPos;
    const int32_t endCharIdx = GetLineEndPosition(gen, line + 1);
    for (int32_t i = LineAt(gen, line + 1).startCharIdx; i < endCharIdx; ++i)
        if (CharAt(gen, i).cursorPos.x >= original.cursorPos.x)
            return i;
    return endCharIdx;
}

// ----- display -----------------------------------------------------------------------------------------

void InputField::UpdateLabel()
{
    if (m_TextComponent == nullptr || m_TextComponent->get_font() == nullptr || m_PreventFontCallback)
        return;
    std::u16string full = Units(get_text());
    System::String* composition = Input::get_compositionString();
    if (composition != nullptr && composition->get_Length() > 0)
    {
        const size_t at = size_t(std::clamp(m_CaretPosition, 0, int32_t(full.size())));
        full = full.substr(0, at) + Units(composition) + full.substr(at);
    }
    std::u16string shown = m_InputType == InputPassword ? std::u16string(full.size(), m_AsteriskChar) : full;
    const bool empty = full.empty();
    if (m_Placeholder != nullptr)
        m_Placeholder->set_enabled(empty);
    if (!m_AllowInput)
    {
        m_DrawStart = 0;
        m_DrawEnd = m_Text->get_Length();
    }
    if (!empty)
    {
        const Vector2 extents = m_TextComponent->get_rectTransform()->get_rect().get_size();
        TextGenerationSettings settings = m_TextComponent->GetGenerationSettings(extents);
        settings.generateOutOfBounds = true;
        m_PreventFontCallback = true;
        get_cachedInputTextGenerator()->Populate(StringOf(shown), settings);
        m_PreventFontCallback = false;
        SetDrawRangeToContainCaretPosition(get_cachedInputTextGenerator(), get_caretSelectPositionInternal(),
                                           m_DrawStart, m_DrawEnd);
        const int32_t start = std::clamp(m_DrawStart, 0, int32_t(shown.size()));
        const int32_t end = std::clamp(std::min(m_DrawEnd, int32_t(shown.size())), start, int32_t(shown.size()));
        shown = shown.substr(size_t(start), size_t(end - start));
        SetCaretVisible();
    }
    m_TextComponent->set_text(StringOf(shown));
    MarkGeometryAsDirty();
}

void InputField::SetDrawRangeToContainCaretPosition(TextGenerator* gen, int32_t caretPos, int32_t& drawStart,
                                                    int32_t& drawEnd)
{
    const Vector2 extents = gen->get_rectExtents().get_size();
    if (get_multiLine())
    {
        const int32_t lineCount = gen->get_lineCount();
        if (lineCount == 0)
            return;
        int32_t height = int32_t(extents.y);
        const int32_t caretLine = DetermineCharacterLine(caretPos, gen);
        if (drawEnd <= caretPos)
        {
            drawEnd = GetLineEndPosition(gen, caretLine);
            for (int32_t i = std::min(caretLine, lineCount - 1); i >= 0; --i)
            {
                height -= LineAt(gen, i).height;
                if (height < 0)
                    break;
                drawStart = GetLineStartPosition(gen, i);
            }
        }
        else
        {
            if (caretPos < drawStart)
                drawStart = GetLineStartPosition(gen, caretLine);
            int32_t startLine = DetermineCharacterLine(drawStart, gen);
            int32_t endLine = startLine;
            drawEnd = GetLineEndPosition(gen, endLine);
            height -= LineAt(gen, endLine).height;
            while (true)
            {
                if (endLine < lineCount - 1)
                {
                    ++endLine;
                    if (height < LineAt(gen, endLine).height)
                        break;
                    drawEnd = GetLineEndPosition(gen, endLine);
                    height -= LineAt(gen, endLine).height;
                }
                else if (startLine > 0)
                {
                    --startLine;
                    if (height < LineAt(gen, startLine).height)
                        break;
                    drawStart = GetLineStartPosition(gen, startLine);
                    height -= LineAt(gen, startLine).height;
                }
                else
                    break;
            }
        }
        return;
    }
    float width = extents.x;
    const int32_t visible = gen->get_characterCountVisible();
    if (caretPos < drawEnd)
    {
        if (caretPos < drawStart)
            drawStart = caretPos;
        drawEnd = visible;
        for (int32_t i = drawStart; i < visible; ++i)
        {
            width -= CharAt(gen, i).charWidth;
            if (width < 0)
            {
                drawEnd = i;
                break;
            }
        }
    }
    else
    {
        drawEnd = std::min(caretPos, visible);
        drawStart = 0;
        for (int32_t i = drawEnd - 1; i >= 0; --i)
        {
            width -= CharAt(gen, i).charWidth;
            if (width < 0)
            {
                drawStart = i + 1;
                break;
            }
        }
    }
}

void InputField::MarkGeometryAsDirty()
{
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
}

void InputField::Rebuild(CanvasUpdate update)
{
    if (update == LatePreRender)
        UpdateGeometry();
}

void InputField::SetCaretVisible()
{
    if (!m_AllowInput)
        return;
    m_CaretVisible = true;
    m_BlinkStartTime = Time::get_unscaledTime();
    SetCaretActive();
}

void InputField::SetCaretActive()
{
    if (!m_AllowInput)
        return;
    if (m_CaretBlinkRate > 0)
    {
        if (m_BlinkCoroutine == nullptr)
        {
            m_BlinkCoroutine = CaretBlink();
            StartCoroutine(m_BlinkCoroutine);
        }
    }
    else
        m_CaretVisible = true;
}

Script::Generator InputField::CaretBlink()
{
    m_CaretVisible = true;
    co_yield nullptr;
    while (m_AllowInput && m_CaretBlinkRate > 0)
    {
        const float period = 1.0f / m_CaretBlinkRate;
        const bool on = std::fmod(Time::get_unscaledTime() - m_BlinkStartTime, period) < period / 2;
        if (on != m_CaretVisible)
        {
            m_CaretVisible = on;
            UpdateGeometry();
        }
        co_yield nullptr;
    }
    m_BlinkCoroutine = nullptr;
}

void InputField::UpdateGeometry()
{
    // Where the keyboard's own box shows the text, the field draws no caret of its own.
    if (!get_shouldHideMobileInput())
        return;
    if ((m_CachedInputRenderer == nullptr || Object::op_Equality(m_CachedInputRenderer, nullptr)) &&
        m_TextComponent != nullptr)
    {
        const std::string name = std::string(Script::ToUTF8(get_gameObject()->get_name()).c_str()) +
                                 kCaretObjectNameSuffix;
        GameObject* caret = GameObject::New(name.c_str());
        caret->set_hideFlags(4);
        caret->get_transform()->SetParent(m_TextComponent->get_transform()->get_parent());
        caret->get_transform()->SetAsFirstSibling();
        caret->set_layer(get_gameObject()->get_layer());
        caretRectTrans = caret->AddComponent<RectTransform>();
        m_CachedInputRenderer = caret->AddComponent<CanvasRenderer>();
        m_CachedInputRenderer->SetMaterial(Graphic::get_defaultGraphicMaterial(), nullptr);
        caret->AddComponent<LayoutElement>()->set_ignoreLayout(true);
        AssignPositioningIfNeeded();
    }
    if (m_CachedInputRenderer == nullptr || Object::op_Equality(m_CachedInputRenderer, nullptr))
        return;
    OnFillVBO(m_Vbo);
    m_CachedInputRenderer->SetVertices(m_Vbo);
    m_Vbo->Clear();
}

void InputField::AssignPositioningIfNeeded()
{
    if (m_TextComponent == nullptr || caretRectTrans == nullptr)
        return;
    RectTransform* text = m_TextComponent->get_rectTransform();
    RectTransform* caret = caretRectTrans;
    if (caret->get_localPosition() != text->get_localPosition() ||
        caret->get_localRotation() != text->get_localRotation() ||
        caret->get_localScale() != text->get_localScale() || caret->get_anchorMin() != text->get_anchorMin() ||
        caret->get_anchorMax() != text->get_anchorMax() || caret->get_anchoredPosition() != text->get_anchoredPosition() ||
        caret->get_sizeDelta() != text->get_sizeDelta() || caret->get_pivot() != text->get_pivot())
    {
        caret->set_localPosition(text->get_localPosition());
        caret->set_localRotation(text->get_localRotation());
        caret->set_localScale(text->get_localScale());
        caret->set_anchorMin(text->get_anchorMin());
        caret->set_anchorMax(text->get_anchorMax());
        caret->set_anchoredPosition(text->get_anchoredPosition());
        caret->set_sizeDelta(text->get_sizeDelta());
        caret->set_pivot(text->get_pivot());
    }
}

void InputField::OnFillVBO(VertexListT* vbo)
{
    if (!m_AllowInput)
        return;
    const Rect rect = m_TextComponent->get_rectTransform()->get_rect();
    const Vector2 pivot = Text::GetTextAnchorPivot(m_TextComponent->get_alignment());
    const Vector2 ref(Mathf::Lerp(rect.get_xMin(), rect.get_xMax(), pivot.x),
                      Mathf::Lerp(rect.get_yMin(), rect.get_yMax(), pivot.y));
    const Vector2 rounded = m_TextComponent->PixelAdjustPoint(ref);
    Vector2 offset = rounded - ref + Vector2::Scale(rect.get_size(), pivot);
    offset.x = offset.x - std::floor(offset.x + 0.5f);
    offset.y = offset.y - std::floor(offset.y + 0.5f);
    if (!HasSelection())
        GenerateCursor(vbo, offset);
    else
        GenerateHightlight(vbo, offset);
}

void InputField::CreateCursorVerts()
{
    m_CursorVerts = Script::NewArray<UIVertex>(4);
    UIVertex* verts = m_CursorVerts->Elements<UIVertex>();
    const Color c = m_TextComponent->get_color();
    for (int i = 0; i < 4; ++i)
    {
        verts[i] = SimpleVert();
        verts[i].color = Color32(c);
        verts[i].uv0 = Vector2::get_zero();
    }
}

void InputField::GenerateCursor(VertexListT* vbo, Vector2 roundingOffset)
{
    if (!m_CaretVisible)
        return;
    if (m_CursorVerts == nullptr)
        CreateCursorVerts();
    TextGenerator* gen = m_TextComponent->get_cachedTextGenerator();
    const int32_t pos = std::max(0, get_caretPositionInternal() - m_DrawStart);
    const float ppu = m_TextComponent->get_pixelsPerUnit();
    float height = float(m_TextComponent->get_fontSize());
    if (m_TextComponent->get_resizeTextForBestFit())
        height = float(gen->get_fontSizeUsedForBestFit()) / ppu;
    Vector2 start(0, 0);
    if ((pos <= gen->get_characterCountVisible() || pos == 0) && pos < gen->get_characterCount())
        start = CharAt(gen, pos).cursorPos;
    start.x /= ppu;
    const Rect rect = m_TextComponent->get_rectTransform()->get_rect();
    if (start.x > rect.get_xMax())
        start.x = rect.get_xMax();
    UIVertex* verts = m_CursorVerts->Elements<UIVertex>();
    verts[0].position = Vector3(start.x, start.y - height, 0);
    verts[1].position = Vector3(start.x + 1, start.y - height, 0);
    verts[2].position = Vector3(start.x + 1, start.y, 0);
    verts[3].position = Vector3(start.x, start.y, 0);
    for (int i = 0; i < 4; ++i)
    {
        UIVertex v = verts[i];
        if (roundingOffset != Vector2::get_zero())
            v.position = v.position + Vector3(roundingOffset);
        vbo->Add(v);
    }
    Input::set_compositionCursorPos(Vector2(start.x, float(Screen::get_height()) - start.y));
}

void InputField::GenerateHightlight(VertexListT* vbo, Vector2 roundingOffset)
{
    int32_t startChar = std::max(0, get_caretPositionInternal() - m_DrawStart);
    int32_t endChar = std::max(0, get_caretSelectPositionInternal() - m_DrawStart);
    if (startChar > endChar)
        std::swap(startChar, endChar);
    endChar -= 1;
    TextGenerator* gen = m_TextComponent->get_cachedTextGenerator();
    int32_t line = DetermineCharacterLine(startChar, gen);
    const float ppu = m_TextComponent->get_pixelsPerUnit();
    float height = float(m_TextComponent->get_fontSize());
    if (m_TextComponent->get_resizeTextForBestFit())
        height = float(gen->get_fontSizeUsedForBestFit()) / ppu;
    if (m_InputTextCache != nullptr && m_InputTextCache->get_lineCount() > 0)
        height = float(LineAt(m_InputTextCache, 0).height);
    if (m_TextComponent->get_resizeTextForBestFit() && m_InputTextCache != nullptr)
        height = float(m_InputTextCache->get_fontSizeUsedForBestFit());
    int32_t nextLineStart = GetLineEndPosition(gen, line);
    const Rect rect = m_TextComponent->get_rectTransform()->get_rect();
    UIVertex vert = SimpleVert();
    vert.uv0 = Vector2::get_zero();
    vert.color = Color32(m_SelectionColor);
    const int32_t visible = gen->get_characterCountVisible();
    for (int32_t c = startChar; c <= endChar && c < visible; ++c)
    {
        if (c + 1 != nextLineStart && c != endChar)
            continue;
        const UICharInfo first = CharAt(gen, startChar);
        const UICharInfo last = CharAt(gen, c);
        const Vector2 s(first.cursorPos.x / ppu, first.cursorPos.y);
        Vector2 e((last.cursorPos.x + last.charWidth) / ppu, s.y - height / ppu);
        if (e.x > rect.get_xMax() || e.x < rect.get_xMin())
            e.x = rect.get_xMax();
        const Vector2 corners[4] = {Vector2(s.x, e.y), Vector2(e.x, e.y), Vector2(e.x, s.y), Vector2(s.x, s.y)};
        for (const Vector2& corner : corners)
        {
            vert.position = Vector3(corner + roundingOffset);
            vbo->Add(vert);
        }
        startChar = c + 1;
        ++line;
        nextLineStart = GetLineEndPosition(gen, line);
    }
}

bool InputField::IsSelectionVisible()
{
    return m_DrawStart <= get_caretPositionInternal() && m_DrawStart <= get_caretSelectPositionInternal() &&
           m_DrawEnd >= get_caretPositionInternal() && m_DrawEnd >= get_caretSelectPositionInternal();
}

float InputField::SumLineHeights(int32_t endLine, TextGenerator* generator)
{
    float height = 0;
    for (int32_t i = 0; i < endLine && i < generator->get_lineCount(); ++i)
        height += float(LineAt(generator, i).height);
    return height;
}

// ----- pointers ----------------------------------------------------------------------------------------

bool InputField::MayDrag(EventSystems::PointerEventData* eventData)
{
    return IsActive() && VIsInteractable() && eventData->button == EventSystems::kButtonLeft &&
           m_TextComponent != nullptr && m_Keyboard == nullptr;
}

void InputField::OnPointerDown(EventSystems::PointerEventData* eventData)
{
    if (!MayDrag(eventData))
        return;
    EventSystems::EventSystem::get_current()->SetSelectedGameObject(get_gameObject(), eventData);
    const bool hadFocus = m_AllowInput;
    Selectable::OnPointerDown(eventData);
    if (TouchScreenKeyboard::get_isSupported() && (m_Keyboard == nullptr || !m_Keyboard->get_active()))
    {
        OnSelect(eventData);
        return;
    }
    if (hadFocus)
    {
        const int32_t pos = GetCharacterIndexFromPosition(ScreenToLocal(eventData->position)) + m_DrawStart;
        set_caretSelectPositionInternal(pos);
        set_caretPositionInternal(pos);
    }
    UpdateLabel();
    eventData->Use();
}

Vector2 InputField::ScreenToLocal(Vector2 screen)
{
    Canvas* canvas = m_TextComponent->get_canvas();
    if (canvas == nullptr)
        return screen;
    Transform* textTransform = m_TextComponent->get_transform();
    Vector3 pos = Vector3::get_zero();
    if (canvas->get_renderMode() == RenderMode::ScreenSpaceOverlay)
        pos = textTransform->InverseTransformPoint(Vector3(screen.x, screen.y, 0));
    else if (Camera* camera = canvas->get_worldCamera())
    {
        const Ray ray = RectTransformUtility::ScreenPointToRay(camera, screen);
        const Plane plane(textTransform->get_forward(), textTransform->get_position());
        float distance = 0;
        plane.Raycast(ray, distance);
        pos = textTransform->InverseTransformPoint(ray.GetPoint(distance));
    }
    return Vector2(pos.x, pos.y);
}

int32_t InputField::GetUnclampedCharacterLineFromPosition(Vector2 pos, TextGenerator* generator)
{
    if (!get_multiLine())
        return 0;
    float top = m_TextComponent->get_rectTransform()->get_rect().get_yMax();
    if (pos.y > top)
        return -1;
    const float ppu = m_TextComponent->get_pixelsPerUnit();
    for (int32_t i = 0; i < generator->get_lineCount(); ++i)
    {
        const float h = float(LineAt(generator, i).height) / ppu;
        if (pos.y <= top && pos.y > top - h)
            return i;
        top -= h;
    }
    return generator->get_lineCount();
}

int32_t InputField::GetCharacterIndexFromPosition(Vector2 pos)
{
    TextGenerator* gen = m_TextComponent->get_cachedTextGenerator();
    if (gen->get_lineCount() == 0)
        return 0;
    const int32_t line = GetUnclampedCharacterLineFromPosition(pos, gen);
    if (line < 0)
        return 0;
    if (line >= gen->get_lineCount())
        return gen->get_characterCountVisible();
    const int32_t startCharIndex = LineAt(gen, line).startCharIdx;
    const int32_t endCharIndex = GetLineEndPosition(gen, line);
    const float ppu = m_TextComponent->get_pixelsPerUnit();
    for (int32_t i = startCharIndex; i < endCharIndex && i < gen->get_characterCountVisible(); ++i)
    {
        const UICharInfo info = CharAt(gen, i);
        const float x = info.cursorPos.x / ppu;
        const float w = info.charWidth / ppu;
        if (pos.x - x < x + w - pos.x)
            return i;
    }
    return endCharIndex;
}

void InputField::OnBeginDrag(EventSystems::PointerEventData* eventData)
{
    if (MayDrag(eventData))
        m_UpdateDrag = true;
}

void InputField::OnEndDrag(EventSystems::PointerEventData* eventData)
{
    if (MayDrag(eventData))
        m_UpdateDrag = false;
}

void InputField::OnDrag(EventSystems::PointerEventData* eventData)
{
    if (!MayDrag(eventData))
        return;
    RectTransform* textRect = m_TextComponent->get_rectTransform();
    Vector2 local;
    RectTransformUtility::ScreenPointToLocalPointInRectangle(textRect, eventData->position,
                                                             eventData->get_pressEventCamera(), local);
    set_caretSelectPositionInternal(GetCharacterIndexFromPosition(local) + m_DrawStart);
    MarkGeometryAsDirty();
    m_DragPositionOutOfBounds = !RectTransformUtility::RectangleContainsScreenPoint(textRect, eventData->position,
                                                                                    eventData->get_pressEventCamera());
    if (m_DragPositionOutOfBounds && m_DragCoroutine == nullptr)
    {
        m_DragCoroutine = MouseDragOutsideRect(eventData);
        StartCoroutine(m_DragCoroutine);
    }
    eventData->Use();
}

Script::Generator InputField::MouseDragOutsideRect(EventSystems::PointerEventData* eventData)
{
    while (m_UpdateDrag && m_DragPositionOutOfBounds)
    {
        RectTransform* textRect = m_TextComponent->get_rectTransform();
        Vector2 local;
        RectTransformUtility::ScreenPointToLocalPointInRectangle(textRect, eventData->position,
                                                                 eventData->get_pressEventCamera(), local);
        const Rect rect = textRect->get_rect();
        if (get_multiLine())
        {
            if (local.y > rect.get_yMax())
                MoveUp(true, true);
            else if (local.y < rect.get_yMin())
                MoveDown(true, true);
        }
        else
        {
            if (local.x < rect.get_xMin())
                MoveLeft(true, false);
            else if (local.x > rect.get_xMax())
                MoveRight(true, false);
        }
        UpdateLabel();
        co_yield WaitForSeconds::New(get_multiLine() ? kVScrollSpeed : kHScrollSpeed);
    }
    m_DragCoroutine = nullptr;
}

// ----- registration ------------------------------------------------------------------------------------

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
