#pragma once

// The one on-screen keyboard: a text model fed by the typed characters of the main window. It is
// active right after Show; Return finishes a single-line keyboard, Escape cancels (the text then reads
// as the opening text). Its input bar lies along the bottom of the main view and takes no touches.

#include <cstdint>
#include <string>

struct KeyboardShowParam
{
    const char* text = nullptr;
    const char* placeholder = nullptr;
    int keyboardType = 0;
    int autocorrectionType = 0;
    int appearance = 0;
    bool multiline = false;
    bool secure = false;
};

class OnScreenKeyboardModel
{
public:
    // Height of the single-line input bar, in points.
    static constexpr float kBarHeight = 48;

    void Show(const KeyboardShowParam& param);
    // Done (Return, the Done button or a hide request): the keyboard goes away with its text.
    void Hide();
    void Cancel();
    void SetText(const char* text);
    // The edited text, or the opening text after a cancel.
    std::string GetText() const;
    bool IsActive() const { return m_Active; }
    bool IsDone() const { return m_Done; }
    bool WasCanceled() const { return m_Canceled; }
    // The request to hide the input line; refused for the number and phone pads.
    void SetInputHidden(bool hidden);
    bool IsInputHidden() const { return m_InputHidden; }
    bool IsMultiline() const { return m_Multiline; }
    const std::string& GetPlaceholder() const { return m_Placeholder; }
    int GetKeyboardType() const { return m_KeyboardType; }
    // The return key: 9 (Done) while the input line is hidden, else 0.
    int GetReturnKeyType() const { return m_InputHidden ? 9 : 0; }
    // Whether the input bar shows (active, single-line, input line not hidden).
    bool IsBarShown() const { return m_Active && !m_Multiline && !m_InputHidden; }

    // A typed character (a Unicode code point): 8 erases the last character, 13 finishes a single-line
    // keyboard (a new line in a multi-line one), 27 cancels; other control characters are ignored.
    void Type(uint32_t character);

    void Reset();

private:
    void ApplyInputHidden(bool hidden);

    std::string m_InitialText;
    std::string m_Text;
    std::string m_Placeholder;
    int m_KeyboardType = 0;
    bool m_Multiline = false;
    bool m_InputHidden = false;
    bool m_Active = false;
    bool m_Done = false;
    bool m_Canceled = false;
    bool m_RequestedInputHidden = false;
    bool m_InputHiddenPending = false;
};

OnScreenKeyboardModel& GetOnScreenKeyboard();
