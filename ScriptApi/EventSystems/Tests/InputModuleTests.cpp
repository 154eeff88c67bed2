#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/Reflection.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/PlatformLayer/Testing/ScriptedTouchSource.h"
#include "Runtime/Player/TimeManager.h"
#include "ScriptApi/EventSystems/InputModules.h"
#include "ScriptApi/EventSystems/Tests/EventTestScripts.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"

namespace
{
using namespace ZanthEngine::EventSystems;
using EventTests::RectRaycaster;
typedef std::vector<std::string> TouchLog;

constexpr float kTouchScreenWidth = 320;
constexpr float kTouchScreenHeight = 240;

// A touch at (x, y) with y from the bottom, as the event system sees it.
ScriptedTouch At(int finger, int phase, float x, float y)
{
    return {finger, phase, x, kTouchScreenHeight - y, 1};
}

// The real clock of the frames: 0.05 s a frame.
double s_TouchTestClock = 0;
double TouchTestClock()
{
    return s_TouchTestClock;
}

struct TouchModuleFixture : testing::Test
{
    ScriptWorld world;
    ScriptedTouchSource source{kTouchScreenWidth, kTouchScreenHeight};
    std::vector<int> made;
    EventSystem* system = nullptr;
    TouchInputModule* touchModule = nullptr;
    InputManager* input = nullptr;
    double clockStep = 0.05; // seconds a frame

