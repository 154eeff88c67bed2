/*
 * Holds the raw state of keys, mouse and joysticks and turns it into named axes once per frame.
 * The platform side feeds state in through setters such as SetKeyState, ProcessInput then updates
 * the axes from it, scripts read axes and buttons by name, and InputEndFrame drops what lasts for
 * one frame only. Axes are saved with their keys as names, so the shared name table built by
 * InitializeClass must exist before a manager is created, loaded or saved. Several axes may share
 * a name, and lookups then combine them.
 */
#include "Runtime/Input/InputManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// A two-way table between key codes and key names. Adding a code or a name again replaces the
// earlier entry in that direction, so both must stay unique for names to survive a save and load.
struct KeyNameTable
{
    std::map<int, EngineString> names;
    std::map<EngineString, int> codes;

    void Add(int code, const char* name)
    {
        names[code] = name;
        codes[name] = code;
    }
};

// Shared by all managers and null outside the span from InitializeClass to CleanupClass. Lookups
// made in that state return 0 or an empty string.
KeyNameTable* gKeyNames = nullptr;

void BuildKeyNames(KeyNameTable& table)
{
    const struct
    {
        int code;
        const char* name;
    } named[] = {
        {8, "backspace"},    {9, "tab"},          {12, "clear"},        {13, "return"},      {19, "pause"},
        {27, "escape"},      {32, "space"},       {127, "delete"},      {266, "[.]"},        {267, "[/]"},
        {268, "[*]"},        {269, "[-]"},        {270, "[+]"},         {271, "enter"},      {272, "equals"},
        {273, "up"},         {274, "down"},       {275, "right"},       {276, "left"},       {277, "insert"},
        {278, "home"},       {279, "end"},        {280, "page up"},     {281, "page down"},  {300, "numlock"},
        {301, "caps lock"},  {302, "scroll lock"}, {303, "right shift"}, {304, "left shift"}, {305, "right ctrl"},
        {306, "left ctrl"},  {307, "right alt"},  {308, "left alt"},    {309, "right cmd"},  {310, "left cmd"},
        {311, "left super"}, {312, "right super"}, {313, "alt gr"},     {314, "compose"},    {315, "help"},
        {316, "print screen"}, {317, "sys req"},  {318, "break"},       {319, "menu"},       {320, "power"},
        {321, "euro"},       {322, "undo"},
    };
    for (const auto& row : named)
        table.Add(row.code, row.name);
    // Printable characters named by themselves: 33 to 64 except '%', 91 to 96, and the lower-case letters.
    for (int c = 33; c <= 122; ++c)
    {
        // 37 is '%' and 65 to 90 are the upper-case letters. They get no name, so StringToKey
        // returns 0 for them, as for any unknown name.
        if (c == 37 || (c >= 65 && c <= 90))
            continue;
        const char text[2] = {char(c), 0};
        table.Add(c, text);
    }
    char text[32];
    for (int n = 0; n < 96; ++n)
    {
        std::snprintf(text, sizeof(text), "world %d", n);
        // Fills codes 160 to 255: "world 0" is 160 and "world 95" is 255.
        table.Add(160 + n, text);
    }
    for (int n = 0; n < 10; ++n)
    {
        std::snprintf(text, sizeof(text), "[%d]", n);
        // The keypad digits take 256 to 265, directly below "[.]" at 266 in the table above.
        table.Add(256 + n, text);
    }
    for (int n = 1; n <= 15; ++n)
    {
        std::snprintf(text, sizeof(text), "f%d", n);
        // The count starts at 1, so "f1" is 282 and "f15" is 296, just after "page down" at 281.
        table.Add(281 + n, text);
    }
    for (int b = 0; b <= 6; ++b)
    {
        std::snprintf(text, sizeof(text), "mouse %d", b);
        table.Add(kMouseButtonKeyBase + b, text);
    }
    for (int b = 0; b < 20; ++b)
    {
        std::snprintf(text, sizeof(text), "joystick button %d", b);
        // These names carry no joystick number and fill the first 20 codes from the base, in
        // effect joystick 0 of the layout below.
        table.Add(kJoystickButtonKeyBase + b, text);
    }
    for (int j = 1; j <= 11; ++j)
        for (int b = 0; b < 20; ++b)
        {
            std::snprintf(text, sizeof(text), "joystick %d button %d", j, b);
            // Each joystick has a block of 20 codes. Joystick 2 button 3 is the base plus 43, and
            // joystick 11 button 19 is the base plus 239.
            table.Add(kJoystickButtonKeyBase + 20 * j + b, text);
        }
}

