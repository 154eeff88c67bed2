#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/Reflection.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Object.h"
#include "ScriptApi/EventSystems/Tests/EventTestScripts.h"
#include "ScriptApi/SendMouseEvents.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"

namespace
{
using ZanthEngine::SendMouseEvents;
typedef std::vector<std::string> MouseLog;

// The slot rules of the mouse messages, one frame at a time: the hits are given, the button comes from
// the input manager.
struct MouseSlotFixture : testing::Test
{
    ScriptWorld world;
    InputManager* input = nullptr;
    std::vector<int> made;
    ZanthEngine::Camera* camera = nullptr;

    void SetUp() override
    {
        input = static_cast<InputManager*>(::Object::Produce(ClassID(InputManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kInputManager, input);
        SendMouseEvents::Reset();
        // A hit only compares engine objects: any live one stands for the camera here.
        camera = reinterpret_cast<ZanthEngine::Camera*>(Make("camera"));
    }
    void TearDown() override
    {
        SendMouseEvents::Reset();
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        ::Object::DestroyObject(input);
        for (int id : made)
            if (::Object* object = ::Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
    }
    ZanthEngine::GameObject* Make(const char* name)
    {
        ZanthEngine::GameObject* gameObject = ZanthEngine::GameObject::New(name);
        made.push_back(gameObject->GetInstanceID());
        gameObject->AddComponent(Script::TypeOf<EventTests::MouseReceiver>());
        return gameObject;
    }
    // One frame of slot 2 with the button's change and the object under the mouse.
    MouseLog Step(int button, ZanthEngine::GameObject* over) // button: 1 down, 0 held or up as before, -1 up
    {
        if (button != 0)
            input->SetKeyState(323, button > 0);
        ScriptLog().clear();
        SendMouseEvents::SendEvents(SendMouseEvents::m_HitIndexPhysics2D,
                                    over != nullptr ? SendMouseEvents::HitInfo{over, camera} : SendMouseEvents::HitInfo{});
        input->InputEndFrame();
        return ScriptLog();
    }
};

TEST_F(MouseSlotFixture, PressDragAndReleaseOverTheSameObjectIsAClick)
{
    ZanthEngine::GameObject* box = Make("box");
    EXPECT_EQ(Step(0, box), (MouseLog{"box:enter", "box:stay"}));
    EXPECT_EQ(Step(1, box), (MouseLog{"box:press", "box:stay"}));
    EXPECT_EQ(Step(0, box), (MouseLog{"box:drag", "box:stay"}));
    EXPECT_EQ(Step(-1, box), (MouseLog{"box:click", "box:release", "box:stay"}));
    EXPECT_EQ(Step(0, nullptr), (MouseLog{"box:leave"}));
    EXPECT_TRUE(Step(0, nullptr).empty());
}

TEST_F(MouseSlotFixture, ReleasingElsewhereIsNoClick)
{
    ZanthEngine::GameObject* box = Make("box");
    ZanthEngine::GameObject* other = Make("other");
    Step(1, box);
    EXPECT_EQ(Step(0, other), (MouseLog{"box:drag", "box:leave", "other:enter", "other:stay"}));
    EXPECT_EQ(Step(-1, other), (MouseLog{"box:release", "other:stay"}));
}

TEST_F(MouseSlotFixture, AUsedMouseReportsNoHitsSoPressesEndAndObjectsAreLeft)
{
    ZanthEngine::GameObject* box = Make("box");
    Step(1, box);
    input->SetKeyState(323, false);
    ScriptLog().clear();
    SendMouseEvents::DoSendMouseEvents(1, 1); // the GUI used the mouse: every slot finds nothing
    EXPECT_EQ(ScriptLog(), (MouseLog{"box:release", "box:leave"}));
}
} // namespace
