#pragma once

// Game pads from the Linux joystick devices ("js0", "js1", ... of a folder, /dev/input by default),
// read without waiting once a frame after the touches are published. Pad i is joystick i + 1: its
// sticks are axes 0-3 (y down positive), its buttons the keys "joystick J button B" and "joystick button
// B" (d-pad 4-7, A 14, B 13, Y 12, X 15, shoulders 8 and 9, triggers 10 and 11); its start button reads
// as button 0 held for one frame. The layout is the common one of the kernel's pad drivers.

#include <string>
#include <vector>

class GamepadReader
{
public:
    explicit GamepadReader(std::string folder = "/dev/input");
    ~GamepadReader();
    GamepadReader(const GamepadReader&) = delete;
    GamepadReader& operator=(const GamepadReader&) = delete;

    // Reads what every pad sent since the last update and reports the pads' state.
    void Update();
    int GetPadCount() const { return int(m_Pads.size()); }

private:
    struct Pad
    {
        int fd = -1;
        float axes[8] = {};
        bool buttons[16] = {};
        bool startPressed = false;
    };
    void Open();
    void Report(int joystick, Pad& pad);

    std::string m_Folder;
    std::vector<Pad> m_Pads;
    bool m_Opened = false;
};

GamepadReader& GetGamepads();
