/*
 * Keeps one kit material in the main physics scene in step with the serialized friction and bounce
 * fields. AwakeFromLoad turns the fields into a kit description, creates the kit material or
 * reloads the existing one, then sets the second friction direction on it directly. If the
 * material is the manager's current default, it is also copied into the scene's material 0. When
 * the main scene is rebuilt, ReleaseKitMaterial must run on the old scene and RecreateKitMaterial
 * on the new one, because kit materials belong to a scene.
 */
#include "Runtime/Physics/PhysicMaterial.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Logging/LogAssert.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/AssetFiles/TransferUtility.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Physics/PhysicsKitConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

using namespace PhysicsKit;

void PhysicMaterial::RegisterClass() { RegisterObjectClass<PhysicMaterial>(kConcreteClass); }

PhysicMaterial::PhysicMaterial(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

// Does the same release as MainThreadCleanup, which clears the pointer, so a material that was
// already cleaned up is not released twice.
PhysicMaterial::~PhysicMaterial()
{
    if (m_Material != nullptr && GetMainPhysicsScene() != nullptr)
        GetMainPhysicsScene()->ReleaseMaterial(*m_Material);
    m_Material = nullptr;
}

// Data saved under the old spelling is read into the bounciness field.
void PhysicMaterial::InitializeClass() { RegisterNameConversion("PhysicMaterial", "bouncyness", "bounciness"); }

template<class TransferFunction>
void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(dynamicFriction, "dynamicFriction", 2048);
    transfer.Transfer(staticFriction, "staticFriction", 2048);
    transfer.Transfer(bounciness, "bounciness", 2048);
    transfer.Transfer(frictionCombine, "frictionCombine");
    transfer.Transfer(bounceCombine, "bounceCombine");
    transfer.Transfer(frictionDirection2, "frictionDirection2");
    transfer.Transfer(dynamicFriction2, "dynamicFriction2");
    transfer.Transfer(staticFriction2, "staticFriction2");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(PhysicMaterial)

void PhysicMaterial::Reset()
{
    Super::Reset();
    // A zero direction keeps anisotropic friction switched off in AwakeFromLoad.
    frictionDirection2 = Vector3f(0, 0, 0);
    frictionCombine = bounceCombine = 0;
    dynamicFriction = staticFriction = 0.4f;
    bounciness = 0;
    dynamicFriction2 = staticFriction2 = 0;
}

void PhysicMaterial::BuildDesc(KitMaterialDesc& desc) const
{
    desc = KitMaterialDesc{};
    desc.dynamicFriction = dynamicFriction;
    desc.staticFriction = staticFriction;
    // Not finite counts as no bounce; the kit takes 0..1.
    desc.restitution = std::isfinite(bounciness) ? std::clamp(bounciness, 0.0f, 1.0f) : 0.0f;
    desc.dynamicFrictionV = dynamicFriction2;
    desc.staticFrictionV = staticFriction2;
    // Direction and flags are neutral here; AwakeFromLoad sets the real ones on the kit material
    // afterwards, so a description built from the fields alone is isotropic.
    desc.dirOfAnisotropy = KitVec3{1, 0, 0};
    desc.flags = 0;
    desc.frictionCombineMode = frictionCombine;
    desc.restitutionCombineMode = bounceCombine;
}

void PhysicMaterial::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    KitScene* scene = GetMainPhysicsScene();
    if (scene == nullptr)
        return;
    KitMaterialDesc desc;
    BuildDesc(desc);
    // An existing kit material is changed in place, so its index stays valid for the shapes that
    // name it.
    if (m_Material != nullptr)
        m_Material->LoadFromDesc(desc);
    else
    {
        m_Material = scene->CreateMaterial(desc);
        // If creation fails the index falls back to 0, the scene's default material.
        m_MaterialIndex = m_Material != nullptr ? m_Material->GetMaterialIndex() : 0;
    }
    if (m_Material != nullptr)
    {
        const float length = Magnitude(frictionDirection2);
        // The negated comparison also catches NaN. A direction of (0.05, 0, 0) is too short and
        // turns anisotropy off, while (0, 0, 2) is normalized to (0, 0, 1) and turns it on.
        if (!(length >= 0.1f) || !std::isfinite(length))
        {
            m_Material->SetDirOfAnisotropy(KitVec3{0, 0, 0});
            m_Material->SetFlags(m_Material->GetFlags() & ~kMaterialAnisotropic);
        }
        else
        {
            m_Material->SetDirOfAnisotropy(ToKit(frictionDirection2 / length));
            m_Material->SetFlags(m_Material->GetFlags() | kMaterialAnisotropic);
        }
    }
    // This has to follow the anisotropy step, since the copy is taken from the finished kit
    // material.
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr && manager->GetCurrentDefaultMaterial() == this)
        CopyIntoMaterialZero();
}

void PhysicMaterial::MainThreadCleanup()
{
    if (m_Material != nullptr && GetMainPhysicsScene() != nullptr)
        GetMainPhysicsScene()->ReleaseMaterial(*m_Material);
    m_Material = nullptr;
    Super::MainThreadCleanup();
}

void PhysicMaterial::CopyIntoMaterialZero() const
{
    KitScene* scene = GetMainPhysicsScene();
    if (scene == nullptr)
        return;
    KitMaterialDesc desc;
    // The kit material is preferred because it also carries the direction and flags that BuildDesc
    // leaves neutral.
    if (m_Material != nullptr)
        m_Material->SaveToDesc(desc);
    else
        BuildDesc(desc);
    scene->GetMaterialFromIndex(0)->LoadFromDesc(desc);
}

// The index keeps its old value until RecreateKitMaterial assigns a new one, so shapes must not be
// made from it in between.
void PhysicMaterial::ReleaseKitMaterial(KitMaterialDesc* saved)
{
    if (m_Material == nullptr)
    {
        // Without a kit material the fields are still described, so that RecreateKitMaterial has
        // something valid to create from.
        BuildDesc(*saved);
        return;
    }
    m_Material->SaveToDesc(*saved);
    if (GetMainPhysicsScene() != nullptr)
        GetMainPhysicsScene()->ReleaseMaterial(*m_Material);
    m_Material = nullptr;
}

void PhysicMaterial::RecreateKitMaterial(const KitMaterialDesc& saved)
{
    KitScene* scene = GetMainPhysicsScene();
    m_Material = scene != nullptr ? scene->CreateMaterial(saved) : nullptr;
    if (m_Material == nullptr)
    {
        ZANTH_LOG_ERROR("Invalid physics material %s", GetName());
        m_MaterialIndex = 0;
    }
    else
        m_MaterialIndex = m_Material->GetMaterialIndex();
    // Loads the fields over the saved description and restores the anisotropy. If the creation
    // above failed while a scene exists, this tries once more.
    AwakeFromLoad(kAwakeFromLoadManagerFromCode);
}

std::vector<PhysicMaterial*> PhysicMaterial::FindAllLoaded()
{
    std::vector<PhysicMaterial*> found;
    DynamicArray<Object*, alignof(Object*)> objects;
    Object::FindObjectsOfType(ClassID(PhysicMaterial), &objects, false);
    for (Object* object : objects)
        found.push_back(static_cast<PhysicMaterial*>(object));
    return found;
}
