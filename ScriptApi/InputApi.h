#pragma once

// The script-facing input and screen classes: Input with its Touch value, Screen, the internal-call
// members of TouchScreenKeyboard and Event (the rest of those two belongs to the immediate-mode GUI).

#include <cstdint>

#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/Object.h"
#include "ScriptApi/Vectors.h"

namespace System
{
struct String;
struct Array;
}
namespace Script
{
struct Image;
}

namespace ZanthEngine
{
enum class TouchPhase : int32_t
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Canceled = 4,
};

enum class IMECompositionMode : int32_t
{
    Auto = 0,
    On = 1,
    Off = 2,
};

// One touch of the current input frame (40 bytes, filled in place by the engine).
struct Touch
{
    int32_t m_FingerId;
    Vector2 m_Position;
    Vector2 m_RawPosition;
    Vector2 m_PositionDelta;
    float m_TimeDelta;
    int32_t m_TapCount;
    TouchPhase m_Phase;

    int32_t get_fingerId() const { return m_FingerId; }
    Vector2 get_position() const { return m_Position; }
    Vector2 get_deltaPosition() const { return m_PositionDelta; }
    TouchPhase get_phase() const { return m_Phase; }
};

struct Input
{
    static float GetAxisRaw(System::String* axisName);
    static bool GetButtonDown(System::String* buttonName);
    // Mouse button b is key 323 + b; held also in the frame it went down.
    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonDown(int32_t button);
    static bool GetMouseButtonUp(int32_t button);
    // Pixels, y from the bottom; z 0.
    static Vector3 get_mousePosition();
    static Vector3 get_mouseScrollDelta();
    static void INTERNAL_get_mousePosition(Vector3& value);
    static void INTERNAL_get_mouseScrollDelta(Vector3& value);
    static bool get_mousePresent() { return false; }
    static bool get_touchSupported() { return true; }
    static int32_t get_touchCount();
    // ZanthException "Index out of bounds." outside 0 .. count - 1, "Internal error." when unreadable.
    static Touch GetTouch(int32_t index);
    static void INTERNAL_GetTouch(int32_t index, Touch& touch);
    static System::Array* get_touches();
    static void set_imeCompositionMode(IMECompositionMode mode);
    static System::String* get_compositionString();
    static void set_compositionCursorPos(Vector2 value) { INTERNAL_set_compositionCursorPos(value); }
    static void INTERNAL_set_compositionCursorPos(Vector2& value);
};

enum class ScreenOrientation : int32_t
{
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5,
    Landscape = 6,
};

struct Resolution
{
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_RefreshRate;

    int32_t get_width() const { return m_Width; }
    void set_width(int32_t value) { m_Width = value; }
    int32_t get_height() const { return m_Height; }
    void set_height(int32_t value) { m_Height = value; }
    int32_t get_refreshRate() const { return m_RefreshRate; }
    void set_refreshRate(int32_t value) { m_RefreshRate = value; }
};

struct Screen
{
    static int32_t get_width();
    static int32_t get_height();
    static float get_dpi();
    static void set_orientation(ScreenOrientation value);
};

enum class TouchScreenKeyboardType : int32_t
{
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
};

struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};

// The one on-screen keyboard; m_Ptr holds what is needed to show it again.
struct TouchScreenKeyboard : System::Object
{
    void* m_Ptr;

    void Ctor(System::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline,
              bool secure, bool alert, System::String* textPlaceholder);
    void TouchScreenKeyboard_InternalConstructorHelper(TouchScreenKeyboard_InternalConstructorHelperArguments& arguments,
                                                       System::String* text, System::String* textPlaceholder);
    // Each opening makes a new handle and shows the keyboard in place of what it showed before.
    static TouchScreenKeyboard* Open(System::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                     bool multiline, bool secure, bool alert, System::String* textPlaceholder);
    static TouchScreenKeyboard* Open(System::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                     bool multiline, bool secure);
    static TouchScreenKeyboard* Open(System::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                     bool multiline);
    // The player always reports the phone platform, which has the keyboard.
    static bool get_isSupported() { return true; }
    void Destroy();
    void Finalize() { Destroy(); }
    System::String* get_text();
    void set_text(System::String* value);
    static void set_hideInput(bool value);
    bool get_active();
    void set_active(bool value);
    bool get_done();
    bool get_wasCanceled();
};