    ZanthEngine::GameObject* Make(const char* name, ZanthEngine::GameObject* parent = nullptr)
    {
        ZanthEngine::GameObject* gameObject = ZanthEngine::GameObject::New(name);
        made.push_back(gameObject->GetInstanceID());
        if (parent != nullptr)
            gameObject->get_transform()->SetParent(parent->get_transform(), false);
        return gameObject;
    }
    template<class T>
    T* Add(ZanthEngine::GameObject* gameObject)
    {
        return Script::As<T>(gameObject->AddComponent(Script::TypeOf<T>()));
    }
    // An object hit inside the rectangle, nearer than the areas made before it.
    ZanthEngine::GameObject* Area(const char* name, float left, float bottom, float right, float top,
                                  ZanthEngine::GameObject* parent = nullptr)
    {
        ZanthEngine::GameObject* gameObject = Make(name, parent);
        RectRaycaster::s_Areas.insert(RectRaycaster::s_Areas.begin(), {gameObject, left, bottom, right, top});
        return gameObject;
    }
    void SetUp() override
    {
        // The input manager makes the mouse from the touches and answers the axes.
        input = static_cast<InputManager*>(::Object::Produce(ClassID(InputManager), 0, kMemBaseObject, kCreateObjectDefault));
        input->Reset(); // the default axes
        SetManagerPtrInContext(ManagerContext::kInputManager, input);
        s_TouchTestClock = 0;
        TimeManager::SetRealTimeSource(&TouchTestClock);
        world.time->ResetTime();
        world.time->SetCaptureFrameRate(0); // the frames follow the clock above
        ZanthEngine::GameObject* systemObject = Make("system");
        system = Add<EventSystem>(systemObject);
        Add<StandaloneInputModule>(systemObject); // first, but never supported on this device by default
        touchModule = Add<TouchInputModule>(systemObject);
        Add<RectRaycaster>(Make("raycaster"));
        world.Frame(); // the touch module becomes current: it processes from the next frame
        ScriptLog().clear();
    }
    void TearDown() override
    {
        TimeManager::SetRealTimeSource(nullptr);
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        ::Object::DestroyObject(input);
        RectRaycaster::s_Areas.clear();
        EventSystem::set_current(nullptr);
        for (int id : made)
            if (::Object* object = ::Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
    }
    // Runs a frame with these touches; returns what the handlers saw.
    TouchLog Frame(const std::vector<ScriptedTouch>& touches = {})
    {
        ScriptLog().clear();
        if (!touches.empty())
            source.Post(touches);
        s_TouchTestClock += clockStep;
        world.Frame();
        TouchLog seen;
        for (const std::string& entry : ScriptLog())
            if (entry.compare(0, 6, "frame ") != 0)
                seen.push_back(entry);
        return seen;
    }
};

TEST_F(TouchModuleFixture, TheTouchModuleRunsAndATapInOneFrameClicksTheNearestHandler)
{
    ZanthEngine::GameObject* panel = Area("panel", 0, 0, 200, 200);
    Add<EventTests::Recorder>(panel);
    ZanthEngine::GameObject* label = Area("label", 10, 10, 50, 50, panel); // no handlers of its own
    (void)label;
    EXPECT_EQ(system->get_currentInputModule(), touchModule);

    // The platform reports a tap shorter than a frame as begun, then ended in the next frame.
    source.Post({At(3, kTouchBegan, 20, 20)});
    EXPECT_EQ(Frame({At(3, kTouchEnded, 20, 20)}), (TouchLog{"panel:enter", "panel:down"}));
    EXPECT_TRUE(system->IsPointerOverGameObject(0)) << "the platform numbers the fingers from 0";
    EXPECT_EQ(Frame(), (TouchLog{"panel:up", "panel:click 1", "panel:exit"}));
    EXPECT_FALSE(system->IsPointerOverGameObject(0)) << "the record of an ended touch is removed";

    // A finger first seen ended is pressed and released in that one frame.
    EXPECT_EQ(Frame({At(4, kTouchEnded, 20, 20)}),
              (TouchLog{"panel:enter", "panel:down", "panel:up", "panel:click 1", "panel:exit"}));
}

TEST_F(TouchModuleFixture, APressWithoutADownHandlerMakesTheClickHandlerThePressedObject)
{
    ZanthEngine::GameObject* button = Area("button", 0, 0, 100, 100);
    Add<EventTests::Clicker>(button);
    ZanthEngine::GameObject* child = Area("child", 0, 0, 50, 50, button);
    Add<EventTests::Dropper>(child);
    EXPECT_TRUE(Frame({At(0, kTouchBegan, 10, 10)}).empty());
    EXPECT_TRUE(system->IsPointerOverGameObject(0));
    EXPECT_EQ(Frame({At(0, kTouchEnded, 10, 10)}), (TouchLog{"button:click"}));
}

TEST_F(TouchModuleFixture, MousePressesWithinThreeTenthsOfASecondCountAsOneMultipleClick)
{
    // A touch's record goes with its touch, so repeated clicks are counted on the mouse's record: the
    // standalone module, allowed on this device, reads the mouse the touches make.
    ZanthEngine::GameObject* button = Area("button", 0, 0, 100, 100);
    Add<EventTests::Recorder>(button);
    auto* standalone = Script::As<StandaloneInputModule>(system->m_SystemInputModules->get_Item(0));
    ASSERT_NE(standalone, nullptr);
    standalone->m_AllowActivationOnMobileDevice = true;
    touchModule->set_enabled(false);
    auto click = [&] {
        TouchLog seen = Frame({At(0, kTouchBegan, 10, 10)});
        for (const TouchLog& more : {Frame({At(0, kTouchEnded, 10, 10)}), Frame()})
            seen.insert(seen.end(), more.begin(), more.end());
        for (const std::string& entry : seen)
            if (entry.compare(0, 12, "button:click") == 0)
                return entry;
        return std::string("no click");
    };
    auto idle = [&](int frames) {
        for (int i = 0; i < frames; ++i)
            Frame();
    };
    Frame({At(0, kTouchBegan, 10, 10)}); // activates the standalone module
    Frame({At(0, kTouchEnded, 10, 10)});
    idle(4);
    ASSERT_EQ(system->get_currentInputModule(), standalone);
    EXPECT_EQ(click(), "button:click 1");
    idle(2); // the presses are 0.25 s apart (five frames of 0.05 s)
    EXPECT_EQ(click(), "button:click 2");
    idle(4); // 0.35 s
    EXPECT_EQ(click(), "button:click 1");
}

TEST_F(TouchModuleFixture, ADragBeginsAtTheThresholdAndTheDropGoesWhereThePointerIs)
{
    EXPECT_EQ(system->get_pixelDragThreshold(), 5);
    ZanthEngine::GameObject* list = Area("list", 0, 0, 100, 200);
    Add<EventTests::Dragger>(list);
    ZanthEngine::GameObject* item = Area("item", 0, 0, 100, 50, list);
    Add<EventTests::Recorder>(item);
    ZanthEngine::GameObject* bin = Area("bin", 200, 0, 300, 100);
    Add<EventTests::Dropper>(bin);

    EXPECT_EQ(Frame({At(0, kTouchBegan, 10, 10)}), (TouchLog{"item:enter", "item:down", "list:potential drag"}));
    EXPECT_TRUE(Frame({At(0, kTouchMoved, 14, 10)}).empty()) << "4 pixels begin no drag";
    EXPECT_EQ(Frame({At(0, kTouchMoved, 15, 10)}), (TouchLog{"list:begin drag", "item:up", "list:drag"}))
        << "at 5 pixels the drag begins and the pressed object is let go";
    EXPECT_EQ(Frame({At(0, kTouchMoved, 250, 10)}),
              (TouchLog{"item:exit", "list:drag"}));
    EXPECT_EQ(Frame({At(0, kTouchEnded, 250, 10)}), (TouchLog{"bin:drop", "list:end drag"}))
        << "no click after dragging off";
}

TEST_F(TouchModuleFixture, WithoutTheThresholdAnyMovementDrags)
{
    ZanthEngine::GameObject* knob = Area("knob", 0, 0, 100, 100);
    Add<EventTests::Dragger>(knob);
    Frame({At(0, kTouchBegan, 10, 10)});
    touchModule->GetLastPointerEventData(0)->useDragThreshold = false;
    EXPECT_EQ(Frame({At(0, kTouchMoved, 11, 10)}), (TouchLog{"knob:begin drag", "knob:drag"}));
}

TEST_F(TouchModuleFixture, MovingFromAChildToItsSiblingLeavesTheParentAlone)
{
    ZanthEngine::GameObject* parent = Area("parent", 0, 0, 200, 100);
    ZanthEngine::GameObject* left = Area("left", 0, 0, 100, 100, parent);
    ZanthEngine::GameObject* right = Area("right", 100, 0, 200, 100, parent);
    for (ZanthEngine::GameObject* g : {parent, left, right})
        Add<EventTests::Recorder>(g);
    Frame({At(0, kTouchBegan, 50, 50)});
    EXPECT_EQ(Frame({At(0, kTouchMoved, 150, 50)}), (TouchLog{"left:exit", "right:enter"}));
}
} // namespace

namespace
{
TEST_F(TouchModuleFixture, AHeldDirectionMovesAtOnceThenTenTimesASecond)
{
    ZanthEngine::GameObject* menu = Make("menu");
    Add<EventTests::Navigator>(menu);
    auto* standalone = Script::As<StandaloneInputModule>(system->m_SystemInputModules->get_Item(0));
    standalone->m_AllowActivationOnMobileDevice = true;
    system->set_firstSelectedGameObject(menu);
    const int right = StringToKey("right");
    input->SetKeyState(right, true);
    Frame(); // the standalone module takes over and selects the first object
    ASSERT_EQ(system->get_currentInputModule(), standalone);
    EXPECT_EQ(system->get_currentSelectedGameObject(), menu);
    input->SetKeyState(right, false);
    input->InputEndFrame();
    input->SetKeyState(right, true); // pressed again: the first step moves at once
    TouchLog moves = Frame();
    EXPECT_EQ(moves, (TouchLog{"menu:move 2"}));
    clockStep = 0.03; // frames that never land on the 0.1 s marks themselves
    std::vector<int> movedAt;
    for (int i = 1; i <= 12; ++i)
        if (!Frame().empty())
            movedAt.push_back(i);
    EXPECT_EQ(movedAt, (std::vector<int>{4, 8, 12})) << "the first frame past each 0.1 s of holding moves again";
}
} // namespace
