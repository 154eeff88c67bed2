/*
 * Checks that a touch reaches a collider in the 3D scene through the physics raycaster and arrives
 * as a button click. On top of the widget fixture it creates a physics manager and installs it in
 * the manager context. The scene mixes native components, added through the engine's own call,
 * with script components added through the fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "ScriptApi/EventSystems/Raycasters.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/Tests/WidgetFixture.h"

namespace
{
namespace ES = ZanthEngine::EventSystems;
using PhysicsTapLog = std::vector<std::string>;

// A camera 10 in front of a unit box (screen centre), with the physics raycaster; the box is a button.
struct PhysicsTapFixture : UITests::WidgetFixture
{
    PhysicsManager* physics = nullptr;

    void SetUp() override
    {
        WidgetFixture::SetUp();
        physics = static_cast<PhysicsManager*>(::Object::Produce(ClassID(PhysicsManager), 0, kMemBaseObject, kCreateObjectDefault));
        physics->Reset();
        // Installed before it is woken, so a lookup through the context during waking finds it.
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, physics);
        physics->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    }
    void TearDown() override
    {
        // The base teardown runs while the manager is still installed. Then the context lets go of
        // the pointer before the manager is destroyed, so it never holds a dangling one.
        WidgetFixture::TearDown();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
        ::Object::DestroyObject(physics);
    }
    // Gets from the script object to its native counterpart. The result is dereferenced unchecked,
    // so the native object must still exist.
    static ::GameObject& Native(ZanthEngine::GameObject* gameObject)
    {
        return *static_cast<::GameObject*>(ScriptingObjectGetCachedPtr(gameObject));
    }
    void MakeScene()
    {
        ZanthEngine::GameObject* camera = Made("camera");
        Native(camera).GetTransform().SetPosition(Vector3f(0, 0, -10));
        AddComponent(Native(camera), ClassID(Camera), nullptr, nullptr);
        Add<ES::PhysicsRaycaster>(camera);
        ZanthEngine::GameObject* box = Made("box");
        AddComponent(Native(box), ClassID(BoxCollider), nullptr, nullptr);
        auto* button = Add<ZanthEngine::UI::Button>(box);
        button->get_onClick()->AddListener(
            ZanthEngine::Events::MakeAction<ZanthEngine::Events::ZanthAction>(Listener("box"), "OnClick"));
    }
};

TEST_F(PhysicsTapFixture, ATapOnAColliderClicksItAndATapBesideItDoesNot)
{
    MakeScene();
    // A tap takes two frames, and the click is expected in the one where the touch ends.
    Frame({At(0, kTouchBegan, 128, 64)});
    EXPECT_EQ(Frame({At(0, kTouchEnded, 128, 64)}), (PhysicsTapLog{"box:click"}));
    // A frame without touches separates the two taps.
    Frame();
    Frame({At(1, kTouchBegan, 10, 10)});
    EXPECT_TRUE(Frame({At(1, kTouchEnded, 10, 10)}).empty()) << "the ray misses the box";
}
} // namespace
