/*
 * Tracks the nested clips of one GUI pass and keeps the event's mouse in the innermost clip's
 * coordinates. BeginOnGUI saves the absolute mouse and pushes a base record; Push, Pop and
 * SetMatrix change the state and then run Apply, which rewrites the event and, on Repaint, the
 * device; EndOnGUI puts the absolute values back.
 */
#include "Runtime/IMGUI/GUIClipStack.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Logging/LogMessage.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Player/InputEvent.h"

namespace
{
void LogClipError(const char* message) { LogMessage(message, 0, __FILE__, __LINE__, kLogModeError); }

// The base of every pass: far beyond any screen, its origin at the screen's.
GUIClipRecord BaseRecord()
{
    GUIClipRecord base;
    base.physicalRect = Rectf(-10000, -10000, 40000, 40000);
    base.rect = base.physicalRect;
    // Cancels the rectangle's corner: -10000 + 10000 = 0, so local and absolute coordinates agree
    // at the base.
    base.scrollOffset = Vector2f(10000, 10000);
    base.globalScrollOffset = Vector2f(0, 0);
    base.renderOffset = Vector2f(0, 0);
    return base;
}

// For such events EndOnGUI skips its balance checks.
bool IsPassOver(const InputEvent& event) { return event.type == kEventIgnore || event.type == kEventUsed; }
} // namespace

GUIClipStack::GUIClipStack()
{
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
}

Vector2f GUIClipStack::InverseTransform(const Vector2f& p) const
{
    const Matrix4x4f& m = m_InverseMatrix;
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3);
    // The point has z = 0, so the matrix's third column plays no part. A w near zero has no usable
    // quotient and gives (0, 0).
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7f)
        return Vector2f(0, 0);
    return Vector2f(x / w, y / w);
}

Vector2f GUIClipStack::Unclip(const Vector2f& absolute) const
{
    if (m_Records.empty())
        return Vector2f(0, 0);
    const GUIClipRecord& top = m_Records.back();
    const Vector2f p = InverseTransform(absolute);
    // Example: with the clip at x = 100 and scroll -20, a mouse at 130 becomes 130 - 100 + 20 =
    // 50.
    return Vector2f(p.x - top.physicalRect.x - top.scrollOffset.x, p.y - top.physicalRect.y - top.scrollOffset.y);
}

void GUIClipStack::Apply(InputEvent& event)
{
    if (m_Records.empty())
        return;
    const GUIClipRecord& top = m_Records.back();
    const Vector2f mouse = Unclip(m_AbsoluteMousePosition);
    event.mousePosition[0] = mouse.x;
    event.mousePosition[1] = mouse.y;
    // The hit test uses the point before scrolling is taken off, since physicalRect is in that
    // space too.
    const Vector2f transformed = InverseTransform(m_AbsoluteMousePosition);
    m_MouseInClip = top.physicalRect.Contains(transformed.x, transformed.y);
    // A wheel event's delta is the scroll amount, not mouse movement, so it stays as it came.
    if (event.type != kEventScrollWheel)
    {
        const Vector2f last = Unclip(m_AbsoluteLastMousePosition);
        event.delta[0] = mouse.x - last.x;
        event.delta[1] = mouse.y - last.y;
    }
    m_VisibleRect = Rectf(-top.scrollOffset.x, -top.scrollOffset.y, top.physicalRect.width, top.physicalRect.height);
    if (event.type == kEventRepaint)
    {
        // Only the corner less the render offset is rounded, 10.4 to 10 for example; the scroll is
        // added afterwards unrounded.
        const Vector2f origin(std::round(top.physicalRect.x - top.renderOffset.x) + top.scrollOffset.x,
                              std::round(top.physicalRect.y - top.renderOffset.y) + top.scrollOffset.y);
        ApplyGUIClipToDevice(m_Matrix, origin, m_VisibleRect);
    }
}

void GUIClipStack::BeginOnGUI(InputEvent& event)
{
    // Both positions must be saved before Apply overwrites the event.
    m_AbsoluteMousePosition = Vector2f(event.mousePosition[0], event.mousePosition[1]);
    m_AbsoluteLastMousePosition = Vector2f(event.mousePosition[0] - event.delta[0], event.mousePosition[1] - event.delta[1]);
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    // Also drops records an unbalanced earlier pass left behind.
    m_Records.clear();
    m_Records.push_back(BaseRecord());
    Apply(event);
}

void GUIClipStack::EndOnGUI(InputEvent& event)
{
    if (!IsPassOver(event))
    {
        if (m_Records.empty())
        {
            LogClipError("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
            return;
        }
        if (m_Records.size() > 1)
            LogClipError("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    if (!m_Records.empty())
        m_Records.pop_back();
    event.mousePosition[0] = m_AbsoluteMousePosition.x;
    event.mousePosition[1] = m_AbsoluteMousePosition.y;
    event.delta[0] = m_AbsoluteMousePosition.x - m_AbsoluteLastMousePosition.x;
    event.delta[1] = m_AbsoluteMousePosition.y - m_AbsoluteLastMousePosition.y;
}

void GUIClipStack::Push(InputEvent& event, const Rectf& rect, const Vector2f& scrollOffset,
                        const Vector2f& renderOffset, bool resetOffset)
{
    if (m_Records.empty())
    {
        LogClipError("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClipRecord parent = m_Records.back();
    Vector2f scroll = scrollOffset;
    const Rectf& pp = parent.physicalRect;
    float x = pp.x + parent.scrollOffset.x + rect.x;
    float y = pp.y + parent.scrollOffset.y + rect.y;
    // What the parent cuts off on the left or top comes off the scroll, so the content keeps its place.
    if (x < pp.x)
    {
        // Example: a parent at x = 100 with scroll -30 and a child at 10 give 80. The child starts
        // at 100 with scroll -20, so its content origin is still 80.
        scroll.x += x - pp.x;
        x = pp.x;
    }
    if (y < pp.y)
    {
        scroll.y += y - pp.y;
        y = pp.y;
    }
    // Measured from the uncut position, so a cut on the left narrows the clip instead of moving
    // its right edge.
    const float right = std::min(pp.x + parent.scrollOffset.x + rect.x + rect.width, pp.x + pp.width);
    const float bottom = std::min(pp.y + parent.scrollOffset.y + rect.y + rect.height, pp.y + pp.height);
    GUIClipRecord record;
    // A child wholly outside its parent gets size zero, never a negative one.
    record.physicalRect = Rectf(x, y, std::max(right, x) - x, std::max(bottom, y) - y);
    record.rect = rect;
    record.scrollOffset = scroll;
    record.globalScrollOffset = scroll + parent.globalScrollOffset;
    // With resetOffset the child's own origin cancels out in Apply, so it draws from the target's
    // corner, shifted by minus the given offset.
    record.renderOffset = resetOffset ? Vector2f(x + scroll.x + renderOffset.x, y + scroll.y + renderOffset.y)
                                      : parent.renderOffset + renderOffset;
    m_Records.push_back(record);
    Apply(event);
}

void GUIClipStack::Pop(InputEvent& event)
{
    // The base record is not for Pop to take; EndOnGUI removes it.
    if (m_Records.size() <= 1)
    {
        LogClipError("Invalid GUIClip stack popping");
        return;
    }
    m_Records.pop_back();
    Apply(event);
}

void GUIClipStack::SetMatrix(InputEvent& event, const Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    // Inverted into a local first, so a refused matrix leaves the current pair untouched.
    if (!Matrix4x4f::Invert_Full(matrix, inverse))
    {
        LogClipError("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                     "scale by 0 on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    Apply(event);
}