// Guards the key sets, which are indexed directly by code. Codes can come from the platform or
// from scripts, so each access checks here first.
bool ValidKey(int code) { return code >= 0 && code < kKeyCodeCount; }

// The default axes of a new or reset manager.
void AppendDefaultAxes(std::vector<InputAxis>& axes)
{
    // Names are resolved as the axes are made. If the name table were not built yet, every default
    // key would silently become 0.
    auto key = [](const char* name) { return StringToKey(name); };
    auto add = [&axes](const char* name) -> InputAxis& {
        axes.emplace_back(EngineString(name));
        // The reference is valid only until the next add, because growing the vector may move its
        // elements.
        return axes.back();
    };
    add("Horizontal").MakeKeyAxis(key("right"), key("left"), key("d"), key("a"));
    add("Vertical").MakeKeyAxis(key("up"), key("down"), key("w"), key("s"));
    add("Fire1").MakeButton(key("left ctrl"), key("mouse 0"));
    add("Fire2").MakeButton(key("left alt"), key("mouse 1"));
    add("Fire3").MakeButton(key("left cmd"), key("mouse 2"));
    // A 0 stands for no alternative key. It is also what StringToKey returns for a name it does
    // not know.
    add("Jump").MakeButton(key("space"), 0);
    add("Mouse X").MakeMouseAxis(0);
    add("Mouse Y").MakeMouseAxis(1);
    add("Mouse ScrollWheel").MakeMouseAxis(2);
    // Repeats the name of the key axis above on purpose: GetAxis returns whichever of the two is
    // pushed further.
    add("Horizontal").MakeJoystickAxis(0);
    InputAxis& vertical = add("Vertical");
    vertical.MakeJoystickAxis(1);
    // Has to follow MakeJoystickAxis, which sets invert to false.
    vertical.invert = true;
    add("Fire1").MakeButton(key("joystick button 0"), 0);
    add("Fire2").MakeButton(key("joystick button 1"), 0);
    add("Fire3").MakeButton(key("joystick button 2"), 0);
    add("Jump").MakeButton(key("joystick button 3"), 0);
    add("Submit").MakeButton(key("return"), key("joystick button 0"));
    add("Submit").MakeButton(key("enter"), key("space"));
    add("Cancel").MakeButton(key("escape"), key("joystick button 1"));
}
} // namespace

int StringToKey(const EngineString& name)
{
    if (gKeyNames == nullptr)
        return 0;
    // An unknown name is not reported as an error; it gives 0, the same as no key.
    auto found = gKeyNames->codes.find(name);
    return found != gKeyNames->codes.end() ? found->second : 0;
}

EngineString KeyToString(int code)
{
    if (gKeyNames == nullptr)
        return EngineString();
    auto found = gKeyNames->names.find(code);
    return found != gKeyNames->names.end() ? found->second : EngineString();
}

InputAxis::InputAxis(const EngineString& name) : m_Name(name) {}

// With sensitivity and gravity at 3, a held key takes a third of a second to go from 0 to 1. At a
// frame time of 0.02 each frame adds 0.06.
void InputAxis::MakeKeyAxis(int positive, int negative, int altPositive, int altNegative)
{
    positiveButton = positive;
    negativeButton = negative;
    altPositiveButton = altPositive;
    altNegativeButton = altNegative;
    type = kKeyOrButton;
    gravity = 3;
    sensitivity = 3;
    snap = true;
}

void InputAxis::MakeButton(int positive, int altPositive)
{
    positiveButton = positive;
    altPositiveButton = altPositive;
    negativeButton = 0;
    altNegativeButton = 0;
    type = kKeyOrButton;
    // Large enough to make the axis act as a switch: at a frame time of 0.02 the step is 20, which
    // Update caps at 1, so full value is reached in one frame and lost in one.
    gravity = 1000;
    sensitivity = 1000;
    snap = false;
}

