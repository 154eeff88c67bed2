/*
 * Checks the key-name table, the per-frame key sets, the evaluation of axes and their stored form,
 * with a new manager made in each test. The usual path is to write raw state, call ProcessInput
 * with a fixed time step, read the axes, and call InputEndFrame where a further frame is to begin.
 * The expected numbers rest on the settings of the default axes, so a change to those defaults
 * changes the results here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/Tests/InputTestEnvironment.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"

namespace
{
// Passed in explicitly, so results do not depend on the time manager. With a sensitivity of 3 a
// key axis moves 3 * 0.1 = 0.3 per step.
const float kInputTestDt = 0.1f;

int Key(const char* name) { return StringToKey(name); }

// The type is part of the search because names repeat: "Horizontal" is both a key axis and a
// joystick axis. The reference points into the manager's vector, so adding or clearing axes
// invalidates it.
InputAxis& FirstAxis(InputManager& input, const char* name, int type)
{
    for (InputAxis& axis : input.GetAxes())
        if (axis.m_Name == name && axis.type == type)
            return axis;
    // Static, so the reference outlives the call. ADD_FAILURE marks the test as failed but does
    // not leave the function, which still has to return something.
    static InputAxis none;
    ADD_FAILURE() << "no axis " << name;
    return none;
}

// Reads the little-endian stream the binary writer makes.
struct InputBytesReader
{
    // Held by reference: the byte vector must outlive the reader.
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    // Copies the four bytes as they lie, which copes with any alignment but needs a little-endian
    // host.
    int32_t Int()
    {
        int32_t v = 0;
        std::memcpy(&v, &bytes[at], 4);
        at += 4;
        return v;
    }
    // A string is its length, its characters and padding up to a multiple of 4. "Horizontal" has
    // 10 characters: (10 + 3) & ~3 = 12, so the position moves by 4 + 12 = 16. An empty string
    // takes just the 4 length bytes.
    std::string String()
    {
        const int32_t length = Int();
        std::string s(reinterpret_cast<const char*>(&bytes[at]), size_t(length));
        at += (size_t(length) + 3) & ~size_t(3);
        return s;
    }
};
} // namespace

TEST(InputKeyNames, TableNamesTheCodesBothWays)
{
    // Called for its side effect: the name table exists only once the input manager class has been
    // initialised.
    MakeInputManagerForTests();
    // The rows take in the ends of the numbered ranges: "world n" is 160 + n, so 95 gives 255, and
    // joystick 11 button 19 is 330 + 20 * 11 + 19 = 569, the last code there is.
    const struct
    {
        const char* name;
        int code;
    } rows[] = {{"backspace", 8}, {"a", 97},          {"z", 122},  {"!", 33},          {"@", 64},
                {"`", 96},        {"world 0", 160},   {"world 95", 255}, {"[0]", 256}, {"equals", 272},
                {"up", 273},      {"left", 276},      {"f1", 282}, {"f15", 296},       {"alt gr", 313},
                {"mouse 0", 323}, {"mouse 6", 329},   {"joystick button 19", 349},
                {"joystick 1 button 0", 350},         {"joystick 11 button 19", 569}};
    for (const auto& row : rows)
    {
        EXPECT_EQ(StringToKey(row.name), row.code) << row.name;
        EXPECT_EQ(KeyToString(row.code), row.name);
    }
    // 65 and 90 are the capitals A and Z in ASCII. Letter keys are named in lower case only, so
    // "A" finds nothing below either.
    for (int unnamed : {0, 7, 37, 65, 90, 123, 159, 297, 299})
        EXPECT_EQ(KeyToString(unnamed), "") << unnamed;
    EXPECT_EQ(StringToKey("A"), 0);
    EXPECT_EQ(StringToKey(""), 0);
}

TEST(InputManager, KeySetsHoldDownAndUpWithinOneFrame)
{
    InputManager& input = MakeInputManagerForTests();
    const int a = Key("a");
    input.SetKeyState(a, true);
    input.SetKeyState(a, false);
    // Down and up in one frame: not in the held set, but held queries still report it.
    EXPECT_TRUE(input.GetKey(a));
    EXPECT_TRUE(input.GetKeyDown(a));
    EXPECT_TRUE(input.GetKeyUp(a));
    // With the down and up sets emptied, nothing reports the released key as held any more.
    input.InputEndFrame();
    EXPECT_FALSE(input.GetKey(a));
    EXPECT_FALSE(input.GetKeyDown(a));

    // Codes the sets have no place for are ignored (they used to write past the sets).
    for (int code : {-1, 570, 600, 100000})
    {
        input.SetKeyState(code, true);
        EXPECT_FALSE(input.GetKey(code)) << code;
        EXPECT_FALSE(input.GetKeyDown(code)) << code;
    }
    // The highest valid code. It is never released, so it must still be held after the end of the
    // frame below, which leaves the held set alone.
    input.SetKeyState(569, true);
    EXPECT_TRUE(input.GetKeyDown(569));

    input.SetMousePosition(Vector2f(10, 20));
    input.SetMouseDelta(Vector2f(3, 4));
    input.SetMouseScrollDelta(Vector2f(0, 1));
    input.InputEndFrame();
    EXPECT_EQ(input.GetMousePosition(), Vector2f(10, 20));
    EXPECT_EQ(input.GetMouseDelta(), Vector2f(0, 0));
    EXPECT_EQ(input.GetMouseScrollDelta(), Vector2f(0, 0));
    EXPECT_TRUE(input.GetKey(569));
}

// "Horizontal" (sensitivity 3, gravity 3, snap) over frames of 0.1 s: which keys are held in each frame
// and the value and raw value after it.
TEST(InputManager, HorizontalKeyAxisOverFrames)
{
    InputManager& input = MakeInputManagerForTests();
    const int right = Key("right"), left = Key("left");
    // Each held frame adds 0.3, and 0.9 + 0.3 is cut to 1. Releasing takes off gravity * dt = 0.3,
    // giving 0.7. The frame that snaps does not also move: left at 0.7 gives 0, and the next frame
    // goes on to -0.3. Gravity then pulls from below as well and stops at 0.
    const struct
    {
        bool right, left;
        float value, raw;
    } frames[] = {
        {true, false, 0.3f, 1},  {true, false, 0.6f, 1},  {true, false, 0.9f, 1},
        {true, false, 1.0f, 1},  // clamped
        {true, true, 1.0f, 0},   // both held: value kept, raw 0
        {false, false, 0.7f, 0}, // gravity
        {false, true, 0.0f, -1}, // snap: straight to 0 against the value
        {false, true, -0.3f, -1}, {false, false, 0.0f, 0},
    };
    InputAxis& horizontal = FirstAxis(input, "Horizontal", InputAxis::kKeyOrButton);
    int n = 0;
    for (const auto& frame : frames)
    {
        // Both keys are written in every frame, changed or not, so repeating a state must not
        // disturb the axis.
        input.SetKeyState(right, frame.right);
        input.SetKeyState(left, frame.left);
        input.ProcessInput(kInputTestDt);
        EXPECT_NEAR(horizontal.value, frame.value, 1e-5f) << "frame " << n;
        EXPECT_EQ(horizontal.rawValue, frame.raw) << "frame " << n;
        // The raw read of a key axis is -1, 0 or 1 even while the value lies between.
        EXPECT_EQ(input.GetAxisRaw("Horizontal"), frame.raw) << "frame " << n;
        input.InputEndFrame();
        ++n;
    }
}

TEST(InputManager, KeyAxisWithoutSnapMovesBySensitivityAndGravityBelowZero)
{
    InputManager& input = MakeInputManagerForTests();
    InputAxis& horizontal = FirstAxis(input, "Horizontal", InputAxis::kKeyOrButton);
    horizontal.snap = false;
    horizontal.value = -0.5f;
    input.SetKeyState(Key("right"), true);
    input.ProcessInput(kInputTestDt);
    // While the value lies on the other side of zero from the held key, both rates add up: -0.5 +
    // 0.6 = 0.1. With snap on it would have gone to 0 instead.
    EXPECT_NEAR(horizontal.value, -0.5f + 0.1f * (3 + 3), 1e-5f);
}

TEST(InputManager, SameNamedAxesAnswerTheLargestMagnitude)
{
    InputManager& input = MakeInputManagerForTests();
    // Key axis 0, joystick at -0.5 (after the dead-zone rescale): -0.5.
    input.SetJoystickAxis(1, 0, -0.595f);
    input.ProcessInput(kInputTestDt);
    // The rescale with dead zone 0.19: (0.595 - 0.19) / (1 - 0.19) = 0.405 / 0.81 = 0.5, with the
    // sign kept.
    EXPECT_NEAR(input.GetAxisRaw("Horizontal"), -0.5f, 1e-5f);
    // Key axis 1 and joystick -1: the earlier axis wins the tie.
    input.SetJoystickAxis(1, 0, -1.0f);
    // The tie exists only in the raw read: after one step the key axis has a raw value of 1 but a
    // smoothed value of just 0.3.
    input.SetKeyState(Key("d"), true);
    input.ProcessInput(kInputTestDt);
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Horizontal"), 1.0f);
    EXPECT_EQ(input.GetAxisRaw("NoSuchAxis"), 0.0f);
    // Axis names are compared with case.
    EXPECT_EQ(input.GetAxisRaw("horizontal"), 0.0f);
}

TEST(InputManager, JoystickSlotZeroCombinesByMagnitudeAndTheDeadZoneRescales)
{
    InputManager& input = MakeInputManagerForTests();
    input.SetJoystickAxis(1, 3, 0.5f);
    input.SetJoystickAxis(2, 3, -0.8f);
    input.SetJoystickAxis(3, 3, 0.8f); // equal magnitude: the lower slot keeps it
    input.ProcessInput(kInputTestDt);
    // Slot 0 is filled by ProcessInput, so it has to be read after that call. The winning value
    // keeps its sign.
    EXPECT_FLOAT_EQ(input.GetJoystickAxis(0, 3), -0.8f);

    // Out-of-range slots and axes read 0 and ignore writes.
    input.SetJoystickAxis(12, 0, 1);
    input.SetJoystickAxis(1, 20, 1);
    input.SetJoystickAxis(-1, 0, 1);
    EXPECT_EQ(input.GetJoystickAxis(12, 0), 0.0f);
    EXPECT_EQ(input.GetJoystickAxis(1, 20), 0.0f);

    // "Horizontal" of the joystick: dead 0.19, sensitivity 1.
    InputAxis& stick = FirstAxis(input, "Horizontal", InputAxis::kJoystickAxis);
    // 0.19 lies exactly on the edge of the dead zone and still gives 0. For 1.5 the rescale gives
    // 1.31 / 0.81, about 1.62, which is cut to 1.
    const struct
    {
        float raw, value;
    } rows[] = {{0.19f, 0.0f}, {-0.1f, 0.0f}, {0.595f, 0.5f}, {-0.595f, -0.5f}, {1.5f, 1.0f}, {-1.5f, -1.0f}};
    for (const auto& row : rows)
    {
        input.SetJoystickAxis(1, 0, row.raw);
        input.ProcessInput(kInputTestDt);
        EXPECT_NEAR(stick.value, row.value, 1e-5f) << row.raw;
        // The field keeps the joystick reading before dead zone and clamping, while GetRawValue
        // answers the processed value for this type.
        EXPECT_FLOAT_EQ(stick.rawValue, row.raw);
    }
    // "Vertical" of the joystick is inverted.
    input.SetJoystickAxis(1, 1, 0.595f);
    input.ProcessInput(kInputTestDt);
    EXPECT_NEAR(FirstAxis(input, "Vertical", InputAxis::kJoystickAxis).value, -0.5f, 1e-5f);
}

TEST(InputManager, ButtonsAndMouseAxes)
{
    InputManager& input = MakeInputManagerForTests();
    // The negative keys count for GetButtonDown.
    input.SetKeyState(Key("left"), true);
    // No ProcessInput has run yet: GetButtonDown looks at the down set itself, not at the
    // evaluated axis.
    EXPECT_TRUE(input.GetButtonDown("Horizontal"));
    EXPECT_FALSE(input.GetButtonDown("Vertical"));
    input.InputEndFrame();
    EXPECT_FALSE(input.GetButtonDown("Horizontal"));

    // Mouse 0 pressed and released before the evaluation holds "Fire1" for that frame.
    input.SetKeyState(Key("mouse 0"), true);
    input.SetKeyState(Key("mouse 0"), false);
    input.ProcessInput(kInputTestDt);
    EXPECT_EQ(FirstAxis(input, "Fire1", InputAxis::kKeyOrButton).rawValue, 1.0f);
    EXPECT_TRUE(input.GetButtonDown("Fire1"));
    EXPECT_TRUE(input.GetMouseButton(0));
    EXPECT_TRUE(input.GetMouseButtonUp(0));

    input.SetMouseDelta(Vector2f(20, -10));
    input.SetMouseScrollDelta(Vector2f(3, 2));
    input.ProcessInput(kInputTestDt);
    // The factor is 0.1: 20 gives 2 and -10 gives -1. The wheel axis takes the vertical scroll, 2
    // * 0.1 = 0.2; the horizontal 3 plays no part.
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 2.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), -1.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse ScrollWheel"), 0.2f);
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Mouse ScrollWheel"), 0.2f); // raw of a mouse axis is its value

    input.SetJoystickAxis(2, 0, 0.7f);
    input.SetKeyState(Key("up"), true);
    input.ProcessInput(kInputTestDt);
    // Nothing is evaluated between this call and the checks, so the axes must be zeroed by the
    // reset itself and not by a later update.
    input.ResetInput();
    EXPECT_EQ(input.GetAxisRaw("Vertical"), 0.0f);
    EXPECT_EQ(input.GetJoystickAxis(2, 0), 0.0f);
    EXPECT_FALSE(input.GetKey(Key("up")));
    for (const InputAxis& axis : input.GetAxes())
        EXPECT_EQ(axis.value, 0.0f) << axis.m_Name;
}

TEST(InputManager, StoredAxesKeepButtonsAsNames)
{
    InputManager& input = MakeInputManagerForTests();
    ASSERT_EQ(input.GetAxes().size(), 18u);
    // A code without a name is stored as the empty string and reads back as 0.
    input.GetAxes()[0].altNegativeButton = 37;
    const std::vector<uint8_t> bytes = WriteObjectBytes(input);

    InputBytesReader reader{bytes};
    // The stream starts with the number of axes; then come the first axis's name and its two
    // descriptive names, both empty.
    ASSERT_EQ(reader.Int(), 18);
    EXPECT_EQ(reader.String(), "Horizontal");
    EXPECT_EQ(reader.String(), "");
    EXPECT_EQ(reader.String(), "");
    // Negative, positive, alt negative, alt positive.
    EXPECT_EQ(reader.String(), "left");
    EXPECT_EQ(reader.String(), "right");
    EXPECT_EQ(reader.String(), "");
    EXPECT_EQ(reader.String(), "d");

    // This destroys the manager behind input, so from here on only the bytes taken earlier may be
    // used.
    InputManager& loaded = MakeInputManagerForTests();
    // Removes the default axes, so that the 18 found below must come from the stream.
    loaded.GetAxes().clear();
    EXPECT_EQ(ReadObjectBytes(loaded, bytes), bytes.size());
    ASSERT_EQ(loaded.GetAxes().size(), 18u);
    const InputAxis& horizontal = loaded.GetAxes()[0];
    EXPECT_EQ(horizontal.negativeButton, Key("left"));
    EXPECT_EQ(horizontal.positiveButton, Key("right"));
    EXPECT_EQ(horizontal.altNegativeButton, 0);
    EXPECT_EQ(horizontal.altPositiveButton, Key("d"));
    EXPECT_TRUE(horizontal.snap);
    // Index 10 is the second "Vertical": the nine key and mouse axes come first, then the
    // joystick's "Horizontal" at 9.
    const InputAxis& vertical = loaded.GetAxes()[10];
    EXPECT_EQ(vertical.type, InputAxis::kJoystickAxis);
    EXPECT_EQ(vertical.axis, 1);
    EXPECT_TRUE(vertical.invert);
    EXPECT_FLOAT_EQ(vertical.dead, 0.19f);
    // Holds even though code 37 came back as 0, since both are written as the empty string.
    EXPECT_EQ(WriteObjectBytes(loaded), bytes);
    // The order matters beyond storage: among axes of one name and equal magnitude, the earlier
    // one answers.
    const char* const names[18] = {"Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Mouse X",
                                   "Mouse Y", "Mouse ScrollWheel", "Horizontal", "Vertical", "Fire1", "Fire2",
                                   "Fire3", "Jump", "Submit", "Submit", "Cancel"};
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(loaded.GetAxes()[size_t(i)].m_Name, names[i]);
}
