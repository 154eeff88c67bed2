/*
 * Turns the kernel's joystick events into the engine's axis and key states. The first Update opens
 * the devices; each Update then drains the pads' queued events into their Pad records and hands
 * each record to Report, so the states are sent again even in a frame without events. Report works
 * from the record alone and sends keys through ReportButton.
 */
#include "Runtime/PlatformLayer/Gamepads.h"

#include <cstdio>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

#include "Runtime/ModuleInterfaces/InputInterface.h"

namespace
{
// The kernel's joystick event (linux/joystick.h).
struct JoystickEvent
{
    uint32_t time;
    int16_t value;
    uint8_t type;
    uint8_t number;
};
static_assert(sizeof(JoystickEvent) == 8, "the kernel's event is 8 bytes");
const uint8_t kEventButton = 0x01;
const uint8_t kEventAxis = 0x02;
const uint8_t kEventInit = 0x80;

// The kernel pad layout: buttons A, B, X, Y, left and right shoulder, back, start; axes left x, left y,
// left trigger, right x, right y, right trigger, d-pad x, d-pad y.
enum
{
    kPadA = 0,
    kPadB = 1,
    kPadX = 2,
    kPadY = 3,
    kPadLeftShoulder = 4,
    kPadRightShoulder = 5,
    kPadStart = 7
};

// Sets the state under two names: pad 2's A button drives both "joystick 2 button 14" and
// "joystick button 14".
void ReportButton(int joystick, int button, bool down)
{
    IInput& input = GetIInput();
    char name[48];
    std::snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
    input.SetKeyState(input.StringToKey(name), down);
    std::snprintf(name, sizeof(name), "joystick button %d", button);
    input.SetKeyState(input.StringToKey(name), down);
}
} // namespace

GamepadReader::GamepadReader(std::string folder) : m_Folder(std::move(folder)) {}

GamepadReader::~GamepadReader()
{
    for (Pad& pad : m_Pads)
        if (pad.fd >= 0)
            close(pad.fd);
}

void GamepadReader::Open()
{
    m_Opened = true;
    // The first number that fails to open ends the scan: with js0 and js2 present, only js0 is
    // used.
    for (int i = 0; i < 32; ++i)
    {
        const std::string path = m_Folder + "/js" + std::to_string(i);
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            break;
        Pad pad;
        pad.fd = fd;
        m_Pads.push_back(pad);
    }
}

void GamepadReader::Update()
{
    if (!m_Opened)
        Open();
    for (size_t i = 0; i < m_Pads.size(); ++i)
    {
        Pad& pad = m_Pads[i];
        JoystickEvent event;
        // The descriptor is non-blocking, so read returns -1 once the queue is empty and the loop
        // ends; without O_NONBLOCK the frame would wait for the next event.
        while (pad.fd >= 0 && read(pad.fd, &event, sizeof(event)) == ssize_t(sizeof(event)))
        {
            // On opening, the driver sends the current state as events marked kEventInit; dropping
            // that bit lets them fill the record like ordinary ones.
            const uint8_t type = uint8_t(event.type & ~kEventInit);
            if (type == kEventButton && event.number < 16)
            {
                const bool down = event.value != 0;
                // A start button already held when the device is opened does not count as a press.
                if (event.number == kPadStart && down && (event.type & kEventInit) == 0)
                    pad.startPressed = !pad.startPressed;
                pad.buttons[event.number] = down;
            }
            else if (type == kEventAxis && event.number < 8)
                pad.axes[event.number] = float(event.value) / 32767.0f;
        }
        Report(int(i) + 1, pad);
    }
}

void GamepadReader::Report(int joystick, Pad& pad)
{
    IInput& input = GetIInput();
    // The kernel's y axes grow downwards already, as the engine's joystick axes do.
    input.SetJoystickAxis(joystick, 0, pad.axes[0]);
    input.SetJoystickAxis(joystick, 1, pad.axes[1]);
    // The right stick is on the kernel's axes 3 and 4, because 2 and 5 are the triggers.
    input.SetJoystickAxis(joystick, 2, pad.axes[3]);
    input.SetJoystickAxis(joystick, 3, pad.axes[4]);
    // The d-pad comes as two axes: -32767 on axis 7 becomes -1 and holds button 4, while 0 holds
    // neither direction.
    ReportButton(joystick, 4, pad.axes[7] < -0.5f);
    ReportButton(joystick, 5, pad.axes[6] > 0.5f);
    ReportButton(joystick, 6, pad.axes[7] > 0.5f);
    ReportButton(joystick, 7, pad.axes[6] < -0.5f);
    ReportButton(joystick, 14, pad.buttons[kPadA]);
    ReportButton(joystick, 13, pad.buttons[kPadB]);
    ReportButton(joystick, 12, pad.buttons[kPadY]);
    ReportButton(joystick, 15, pad.buttons[kPadX]);
    ReportButton(joystick, 8, pad.buttons[kPadLeftShoulder]);
    ReportButton(joystick, 9, pad.buttons[kPadRightShoulder]);
    // A trigger rests at -1 and ends at 1, so it counts as pressed past half its travel.
    ReportButton(joystick, 10, pad.axes[2] > 0.0f);
    ReportButton(joystick, 11, pad.axes[5] > 0.0f);
    // A start press is button 0 for one frame; two presses before the frame cancel out.
    ReportButton(joystick, 0, pad.startPressed);
    pad.startPressed = false;
}

GamepadReader& GetGamepads()
{
    static GamepadReader gamepads;
    return gamepads;
}