// Update reads axis 0 as mouse x, 1 as mouse y, 3 as horizontal scroll and any other number as
// vertical scroll, which is why the scroll wheel uses 2.
void InputAxis::MakeMouseAxis(int axisNumber)
{
    axis = axisNumber;
    type = kMouseMovement;
    dead = 0;
    sensitivity = 0.1f;
}

void InputAxis::MakeJoystickAxis(int axisNumber)
{
    axis = axisNumber;
    type = kJoystickAxis;
    gravity = 0;
    dead = 0.19f;
    sensitivity = 1;
    snap = false;
    invert = false;
}

// Computes this frame's value and raw value from the manager's state. Key axes build on last
// frame's value, while joystick and mouse axes are worked out afresh.
void InputAxis::Update(const InputManager& input, float dt)
{
    // The stored value is already inverted, so the inversion is undone before smoothing and
    // applied again at the end. Example: an inverted key axis stored as -0.5 becomes 0.5, rises by
    // 0.06 to 0.56 and is stored as -0.56. Without this, the step and the snap test would see the
    // wrong sign.
    if (invert)
        value = -value;
    switch (type)
    {
    case kJoystickAxis:
    {
        const float raw = input.GetJoystickAxis(joyNum, axis);
        rawValue = raw;
        // Values inside the dead zone become 0, and the rest is rescaled so that movement starts
        // from 0 at its edge and does not jump. With sensitivity 1 and dead 0.19, a raw -0.7 gives
        // -(0.7 - 0.19) / 0.81, about -0.63.
        const float v = raw * sensitivity;
        if (v > 1)
            value = 1;
        else if (v < -1)
            value = -1;
        else if (-dead < v && v < dead)
            value = 0;
        else if (v > 0)
            value = (v - dead) / (1 - dead);
        else
            value = -((-v - dead) / (1 - dead));
        break;
    }
    case kMouseMovement:
    {
        float d;
        if (axis == 0)
            d = input.GetMouseDelta().x;
        else if (axis == 1)
            d = input.GetMouseDelta().y;
        else if (axis == 3)
            d = input.GetMouseScrollDelta().x;
        else
            d = input.GetMouseScrollDelta().y;
        rawValue = d;
        // Neither clamped nor multiplied by dt, since the delta is already the movement of this
        // frame. A delta of 3 at sensitivity 0.1 gives 0.3, and fast movement can exceed 1.
        value = d * sensitivity;
        break;
    }
    case kKeyOrButton:
    {
        const bool pos = input.GetKey(positiveButton) || input.GetKey(altPositiveButton);
        const bool neg = input.GetKey(negativeButton) || input.GetKey(altNegativeButton);
        rawValue = 0;
        // With both directions held the raw value is 0 and the smoothed value stays where it is,
        // without falling back. The break leaves only the switch, so the inversion at the end
        // still runs.
        if (pos && neg)
            break;
        if (pos)
        {
            // Snap spends this frame on dropping to 0; the climb in the new direction starts with
            // the next one.
            if (snap && value < 0)
                value = 0;
            else
            {
                value += dt * sensitivity;
                // Without snap, gravity helps while the value is still on the other side. From
                // -0.5, with both rates at 3 and dt 0.02, it goes to -0.44 and then to -0.38.
                if (value < 0)
                    value += dt * gravity;
            }
            value = std::min(value, 1.0f);
            rawValue = 1;
        }
        else if (neg)
        {
            if (snap && value > 0)
                value = 0;
            else
            {
                value -= dt * sensitivity;
                if (value > 0)
                    value -= dt * gravity;
            }
            value = std::max(value, -1.0f);
            rawValue = -1;
        }
        else if (gravity != 0)
        {
            // With no key held the value drifts back to 0 and stops there without crossing: 0.04
            // with a step of 0.06 becomes 0 and not -0.02. A gravity of 0 leaves the value where
            // it was.
            if (value > 0)
                value = std::max(value - dt * gravity, 0.0f);
            else if (value < 0)
                value = std::min(value + dt * gravity, 0.0f);
        }
        break;
    }
    default:
        break;
    }
    if (invert)
    {
        value = -value;
        rawValue = -rawValue;
    }
}

