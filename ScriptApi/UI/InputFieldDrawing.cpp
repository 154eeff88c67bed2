/*
 * Turns the field's text and caret state into a label string and a small mesh, and turns pointer
 * positions back into caret positions. UpdateLabel lays out the whole text, picks the window that
 * holds the caret, writes it to the label and queues a rebuild; Rebuild then reaches
 * UpdateGeometry, which fills the caret object's renderer with a caret or highlight quads. Pointer
 * handlers go the other way, from screen point to line to character, and add m_DrawStart to leave
 * the window's numbering. Two coroutines work over time: one blinks the caret, the other scrolls
 * while a drag is held outside the label.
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

typedef System::Collections::Generic::List<UIVertex> VertexListT;
} // namespace

// ----- display -----------------------------------------------------------------------------------------

void InputField::UpdateLabel()
{
    // Without a label or font nothing can be measured. The flag stops re-entry: a font callback
    // raised while Populate runs below would otherwise start a second layout inside the first.
    if (m_TextComponent == nullptr || m_TextComponent->get_font() == nullptr || m_PreventFontCallback)
        return;
    std::u16string full = Units(get_text());
    System::String* composition = Input::get_compositionString();
    if (composition != nullptr && composition->get_Length() > 0)
    {
        // The stored caret may lie outside the current text, and substr throws when its start is
        // past the end, so the index is clamped first.
        const size_t at = size_t(std::clamp(m_CaretPosition, 0, int32_t(full.size())));
        // The composition is merged into a local copy only and the stored text stays as it was.
        // With "abcd", a caret at 2 and the composition "xy", the label is built from "abxycd".
        full = full.substr(0, at) + Units(composition) + full.substr(at);
    }
    // The mask has one character per UTF-16 unit, composition included, so indexes into the masked
    // and the real text agree.
    std::u16string shown = m_InputType == InputPassword ? std::u16string(full.size(), m_AsteriskChar) : full;
    // Tested after the merge, so the placeholder already disappears when a composition starts in
    // an empty field.
    const bool empty = full.empty();
    if (m_Placeholder != nullptr)
        m_Placeholder->set_enabled(empty);
    // Without focus the window is reset to the start of the text, which undoes any scrolling left
    // from editing.
    if (!m_AllowInput)
    {
        m_DrawStart = 0;
        m_DrawEnd = m_Text->get_Length();
    }
    if (!empty)
    {
        const Vector2 extents = m_TextComponent->get_rectTransform()->get_rect().get_size();
        TextGenerationSettings settings = m_TextComponent->GetGenerationSettings(extents);
        // Lets the generator lay out text beyond the rect as well. Otherwise characters outside it
        // would have no widths or lines to scroll towards.
        settings.generateOutOfBounds = true;
        m_PreventFontCallback = true;
        get_cachedInputTextGenerator()->Populate(StringOf(shown), settings);
        m_PreventFontCallback = false;
        // Must follow Populate, since the range is worked out from the widths and lines of that
        // layout. The moving end of the selection is the one kept in view.
        SetDrawRangeToContainCaretPosition(get_cachedInputTextGenerator(), get_caretSelectPositionInternal(),
                                           m_DrawStart, m_DrawEnd);
        // The range survives from earlier calls and may exceed a text that has become shorter.
        // Clamping the start to the size, and the end to no less than the start, keeps substr
        // within bounds and the length at zero or more.
        const int32_t start = std::clamp(m_DrawStart, 0, int32_t(shown.size()));
        const int32_t end = std::clamp(std::min(m_DrawEnd, int32_t(shown.size())), start, int32_t(shown.size()));
        shown = shown.substr(size_t(start), size_t(end - start));
        // Restarts the blink, so the caret stays solid right after typing or moving.
        SetCaretVisible();
    }
    // Set even when the text is empty, so that the last deleted character also leaves the label.
    m_TextComponent->set_text(StringOf(shown));
    MarkGeometryAsDirty();
}

// Moves the window only as far as needed to keep caretPos in view. drawStart and drawEnd are both
// input and output: the old window decides whether to keep the start and refit the end, or to
// anchor the end at the caret and fill backwards.
void InputField::SetDrawRangeToContainCaretPosition(TextGenerator* gen, int32_t caretPos, int32_t& drawStart,
                                                    int32_t& drawEnd)
{
    const Vector2 extents = gen->get_rectExtents().get_size();
    if (get_multiLine())
    {
        const int32_t lineCount = gen->get_lineCount();
        // With no lines laid out there is nothing to measure, so the old range stays.
        if (lineCount == 0)
            return;
        int32_t height = int32_t(extents.y);
        const int32_t caretLine = DetermineCharacterLine(caretPos, gen);
        if (drawEnd <= caretPos)
        {
            drawEnd = GetLineEndPosition(gen, caretLine);
            // The caret's line may be past the last line laid out, so the walk starts at the last
            // valid index.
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
            // A caret above the window pulls the start up to its line; otherwise the start stays
            // and only the end is measured again.
            if (caretPos < drawStart)
                drawStart = GetLineStartPosition(gen, caretLine);
            int32_t startLine = DetermineCharacterLine(drawStart, gen);
            int32_t endLine = startLine;
            drawEnd = GetLineEndPosition(gen, endLine);
            // The first line is counted without a test, so at least one line is shown even when it
            // is taller than the rect.
            height -= LineAt(gen, endLine).height;
            while (true)
            {
                // Lines below are added first. Only once the last line is in does the window grow
                // upwards, which fills the space left when text at the end is deleted. The first
                // line that doesn't fit ends the loop.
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
    // The caret is before the end of the window, so the start is kept, or moved back to the caret,
    // and the end is measured again. With a width of 50, characters of 10 and a start of 3,
    // characters 3 to 7 use up the width and 8 makes it negative, so drawEnd is 8.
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
        // The caret is at or past the end, so the window ends there and is filled backwards. With
        // a width of 50, characters of 10 and the caret at 9, characters 8 down to 4 fit and 3
        // does not, so the window is 4 to 9.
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
    // Only queues the field; the mesh is built when the registry calls Rebuild, so several changes
    // before that share one redraw.
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
}

void InputField::Rebuild(CanvasUpdate update)
{
    // Other stages are ignored, so the caret mesh is built at the late pre-render stage.
    if (update == LatePreRender)
        UpdateGeometry();
}

void InputField::SetCaretVisible()
{
    if (!m_AllowInput)
        return;
    // Starts a new blink period from now, with the caret on. Unscaled time keeps it blinking when
    // the game's time scale is zero.
    m_CaretVisible = true;
    m_BlinkStartTime = Time::get_unscaledTime();
    SetCaretActive();
}

void InputField::SetCaretActive()
{
    if (!m_AllowInput)
        return;
    // A rate of zero or less means a steady caret, so no loop is started and the caret is simply
    // left on.
    if (m_CaretBlinkRate > 0)
    {
        // A running loop is reused; it picks up the new m_BlinkStartTime by itself on its next
        // pass.
        if (m_BlinkCoroutine == nullptr)
        {
            m_BlinkCoroutine = CaretBlink();
            StartCoroutine(m_BlinkCoroutine);
        }
    }
    else
        m_CaretVisible = true;
}

// Checks the blink phase once per resume and redraws only when it flips. Losing focus or a rate of
// zero ends the loop by itself.
Script::Generator InputField::CaretBlink()
{
    m_CaretVisible = true;
    co_yield nullptr;
    while (m_AllowInput && m_CaretBlinkRate > 0)
    {
        const float period = 1.0f / m_CaretBlinkRate;
        // The caret is on for the first half of each period. At a rate of 2 the period is 0.5 s:
        // 0.6 s after the start the remainder is 0.1, so it is on; at 0.8 s it is 0.3, so it is
        // off.
        const bool on = std::fmod(Time::get_unscaledTime() - m_BlinkStartTime, period) < period / 2;
        if (on != m_CaretVisible)
        {
            m_CaretVisible = on;
            UpdateGeometry();
        }
        co_yield nullptr;
    }
    // Lets SetCaretActive start a new loop the next time the field gets focus.
    m_BlinkCoroutine = nullptr;
}

void InputField::UpdateGeometry()
{
    // Where the keyboard's own box shows the text, the field draws no caret of its own.
    if (!get_shouldHideMobileInput())
        return;
    // op_Equality also reports a destroyed engine object whose pointer is still non-null, so a
    // caret object that was destroyed is made again here.
    if ((m_CachedInputRenderer == nullptr || Object::op_Equality(m_CachedInputRenderer, nullptr)) &&
        m_TextComponent != nullptr)
    {
        const std::string name = std::string(Script::ToUTF8(get_gameObject()->get_name()).c_str()) +
                                 kCaretObjectNameSuffix;
        GameObject* caret = GameObject::New(name.c_str());
        caret->set_hideFlags(4);
        // The caret object shares the label's parent, so copying the label's local values in
        // AssignPositioningIfNeeded gives it the same rectangle and coordinate space.
        caret->get_transform()->SetParent(m_TextComponent->get_transform()->get_parent());
        // The first sibling is drawn first, which puts the selection highlight behind the label's
        // glyphs.
        caret->get_transform()->SetAsFirstSibling();
        caret->set_layer(get_gameObject()->get_layer());
        caretRectTrans = caret->AddComponent<RectTransform>();
        m_CachedInputRenderer = caret->AddComponent<CanvasRenderer>();
        m_CachedInputRenderer->SetMaterial(Graphic::get_defaultGraphicMaterial(), nullptr);
        // Keeps a layout group on the parent from placing the caret object as one of its items.
        caret->AddComponent<LayoutElement>()->set_ignoreLayout(true);
        AssignPositioningIfNeeded();
    }
    if (m_CachedInputRenderer == nullptr || Object::op_Equality(m_CachedInputRenderer, nullptr))
        return;
    // When the field has no focus nothing is added, and handing over the empty list removes the
    // old caret or highlight from the screen.
    OnFillVBO(m_Vbo);
    m_CachedInputRenderer->SetVertices(m_Vbo);
    // The list is reused for the next rebuild; without clearing it, old quads would be drawn along
    // with the new ones.
    m_Vbo->Clear();
}

void InputField::AssignPositioningIfNeeded()
{
    if (m_TextComponent == nullptr || caretRectTrans == nullptr)
        return;
    RectTransform* text = m_TextComponent->get_rectTransform();
    RectTransform* caret = caretRectTrans;
    // The values are compared first so that an unchanged label causes no writes to the caret's
    // transform.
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
    // The point in the label's rect that its text alignment refers to: a pivot of (0, 1) gives the
    // top left corner, (0.5, 0.5) the centre.
    const Vector2 ref(Mathf::Lerp(rect.get_xMin(), rect.get_xMax(), pivot.x),
                      Mathf::Lerp(rect.get_yMin(), rect.get_yMax(), pivot.y));
    const Vector2 rounded = m_TextComponent->PixelAdjustPoint(ref);
    Vector2 offset = rounded - ref + Vector2::Scale(rect.get_size(), pivot);
    // Keeps just the distance to the nearest whole number, from -0.5 up to but not including 0.5:
    // 10.3 gives 0.3 and 10.7 gives -0.3. The caret and highlight are shifted by this fraction,
    // never by whole units.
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
    // The caret takes the label's colour when the array is made; GenerateCursor rewrites only the
    // positions after that.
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
    // The label's generator knows only the shown window, so the position is made relative to it: a
    // caret at 9 with a window starting at 4 is character 5 here. max keeps a caret before the
    // window from giving a negative index.
    const int32_t pos = std::max(0, get_caretPositionInternal() - m_DrawStart);
    const float ppu = m_TextComponent->get_pixelsPerUnit();
    float height = float(m_TextComponent->get_fontSize());
    if (m_TextComponent->get_resizeTextForBestFit())
        height = float(gen->get_fontSizeUsedForBestFit()) / ppu;
    Vector2 start(0, 0);
    // The index is checked against the character count before CharAt reads it; if the check fails,
    // start stays at (0, 0).
    if ((pos <= gen->get_characterCountVisible() || pos == 0) && pos < gen->get_characterCount())
        start = CharAt(gen, pos).cursorPos;
    start.x /= ppu;
    const Rect rect = m_TextComponent->get_rectTransform()->get_rect();
    // Text may be laid out wider than the rect, so the caret is held at the right edge.
    if (start.x > rect.get_xMax())
        start.x = rect.get_xMax();
    UIVertex* verts = m_CursorVerts->Elements<UIVertex>();
    // The quad is one unit wide and hangs down from the cursor position, which is the top of the
    // line.
    verts[0].position = Vector3(start.x, start.y - height, 0);
    verts[1].position = Vector3(start.x + 1, start.y - height, 0);
    verts[2].position = Vector3(start.x + 1, start.y, 0);
    verts[3].position = Vector3(start.x, start.y, 0);
    for (int i = 0; i < 4; ++i)
    {
        // The offset goes on a copy, so the stored vertices keep their unshifted positions.
        UIVertex v = verts[i];
        if (roundingOffset != Vector2::get_zero())
            v.position = v.position + Vector3(roundingOffset);
        vbo->Add(v);
    }
    Input::set_compositionCursorPos(Vector2(start.x, float(Screen::get_height()) - start.y));
}

// Emits one quad for each line the selection touches. The text is walked character by character,
// and a quad is closed at the end of a line or of the selection.
void InputField::GenerateHightlight(VertexListT* vbo, Vector2 roundingOffset)
{
    int32_t startChar = std::max(0, get_caretPositionInternal() - m_DrawStart);
    int32_t endChar = std::max(0, get_caretSelectPositionInternal() - m_DrawStart);
    if (startChar > endChar)
        std::swap(startChar, endChar);
    // Makes the end inclusive: positions 3 and 7 cover characters 3 to 6. If the selection lies
    // wholly before the window, both ends become 0, this gives -1 and the loop below doesn't run.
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
        // Skips on until c is the last character of its line or of the selection. If the line end
        // is 5 and characters 3 to 8 are selected, c = 4 closes the first quad and the next one
        // starts at 5.
        if (c + 1 != nextLineStart && c != endChar)
            continue;
        const UICharInfo first = CharAt(gen, startChar);
        const UICharInfo last = CharAt(gen, c);
        const Vector2 s(first.cursorPos.x / ppu, first.cursorPos.y);
        Vector2 e((last.cursorPos.x + last.charWidth) / ppu, s.y - height / ppu);
        // An end that falls outside the rect on either side is put on its right edge, so the
        // highlight runs to the end of the line.
        if (e.x > rect.get_xMax() || e.x < rect.get_xMin())
            e.x = rect.get_xMax();
        const Vector2 corners[4] = {Vector2(s.x, e.y), Vector2(e.x, e.y), Vector2(e.x, s.y), Vector2(s.x, s.y)};
        for (const Vector2& corner : corners)
        {
            vert.position = Vector3(corner + roundingOffset);
            vbo->Add(vert);
        }
        // The next quad starts on the following line, so startChar, line and nextLineStart have to
        // advance together.
        startChar = c + 1;
        ++line;
        nextLineStart = GetLineEndPosition(gen, line);
    }
}

// Both ends have to lie within the window, its limits included; a selection that is partly
// scrolled out counts as not visible.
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
    // Read before the base class handles the press. Only a field that already had input on moves
    // its caret to the pointer below.
    const bool hadFocus = m_AllowInput;
    Selectable::OnPointerDown(eventData);
    // Where an on-screen keyboard is supported, the press selects the field and leaves the caret
    // where it is.
    if (TouchScreenKeyboard::get_isSupported() && (m_Keyboard == nullptr || !m_Keyboard->get_active()))
    {
        OnSelect(eventData);
        return;
    }
    if (hadFocus)
    {
        // The hit test counts from the start of the window, so m_DrawStart is added to get a
        // position in the whole text.
        const int32_t pos = GetCharacterIndexFromPosition(ScreenToLocal(eventData->position)) + m_DrawStart;
        set_caretSelectPositionInternal(pos);
        // Setting both ends to the same position drops any earlier selection.
        set_caretPositionInternal(pos);
    }
    UpdateLabel();
    eventData->Use();
}

Vector2 InputField::ScreenToLocal(Vector2 screen)
{
    Canvas* canvas = m_TextComponent->get_canvas();
    // Without a canvas there is no transform to apply, so the screen point is returned as it is.
    if (canvas == nullptr)
        return screen;
    Transform* textTransform = m_TextComponent->get_transform();
    Vector3 pos = Vector3::get_zero();
    // In overlay mode screen points serve as world points, so the label's inverse transform is
    // enough. With a camera, the point is first projected along a ray onto the plane of the label;
    // with no camera the result is (0, 0).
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

// Returns an index within the shown window; callers add m_DrawStart. Points above the text give 0
// and points below it give the visible character count.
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
        // Picks the nearer edge of the character. For one from x = 10 with a width of 8, a point
        // at 13 is 3 from the left and 5 from the right, so i is returned; at 15 the search goes
        // on, and the caret lands after it.
        if (pos.x - x < x + w - pos.x)
            return i;
    }
    // The point is right of the middle of the last character, so the caret goes to the end of the
    // line.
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
    // Only the moving end follows the pointer; the anchor set by the press stays, and the stretch
    // between them becomes the selection.
    set_caretSelectPositionInternal(GetCharacterIndexFromPosition(local) + m_DrawStart);
    MarkGeometryAsDirty();
    m_DragPositionOutOfBounds = !RectTransformUtility::RectangleContainsScreenPoint(textRect, eventData->position,
                                                                                    eventData->get_pressEventCamera());
    // One scroll loop is enough, since it reads the pointer position afresh on each pass; the null
    // test keeps further drag events from starting more.
    if (m_DragPositionOutOfBounds && m_DragCoroutine == nullptr)
    {
        m_DragCoroutine = MouseDragOutsideRect(eventData);
        StartCoroutine(m_DragCoroutine);
    }
    eventData->Use();
}

// Scrolls while the drag is held still outside the label, when no new drag events need arrive.
// Each pass moves the selection by one line or character, and the loop ends when the drag stops or
// the pointer comes back inside.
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
        // Picks the window again around the moved end; this is what scrolls the text under the
        // held pointer.
        UpdateLabel();
        co_yield WaitForSeconds::New(get_multiLine() ? kVScrollSpeed : kHScrollSpeed);
    }
    // Lets OnDrag start a new loop when the pointer leaves the label again.
    m_DragCoroutine = nullptr;
}
} // namespace ZanthEngine::UI
