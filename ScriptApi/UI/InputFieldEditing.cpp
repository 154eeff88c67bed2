/*
 * Edits the field's text at the caret and turns key events into those edits. KeyPressed either
 * runs a caret move, a deletion or a clipboard action, or passes the event's character to Append,
 * which filters it and hands it to Insert. A selection is a pair of positions, the caret and the
 * select position, and it is empty when both agree; plain edits and moves bring them together,
 * while shift moves only the second. Delete changes the text without notifying, so its callers
 * send the change event. Vertical moves rely on the line and character positions held by the
 * cached text generator.
 */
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
namespace
{
using InputFieldText::Units;
using InputFieldText::StringOf;
using InputFieldText::CharAt;
using InputFieldText::LineAt;

// Word jumps stop only at these three; tabs and line breaks are not among them, so a jump runs
// across a line break.
constexpr char16_t kSeparators[] = {u' ', u'.', u','};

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
    // iswalpha depends on the C locale, so 0xC0 to 0x24F is also accepted outright. 0xD7 and 0xF7
    // lie inside that range but are not letters, and are left out of both tests.
    return IsAsciiLetter(c) || (c >= 0xC0 && c != 0xD7 && c != 0xF7 && std::iswalpha(wint_t(c))) ||
           (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

bool IsUpper(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z';
    // This range is decided without the locale; from 0xDF up, other than 0xD7, the answer comes
    // from iswupper.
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
    // Upper and lower case lie 0x20 apart in these ranges, so 0xE9 becomes 0xC9. 0xDF and 0xFF
    // count as lower case in IsLower but stay out of the subtraction, which would turn them into
    // the unrelated 0xBF and 0xDF.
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
} // namespace

// ----- validation and editing --------------------------------------------------------------------------

char16_t InputField::Validate(System::String* textString, int32_t pos, char16_t ch)
{
    if (m_CharacterValidation == ValidateNone || !get_enabled())
        return ch;
    const std::u16string text = Units(textString);
    const int32_t length = int32_t(text.size());
    if (m_CharacterValidation == ValidateInteger || m_CharacterValidation == ValidateDecimal)
    {
        // Nothing may go in front of a leading minus: with "-5" and pos 0, both a digit and a
        // second minus are refused.
        if (pos == 0 && length > 0 && text[0] == u'-')
            return 0;
        if (IsDigit(ch))
            return ch;
        if (ch == u'-' && pos == 0)
            return ch;
        // A decimal number takes one point, so "1.5" refuses another wherever the caret is.
        if (ch == kDecimalPointText && m_CharacterValidation == ValidateDecimal &&
            text.find(kDecimalPointText) == std::u16string::npos)
            return ch;
        return 0;
    }
    if (m_CharacterValidation == ValidateAlphanumeric)
        return IsAsciiLetter(ch) || IsDigit(ch) ? ch : 0;
    // Both indexes are clamped, so at the end of the text last and next are the same final
    // character. An empty text gives a space as last, which makes the first letter of a name count
    // as the start of a word.
    const char16_t last = length > 0 ? text[size_t(std::clamp(pos, 0, length - 1))] : u' ';
    const char16_t next = length > 0 ? text[size_t(std::clamp(pos + 1, 0, length - 1))] : u'\n';
    if (m_CharacterValidation == ValidateName)
    {
        if (IsLetter(ch))
        {
            // Names are capitalised as they are typed: after "Ann " a 'b' becomes 'B', and after
            // "Mc" a 'D' becomes 'd'. An apostrophe leaves the case as typed, so "O'" accepts 'C'
            // and 'c' alike.
            if (IsLower(ch) && last == u' ')
                return ToUpper(ch);
            if (IsUpper(ch) && last != u' ' && last != kApostropheText)
                return ToLower(ch);
            return ch;
        }
        // Refuses a space beside another space or an apostrophe. Since an empty text reports a
        // space as last, a name cannot begin with one either.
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
    // Reached for a validation mode that none of the branches above handles; such a mode refuses
    // every character.
    return 0;
}

bool InputField::IsValidChar(char16_t c)
{
    if (c == 127)
        return false;
    // Accepted before the font is consulted, so these two pass even when the font has no glyph for
    // them. Without a text component or font they are the only characters accepted.
    if (c == u'\t' || c == u'\n')
        return true;
    Font* font = m_TextComponent != nullptr ? m_TextComponent->get_font() : nullptr;
    return font != nullptr && font->HasCharacter(c);
}

void InputField::Append(System::String* input)
{
    if (TouchScreenKeyboard::get_isSupported() || input == nullptr)
        return;
    // Control characters below the space are skipped, so pasted text loses its tabs and line
    // breaks. The rest go in one at a time, each validated against the text that the earlier ones
    // have already changed.
    for (char16_t c : Units(input))
        if (c >= u' ')
            Append(c);
}

void InputField::Append(char16_t input)
{
    if (TouchScreenKeyboard::get_isSupported())
        return;
    // A script callback replaces the built-in validation entirely rather than adding to it. The
    // string goes into the argument array as the object itself, the index and character by
    // address, and the unboxed result takes the place of the typed character.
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
    // The selection goes first, so typing over it replaces it and the room it frees counts towards
    // the limit: with a limit of 5, a full field with 2 characters selected still accepts one. A
    // limit of 0 or less means no limit.
    Delete();
    std::u16string text = Units(get_text());
    if (m_CharacterLimit > 0 && int32_t(text.size()) >= m_CharacterLimit)
        return;
    text.insert(size_t(std::clamp(m_CaretPosition, 0, int32_t(text.size()))), 1, c);
    m_Text = StringOf(text);
    const int32_t next = get_caretPositionInternal() + 1;
    // Both positions get the same value, which leaves the caret after the new character with
    // nothing selected.
    set_caretPositionInternal(next);
    set_caretSelectPositionInternal(next);
    SendOnValueChanged();
}

// Removes the selected text and does nothing when there is no selection. It neither sends the
// change event nor refreshes the label; that is left to the caller, so a replacement made through
// Insert notifies once.
void InputField::Delete()
{
    if (!HasSelection())
        return;
    const std::u16string text = Units(get_text());
    const int32_t length = int32_t(text.size());
    const int32_t anchor = std::clamp(get_caretPositionInternal(), 0, length);
    const int32_t focus = std::clamp(get_caretSelectPositionInternal(), 0, length);
    // The selection may have been made in either direction. With "abcdef", caret 1 and select
    // position 4, the text becomes "aef" and both positions end at 1, the lower edge. The other
    // branch does the same with the roles swapped.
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
        // Nothing to remove before the first character, so neither the event nor the label update
        // happens.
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
        // The caret stays put, because the text after it moves up to meet it.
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
    // Ordering the two positions makes the direction of the selection irrelevant: "hello" with 4
    // and 1 gives "ell".
    int32_t start = std::clamp(std::min(get_caretPositionInternal(), get_caretSelectPositionInternal()), 0, length);
    int32_t end = std::clamp(std::max(get_caretPositionInternal(), get_caretSelectPositionInternal()), 0, length);
    return StringOf(text.substr(size_t(start), size_t(end - start)));
}

// Finds the position just after the next separator, or the text length if there is none. In "one
// two" from 0 the space at 3 gives 4.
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
    // Starting two back skips the separator directly before the caret, which would otherwise stop
    // the jump where it began. In "one two" from 7 the scan starts at 5 and returns 4; from 4 it
    // starts at 2 and returns 0.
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
    // Without shift, a selection collapses to its left edge and the move ends there: a selection
    // from 2 to 5 leaves the caret at 2, not 1.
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
    // Mirror of MoveLeft: the selection collapses to its right edge without a further step.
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
    // Unlike MoveLeft, this goes on after collapsing, so the caret also moves up a line from the
    // upper edge. A single-line field has no line above and goes to position 0.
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
    // A single-line field goes to the end of the text instead.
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
    // The caret goes to the end and the select position to the start, so a following shift move
    // adjusts the selection from its front.
    set_caretPositionInternal(get_text()->get_Length());
    set_caretSelectPositionInternal(0);
}

// Returns Finish when the key should end editing and Continue otherwise, including for keys that
// had no effect.
int32_t InputField::KeyPressed(Event* evt)
{
    const int32_t modifiers = evt->get_modifiers();
    const bool shift = (modifiers & 1) != 0;
    const bool ctrl = (modifiers & 2) != 0; // this device family uses Control, not Command
    const bool alt = (modifiers & 4) != 0;
    // Shortcuts need control by itself. With any other combination these keys leave the switch and
    // are handled as typed characters below.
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
                // The copy has to come before Delete, which empties the selection.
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
        // Only MultiLineNewline lets this key through to the character path, where a carriage
        // return becomes a line feed and is inserted.
        if (m_LineType != MultiLineNewline)
            return Finish;
        break;
    case 27:
        // Both ways of finishing return the same value, so this flag is what tells cancelling
        // apart.
        m_WasCanceled = true;
        return Finish;
    default:
        break;
    }
    char16_t c = evt->get_character();
    // IsValidChar accepts tabs, so a single-line field has to drop them here.
    if (!get_multiLine() && c == u'\t')
        return Continue;
    if (c == u'\r' || c == 3)
        c = u'\n';
    if (IsValidChar(c))
        Append(c);
    // No character arrived but a composition is in progress, so the label is redrawn although the
    // stored text did not change.
    if (c == 0 && CompositionLength() > 0)
        UpdateLabel();
    return Continue;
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

// The end is exclusive: it is the start of the next line, or the visible character count on the
// last line.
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
    // This is the last character of the line above. With line starts 0 and 6 it is 5, since 6
    // would already put the caret back on the lower line. The loop looks for the first character
    // at or right of the original x and falls back to 5 when the upper line is shorter.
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
    // There is no line below, so the caret goes to the end of the text or stays, as the caller
    // chooses.
    if (line + 1 >= gen->get_lineCount())
        return goToLastChar ? get_text()->get_Length() : originalPos;
    const int32_t endCharIdx = GetLineEndPosition(gen, line + 1);
    for (int32_t i = LineAt(gen, line + 1).startCharIdx; i < endCharIdx; ++i)
        if (CharAt(gen, i).cursorPos.x >= original.cursorPos.x)
            return i;
    return endCharIdx;
}
} // namespace ZanthEngine::UI