// A colour or depth buffer of a render target; the displays fill only the native pointer.
struct RenderBuffer
{
    int32_t m_RenderTextureInstanceID;
    void* m_BufferPtr;
};

// One screen of the device (0: the main screen before the platform's first display list).
struct Display : System::Object
{
    void* nativeDisplay;

    struct DisplaysUpdatedDelegate : System::MulticastDelegate
    {
    };

    static System::Array* displays;
    static Display* _mainDisplay;
    static DisplaysUpdatedDelegate* onDisplaysUpdated;

    void Ctor() { nativeDisplay = nullptr; }
    void Ctor(void* native) { nativeDisplay = native; }
    static void Cctor();
    static Display* get_main() { return _mainDisplay; }
    int32_t get_systemWidth();
    int32_t get_systemHeight();
    int32_t get_renderingWidth();
    int32_t get_renderingHeight();
    RenderBuffer get_colorBuffer();
    RenderBuffer get_depthBuffer();
    void Activate() { ActivateDisplayImpl(nativeDisplay); }
    void SetRenderingResolution(int32_t width, int32_t height) { SetRenderingResolutionImpl(nativeDisplay, width, height); }
    static void add_onDisplaysUpdated(DisplaysUpdatedDelegate* handler);
    static void remove_onDisplaysUpdated(DisplaysUpdatedDelegate* handler);
    // Called by the engine: one display per handle, the first the main one (an empty array raises
    // IndexOutOfRangeException after the list was replaced); and the update event.
    static void RecreateDisplayList(System::Array* nativeDisplay);
    static void FireDisplaysUpdated();

    static void GetSystemExtImpl(void* nativeDisplay, int32_t& width, int32_t& height);
    static void GetRenderingExtImpl(void* nativeDisplay, int32_t& width, int32_t& height);
    static void GetRenderingBuffersImpl(void* nativeDisplay, RenderBuffer& color, RenderBuffer& depth);
    static void SetRenderingResolutionImpl(void* nativeDisplay, int32_t width, int32_t height);
    static void ActivateDisplayImpl(void* nativeDisplay);
};

// The managed face of a GUI input event record (m_Ptr); these are its internal-call members.
struct Event : System::Object
{
    void* m_Ptr;

    // The current event and the one master event the engine fills for every GUI pass (members of the
    // immediate-mode GUI, ScriptApi/IMGUI).
    static Event* s_Current;
    static Event* s_MasterEvent;
    static Event* get_current() { return s_Current; }
    static void set_current(Event* value);
    static void Internal_MakeMasterEventCurrent();
    Vector2 get_mousePosition();
    Vector2 get_delta();
    bool get_isKey();
    bool get_isMouse();
    int32_t GetHashCode();
    bool Equals(System::Object* obj);
    System::String* ToString();

    void Ctor() { Init(); }
    void Init();
    void Cleanup();
    void Finalize() { Cleanup(); }
    int32_t get_rawType();
    int32_t get_type();
    int32_t GetTypeForControl(int32_t controlID);
    void Internal_GetMousePosition(Vector2& value);
    void Internal_GetMouseDelta(Vector2& value);
    int32_t get_modifiers();
    uint16_t get_character();
    uint16_t get_keyCode();
    System::String* get_commandName();
    void Use();
    static void Internal_SetNativeEvent(void* ptr);
    static bool PopEvent(Event* outEvent);
};

void RegisterInputApi(Script::Image* image);
} // namespace ZanthEngine