template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    // The order of the calls below is the order of the stored data, so moving one changes the
    // format. The running value and raw value are not stored.
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    // The buttons are stored by name, in an order other than the fields'.
    int32_t* const buttons[4] = {&negativeButton, &positiveButton, &altNegativeButton, &altPositiveButton};
    // Must stay in step with the pointers above, since the same index picks both the field and its
    // stored name.
    const char* const names[4] = {"negativeButton", "positiveButton", "altNegativeButton", "altPositiveButton"};
    for (int i = 0; i < 4; ++i)
    {
        EngineString name;
        // When writing, the code becomes its name. A code without a name is lost this way and
        // reads back as 0.
        if constexpr (!TransferFunction::kIsReading)
            name = KeyToString(*buttons[i]);
        transfer.Transfer(name, names[i], 0x800);
        if constexpr (TransferFunction::kIsReading)
            *buttons[i] = StringToKey(name);
    }
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity", 0x800);
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    // The two bools before this take less than a full word, so the stream is padded before the
    // type that follows.
    transfer.Align();
    transfer.Transfer(type, "type", 0x800);
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
}

void InputManager::RegisterClass() { RegisterObjectClass<InputManager>(kConcreteClass); }

void InputManager::InitializeClass()
{
    // Keeps a second call from replacing, and so leaking, the existing table.
    if (gKeyNames != nullptr)
        return;
    gKeyNames = new KeyNameTable;
    BuildKeyNames(*gKeyNames);
}

void InputManager::CleanupClass()
{
    delete gKeyNames;
    // Set to null so that later lookups fail quietly and InitializeClass can build the table
    // again.
    gKeyNames = nullptr;
}

InputManager::InputManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_JoystickAxes(kJoystickSlotCount, std::vector<float>(kJoystickAxisCount, 0.0f))
{
    // A new manager is usable before anything is loaded into it.
    AddDefaultAxes();
}

void InputManager::AddDefaultAxes() { AppendDefaultAxes(m_Axes); }

void InputManager::Reset()
{
    Super::Reset();
    // Must come before the defaults are added, or they would be appended to the old axes: 18 would
    // become 36.
    m_Axes.clear();
    m_CompositionString.clear();
    AddDefaultAxes();
}

void InputManager::CheckConsistency()
{
    Super::CheckConsistency();
    // Loading replaces the axes but not their running values, so input starts again from rest.
    ResetInput();
}

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // Only the axis setup is saved. Key, mouse and joystick state belongs to the running session.
    transfer.Transfer(m_Axes, "m_Axes", 0x800);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(InputManager)

void InputManager::SetKeyState(int code, bool down)
{
    // The platform may report codes this table has no place for; they would write outside the sets.
    if (!ValidKey(code))
        return;
    if (down)
    {
        // The down event is recorded only when the key was not yet held, so repeated press reports
        // for a held key do not count as new presses.
        if (!m_KeysHeld[size_t(code)])
            m_KeysDown[size_t(code)] = true;
        m_KeysHeld[size_t(code)] = true;
    }
    else
    {
        // A release without an earlier press records no up event.
        if (m_KeysHeld[size_t(code)])
            m_KeysUp[size_t(code)] = true;
        m_KeysHeld[size_t(code)] = false;
    }
}

bool InputManager::GetKey(int code) const
{
    // Including this frame's presses means a key pressed and released within one frame still reads
    // as held until InputEndFrame, so a quick tap is not missed.
    return ValidKey(code) && (m_KeysHeld[size_t(code)] || m_KeysDown[size_t(code)]);
}

bool InputManager::GetKeyDown(int code) const { return ValidKey(code) && m_KeysDown[size_t(code)]; }
bool InputManager::GetKeyUp(int code) const { return ValidKey(code) && m_KeysUp[size_t(code)]; }

void InputManager::SetJoystickAxis(int slot, int axisNumber, float value)
{
    if (slot < 0 || size_t(slot) >= m_JoystickAxes.size())
        return;
    std::vector<float>& axes = m_JoystickAxes[size_t(slot)];
    if (axisNumber < 0 || size_t(axisNumber) >= axes.size())
        return;
    axes[size_t(axisNumber)] = value;
}

