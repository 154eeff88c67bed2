/*
 * Exercises the GUI state directly, without behaviours or drawing: control ids, event filtering,
 * the clip stack, the clip texture matrix and keyboard focus. The fixture works on the state that
 * GetGUIState hands out and edits its current event in place, so a test sets the event type before
 * the calls that depend on it. Ids are collected by running passes over an IDList, and the focus
 * test later cycles through those same lists. Clip tests open with BeginOnGUI, which lays the base
 * record, and close with EndOnGUI or Reset; pushes and pops in between shift the event's mouse
 * position.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/IMGUI/GUIClipDrawing.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/Testing/IMGUITestEnvironment.h"
#include "Runtime/Math/Vector3.h"

namespace
{
class GUIStateTest : public ::testing::Test
{
protected:
    GUIWorld world;
    // The order of these members matters: the world sets up the managers before the state is
    // fetched, and the event is a reference into that state.
    GUIState& state = GetGUIState();
    InputEvent& event = state.GetEvent();

    // Runs one GUI pass that asks for a control per hint and returns the ids in the same order.
    // The list outlives the pass and carries the ids over to the next, so reusing a list gives
    // stable ids while a new list starts over.
    std::vector<int> Pass(IDList& list, const std::vector<int>& hints, int focus = kFocusNative)
    {
        state.BeginObjectGUI(&list);
        std::vector<int> ids;
        for (int hint : hints)
            ids.push_back(state.GetControlID(hint, focus));
        state.EndObjectGUI();
        return ids;
    }
};

// Keeps only the texts, in the order logged, so that one comparison checks wording, order and
// number together.
std::vector<std::string> Messages(const LogCapture& capture)
{
    std::vector<std::string> out;
    for (const LogCapture::Entry& entry : capture.Entries())
        out.push_back(entry.message);
    return out;
}
} // namespace

TEST_F(GUIStateTest, ControlIDsStayStableFromPassToPass)
{
    IDList list;
    event.type = kEventLayout;
    const std::vector<int> first = Pass(list, {10, 20, 30});
    EXPECT_EQ(Pass(list, {10, 20, 30}), first);
    // A control with a new hint: those before keep their ids, those after get new ones in this pass.
    const std::vector<int> inserted = Pass(list, {10, 15, 20, 30});
    EXPECT_EQ(inserted[0], first[0]);
    // The new hint 15 moves 20 and 30 up one place, so index 2 is compared with the old index 1.
    // Both hints lose their old ids, but the pass after this one keeps the new ones.
    EXPECT_NE(inserted[2], first[1]);
    EXPECT_NE(inserted[3], first[2]);
    EXPECT_EQ(Pass(list, {10, 15, 20, 30}), inserted);

    event.type = kEventUsed;
    // While the event is used, a pass hands out -1 instead of looking up the list.
    EXPECT_EQ(Pass(list, {10}), std::vector<int>{-1});
    // Outside any pass every call gives a new id.
    const int a = state.GetControlID(10, kFocusNative);
    EXPECT_EQ(state.GetControlID(10, kFocusNative), a + 1);
}

TEST_F(GUIStateTest, EventTypeFilters)
{
    // Each row sets up one situation and names the type the control should see. Disabled, only
    // repaint, layout and used events get through. Key events ignore the clip, mouse events need
    // the mouse inside it, and the hot control is the exception: 9 gets its drag outside the clip
    // while 5 does not.
    const struct
    {
        bool enabled;
        // Id of the control holding the mouse, 0 for none.
        int hot;
        bool mouseInClip;
        int control;
        int type;
        int expected;
    } rows[] = {
        // No hot control: GetType.
        {true, 0, true, 5, kEventMouseDown, kEventMouseDown},
        {true, 0, false, 5, kEventMouseDown, kEventIgnore},
        {true, 0, false, 5, kEventDragPerform, kEventIgnore},
        {true, 0, false, 5, kEventKeyDown, kEventKeyDown},
        {false, 0, true, 5, kEventRepaint, kEventRepaint},
        {false, 0, true, 5, kEventLayout, kEventLayout},
        {false, 0, true, 5, kEventDragPerform, kEventIgnore},
        {false, 0, true, 5, kEventMouseDown, kEventIgnore},
        {false, 0, true, 5, kEventUsed, kEventUsed},
        // A hot control: another control still gets the mouse inside the clip.
        {true, 9, true, 5, kEventMouseDown, kEventMouseDown},
        {true, 9, false, 5, kEventMouseDrag, kEventIgnore},
        {true, 9, false, 9, kEventMouseDrag, kEventMouseDrag},
        {true, 9, false, 7, kEventKeyDown, kEventKeyDown}, // 7 is the keyboard control
        {true, 9, false, 5, kEventScrollWheel, kEventIgnore},
        {false, 9, true, 9, kEventMouseUp, kEventIgnore},
        {false, 9, false, 5, kEventRepaint, kEventRepaint},
    };
    state.keyboardControl = 7;
    for (const auto& row : rows)
    {
        state.enabled = row.enabled;
        state.controlState->hotControl = row.hot;
        // The clip decides mouseInClip from the event's position against the base record.
        event.type = kEventMouseDown;
        // 10 lies inside the base record and 50000 beyond it.
        event.mousePosition[0] = row.mouseInClip ? 10.0f : 50000.0f;
        event.delta[0] = 0;
        state.clip.BeginOnGUI(event);
        // The row's type goes in only now, so that the mouse test above is made with a mouse-down
        // in every row, whatever type the row is about.
        event.type = row.type;
        EXPECT_EQ(GetEventTypeForControl(state, event, row.control), row.expected)
            << "enabled " << row.enabled << " hot " << row.hot << " in clip " << row.mouseInClip << " control "
            << row.control << " type " << row.type;
        // Removes the base record so that the next row can begin on an empty stack.
        state.clip.Reset();
    }
}

TEST_F(GUIStateTest, ClipPushesCutByTheParentKeepTheContentInPlace)
{
    event.type = kEventMouseDown;
    event.mousePosition[0] = 30;
    event.mousePosition[1] = 25;
    state.clip.BeginOnGUI(event);
    EXPECT_EQ(event.mousePosition[0], 30.0f);
    state.clip.Push(event, Rectf(20, 10, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(state.clip.GetTop().physicalRect, Rectf(20, 10, 100, 50));
    // Pushing makes the mouse position relative to the group: 30 - 20 = 10 and 25 - 10 = 15.
    EXPECT_EQ(event.mousePosition[0], 10.0f);
    EXPECT_EQ(event.mousePosition[1], 15.0f);
    // A group half left of its parent: cut to the parent, its scroll reduced by the cut.
    state.clip.Push(event, Rectf(-40, 5, 60, 20), Vector2f(0, 0), Vector2f(0, 0), false);
    // This refers to the record on the stack itself, so it is read only before the Pop below.
    const GUIClipRecord& cut = state.clip.GetTop();
    // The group would span screen x 20 - 40 = -20 to 40. The parent starts at 20, so 40 pixels are
    // cut and 20 remain; the lost 40 reappear as the scroll offset and as the left edge of the
    // visible rectangle.
    EXPECT_EQ(cut.physicalRect, Rectf(20, 15, 20, 20));
    EXPECT_EQ(cut.scrollOffset, Vector2f(-40, 0));
    EXPECT_EQ(state.clip.GetVisibleRect(), Rectf(40, 0, 20, 20));
    // The screen point 30 is at 50 in the group's own coordinates, as without the cut.
    EXPECT_EQ(state.clip.Unclip(Vector2f(30, 25)), Vector2f(50, 10));
    EXPECT_TRUE(state.clip.IsMouseInClip());
    state.clip.Pop(event);
    // Entirely outside: no width.
    state.clip.Push(event, Rectf(200, 0, 30, 30), Vector2f(0, 0), Vector2f(0, 0), false);
    // The group would start at screen x 220, but the parent ends at 120. The width stops at 0 and
    // does not turn negative.
    EXPECT_EQ(state.clip.GetTop().physicalRect.width, 0.0f);
    EXPECT_FALSE(state.clip.IsMouseInClip());
    state.clip.Pop(event);
    state.clip.Pop(event);
    state.clip.EndOnGUI(event);
    // Once each Push has its Pop and the pass has ended, the event is back in screen coordinates.
    EXPECT_EQ(event.mousePosition[0], 30.0f);
    EXPECT_EQ(event.mousePosition[1], 25.0f);
}

TEST_F(GUIStateTest, ClipErrorsAreLoggedAndChangeNothing)
{
    LogCapture capture;
    event.type = kEventMouseDown;
    state.clip.Pop(event);
    state.clip.Push(event, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(state.clip.GetCount(), 0);
    state.clip.BeginOnGUI(event);
    // The base record laid by BeginOnGUI is not the caller's to pop, so this logs the same message
    // as popping an empty stack.
    state.clip.Pop(event);
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 1));
    state.clip.SetMatrix(event, scale);
    Matrix4x4f flat;
    // A zero scale on z makes the matrix singular. It is refused with a message, and the earlier
    // scale by 2 stays in force.
    flat.SetScale(Vector3f(1, 1, 0));
    state.clip.SetMatrix(event, flat);
    EXPECT_TRUE(CompareApproximately(state.clip.GetMatrix(), scale, 1e-6f));
    state.clip.Push(event, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    // Each of these three calls takes one record off. The first finds the group still on top of
    // the base and reports too many pushes, the second finds the base alone and is silent, and the
    // third finds nothing and reports too many pops.
    state.clip.EndOnGUI(event);
    state.clip.EndOnGUI(event);
    state.clip.EndOnGUI(event);
    // A used event skips the balance checks.
    event.type = kEventUsed;
    state.clip.EndOnGUI(event);
    EXPECT_EQ(Messages(capture),
              (std::vector<std::string>{
                  "Invalid GUIClip stack popping", "GUIClip pushing empty stack not allowed.",
                  "Invalid GUIClip stack popping",
                  "Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale "
                  "by 0 on Z-axis?",
                  "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)",
                  "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)"}));
}

TEST_F(GUIStateTest, ClipTextureMatrixMapsTheRectangleOntoTheOpaqueInterior)
{
    // The width of 100 maps onto 1/16 to 15/16 of the texture, so x becomes 0.0625 + x * 0.875 /
    // 100. A point at -5 lands at about 0.019, inside the border. The z of 5 comes out as 1.
    const Matrix4x4f m = ComputeClipTextureMatrix(Rectf(0, 0, 100, 50));
    const Vector3f left = m.MultiplyPoint3(Vector3f(0, 0, 5));
    const Vector3f right = m.MultiplyPoint3(Vector3f(100, 50, 5));
    EXPECT_FLOAT_EQ(left.x, 0.0625f);
    EXPECT_FLOAT_EQ(right.x, 0.9375f);
    EXPECT_FLOAT_EQ(right.y, 0.9375f);
    EXPECT_FLOAT_EQ(left.z, 1.0f);
    // Left of the rectangle lands on the transparent border.
    EXPECT_LT(m.MultiplyPoint3(Vector3f(-5, 0, 0)).x, 1.0f / 16.0f);
    // No width means dividing by zero, and the scale must come out infinite.
    EXPECT_TRUE(std::isinf(ComputeClipTextureMatrix(Rectf(0, 0, 0, 50)).Get(0, 0)));
}

TEST_F(GUIStateTest, KeyboardFocusCyclesAcrossListsBothWays)
{
    IDList a, b;
    event.type = kEventKeyDown;
    const std::vector<int> idsA = Pass(a, {1, 2, 3}, kFocusKeyboard);
    const std::vector<int> idsB = Pass(b, {1, 2}, kFocusKeyboard);
    // Repeats both passes with the given focus, then moves it one step. The hints are the same
    // each time, so the ids collected above stay valid for every run.
    auto run = [&](int focused, bool forward) {
        state.keyboardControl = focused;
        Pass(a, {1, 2, 3}, kFocusKeyboard);
        Pass(b, {1, 2}, kFocusKeyboard);
        CycleKeyboardFocus(state, {&a, &b}, forward);
        return state.keyboardControl;
    };
    EXPECT_EQ(run(idsA[1], true), idsA[2]);
    EXPECT_EQ(run(idsA[1], false), idsA[0]);
    // Past the end of a list: the next list's first, wrapping to the first list.
    EXPECT_EQ(run(idsA[2], true), idsB[0]);
    // The lists form a ring in the order they are handed over: after the last control of b comes
    // the first of a, and backward from there returns to b.
    EXPECT_EQ(run(idsB[1], true), idsA[0]);
    EXPECT_EQ(run(idsA[0], false), idsB[1]);
    // Nothing focused: forward takes the first list's first, backward the last list's last.
    EXPECT_EQ(run(0, true), idsA[0]);
    EXPECT_EQ(run(0, false), idsB[1]);
    // Native controls never take part.
    IDList native;
    // Pass falls back to native focus here, so the list offers nothing to move to and the focus
    // stays at 0.
    Pass(native, {1, 2});
    state.keyboardControl = 0;
    CycleKeyboardFocus(state, {&native}, true);
    EXPECT_EQ(state.keyboardControl, 0);
}
