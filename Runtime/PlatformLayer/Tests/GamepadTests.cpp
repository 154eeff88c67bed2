#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <string>

#include "Foundation/Testing/TemporaryFolder.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/PlatformLayer/Gamepads.h"

namespace
{
// Keys by name (every name gets its own code) and the joystick axes.
class RecordingPadInput : public IInput
{
public:
    int StringToKey(const char* name) override
    {
        auto it = codes.find(name);
        if (it != codes.end())
            return it->second;
        const int code = int(codes.size()) + 1000;
        codes[name] = code;
        return code;
    }
    void SetKeyState(int code, bool down) override { keys[code] = down; }
    void SetJoystickAxis(int slot, int axis, float value) override { axes[{slot, axis}] = value; }
    bool Key(const std::string& name) { return keys[StringToKey(name.c_str())]; }

    std::map<std::string, int> codes;
    std::map<int, bool> keys;
    std::map<std::pair<int, int>, float> axes;
};

// A fake joystick device: the kernel's 8-byte events appended to a file.
void AppendJoystickEvent(const std::string& path, uint8_t type, uint8_t number, int16_t value)
{
    struct
    {
        uint32_t time;
        int16_t value;
        uint8_t type;
        uint8_t number;
    } event{0, value, type, number};
    std::ofstream(path, std::ios::binary | std::ios::app).write(reinterpret_cast<const char*>(&event), sizeof(event));
}
} // namespace

TEST(Gamepads, APadsSticksAndButtonsReachTheInputAndStartIsButtonZeroForOneFrame)
{
    TemporaryFolder folder;
    const std::string pad0 = folder.Path() + "/js0";
    const std::string pad1 = folder.Path() + "/js1";
    AppendJoystickEvent(pad0, 0x81, 0, 0); // the driver's initial state
    AppendJoystickEvent(pad1, 0x81, 0, 0);
    AppendJoystickEvent(pad0, 0x02, 0, 32767);  // left stick right
    AppendJoystickEvent(pad0, 0x02, 4, -32767); // right stick up
    AppendJoystickEvent(pad0, 0x02, 7, -32767); // d-pad up
    AppendJoystickEvent(pad0, 0x01, 0, 1);      // A
    AppendJoystickEvent(pad0, 0x01, 7, 1);      // start
    AppendJoystickEvent(pad0, 0x01, 7, 0);
    AppendJoystickEvent(pad1, 0x01, 3, 1); // Y on the second pad

    RecordingPadInput input;
    SetIInput(&input);
    GamepadReader pads(folder.Path());
    pads.Update();
    EXPECT_EQ(2, pads.GetPadCount());
    EXPECT_FLOAT_EQ(1.0f, (input.axes[{1, 0}]));
    EXPECT_FLOAT_EQ(-1.0f, (input.axes[{1, 3}]));
    EXPECT_TRUE(input.Key("joystick 1 button 4"));
    EXPECT_TRUE(input.Key("joystick 1 button 14"));
    EXPECT_TRUE(input.Key("joystick 1 button 0"));
    EXPECT_TRUE(input.Key("joystick 2 button 12"));
    EXPECT_FALSE(input.Key("joystick 2 button 14"));
    EXPECT_TRUE(input.Key("joystick button 12")); // the key every pad shares

    AppendJoystickEvent(pad0, 0x01, 0, 0); // A released
    pads.Update();
    EXPECT_FALSE(input.Key("joystick 1 button 14"));
    EXPECT_FALSE(input.Key("joystick 1 button 0")); // start held for one frame only
    EXPECT_TRUE(input.Key("joystick 1 button 4"));  // the d-pad stays up
    SetIInput(nullptr);
}