float InputManager::GetJoystickAxis(int slot, int axisNumber) const
{
    // Slot and axis numbers can come straight from loaded axes, so numbers outside the table read
    // as a centred stick.
    if (slot < 0 || size_t(slot) >= m_JoystickAxes.size())
        return 0;
    const std::vector<float>& axes = m_JoystickAxes[size_t(slot)];
    if (axisNumber < 0 || size_t(axisNumber) >= axes.size())
        return 0;
    return axes[size_t(axisNumber)];
}

// Returns the value furthest from 0 among axes with this name, sign included: 0.3 from keys and
// -0.63 from a joystick give -0.63. On a tie the earlier axis wins, and an unknown name gives 0.
float InputManager::GetAxis(const EngineString& name) const
{
    float result = 0;
    for (const InputAxis& axis : m_Axes)
        if (axis.m_Name == name && std::fabs(axis.value) > std::fabs(result))
            result = axis.value;
    return result;
}

float InputManager::GetAxisRaw(const EngineString& name) const
{
    float result = 0;
    for (const InputAxis& axis : m_Axes)
        if (axis.m_Name == name && std::fabs(axis.GetRawValue()) > std::fabs(result))
            result = axis.GetRawValue();
    return result;
}

bool InputManager::GetButtonDown(const EngineString& name) const
{
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.type != InputAxis::kKeyOrButton || axis.m_Name != name)
            continue;
        // Negative buttons count as well, so pressing "left" triggers the button "Horizontal" just
        // as "right" does.
        if (GetKeyDown(axis.positiveButton) || GetKeyDown(axis.negativeButton) || GetKeyDown(axis.altPositiveButton) ||
            GetKeyDown(axis.altNegativeButton))
            return true;
    }
    return false;
}

void InputManager::ProcessInput()
{
    TimeManager* time = GetTimeManagerPtr();
    // With no time manager dt is 0: joystick and mouse axes still update, but key axes do not move
    // gradually.
    ProcessInput(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void InputManager::ProcessInput(float dt)
{
    if (!m_JoystickAxes.empty())
    {
        // Slot 0 is the combination of the other joysticks and is rebuilt here, so a value set on
        // it directly does not last. For each axis the strongest value wins: 0.4 from slot 1 and
        // -0.9 from slot 2 give -0.9.
        std::vector<float>& combined = m_JoystickAxes[0];
        std::fill(combined.begin(), combined.end(), 0.0f);
        for (size_t j = 1; j < m_JoystickAxes.size(); ++j)
        {
            const std::vector<float>& slot = m_JoystickAxes[j];
            const size_t count = std::min(slot.size(), combined.size());
            for (size_t i = 0; i < count; ++i)
                if (std::fabs(slot[i]) > std::fabs(combined[i]))
                    combined[i] = slot[i];
        }
    }
    // Runs after the combining, because axes with joyNum 0 read slot 0.
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, dt);
}

// Clears what describes a single frame and must run after scripts have read it. Held keys,
// joystick positions and axis values stay, as they remain true until they change.
void InputManager::InputEndFrame()
{
    m_KeysDown.reset();
    m_KeysUp.reset();
    m_MouseDelta = Vector2f(0, 0);
    m_ScrollDelta = Vector2f(0, 0);
    m_InputString.clear();
}

void InputManager::ResetInput()
{
    for (InputAxis& axis : m_Axes)
    {
        axis.value = 0;
        axis.rawValue = 0;
    }
    // Held keys are forgotten without an up event. If one is released later, SetKeyState finds it
    // not held and records no release.
    m_KeysHeld.reset();
    m_KeysDown.reset();
    m_KeysUp.reset();
    for (std::vector<float>& slot : m_JoystickAxes)
        std::fill(slot.begin(), slot.end(), 0.0f);
    m_MouseDelta = Vector2f(0, 0);
    m_ScrollDelta = Vector2f(0, 0);
}

InputManager& GetInputManager()
{
    return static_cast<InputManager&>(GetManagerFromContext(ManagerContext::kInputManager));
}

// For callers that may run without an input manager, such as the script bindings, which test the
// result for null.
InputManager* GetInputManagerPtr()
{
    return static_cast<InputManager*>(GetManagerPtrFromContext(ManagerContext::kInputManager));
}
