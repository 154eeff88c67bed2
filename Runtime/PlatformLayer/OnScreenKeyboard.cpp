#include "Runtime/PlatformLayer/OnScreenKeyboard.h"

void OnScreenKeyboardModel::Show(const KeyboardShowParam& param)
{
    if (m_Active)
        Hide();
    m_InitialText = param.text != nullptr ? param.text : "";
    m_Text = m_InitialText;
    m_Placeholder = param.placeholder != nullptr ? param.placeholder : "";
    m_Multiline = param.multiline;
    m_KeyboardType = param.keyboardType;
    ApplyInputHidden(m_RequestedInputHidden);
    m_Done = false;
    m_Canceled = false;
    m_Active = true;
}

void OnScreenKeyboardModel::Hide()
{
    m_Active = false;
    m_Done = true;
}

void OnScreenKeyboardModel::Cancel()
{
    m_Canceled = true;
    Hide();
}

void OnScreenKeyboardModel::SetText(const char* text) { m_Text = text != nullptr ? text : ""; }

std::string OnScreenKeyboardModel::GetText() const { return m_Canceled ? m_InitialText : m_Text; }

void OnScreenKeyboardModel::SetInputHidden(bool hidden)
{
    m_RequestedInputHidden = hidden;
    m_InputHiddenPending = true;
    if (m_Active)
    {
        ApplyInputHidden(m_RequestedInputHidden);
        m_InputHiddenPending = false;
    }
}

void OnScreenKeyboardModel::ApplyInputHidden(bool hidden)
{
    const int t = m_KeyboardType;
    m_InputHidden = hidden && (t == 0 || t == 1 || t == 2 || t == 3 || t == 7);
}

void OnScreenKeyboardModel::Type(uint32_t character)
{
    if (!m_Active)
        return;
    if (character == 27)
    {
        Cancel();
        return;
    }
    if (character == 13 && !m_Multiline)
    {
        Hide();
        return;
    }
    if (character == 8 || character == 127)
    {
        // Erase one whole UTF-8 character.
        while (!m_Text.empty())
        {
            const unsigned char last = static_cast<unsigned char>(m_Text.back());
            m_Text.pop_back();
            if ((last & 0xC0) != 0x80)
                break;
        }
        return;
    }
    if (character == 13)
        character = '\n';
    if ((character < 0x20 && character != '\n') || character > 0x10FFFF || (character >= 0xD800 && character < 0xE000))
        return;
    if (character < 0x80)
        m_Text += char(character);
    else if (character < 0x800)
    {
        m_Text += char(0xC0 | (character >> 6));
        m_Text += char(0x80 | (character & 0x3F));
    }
    else if (character < 0x10000)
    {
        m_Text += char(0xE0 | (character >> 12));
        m_Text += char(0x80 | ((character >> 6) & 0x3F));
        m_Text += char(0x80 | (character & 0x3F));
    }
    else
    {
        m_Text += char(0xF0 | (character >> 18));
        m_Text += char(0x80 | ((character >> 12) & 0x3F));
        m_Text += char(0x80 | ((character >> 6) & 0x3F));
        m_Text += char(0x80 | (character & 0x3F));
    }
}

void OnScreenKeyboardModel::Reset() { *this = OnScreenKeyboardModel(); }

OnScreenKeyboardModel& GetOnScreenKeyboard()
{
    static OnScreenKeyboardModel keyboard;
    return keyboard;
}
