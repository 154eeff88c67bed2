// Reading a 3D physics component, material or the manager from its file form, waking it on a game object
// beside a body and a floor, stepping the scene and casting rays through it. Input: one byte choosing the
// class, then the bytes of the serialized object.

#include <limits>
#include <vector>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/Camera/CameraModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/Joints.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/TerrainCollider.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
// The position in this table is the input encoding: the first byte picks an entry by index.
// Inserting or reordering entries changes what stored inputs mean, and the indices 0, 1 and 2 are
// also written out in the code below, so new classes belong at the end.
const int kClasses[] = {ClassID(PhysicsManager),      ClassID(PhysicMaterial),    ClassID(Rigidbody),
                        ClassID(BoxCollider),         ClassID(SphereCollider),    ClassID(CapsuleCollider),
                        ClassID(RaycastCollider),     ClassID(MeshCollider),      ClassID(ConstantForce),
                        ClassID(HingeJoint),          ClassID(FixedJoint),        ClassID(SpringJoint),
                        ClassID(CharacterJoint),      ClassID(ConfigurableJoint), ClassID(CharacterController),
                        ClassID(TerrainCollider),     ClassID(WheelCollider),     ClassID(InteractiveCloth),
                        ClassID(ClothRenderer),       ClassID(SkinnedCloth)};
// Runs parallel to kClasses, as the seed loop reads both with one index. A class added there needs
// its name here at the same position.
const char* const kClassNames[] = {"manager", "material", "body",      "box",          "sphere",       "capsule",
                                   "raycast", "mesh",     "force",     "hinge",        "fixed",        "spring",
                                   "character", "configurable", "controller", "terrain", "wheel", "cloth", "clothrenderer", "skinnedcloth"};
constexpr int kKinds = int(sizeof(kClasses) / sizeof(kClasses[0]));

// Shared by all inputs. An input of kind 0 replaces it in the manager context for a while, but
// this pointer stays the same and is used to put it back.
PhysicsManager* gManager = nullptr;
Mesh* gCube = nullptr;

// Kinds 0 and 1, the manager and the material, live without a game object and take the other path
// in the seeds and in the target.
bool IsComponent(int kind) { return kind >= 2; }

// Steps through gManager even while a manager read from input sits in the context. The results of
// the rays are dropped, since running the queries is the point.
void Exercise()
{
    for (int i = 0; i < 3; ++i)
        gManager->FixedUpdate();
    RaycastHit hit;
    // The first ray is level at height 0.5 and has infinite length. The second drops from y = 10
    // and leans by 0.01 per unit, so it reaches y = 0 near x = 0.1 instead of running exactly
    // along an axis.
    gManager->Raycast(Ray(Vector3f(-10, 0.5f, 0), Vector3f(1, 0, 0)), std::numeric_limits<float>::infinity(), hit, -1);
    gManager->RaycastAll(Ray(Vector3f(0, 10, 0), Vector3f(0.01f, -1, 0.01f)), 100, -1);
}

Mesh* MakeCube()
{
    auto* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f corners[8] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
                                 {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f}};
    // Twelve triangles, two for each face, that share the eight corners by index.
    const uint16_t triangles[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                    3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
    mesh->SetVertices(corners, 8);
    mesh->SetIndices(triangles, 36, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    return mesh;
}

Component* AddOfKind(GameObject& gameObject, int kind)
{
    // Both callers have already added a Rigidbody, so the body kind returns that one instead of
    // adding a second.
    if (kind == 2)
        return gameObject.QueryComponent<Rigidbody>();
    return AddComponent(gameObject, kClasses[kind], nullptr, nullptr);
}
} // namespace

// Builds the world that the inputs share. Managers come first and content after: the time manager
// is in the context before the physics manager is made, and the floor gets its collider once both
// are there.
void ZanthFuzzInitialize()
{
    static const EngineModule* const kModules[] = {
        &kFoundationModule, &kObjectModelModule, &kGfxDeviceModule, &kTexturesModule, &kSpritesModule, &kMeshesModule,
        &kPlayerModule,     &kMaterialsModule,   &kLightingModule,  &kCameraModule,   &kRenderersModule, &kPhysicsModule};
    StartEngineForTests(kModules);
    auto* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    time->ResetTime();
    gManager = static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager), 0, kMemBaseObject, kCreateObjectDefault));
    gManager->Reset();
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, gManager);
    gManager->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    gCube = MakeCube();
    GameObject& floor = CreateGameObjectWithHideFlags("floor", 1, 0, "Transform", nullptr);
    floor.GetTransform().SetPosition(Vector3f(0, -0.5f, 0));
    // The slab is 1 high around y = -0.5, so with the box centred on its transform the top is at y
    // = 0, below the ball at 1 and the fuzzed object at 2.
    static_cast<BoxCollider*>(AddComponent(floor, ClassID(BoxCollider), nullptr, nullptr))->SetSize(Vector3f(20, 1, 20));
}

