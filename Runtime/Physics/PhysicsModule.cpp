/*
 * Connects 3D physics to the rest of the engine through two interface objects, a class list and a
 * table of frame work. Calls through IPhysics arrive with untyped objects and plain float arrays;
 * PhysicsModule casts them, turns the arrays into vectors and passes the work to the rigid body,
 * the manager, the cloth or the kit. The interface objects are owned by file-level pointers, while
 * the engine holds raw pointers to them, so creation comes before installing and uninstalling
 * before destruction. kPhysicsModule at the end gathers the registration functions and the frame
 * table into the descriptor the engine reads.
 */
#include "Runtime/Physics/PhysicsModule.h"

#include <memory>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/Joints.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/TerrainCollider.h"
#include "Runtime/Physics/WheelCollider.h"

using namespace PhysicsKit;

namespace
{
// Takes null as well, so callers need one test on the result instead of checking the object first.
Rigidbody* BodyOf(Object* object) { return object != nullptr ? ObjectCast<Rigidbody>(object) : nullptr; }

class PhysicsModule final : public IPhysics
{
public:
    // Ignores an object that yields no body. Rotation is read as x, y, z, w, the order
    // GetRigidbodyState writes, so a state can be read from one body and applied to another
    // unchanged.
    void SetRigidbodyState(Object* object, const RigidbodyState3D& state) override
    {
        Rigidbody* body = BodyOf(object);
        if (body == nullptr)
            return;
        body->SetPosition(Vector3f(state.position[0], state.position[1], state.position[2]));
        body->SetRotation(Quaternionf(state.rotation[0], state.rotation[1], state.rotation[2], state.rotation[3]));
        body->SetVelocity(Vector3f(state.velocity[0], state.velocity[1], state.velocity[2]));
        body->SetAngularVelocity(Vector3f(state.angularVelocity[0], state.angularVelocity[1], state.angularVelocity[2]));
    }
    void GetRigidbodyState(Object* object, RigidbodyState3D& state) override
    {
        // Reset before the checks, so a missing body or one without an actor gives the caller a
        // default state and not leftovers from an earlier call.
        state = RigidbodyState3D{};
        Rigidbody* body = BodyOf(object);
        if (body == nullptr || body->GetActor() == nullptr)
            return;
        const Vector3f p = body->GetPosition(), v = body->GetVelocity(), w = body->GetAngularVelocity();
        const Quaternionf q = body->GetRotation();
        for (int i = 0; i < 3; ++i)
        {
            // Indexing from the address of x relies on x, y and z being adjacent floats in
            // Vector3f.
            state.position[i] = (&p.x)[i];
            state.velocity[i] = (&v.x)[i];
            state.angularVelocity[i] = (&w.x)[i];
        }
        state.rotation[0] = q.x, state.rotation[1] = q.y, state.rotation[2] = q.z, state.rotation[3] = q.w;
    }
    void GetRigidbodyVelocity(Object* object, float velocity[3]) override
    {
        Rigidbody* body = BodyOf(object);
        const Vector3f v = body != nullptr ? body->GetVelocity() : Vector3f(0, 0, 0);
        velocity[0] = v.x, velocity[1] = v.y, velocity[2] = v.z;
    }
    // Reports zero gravity while there is no manager, so the output array is filled on both paths.
    void GetGravity(float gravity[3]) override
    {
        PhysicsManager* manager = GetPhysicsManagerPtr();
        const Vector3f g = manager != nullptr ? manager->GetGravity() : Vector3f(0, 0, 0);
        gravity[0] = g.x, gravity[1] = g.y, gravity[2] = g.z;
    }
    void HandOverSkinnedCloth(Object* cloth, void* positions, void* normals, void* tangents, int stride) override
    {
        if (auto* skinned = cloth != nullptr ? ObjectCast<SkinnedCloth>(cloth) : nullptr)
            skinned->HandOver(positions, normals, tangents, stride);
    }
    // Hands the kit's height field out as an opaque pointer, null without an SDK. The caller keeps
    // it and gives it back through ReleaseNxHeightField.
    void* CreateNxHeightField(const PhysicsHeightFieldDesc& desc) override
    {
        KitSDK* sdk = GetPhysicsSDK();
        return sdk != nullptr ? sdk->CreateHeightField(KitDesc(desc)) : nullptr;
    }
    void LoadNxHeightFieldSamples(void* heightField, const PhysicsHeightFieldDesc& desc) override
    {
        // A null field is skipped silently because the test short-circuits; the error is logged
        // only when the kit refuses the samples.
        if (heightField != nullptr && !static_cast<KitHeightField*>(heightField)->LoadFromDesc(KitDesc(desc)))
            ZANTH_LOG_ERROR("The height field's new samples do not fit it; it keeps the old ones.");
    }
    void ReleaseNxHeightField(void* heightField) override
    {
        // Tests the SDK too, since the release goes through it; without one the field is left
        // untouched.
        if (heightField != nullptr && GetPhysicsSDK() != nullptr)
            GetPhysicsSDK()->ReleaseHeightField(*static_cast<KitHeightField*>(heightField));
    }

private:
    // Shared by creation and reloading, so both describe the samples to the kit in the same way. A
    // field added to the description has to be carried over here to reach the kit.
    static KitHeightFieldDesc KitDesc(const PhysicsHeightFieldDesc& desc)
    {
        KitHeightFieldDesc kit;
        kit.rows = desc.rows;
        kit.columns = desc.columns;
        kit.sampleStride = desc.sampleStride;
        kit.samples = desc.samples;
        kit.verticalExtent = desc.verticalExtent;
        kit.thickness = desc.thickness;
        kit.convexEdgeThreshold = desc.convexEdgeThreshold;
        kit.flags = desc.flags;
        return kit;
    }
};

// These own the interface objects; SetIPhysics and SetIRaycast receive plain pointers from get().
std::unique_ptr<PhysicsModule> gPhysicsModule;
std::unique_ptr<PhysicsRaycast> gPhysicsRaycast;

// The first argument is a class's static set-up and the third its clean-up, with the second left
// null where a clean-up is given. Classes without static state pass nothing.
void RegisterPhysicsClasses()
{
    RegisterModuleClass<Rigidbody>(&Rigidbody::InitializeClass);
    RegisterModuleClass<PhysicsManager>(&PhysicsManager::InitializeClass, nullptr, &PhysicsManager::CleanupClass);
    RegisterModuleClass<Collider>(&Collider::InitializeClass);
    RegisterModuleClass<Joint>();
    RegisterModuleClass<HingeJoint>();
    RegisterModuleClass<MeshCollider>(&MeshCollider::InitializeClass);
    RegisterModuleClass<BoxCollider>();
    RegisterModuleClass<ConstantForce>();
    RegisterModuleClass<PhysicMaterial>(&PhysicMaterial::InitializeClass);
    RegisterModuleClass<SphereCollider>();
    RegisterModuleClass<CapsuleCollider>();
    RegisterModuleClass<FixedJoint>();
    RegisterModuleClass<RaycastCollider>();
    RegisterModuleClass<CharacterController>(&CharacterController::InitializeClass);
    RegisterModuleClass<CharacterJoint>();
    RegisterModuleClass<SpringJoint>();
    RegisterModuleClass<WheelCollider>(&WheelCollider::InitializeClass);
    RegisterModuleClass<ConfigurableJoint>();
    RegisterModuleClass<Cloth>(&Cloth::InitializeClass, nullptr, &Cloth::CleanupClass);
    RegisterModuleClass<InteractiveCloth>();
    RegisterModuleClass<ClothRenderer>();
    RegisterModuleClass<SkinnedCloth>();
    RegisterModuleClass<TerrainCollider>(&TerrainCollider::InitializeClass);
}

// Ties each function to a frame phase. Interpolated poses are put back before the fixed steps, so
// a step does not start from a pose made for display, and interpolation has its own phase apart
// from the stepping.
const FrameWork kPhysicsFrameWork[] = {
    {FramePhase::kStillPhysics, &PhysicsSkipFixedUpdate},
    {FramePhase::kBeforeFixedSteps, &PhysicsResetInterpolatedPoses},
    {FramePhase::kFixedPhysics, &PhysicsFixedUpdate},
    {FramePhase::kPhysicsInterpolation, &PhysicsInterpolate},
    {FramePhase::kCloth, &PhysicsUpdateSkinnedCloth},
};
} // namespace

// Both objects exist before either is installed, so an installed pointer refers to a finished
// object.
void CreatePhysicsModuleInterfaces()
{
    gPhysicsModule = std::make_unique<PhysicsModule>();
    gPhysicsRaycast = std::make_unique<PhysicsRaycast>();
    SetIPhysics(gPhysicsModule.get());
    SetIRaycast(gPhysicsRaycast.get());
}

// Uninstalls before destroying, the reverse of creation, so the engine is not left holding a
// pointer to a deleted object.
void DestroyPhysicsModuleInterfaces()
{
    SetIPhysics(nullptr);
    SetIRaycast(nullptr);
    gPhysicsModule.reset();
    gPhysicsRaycast.reset();
}

// Visible to other sources because the header declares it extern; a namespace-scope const would
// otherwise be local to this source.
const EngineModule kPhysicsModule = {.name = "Physics", .registerClasses = &RegisterPhysicsClasses,
                                     .registerInternalCalls = &RegisterPhysicsInternalCalls, .frameWork = kPhysicsFrameWork};
