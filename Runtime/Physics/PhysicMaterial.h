#pragma once

#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/NamedObject.h"

#include <vector>

namespace PhysicsKit
{
class KitMaterial;
struct KitMaterialDesc;
} // namespace PhysicsKit

// Friction and bounce of colliders: one kit material in the main scene, which shapes name by its index.
class PhysicMaterial : public NamedObject
{
    ZANTH_DECLARE_OBJECT_CLASS(PhysicMaterial, NamedObject)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit PhysicMaterial(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~PhysicMaterial() override;

    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void MainThreadCleanup() override;

    // The kit index shapes use; -1 before the kit material exists.
    int GetMaterialIndex() const { return m_MaterialIndex; }
    // The kit description of the fields (bounciness clamped to 0..1).
    void BuildDesc(PhysicsKit::KitMaterialDesc& desc) const;
    // Copies this material into the scene's material 0, which shapes without a material use.
    void CopyIntoMaterialZero() const;
    // Scene re-creation: the kit material saved and released, then made again from what was saved.
    void ReleaseKitMaterial(PhysicsKit::KitMaterialDesc* saved);
    void RecreateKitMaterial(const PhysicsKit::KitMaterialDesc& saved);
    static std::vector<PhysicMaterial*> FindAllLoaded();

    Vector3f frictionDirection2{0, 0, 0};
    int frictionCombine = 0;
    int bounceCombine = 0;
    float dynamicFriction = 0;
    float staticFriction = 0;
    float bounciness = 0;
    float dynamicFriction2 = 0;
    float staticFriction2 = 0;

private:
    int m_MaterialIndex = -1;
    PhysicsKit::KitMaterial* m_Material = nullptr;
};
