// Reading a 2D physics component or the settings from its file form, waking it on a game object beside a
// body and a floor, stepping the world and casting rays through it. Input: one byte choosing the class,
// then the bytes of the serialized object.

#include <limits>
#include <vector>

#include "Runtime/Camera/CameraModule.h"
#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/Colliders2D.h"
#include "Runtime/Physics2D/Joints2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
// The position in this table is the number the first input byte selects, so reordering or
// inserting entries changes which class a stored input reads. kClassNames and the 1 to 10 range in
// IsComponent follow the same order and have to change with it.
const int kClasses[] = {ClassID(Physics2DSettings), ClassID(Rigidbody2D),     ClassID(BoxCollider2D),
                        ClassID(CircleCollider2D),  ClassID(EdgeCollider2D),  ClassID(PolygonCollider2D),
                        ClassID(HingeJoint2D),      ClassID(DistanceJoint2D), ClassID(WheelJoint2D),
                        ClassID(SliderJoint2D),     ClassID(SpringJoint2D),   ClassID(PhysicsMaterial2D)};
// Seed names by the same index as kClasses. The loop in ZanthFuzzSeeds runs to kKinds, so a
// shorter list here would be read past its end.
const char* const kClassNames[] = {"settings", "body",  "box",    "circle", "edge",   "polygon",
                                   "hinge",    "rope",  "wheel",  "slider", "spring", "material"};
constexpr int kKinds = int(sizeof(kClasses) / sizeof(kClasses[0]));

// The settings in force between inputs. An input that reads settings puts its own object into the
// manager context for a while and then puts this one back.
Physics2DSettings* gSettings = nullptr;

// Kinds 0 (settings) and 11 (material) are plain objects produced on their own; the ten between
// them need a game object to be attached to.
bool IsComponent(int kind) { return kind >= 1 && kind <= 10; }

void Exercise()
{
    // Several steps, so that contacts and joints made in the first one are also carried through
    // later ones.
    for (int i = 0; i < 3; ++i)
        GetPhysics2DManager()->FixedUpdate();
    // Infinity serves as the ray length and as both ends of the depth range, which puts the
    // unbounded case through the query arithmetic.
    const float inf = std::numeric_limits<float>::infinity();
    RaycastHit2D hits[4];
    Raycast2D(Vector2f(-10, 0.5f), Vector2f(1, 0), inf, -1, -inf, inf, hits, 4);
    std::vector<RaycastHit2D> all;
    // The ray starts ten units in front of the plane and leans slightly: it crosses z = 0 at about
    // (0.1, 0.1), near the object under test.
    GetRayIntersectionAll2D(Vector3f(0, 0, -10), Vector3f(0.01f, 0.01f, 1), inf, -1, all);
}
} // namespace

void ZanthFuzzInitialize()
{
    static const EngineModule* const kModules[] = {
        &kFoundationModule, &kObjectModelModule, &kGfxDeviceModule, &kTexturesModule, &kSpritesModule, &kMeshesModule,
        &kPlayerModule,     &kMaterialsModule,   &kLightingModule,  &kCameraModule,   &kRenderersModule, &kPhysics2DModule};
    StartEngineForTests(kModules);
    auto* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    gSettings = static_cast<Physics2DSettings*>(
        Object::Produce(ClassID(Physics2DSettings), 0, kMemBaseObject, kCreateObjectDefault));
    // Time manager and settings are both in the context before the floor below adds the first
    // physics component.
    SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, gSettings);
    // Made once and not destroyed by the inputs, so the floor is present in the world for each of
    // them. It has a collider but no Rigidbody2D.
    GameObject& floor = CreateGameObjectWithHideFlags("floor", 1, 0, "Transform", nullptr);
    AddComponent(floor, ClassID(BoxCollider2D), nullptr, nullptr);
}

