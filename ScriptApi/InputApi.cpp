/*
 * Connects script-facing input, screen, keyboard, display and event classes to engine functions
 * bound by name. Most methods only forward: the call macro takes a function type, the full name
 * and the arguments. Where a struct comes back, a private form fills a reference and a public
 * wrapper returns the local copy. Display is the exception with state of its own: a static list, a
 * main display and a delegate chain, replaced or called through separate methods. RegisterInputApi
 * publishes the classes and also sets up Display's static state, so it has to run before Display
 * is used.
 */
#include "ScriptApi/InputApi.h"

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/NativeMembers.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "ScriptApi/InternalCallValues.h"

// The touch and the keyboard's arguments are read in place as the platform layer's records.
template<> struct Script::InternalCallValue<ZanthEngine::Touch> { typedef TouchRecord Native; };
// The render buffer crosses the boundary the same way, as the display layer's record, so the
// fields of the two structs must stay in step.
template<> struct Script::InternalCallValue<ZanthEngine::RenderBuffer> { typedef DisplayBufferRecord Native; };
template<> struct Script::InternalCallValue<ZanthEngine::TouchScreenKeyboard_InternalConstructorHelperArguments>
{
    // The constructor below fills this block by position, so its field order matters on both
    // sides.
    typedef KeyboardArguments Native;
};

