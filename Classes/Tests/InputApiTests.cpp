/*
 * Tests the script-facing Input, TouchScreenKeyboard and Display classes against engine state that
 * each test sets by hand. Keys, mouse and axes go in through the real InputManager, touches and
 * the keyboard come from a fake installed with SetITouchInput, and screens come from fake shells
 * installed with SetIShell. The input manager, the script manager and the display list outlive a
 * single test, so the fixture resets input before each one, and tests that change the shell or the
 * list put them back at their end. Errors raised to scripts are compared by their message text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Tests/PlayerEngineOnce.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Object.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ModuleInterfaces/ShellInterface.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/PlatformLayer/DeferredScriptEvents.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "ScriptApi/InputApi.h"

// In a namespace of its own, so that the directive stays out of the other tests batched with it.
namespace InputApiTests
{
using namespace ZanthEngine;

namespace
{
// A touch table of two touches and a keyboard that records what it is asked.
class FakeTouchInput : public ITouchInput
{
public:
    int GetTouchCount() override { return touches; }
    // Answers for whatever index it is given, without checking it against the touch count, so the
    // out-of-bounds errors the tests expect cannot come from this fake. The record is derived from
    // the index, which lets a test tell which touch it got: index 1 gives finger 1 at (20, 20).
    bool GetTouch(int index, TouchRecord& touch) override
    {
        // Leaves the record untouched, so a failed read is told only by the result.
        if (failReads)
            return false;
        touch.fingerId = index;
        touch.position[0] = 10.0f * float(index + 1);
        touch.position[1] = 20.0f;
        touch.tapCount = 2;
        // The tests read this back as TouchPhase::Moved.
        touch.phase = 1;
        return true;
    }
    // Only the type, the secure flag and the two strings are recorded. The text may be null, but
    // the placeholder must not be, as it is assigned straight to a std::string.
    void KeyboardShow(int type, bool, bool, bool secure, bool, const char* text, const char* placeholder) override
    {
        ++shows;
        lastType = type;
        lastSecure = secure;
        // A null text gets a marker of its own, so showing the keyboard without any text can be
        // told from showing it with an empty one.
        lastText = text != nullptr ? text : "(none)";
        lastPlaceholder = placeholder;
        active = true;
    }
    // The recorded settings and the show count stay, so a test can still check them after hiding.
    void KeyboardHide() override { active = false; }
    std::string KeyboardGetText() override { return "typed"; }
    bool KeyboardIsActive() override { return active; }

    int touches = 0;
    bool failReads = false;
    int shows = 0;
    // No show has been recorded while this is -1.
    int lastType = -1;
    bool lastSecure = false;
    bool active = false;
    std::string lastText, lastPlaceholder;
};

// Each test gets a fresh fixture and so a fresh touch fake, while the managers behind the context
// are shared by the whole process.
class InputApi : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartPlayerEngineOnce(); }
    void SetUp() override
    {
        // Made only when the context has none, and left there for the tests that follow.
        if (GetInputManagerPtr() == nullptr)
            SetManagerPtrInContext(ManagerContext::kInputManager,
                                   ::Object::Produce(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        input = GetInputManagerPtr();
        input->ResetInput();
        // Ending the frame drops the pressed-this-frame and released-this-frame states, so an
        // earlier test's keys do not show up as edges in this one.
        input->InputEndFrame();
        // Read before the swap. The fake is a member of the fixture and dies with it, so the
        // global pointer must not still point at it once the test is over.
        m_PreviousTouches = &GetITouchInput();
        SetITouchInput(&touches);
    }
    // The platform layer's own door comes back for the tests after these.
    void TearDown() override { SetITouchInput(m_PreviousTouches); }
    ITouchInput* m_PreviousTouches = nullptr;

    // Runs the call and gives the message of the script exception it raises. Script exceptions are
    // thrown as pointers, hence the catch by pointer; anything else thrown passes through to the
    // test framework. When nothing is raised the last return is reached, and the comparison with
    // the expected message fails.
    template<class F>
    static std::string RaisedMessage(F call)
    {
        try
        {
            call();
        }
        catch (System::Exception* exception)
        {
            // The returned std::string copies the characters before the temporary UTF-8 string is
            // destroyed at the end of the statement.
            return Script::ToUTF8(exception->get_Message()).c_str();
        }
        return "";
    }

    InputManager* input = nullptr;
    FakeTouchInput touches;
};
} // namespace

TEST_F(InputApi, MouseButtonsFollowTheKeySetsFrameByFrame)
{
    // Mouse buttons live in the same key sets as the keyboard: key 323 reads as button 0.
    input->SetKeyState(323, true);
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    // The end of the frame clears the down edge but keeps the button held.
    input->InputEndFrame();
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    // A release takes effect at once: the button is no longer held, and the up edge lasts until
    // the next end of frame.
    input->SetKeyState(323, false);
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    input->InputEndFrame();
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    // Buttons beyond the key sets read as not pressed.
    EXPECT_FALSE(Input::GetMouseButton(1000));

    input->SetMousePosition(Vector2f(12, 34));
    input->SetMouseScrollDelta(Vector2f(1, -2));
    const Vector3 position = Input::get_mousePosition();
    EXPECT_EQ(position.x, 12.0f);
    EXPECT_EQ(position.y, 34.0f);
    EXPECT_EQ(position.z, 0.0f);
    EXPECT_EQ(Input::get_mouseScrollDelta().y, -2.0f);

    input->SetKeyState(StringToKey("d"), true);
    // Brings the axes up to date from the held keys. One step of 0.1 is enough for the raw axis to
    // read the full 1.
    input->ProcessInput(0.1f);
    EXPECT_EQ(Input::GetAxisRaw(Script::NewString("Horizontal")), 1.0f);
    EXPECT_TRUE(Input::GetButtonDown(Script::NewString("Horizontal")));
    // A name with no axis reads as zero and raises nothing.
    EXPECT_EQ(Input::GetAxisRaw(Script::NewString("Nothing")), 0.0f);
}

TEST_F(InputApi, TouchesComeFromTheTouchTable)
{
    EXPECT_EQ(Input::get_touchCount(), 0);
    // Without touches scripts get an empty array rather than null.
    System::Array* none = Input::get_touches();
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->get_Length(), 0);
    Touch touch{};
    // Set to something other than zero, so that the check below shows the record is cleared even
    // when the call raises.
    touch.m_Position = Vector2(5, 5);
    EXPECT_EQ(RaisedMessage([&] { Input::INTERNAL_GetTouch(0, touch); }), "Index out of bounds.");
    EXPECT_EQ(touch.m_Position.x, 0.0f);
    touches.touches = 2;
    // With two touches the valid indexes are 0 and 1, so these try the nearest values on either
    // side.
    EXPECT_EQ(RaisedMessage([] { Input::GetTouch(-1); }), "Index out of bounds.");
    EXPECT_EQ(RaisedMessage([] { Input::GetTouch(2); }), "Index out of bounds.");

    System::Array* two = Input::get_touches();
    ASSERT_EQ(two->get_Length(), 2);
    const Touch& second = two->Elements<Touch>()[1];
    EXPECT_EQ(second.get_fingerId(), 1);
    // Index 1 gives 10 * (1 + 1) = 20 in the fake.
    EXPECT_EQ(second.get_position().x, 20.0f);
    EXPECT_EQ(second.m_TapCount, 2);
    EXPECT_EQ(second.get_phase(), TouchPhase::Moved);
    // The index is now valid but the read itself fails, which raises a different message from a
    // bad index.
    touches.failReads = true;
    EXPECT_EQ(RaisedMessage([] { Input::GetTouch(0); }), "Internal error.");
}

TEST_F(InputApi, KeyboardShowsAgainWithItsSettingsAndAnswersNothingOnceDestroyed)
{
    TouchScreenKeyboard* keyboard = Script::New<TouchScreenKeyboard>();
    // Constructing the object already shows the keyboard, with no separate call to activate it.
    keyboard->Ctor(Script::NewString("start"), TouchScreenKeyboardType::NumberPad, false, false, true, false,
                   Script::NewString("PIN"));
    EXPECT_EQ(touches.shows, 1);
    EXPECT_EQ(touches.lastType, 4);
    EXPECT_TRUE(touches.lastSecure);
    EXPECT_EQ(touches.lastText, "start");
    EXPECT_TRUE(keyboard->get_active());
    EXPECT_EQ(Script::ToUTF8(keyboard->get_text()), "typed");
    keyboard->set_active(false);
    EXPECT_FALSE(touches.active);
    // Activating again repeats the show with the settings kept from construction, the placeholder
    // among them, but passes a null text, which the fake records as its marker.
    keyboard->set_active(true);
    EXPECT_EQ(touches.shows, 2);
    EXPECT_EQ(touches.lastText, "(none)");
    EXPECT_EQ(touches.lastPlaceholder, "PIN");

    keyboard->Destroy();
    EXPECT_EQ(keyboard->m_Ptr, nullptr);
    EXPECT_EQ(Script::ToUTF8(keyboard->get_text()), "");
    EXPECT_FALSE(keyboard->get_active());
    // With the native pointer gone this must not reach the platform, so the show count stays at 2.
    keyboard->set_active(true);
    EXPECT_EQ(touches.shows, 2);
    // Destroying twice must do no harm.
    keyboard->Destroy();
}

TEST_F(InputApi, AnOpenedKeyboardIsReadThroughEveryHandle)
{
    EXPECT_TRUE(TouchScreenKeyboard::get_isSupported());
    // The fifth argument is the secure flag; the second call leaves it out and gets false.
    TouchScreenKeyboard* first = TouchScreenKeyboard::Open(Script::NewString("one"), TouchScreenKeyboardType::URL,
                                                           true, false, true);
    EXPECT_TRUE(touches.lastSecure);
    TouchScreenKeyboard* second = TouchScreenKeyboard::Open(Script::NewString("two"), TouchScreenKeyboardType::Default,
                                                            false, true);
    EXPECT_NE(first, second);
    EXPECT_EQ(touches.lastText, "two");
    EXPECT_FALSE(touches.lastSecure);
    EXPECT_EQ(touches.lastPlaceholder, "");
    // One platform keyboard: the earlier handle reads the one shown now.
    EXPECT_EQ(Script::ToUTF8(first->get_text()), Script::ToUTF8(second->get_text()));
    first->Destroy();
    second->Destroy();
}

TEST_F(InputApi, DisplaysAnswerTheScreenAndTheirListIsReplacedByTheEngine)
{
    // Relies on no display list having been left behind by an earlier test: the main display is
    // then a placeholder with a null handle.
    Display* placeholder = Display::get_main();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->nativeDisplay, nullptr);
    EXPECT_EQ(placeholder->get_renderingWidth(), placeholder->get_systemWidth());
    EXPECT_EQ(placeholder->get_renderingHeight(), placeholder->get_systemHeight());
    const RenderBuffer color = placeholder->get_colorBuffer();
    EXPECT_EQ(color.m_RenderTextureInstanceID, 0);
    EXPECT_EQ(color.m_BufferPtr, nullptr);

    System::Array* handles = Script::NewArray<void*>(2);
    // Arbitrary distinct values, used here only for comparing; the first handle in the list
    // becomes the main display.
    handles->Elements<void*>()[0] = reinterpret_cast<void*>(0x10);
    handles->Elements<void*>()[1] = reinterpret_cast<void*>(0x20);
    Display::RecreateDisplayList(handles);
    EXPECT_EQ(Display::displays->get_Length(), 2);
    EXPECT_EQ(Display::get_main()->nativeDisplay, reinterpret_cast<void*>(0x10));
    // No handles: the list is replaced, then the main display cannot be taken.
    EXPECT_EQ(RaisedMessage([] { Display::RecreateDisplayList(Script::NewArray<void*>(0)); }),
              "Index was outside the bounds of the array.");
    EXPECT_EQ(Display::displays->get_Length(), 0);
    Display::FireDisplaysUpdated(); // no handlers: nothing
    // Runs the static constructor again, so the emptied list does not stay for later tests.
    Display::Cctor();
}

// A shell with one external screen, display 1.
class OneExternalScreenShellForDisplays : public IShell
{
public:
    bool IsDisplayAvailable(int display) override { return display == 0 || display == 1; }
    void GetDisplaySystemSize(int display, int& width, int& height) override
    {
        width = display == 1 ? 40 : 0;
        height = display == 1 ? 20 : 0;
    }
    void GetDisplayRenderingBuffers(int display, void** color, void** depth) override
    {
        *color = display == 1 ? &colorSurface : nullptr;
        *depth = display == 1 ? &depthSurface : nullptr;
    }
    void SetDisplayRenderingResolution(int display, int width, int height) override
    {
        requested = {display, width, height};
    }
    int colorSurface = 0, depthSurface = 0;
    std::vector<int> requested;
};

TEST_F(InputApi, AnExternalDisplayAnswersThroughTheShellAndAnUnknownOneAnswersNothing)
{
    OneExternalScreenShellForDisplays shell;
    SetIShell(&shell);
    Display* external = Script::New<Display>();
    // The native handle is the display number itself carried as a pointer, so this is display 1.
    external->Ctor(reinterpret_cast<void*>(1));
    EXPECT_EQ(external->get_systemWidth(), 40);
    EXPECT_EQ(external->get_renderingHeight(), 20);
    EXPECT_EQ(external->get_colorBuffer().m_BufferPtr, &shell.colorSurface);
    EXPECT_EQ(external->get_depthBuffer().m_BufferPtr, &shell.depthSurface);
    external->SetRenderingResolution(20, 10);
    EXPECT_EQ(shell.requested, (std::vector<int>{1, 20, 10}));

    Display* unknown = Script::New<Display>();
    unknown->Ctor(reinterpret_cast<void*>(7));
    EXPECT_EQ(unknown->get_systemWidth(), 0);
    EXPECT_EQ(unknown->get_colorBuffer().m_BufferPtr, nullptr);
    unknown->SetRenderingResolution(20, 10);
    // Had the request for display 7 reached the shell, it would have recorded 7, 20, 10 here.
    EXPECT_EQ(shell.requested, (std::vector<int>{1, 20, 10})) << "ignored";
    // The shell is a local, so the global pointer must be cleared before it goes out of scope.
    SetIShell(nullptr);
}

// Screens 0 and 5 connected, 9 listed but gone.
class TwoScreenShellForDisplayList : public OneExternalScreenShellForDisplays
{
public:
    int GetDisplayCount() override { return 3; }
    int GetDisplayHandle(int index) override { return index == 0 ? 0 : index == 1 ? 5 : 9; }
    bool IsDisplayAvailable(int display) override { return display == 0 || display == 5; }
    void GetDisplaySystemSize(int display, int& width, int& height) override
    {
        width = display == 5 ? 64 : 0;
        height = display == 5 ? 32 : 0;
    }
};

namespace
{
// The engine binds the classes it calls through the script manager, as mainData gives the player.
void LoadScriptManagerOnce()
{
    if (GetManagerPtrFromContext(ManagerContext::kScriptClassManager) != nullptr)
        return;
    // Kept here too: a later test of this process may empty the context, which alone held it.
    static ScriptClassManager* manager = nullptr;
    manager =
        static_cast<ScriptClassManager*>(Object::Produce(ClassID(ScriptClassManager), 0, kMemBaseObject, kCreateObjectDefault));
    // Added before AwakeFromLoad, so the name is in place when the manager loads.
    manager->GetAssemblyNames().push_back(EngineString("ZanthEngine.dll"));
    SetManagerPtrInContext(ManagerContext::kScriptClassManager, manager);
    LogCapture quiet;
    manager->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
}
} // namespace

// With the player's modules every required entry is there, those of the GUI and social modules too.
TEST_F(InputApi, ThePlayersModulesGiveTheScriptManagerEveryRequiredEntry)
{
    LoadScriptManagerOnce();
    CommonScriptingClasses common;
    // Started after the manager has loaded, so it holds only what the binding logs.
    LogCapture capture;
    BindCommonScriptingClasses(common);
    for (const LogCapture::Entry& entry : capture.Entries())
        EXPECT_EQ(entry.message.find("Unable to find"), std::string::npos) << entry.message;
    EXPECT_NE(common.beginGUI, nullptr);
    EXPECT_NE(common.endGUI, nullptr);
    EXPECT_NE(common.callWindowDelegate, nullptr);
    EXPECT_NE(common.makeMasterEventCurrent, nullptr);
    EXPECT_NE(common.gameCenterPlatform, nullptr);
    EXPECT_NE(common.gcScoreData, nullptr);
    EXPECT_NE(common.gcUserProfileData, nullptr);
}

TEST_F(InputApi, TheDisplayListGivesScriptsEveryAvailableScreenInOrder)
{
    TwoScreenShellForDisplayList shell;
    LoadScriptManagerOnce();
    ASSERT_NE(GetCommonScriptingClasses().recreateDisplayList, nullptr);
    SetIShell(&shell);
    ZanthUpdateDisplayList();
    // Of the handles 0, 5 and 9 the first two are available, which leaves two entries out of the
    // three counted.
    ASSERT_EQ(Display::displays->get_Length(), 2) << "the list stops at the first screen that is gone";
    Display* external = Display::displays->Elements<Display*>()[1];
    EXPECT_EQ(external->nativeDisplay, reinterpret_cast<void*>(5));
    EXPECT_EQ(external->get_systemWidth(), 64);
    EXPECT_EQ(Display::get_main()->nativeDisplay, nullptr) << "the main screen is handle 0";
    SetIShell(nullptr);
    ZanthUpdateDisplayList();
    EXPECT_EQ(Display::displays->get_Length(), 2) << "without a shell's screens the list stays";
    // Delivers the script events queued so far before the list is reset, rather than during a
    // later test.
    DeliverDeferredScriptEvents();
    Display::Cctor();
}
} // namespace InputApiTests
