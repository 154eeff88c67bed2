#pragma once

// The stack of nested GUI clip rectangles (groups, scroll views, windows) with their scroll and render
// offsets. Each change maps the current event's mouse into the innermost clip's coordinates; on Repaint
// it also sets up the device so that drawing in those coordinates lands on whole pixels and the clip
// texture cuts everything outside the visible rectangle.

#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

struct InputEvent;

struct GUIClipRecord
{
    Rectf physicalRect; // absolute GUI pixels, already cut by the parent
    Rectf rect;         // as pushed, in the parent's coordinates
    Vector2f scrollOffset;
    Vector2f globalScrollOffset;
    Vector2f renderOffset;
};

class GUIClipStack
{
public:
    GUIClipStack();

    // Open and close a pass over the event, whose mouse position and delta the stack rewrites.
    void BeginOnGUI(InputEvent& event);
    void EndOnGUI(InputEvent& event);
    void Push(InputEvent& event, const Rectf& rect, const Vector2f& scrollOffset, const Vector2f& renderOffset,
              bool resetOffset);
    void Pop(InputEvent& event);
    // An invertible matrix becomes the GUI matrix; any other is refused with an error.
    void SetMatrix(InputEvent& event, const Matrix4x4f& matrix);
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    // Empties the stack without the balance checks (after an exception).
    void Reset() { m_Records.clear(); }
    // An absolute point in the innermost clip's coordinates ((0, 0) with an empty stack).
    Vector2f Unclip(const Vector2f& absolute) const;

    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    bool IsMouseInClip() const { return m_MouseInClip; }
    int GetCount() const { return int(m_Records.size()); }
    const GUIClipRecord& GetTop() const { return m_Records.back(); }
    const Vector2f& GetAbsoluteMousePosition() const { return m_AbsoluteMousePosition; }

    // The point transformed by the inverse GUI matrix, with the perspective divide.
    Vector2f InverseTransform(const Vector2f& point) const;

private:
    void Apply(InputEvent& event);

    std::vector<GUIClipRecord> m_Records;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsoluteMousePosition{0, 0};
    Vector2f m_AbsoluteLastMousePosition{0, 0};
    Rectf m_VisibleRect;
    bool m_MouseInClip = false;
};

// Sets up the device for drawing in a clip's coordinates: the viewport over the whole target, a pixel
// projection with y down, the GUI matrix with the clip's origin as the view, and the clip texture's
// matrix for the visible rectangle (GUIClipDrawing.cpp).
void ApplyGUIClipToDevice(const Matrix4x4f& guiMatrix, const Vector2f& origin, const Rectf& visibleRect);