namespace ZanthEngine
{
// ----- Input ------------------------------------------------------------------------------------------

float Input::GetAxisRaw(System::String* axisName)
{
    // The macro also supplies the return, which is why no return statement follows. The function
    // type must agree with the engine's function, since the name alone selects it.
    ZANTH_INTERNAL_CALL(float (*)(System::String*), "ZanthEngine.Input::GetAxisRaw", axisName);
}

bool Input::GetButtonDown(System::String* buttonName)
{
    ZANTH_INTERNAL_CALL(bool (*)(System::String*), "ZanthEngine.Input::GetButtonDown", buttonName);
}

// The button number goes to the engine unchecked, here and in the two methods that follow.
bool Input::GetMouseButton(int32_t button)
{
    ZANTH_INTERNAL_CALL(bool (*)(int32_t), "ZanthEngine.Input::GetMouseButton", button);
}

bool Input::GetMouseButtonDown(int32_t button)
{
    ZANTH_INTERNAL_CALL(bool (*)(int32_t), "ZanthEngine.Input::GetMouseButtonDown", button);
}

bool Input::GetMouseButtonUp(int32_t button)
{
    ZANTH_INTERNAL_CALL(bool (*)(int32_t), "ZanthEngine.Input::GetMouseButtonUp", button);
}

// The bound name lacks the INTERNAL_ prefix that the C++ method carries, so the two names must not
// be aligned by a rename.
void Input::INTERNAL_get_mousePosition(Vector3& value)
{
    ZANTH_INTERNAL_CALL(void (*)(Vector3&), "ZanthEngine.Input::get_mousePosition", value);
}

// The scroll delta travels as a Vector3, the same type the mouse position uses, so both can share
// one calling pattern.
void Input::INTERNAL_get_mouseScrollDelta(Vector3& value)
{
    ZANTH_INTERNAL_CALL(void (*)(Vector3&), "ZanthEngine.Input::get_mouseScrollDelta", value);
}

// Value types never travel by value into the engine: a local copy goes by address.
Vector3 Input::get_mousePosition()
{
    // Starts at zero so that the result is defined even if the engine leaves the value alone.
    Vector3 value(0, 0, 0);
    INTERNAL_get_mousePosition(value);
    return value;
}

Vector3 Input::get_mouseScrollDelta()
{
    Vector3 value(0, 0, 0);
    INTERNAL_get_mouseScrollDelta(value);
    return value;
}

int32_t Input::get_touchCount() { ZANTH_INTERNAL_CALL(int32_t (*)(), "ZanthEngine.Input::get_touchCount"); }

// Fills the caller's touch in place; the Touch type is read by the engine side as a TouchRecord.
void Input::INTERNAL_GetTouch(int32_t index, Touch& touch)
{
    ZANTH_INTERNAL_CALL(void (*)(int32_t, Touch&), "ZanthEngine.Input::GetTouch", index, touch);
}

Touch Input::GetTouch(int32_t index)
{
    // Value-initialized, so no field holds garbage before the engine writes to it. The index isn't
    // checked here.
    Touch touch{};
    INTERNAL_GetTouch(index, touch);
    return touch;
}

// Builds a new array on each call and makes one engine call per touch, so a caller that loops over
// touches should keep the result instead of asking again.
System::Array* Input::get_touches()
{
    const int32_t count = get_touchCount();
    // A negative count becomes an empty array, and the loop below then doesn't run. Callers get an
    // array, not null, when there are no touches.
    System::Array* touches = Script::NewArray<Touch>(count > 0 ? count : 0);
    for (int32_t i = 0; i < count; ++i)
        touches->Elements<Touch>()[i] = GetTouch(i);
    return touches;
}

void Input::set_imeCompositionMode(IMECompositionMode mode)
{
    ZANTH_INTERNAL_CALL(void (*)(IMECompositionMode), "ZanthEngine.Input::set_imeCompositionMode", mode);
}

System::String* Input::get_compositionString()
{
    ZANTH_INTERNAL_CALL(System::String* (*)(), "ZanthEngine.Input::get_compositionString");
}

// Here the bound name does keep the INTERNAL_ prefix, unlike the mouse getters above. The
// reference isn't const, so the caller needs a variable to pass.
void Input::INTERNAL_set_compositionCursorPos(Vector2& value)
{
    ZANTH_INTERNAL_CALL(void (*)(Vector2&), "ZanthEngine.Input::INTERNAL_set_compositionCursorPos", value);
}

// ----- Screen -----------------------------------------------------------------------------------------

int32_t Screen::get_width() { ZANTH_INTERNAL_CALL(int32_t (*)(), "ZanthEngine.Screen::get_width"); }
int32_t Screen::get_height() { ZANTH_INTERNAL_CALL(int32_t (*)(), "ZanthEngine.Screen::get_height"); }
float Screen::get_dpi() { ZANTH_INTERNAL_CALL(float (*)(), "ZanthEngine.Screen::get_dpi"); }

void Screen::set_orientation(ScreenOrientation value)
{
    ZANTH_INTERNAL_CALL(void (*)(ScreenOrientation), "ZanthEngine.Screen::set_orientation", value);
}

// ----- TouchScreenKeyboard ----------------------------------------------------------------------------

void TouchScreenKeyboard::Ctor(System::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                               bool multiline, bool secure, bool alert, System::String* textPlaceholder)
{
    // The engine's block holds 32-bit numbers, so each flag is turned into 1 or 0. The values are
    // matched by position: type, autocorrection, multiline, secure, alert.
    TouchScreenKeyboard_InternalConstructorHelperArguments arguments{uint32_t(keyboardType), autocorrection ? 1u : 0u,
                                                                    multiline ? 1u : 0u, secure ? 1u : 0u,
                                                                    alert ? 1u : 0u};
    // The helper returns nothing and receives this object instead, so whatever it sets up has to
    // be reached through the object.
    TouchScreenKeyboard_InternalConstructorHelper(arguments, text, textPlaceholder);
}

TouchScreenKeyboard* TouchScreenKeyboard::Open(System::String* text, TouchScreenKeyboardType keyboardType,
                                               bool autocorrection, bool multiline, bool secure, bool alert,
                                               System::String* textPlaceholder)
{
    // Script::New only allocates; the constructor call after it is what opens the keyboard on the
    // engine side.
    TouchScreenKeyboard* keyboard = Script::New<TouchScreenKeyboard>();
    keyboard->Ctor(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
    return keyboard;
}

TouchScreenKeyboard* TouchScreenKeyboard::Open(System::String* text, TouchScreenKeyboardType keyboardType,
                                               bool autocorrection, bool multiline, bool secure)
{
    // The shorter overloads all end in the full one, here with alert off and an empty placeholder.
    return Open(text, keyboardType, autocorrection, multiline, secure, false, Script::NewString(""));
}

TouchScreenKeyboard* TouchScreenKeyboard::Open(System::String* text, TouchScreenKeyboardType keyboardType,
                                               bool autocorrection, bool multiline)
{
    // As above, with secure input off as well.
    return Open(text, keyboardType, autocorrection, multiline, false, false, Script::NewString(""));
}

void TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(
    TouchScreenKeyboard_InternalConstructorHelperArguments& arguments, System::String* text,
    System::String* textPlaceholder)
{
    ZANTH_INTERNAL_CALL(void (*)(TouchScreenKeyboard*, TouchScreenKeyboard_InternalConstructorHelperArguments&,
                                 System::String*, System::String*),
                        "ZanthEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper", this,
                        arguments, text, textPlaceholder);
}

// Names the script class for the by-name members that follow. These take no arguments, and the
// registration covers them with ZANTH_NATIVE_METHODS instead of a line for each.
ZANTH_MANAGED_CLASS_NAME(TouchScreenKeyboard, "ZanthEngine.TouchScreenKeyboard");
ZANTH_NATIVE_BY_NAME(TouchScreenKeyboard, Destroy, ());
ZANTH_NATIVE_BY_NAME(TouchScreenKeyboard, get_text, ());
ZANTH_NATIVE_BY_NAME(TouchScreenKeyboard, get_active, ());
ZANTH_NATIVE_BY_NAME(TouchScreenKeyboard, get_done, ());
ZANTH_NATIVE_BY_NAME(TouchScreenKeyboard, get_wasCanceled, ());

// Written out in full, unlike the by-name members above, because it takes an argument.
void TouchScreenKeyboard::set_text(System::String* value)
{
    ZANTH_INTERNAL_CALL(void (*)(TouchScreenKeyboard*, System::String*), "ZanthEngine.TouchScreenKeyboard::set_text",
                        this, value);
}

// No object is passed to the engine, so the setting isn't tied to one keyboard; set_active below
// does pass its object.
void TouchScreenKeyboard::set_hideInput(bool value)
{
    ZANTH_INTERNAL_CALL(void (*)(bool), "ZanthEngine.TouchScreenKeyboard::set_hideInput", value);
}

void TouchScreenKeyboard::set_active(bool value)
{
    ZANTH_INTERNAL_CALL(void (*)(TouchScreenKeyboard*, bool), "ZanthEngine.TouchScreenKeyboard::set_active", this,
                        value);
}

// ----- Display ----------------------------------------------------------------------------------------

System::Array* Display::displays = nullptr;
// Null until Cctor runs. Later it refers to the first entry of the display list.
Display* Display::_mainDisplay = nullptr;
// The chain of handlers; null means nobody is subscribed, which FireDisplaysUpdated checks.
Display::DisplaysUpdatedDelegate* Display::onDisplaysUpdated = nullptr;

// Sets up a list with one default display, which is also the main one, and drops any handlers.
// Calling it again would therefore lose subscriptions.
void Display::Cctor()
{
    displays = Script::NewArray<Display*>(1);
    Display* main = Script::New<Display>();
    main->Ctor();
    displays->Elements<Display*>()[0] = main;
    _mainDisplay = main;
    onDisplaysUpdated = nullptr;
}

// The engine reports both dimensions in one call, so this getter and the next each ask for the
// pair and return one half.
int32_t Display::get_systemWidth()
{
    int32_t width = 0, height = 0;
    GetSystemExtImpl(nativeDisplay, width, height);
    return width;
}

int32_t Display::get_systemHeight()
{
    int32_t width = 0, height = 0;
    GetSystemExtImpl(nativeDisplay, width, height);
    return height;
}

// Same pattern for the rendering size, which the engine reports separately from the system size.
int32_t Display::get_renderingWidth()
{
    int32_t width = 0, height = 0;
    GetRenderingExtImpl(nativeDisplay, width, height);
    return width;
}

int32_t Display::get_renderingHeight()
{
    int32_t width = 0, height = 0;
    GetRenderingExtImpl(nativeDisplay, width, height);
    return height;
}

// Color and depth also come as a pair. Both start zeroed, and the one not asked for is dropped.
RenderBuffer Display::get_colorBuffer()
{
    RenderBuffer color{}, depth{};
    GetRenderingBuffersImpl(nativeDisplay, color, depth);
    return color;
}

RenderBuffer Display::get_depthBuffer()
{
    RenderBuffer color{}, depth{};
    GetRenderingBuffersImpl(nativeDisplay, color, depth);
    return depth;
}

void Display::add_onDisplaysUpdated(DisplaysUpdatedDelegate* handler)
{
    // Combine doesn't change its arguments but returns the joined chain, so the result has to be
    // stored. It accepts a null chain, which makes the first subscription work.
    onDisplaysUpdated = static_cast<DisplaysUpdatedDelegate*>(System::Delegate::Combine(onDisplaysUpdated, handler));
}

void Display::remove_onDisplaysUpdated(DisplaysUpdatedDelegate* handler)
{
    // Remove returns null once the last handler is gone, and returns the chain unchanged when the
    // handler isn't in it.
    onDisplaysUpdated = static_cast<DisplaysUpdatedDelegate*>(System::Delegate::Remove(onDisplaysUpdated, handler));
}

// Replaces the whole list with new Display objects, one per native handle. Objects from the old
// list aren't updated, so script code that kept one still holds the old handle. Handlers aren't
// told here; that takes a call to FireDisplaysUpdated.
void Display::RecreateDisplayList(System::Array* handles)
{
    // A null array counts as empty.
    const int32_t count = handles != nullptr ? handles->get_Length() : 0;
    displays = Script::NewArray<Display*>(count);
    for (int32_t i = 0; i < count; ++i)
    {
        Display* display = Script::New<Display>();
        display->Ctor(handles->Elements<void*>()[i]);
        displays->Elements<Display*>()[i] = display;
    }
    // With no handles there is no first entry to become the main display. The exception leaves the
    // new empty list in place and _mainDisplay as it was.
    if (count == 0)
        Script::ThrowNew<System::IndexOutOfRangeException>("Index was outside the bounds of the array.");
    // The first handle decides the main display, so the order of the handles matters.
    _mainDisplay = displays->Elements<Display*>()[0];
}

// Calls the whole chain with no arguments. Subscribers that read the display list see the new one
// only if RecreateDisplayList ran first.
void Display::FireDisplaysUpdated()
{
    if (onDisplaysUpdated != nullptr)
        Script::InvokeDelegate(onDisplaysUpdated, nullptr);
}

// The native handle is passed as it is, and both sizes are written through references. Callers set
// them to zero first, so they stay defined.
void Display::GetSystemExtImpl(void* native, int32_t& width, int32_t& height)
{
    ZANTH_INTERNAL_CALL(void (*)(void*, int32_t&, int32_t&), "ZanthEngine.Display::GetSystemExtImpl", native, width, height);
}

void Display::GetRenderingExtImpl(void* native, int32_t& width, int32_t& height)
{
    ZANTH_INTERNAL_CALL(void (*)(void*, int32_t&, int32_t&), "ZanthEngine.Display::GetRenderingExtImpl", native, width,
                        height);
}

// The buffers are filled in place as DisplayBufferRecord, through the mapping at the top.
void Display::GetRenderingBuffersImpl(void* native, RenderBuffer& color, RenderBuffer& depth)
{
    ZANTH_INTERNAL_CALL(void (*)(void*, RenderBuffer&, RenderBuffer&), "ZanthEngine.Display::GetRenderingBuffersImpl",
                        native, color, depth);
}

void Display::SetRenderingResolutionImpl(void* native, int32_t width, int32_t height)
{
    ZANTH_INTERNAL_CALL(void (*)(void*, int32_t, int32_t), "ZanthEngine.Display::SetRenderingResolutionImpl", native,
                        width, height);
}

void Display::ActivateDisplayImpl(void* native)
{
    ZANTH_INTERNAL_CALL(void (*)(void*), "ZanthEngine.Display::ActivateDisplayImpl", native);
}

// ----- Event ------------------------------------------------------------------------------------------

ZANTH_MANAGED_CLASS_NAME(Event, "ZanthEngine.Event");
// Event members without arguments, declared by name like those of the keyboard.
ZANTH_NATIVE_BY_NAME(Event, Init, ());
ZANTH_NATIVE_BY_NAME(Event, Cleanup, ());
ZANTH_NATIVE_BY_NAME(Event, get_rawType, ());
ZANTH_NATIVE_BY_NAME(Event, get_type, ());
ZANTH_NATIVE_BY_NAME(Event, get_modifiers, ());
ZANTH_NATIVE_BY_NAME(Event, get_character, ());
ZANTH_NATIVE_BY_NAME(Event, get_keyCode, ());
ZANTH_NATIVE_BY_NAME(Event, get_commandName, ());
ZANTH_NATIVE_BY_NAME(Event, Use, ());

// Needs both the event and a control ID, so the answer can differ between controls for the same
// event.
int32_t Event::GetTypeForControl(int32_t controlID)
{
    ZANTH_INTERNAL_CALL(int32_t (*)(Event*, int32_t), "ZanthEngine.Event::GetTypeForControl", this, controlID);
}

// The position comes back through the reference; the delta below follows the same pattern.
void Event::Internal_GetMousePosition(Vector2& value)
{
    ZANTH_INTERNAL_CALL(void (*)(Event*, Vector2&), "ZanthEngine.Event::Internal_GetMousePosition", this, value);
}

void Event::Internal_GetMouseDelta(Vector2& value)
{
    ZANTH_INTERNAL_CALL(void (*)(Event*, Vector2&), "ZanthEngine.Event::Internal_GetMouseDelta", this, value);
}

// Passes a bare pointer and no Event object, so it doesn't act on one particular Event.
void Event::Internal_SetNativeEvent(void* ptr)
{
    ZANTH_INTERNAL_CALL(void (*)(void*), "ZanthEngine.Event::Internal_SetNativeEvent", ptr);
}

// The caller supplies the Event to fill and learns from the result whether it got one.
bool Event::PopEvent(Event* outEvent)
{
    ZANTH_INTERNAL_CALL(bool (*)(Event*), "ZanthEngine.Event::PopEvent", outEvent);
}

namespace
{
using Script::ClassBuilder;
}

// One table: the input classes and their members, in registration order.
void RegisterInputApi(Script::Image* image)
{
    // Enums and structs are registered ahead of the classes whose members use them: TouchPhase
    // before Touch, Touch before Input, RenderBuffer and the delegate before Display. Keep that
    // order when adding a type.
    Script::RegisterClass<TouchPhase>(image, [](ClassBuilder<TouchPhase>& c) { c.Name("ZanthEngine", "TouchPhase"); });
    Script::RegisterClass<IMECompositionMode>(
        image, [](ClassBuilder<IMECompositionMode>& c) { c.Name("ZanthEngine", "IMECompositionMode"); });
    Script::RegisterClass<Touch>(image, [](ClassBuilder<Touch>& c) {
        c.Name("ZanthEngine", "Touch");
        // All seven fields are registered, though only four have a getter in this table.
        c.Field("m_FingerId", &Touch::m_FingerId, Script::kFieldPrivate);
        c.Field("m_Position", &Touch::m_Position, Script::kFieldPrivate);
        c.Field("m_RawPosition", &Touch::m_RawPosition, Script::kFieldPrivate);
        c.Field("m_PositionDelta", &Touch::m_PositionDelta, Script::kFieldPrivate);
        c.Field("m_TimeDelta", &Touch::m_TimeDelta, Script::kFieldPrivate);
        c.Field("m_TapCount", &Touch::m_TapCount, Script::kFieldPrivate);
        c.Field("m_Phase", &Touch::m_Phase, Script::kFieldPrivate);
        ZANTH_METHOD(get_fingerId);
        ZANTH_METHOD(get_position);
        ZANTH_METHOD(get_deltaPosition);
        ZANTH_METHOD(get_phase);
    });
    Script::RegisterClass<Input>(image, [](ClassBuilder<Input>& c) {
        c.Name("ZanthEngine", "Input").Sealed();
        // The INTERNAL_ forms with reference parameters are left out, so scripts get the versions
        // that return values.
        ZANTH_METHOD(GetAxisRaw);
        ZANTH_METHOD(GetButtonDown);
        ZANTH_METHOD(GetMouseButton);
        ZANTH_METHOD(GetMouseButtonDown);
        ZANTH_METHOD(GetMouseButtonUp);
        ZANTH_METHOD(get_mousePosition);
        ZANTH_METHOD(get_mouseScrollDelta);
        ZANTH_METHOD(get_mousePresent);
        ZANTH_METHOD(get_touchSupported);
        ZANTH_METHOD(get_touchCount);
        ZANTH_METHOD(GetTouch);
        ZANTH_METHOD(get_touches);
        ZANTH_METHOD(set_imeCompositionMode);
        ZANTH_METHOD(get_compositionString);
        ZANTH_METHOD(set_compositionCursorPos);
    });
    Script::RegisterClass<ScreenOrientation>(
        image, [](ClassBuilder<ScreenOrientation>& c) { c.Name("ZanthEngine", "ScreenOrientation"); });
    Script::RegisterClass<Resolution>(image, [](ClassBuilder<Resolution>& c) {
        c.Name("ZanthEngine", "Resolution");
        c.Field("m_Width", &Resolution::m_Width, Script::kFieldPrivate);
        c.Field("m_Height", &Resolution::m_Height, Script::kFieldPrivate);
        c.Field("m_RefreshRate", &Resolution::m_RefreshRate, Script::kFieldPrivate);
        ZANTH_METHOD(get_width);
        ZANTH_METHOD(set_width);
        ZANTH_METHOD(get_height);
        ZANTH_METHOD(set_height);
        ZANTH_METHOD(get_refreshRate);
        ZANTH_METHOD(set_refreshRate);
    });
    Script::RegisterClass<Screen>(image, [](ClassBuilder<Screen>& c) {
        c.Name("ZanthEngine", "Screen").Sealed();
        ZANTH_METHOD(get_width);
        ZANTH_METHOD(get_height);
        ZANTH_METHOD(get_dpi);
        ZANTH_METHOD(set_orientation);
    });
    Script::RegisterClass<TouchScreenKeyboardType>(
        image, [](ClassBuilder<TouchScreenKeyboardType>& c) { c.Name("ZanthEngine", "TouchScreenKeyboardType"); });
    Script::RegisterClass<TouchScreenKeyboard_InternalConstructorHelperArguments>(
        image, [](ClassBuilder<TouchScreenKeyboard_InternalConstructorHelperArguments>& c) {
            using A = TouchScreenKeyboard_InternalConstructorHelperArguments;
            c.Name("ZanthEngine", "TouchScreenKeyboard_InternalConstructorHelperArguments");
            // Listed in the order in which the constructor fills them.
            c.Field("keyboardType", &A::keyboardType);
            c.Field("autocorrection", &A::autocorrection);
            c.Field("multiline", &A::multiline);
            c.Field("secure", &A::secure);
            c.Field("alert", &A::alert);
        });
    Script::RegisterClass<TouchScreenKeyboard>(image, [](ClassBuilder<TouchScreenKeyboard>& c) {
        c.Name("ZanthEngine", "TouchScreenKeyboard").Sealed();
        c.Field("m_Ptr", &TouchScreenKeyboard::m_Ptr, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", &TouchScreenKeyboard::Ctor);
        typedef TouchScreenKeyboard K;
        typedef TouchScreenKeyboardType T;
        typedef System::String S;
        // Open has three overloads, so a plain member address would be ambiguous; each cast picks
        // one by its parameter list. All three share one script name.
        ZANTH_METHOD_AS("Open", static_cast<K* (*)(S*, T, bool, bool, bool, bool, S*)>(&K::Open));
        ZANTH_METHOD_AS("Open", static_cast<K* (*)(S*, T, bool, bool, bool)>(&K::Open));
        ZANTH_METHOD_AS("Open", static_cast<K* (*)(S*, T, bool, bool)>(&K::Open));
        ZANTH_METHOD(get_isSupported);
        ZANTH_METHOD(TouchScreenKeyboard_InternalConstructorHelper);
        ZANTH_NATIVE_METHODS();
        ZANTH_METHOD(set_text);
        ZANTH_METHOD(set_hideInput);
        ZANTH_METHOD(set_active);
        // Lets the runtime call Finalize when the object is collected, as this class holds a
        // native pointer in m_Ptr.
        c.Finalizer<&TouchScreenKeyboard::Finalize>();
    });
    Script::RegisterClass<RenderBuffer>(image, [](ClassBuilder<RenderBuffer>& c) {
        c.Name("ZanthEngine", "RenderBuffer");
        c.Field("m_RenderTextureInstanceID", &RenderBuffer::m_RenderTextureInstanceID, Script::kFieldPrivate);
        c.Field("m_BufferPtr", &RenderBuffer::m_BufferPtr, Script::kFieldPrivate);
    });
    Script::RegisterClass<Display::DisplaysUpdatedDelegate>(image, [](ClassBuilder<Display::DisplaysUpdatedDelegate>& c) {
        // The multicast parent is what lets several handlers be joined by Combine and taken off by
        // Remove.
        c.Name("ZanthEngine", "DisplaysUpdatedDelegate").Parent<System::MulticastDelegate>().Sealed();
    });
    Script::RegisterClass<Display>(image, [](ClassBuilder<Display>& c) {
        c.Name("ZanthEngine", "Display").Sealed();
        c.Field("nativeDisplay", &Display::nativeDisplay, Script::kFieldPrivate);
        c.StaticField("_mainDisplay", &Display::_mainDisplay, Script::kFieldPrivate);
        c.StaticField("onDisplaysUpdated", &Display::onDisplaysUpdated, Script::kFieldPrivate);
        // Two constructors share the name .ctor, and the casts select the one without arguments
        // and the one that takes a native handle.
        c.Method<static_cast<void (Display::*)()>(&Display::Ctor)>(".ctor");
        c.Method<static_cast<void (Display::*)(void*)>(&Display::Ctor)>(".ctor");
        c.Method<&Display::Cctor>(".cctor", Script::kMethodPrivate);
        ZANTH_METHOD(get_main);
        ZANTH_METHOD(get_systemWidth);
        ZANTH_METHOD(get_systemHeight);
        ZANTH_METHOD(get_renderingWidth);
        ZANTH_METHOD(get_renderingHeight);
        ZANTH_METHOD(get_colorBuffer);
        ZANTH_METHOD(get_depthBuffer);
        ZANTH_METHOD(Activate);
        ZANTH_METHOD(SetRenderingResolution);
        ZANTH_METHOD(add_onDisplaysUpdated);
        ZANTH_METHOD(remove_onDisplaysUpdated);
        ZANTH_METHOD(RecreateDisplayList);
        ZANTH_METHOD(FireDisplaysUpdated);
        ZANTH_METHOD(GetSystemExtImpl);
        ZANTH_METHOD(GetRenderingExtImpl);
        ZANTH_METHOD(GetRenderingBuffersImpl);
        ZANTH_METHOD(SetRenderingResolutionImpl);
        ZANTH_METHOD(ActivateDisplayImpl);
    });
    // Called directly once Display is registered, because it creates a Display array and a Display
    // object and so needs the class in place.
    Display::Cctor();
    Script::RegisterClass<Event>(image, [](ClassBuilder<Event>& c) {
        c.Name("ZanthEngine", "Event").Sealed();
        c.Field("m_Ptr", &Event::m_Ptr, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", &Event::Ctor);
        ZANTH_NATIVE_METHODS();
        ZANTH_METHOD(GetTypeForControl);
        ZANTH_METHOD(Internal_GetMousePosition);
        ZANTH_METHOD(Internal_GetMouseDelta);
        ZANTH_METHOD(Internal_SetNativeEvent);
        ZANTH_METHOD(PopEvent);
        // Like the keyboard, an event holds a native pointer and is given a finalizer.
        c.Finalizer<&Event::Finalize>();
    });
}
} // namespace ZanthEngine
