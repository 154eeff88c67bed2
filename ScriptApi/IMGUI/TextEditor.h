#pragma once

// The editing state of one text field: the text, style and rectangle, cursor and selection, the scroll
// offset that keeps the cursor visible, the on-screen keyboard feeding it and a backup. Text arrives whole
// from the keyboard, so there is no key map, cursor movement or mouse selection.

#include <cstdint>

#include "Platform/ScriptRuntime/Object.h"
#include "ScriptApi/Geometry.h"
#include "ScriptApi/Vectors.h"

namespace System
{
struct String;
}
namespace Script
{
struct Image;
}

namespace ZanthEngine
{
struct GUIContent;
struct GUIStyle;
struct TouchScreenKeyboard;

struct TextEditor : System::Object
{
    TouchScreenKeyboard* keyboardOnScreen;
    int32_t pos;
    int32_t selectPos;
    int32_t controlID;
    GUIContent* content;
    GUIStyle* style;
    Rect position;
    bool multiline;
    bool hasHorizontalCursorPos;
    bool isPasswordField;
    bool m_HasFocus;
    Vector2 scrollOffset;
    bool m_TextHeightPotentiallyChanged;
    Vector2 graphicalCursorPos;
    int32_t m_iAltCursorPos;
    System::String* oldText;
    int32_t oldPos;
    int32_t oldSelectPos;

    void Ctor();
    void OnFocus();
    void OnLostFocus();
    void SelectAll();
    void ClearCursorPos();
    bool DeleteSelection();
    void ReplaceSelection(System::String* replace);
    void Copy();
    bool Paste();
    void SaveBackup();
    void ClampPos();
    void UpdateScrollOffset();
    void UpdateScrollOffsetIfNeeded();
};

void RegisterTextEditor(Script::Image* image);
} // namespace ZanthEngine