// Writes one seed for each class from an object with default values, so that the inputs start from
// well-formed serialized data.
void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    for (int kind = 0; kind < kKinds; ++kind)
    {
        std::vector<uint8_t> bytes;
        if (IsComponent(kind))
        {
            GameObject& gameObject = CreateGameObjectWithHideFlags("seed", 1, 0, "Transform", nullptr);
            AddComponent(gameObject, ClassID(Rigidbody2D), nullptr, nullptr);
            // The body was added just above as the seed's base, so for kind 1 it is looked up
            // instead of being added a second time.
            Component* component = kind == 1 ? gameObject.FindComponentExactClassID(ClassID(Rigidbody2D))
                                             : AddComponent(gameObject, kClasses[kind], nullptr, nullptr);
            if (auto* edge = dynamic_cast<EdgeCollider2D*>(component))
            {
                const Vector2f points[] = {{-1, 0}, {0, 1}, {1, 0}};
                edge->SetPoints(points, 3);
            }
            // The seed is called "rope", so it is given the form in which only the maximum
            // distance holds.
            if (auto* rope = dynamic_cast<DistanceJoint2D*>(component))
                rope->m_MaxDistanceOnly = true;
            // The bytes have to be taken before the game object, which owns the component, is
            // destroyed.
            bytes = WriteObjectBytes(*component);
            DestroyObjectImmediate(&gameObject);
        }
        else
        {
            Object* object = Object::Produce(kClasses[kind], 0, kMemBaseObject, kCreateObjectDefault);
            object->Reset();
            bytes = WriteObjectBytes(*object);
            Object::DestroyObject(object);
        }
        // Puts the class byte in front; ZanthFuzzOneInput takes it off again by reading from data
        // + 1.
        bytes.insert(bytes.begin(), uint8_t(kind));
        seeds.Add(kClassNames[kind], bytes.data(), bytes.size());
    }
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The remainder maps any byte to a valid index: with 12 classes, 14 gives 2, the box collider.
    const int kind = data[0] % kKinds;
    if (!IsComponent(kind))
    {
        Object* object = Object::Produce(kClasses[kind], 0, kMemBaseObject, kCreateObjectDefault);
        ReadObjectBytes(*object, data + 1, size - 1);
        if (kind == 0)
        {
            // The context has to point at the read settings before they wake and before the ball
            // is made, so that the steps in Exercise run with them.
            SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, object);
            object->AwakeFromLoad(kAwakeFromLoadQueue);
            GameObject& ball = CreateGameObjectWithHideFlags("ball", 1, 0, "Transform", nullptr);
            ball.GetTransform().SetPosition(Vector3f(0, 3, 0));
            AddComponent(ball, ClassID(Rigidbody2D), nullptr, nullptr);
            AddComponent(ball, ClassID(CircleCollider2D), nullptr, nullptr);
            Exercise();
            DestroyObjectImmediate(&ball);
            // The lasting settings go back into the context before the read object is destroyed
            // below; otherwise the context would keep a pointer to a destroyed object. Waking them
            // follows the swap.
            SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, gSettings);
            gSettings->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
        }
        else
            object->AwakeFromLoad(kAwakeFromLoadQueue);
        Object::DestroyObject(object);
        // One more step after the destruction, so that a reference left behind shows up in this
        // input and not in a later one.
        GetPhysics2DManager()->FixedUpdate();
        return 0;
    }
    GameObject& other = CreateGameObjectWithHideFlags("other", 1, 0, "Transform", nullptr);
    other.GetTransform().SetPosition(Vector3f(1, 2, 0));
    auto* otherBody = static_cast<Rigidbody2D*>(AddComponent(other, ClassID(Rigidbody2D), nullptr, nullptr));
    GameObject& gameObject = CreateGameObjectWithHideFlags("fuzz", 1, 0, "Transform", nullptr);
    gameObject.GetTransform().SetPosition(Vector3f(0, 2, 0));
    // The body comes before the component under test, because a joint looks for a Rigidbody2D on
    // its own game object when it is created.
    AddComponent(gameObject, ClassID(Rigidbody2D), nullptr, nullptr);
    Component* component = kind == 1 ? gameObject.FindComponentExactClassID(ClassID(Rigidbody2D))
                                     : AddComponent(gameObject, kClasses[kind], nullptr, nullptr);
    if (component != nullptr)
    {
        ReadObjectBytes(*component, data + 1, size - 1);
        // The owner a file names is resolved by the loader; here the component stays on its game object.
        component->SetGameObjectInternal(&gameObject);
        // Replaces whatever body the bytes named with a live one. A wheel joint in particular
        // creates nothing without a connected body.
        if (auto* joint = dynamic_cast<Joint2D*>(component))
            joint->m_ConnectedRigidBody = PPtr<Rigidbody2D>(otherBody);
        component->AwakeFromLoad(kAwakeFromLoadQueue);
        Exercise();
    }
    // The object with the joint goes first, while the body it is connected to still exists.
    DestroyObjectImmediate(&gameObject);
    DestroyObjectImmediate(&other);
    GetPhysics2DManager()->FixedUpdate();
    return 0;
}