// Writes one seed for each kind from an object in its default state, so mutation starts from bytes
// that have the layout the reader expects.
void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    for (int kind = 0; kind < kKinds; ++kind)
    {
        std::vector<uint8_t> bytes;
        if (IsComponent(kind))
        {
            GameObject& gameObject = CreateGameObjectWithHideFlags("seed", 1, 0, "Transform", nullptr);
            AddComponent(gameObject, ClassID(Rigidbody), nullptr, nullptr);
            Component* component = AddOfKind(gameObject, kind);
            if (auto* mesh = dynamic_cast<MeshCollider*>(component))
                mesh->SetConvex(true);
            bytes = WriteObjectBytes(*component);
            DestroyObjectImmediate(&gameObject);
        }
        else
        {
            Object* object = Object::Produce(kClasses[kind], 0, kMemBaseObject, kCreateObjectDefault);
            // AddComponent is not involved on this path, so the defaults are set by hand before
            // writing.
            object->Reset();
            bytes = WriteObjectBytes(*object);
            Object::DestroyObject(object);
        }
        // The kind goes in front of the object bytes, where the target reads it. It is below
        // kKinds, so the modulo there gives the same kind back.
        bytes.insert(bytes.begin(), uint8_t(kind));
        seeds.Add(kClassNames[kind], bytes.data(), bytes.size());
    }
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Any byte gives a valid kind: with 20 classes, 23 becomes 3, the box collider.
    const int kind = data[0] % kKinds;
    if (!IsComponent(kind))
    {
        Object* object = Object::Produce(kClasses[kind], 0, kMemBaseObject, kCreateObjectDefault);
        // An input of one byte leaves nothing for the object, and the read then gets a size of 0.
        ReadObjectBytes(*object, data + 1, size - 1);
        // Goes into the context before waking, so that code which asks for the physics manager
        // during the wake and the steps finds the one just read.
        if (kind == 0)
            SetManagerPtrInContext(ManagerContext::kPhysicsManager, object);
        object->AwakeFromLoad(kAwakeFromLoadQueue);
        GameObject& ball = CreateGameObjectWithHideFlags("ball", 1, 0, "Transform", nullptr);
        ball.GetTransform().SetPosition(Vector3f(0, 1, 0));
        AddComponent(ball, ClassID(Rigidbody), nullptr, nullptr);
        auto* sphere = static_cast<SphereCollider*>(AddComponent(ball, ClassID(SphereCollider), nullptr, nullptr));
        // The ball wears the material, so the values read take part in its contact with the floor.
        if (kind == 1)
            sphere->SetMaterial(static_cast<PhysicMaterial*>(object));
        Exercise();
        DestroyObjectImmediate(&ball);
        if (kind == 0)
        {
            // The shared manager must be back in the context before the read one is destroyed, or
            // the context would point at a dead object.
            SetManagerPtrInContext(ManagerContext::kPhysicsManager, gManager);
            gManager->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
        }
        Object::DestroyObject(object);
        // One more step after the destruction makes a reference left behind in the scene show up
        // within the input that caused it.
        gManager->FixedUpdate();
        return 0;
    }
    GameObject& gameObject = CreateGameObjectWithHideFlags("fuzz", 1, 0, "Transform", nullptr);
    gameObject.GetTransform().SetPosition(Vector3f(0, 2, 0));
    AddComponent(gameObject, ClassID(Rigidbody), nullptr, nullptr);
    AddComponent(gameObject, ClassID(BoxCollider), nullptr, nullptr);
    Component* component = AddOfKind(gameObject, kind);
    if (component != nullptr)
    {
        ReadObjectBytes(*component, data + 1, size - 1);
        // The owner a file names is resolved by the loader; here the component stays on its game object.
        component->SetGameObjectInternal(&gameObject);
        // References in the bytes need not name a mesh that exists here. Setting the shared cube
        // before the wake gives the collider real geometry to build from.
        if (auto* mesh = dynamic_cast<MeshCollider*>(component))
            mesh->SetSharedMesh(PPtr<Mesh>(gCube));
        if (auto* cloth = dynamic_cast<InteractiveCloth*>(component))
            cloth->m_Mesh = PPtr<Mesh>(gCube);
        component->AwakeFromLoad(kAwakeFromLoadQueue);
        // The calls below drive the component directly, so its own code runs whether or not a
        // manager step would reach it.
        if (auto* force = dynamic_cast<ConstantForce*>(component))
            force->FixedUpdate();
        if (auto* controller = dynamic_cast<CharacterController*>(component))
            controller->Move(Vector3f(0.5f, -1, 0.25f));
        if (auto* cloth = dynamic_cast<Cloth*>(component))
            cloth->FixedUpdate();
        Exercise();
    }
    DestroyObjectImmediate(&gameObject);
    gManager->FixedUpdate();
    return 0;
}
