#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/PPtr.h"

class PhysicsMaterial2D;

// The project's 2D physics settings: gravity, solver iterations and tuning values, the default surface
// material, the query and callback switches and the 32 x 32 layer collision matrix. Its class callbacks
// bracket the 2D physics world's lifetime.
class Physics2DSettings : public GlobalGameManager
{
    ZANTH_DECLARE_OBJECT_CLASS(Physics2DSettings, GlobalGameManager)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    static constexpr int kLayerCount = 32;

    explicit Physics2DSettings(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Physics2DSettings() override;

    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;

    // True when the two layers never collide. Layer numbers outside 0..31 log an error and count as
    // colliding.
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore);
    // Stores the gravity and hands it to the world, waking the bodies that feel it.
    void SetGravity(const Vector2f& gravity);
    const Vector2f& GetGravity() const { return m_Gravity; }
    // The world's gravity from the stored value (wakes dynamic bodies when it is not zero).
    void ApplyGravity() const;

    Vector2f m_Gravity{0.0f, -9.81f};
    PPtr<PhysicsMaterial2D> m_DefaultMaterial;
    int32_t m_VelocityIterations = 8;
    int32_t m_PositionIterations = 3;
    float m_VelocityThreshold = 1.0f;
    float m_MaxLinearCorrection = 0.2f;
    float m_MaxAngularCorrection = 8.0f;
    float m_MaxTranslationSpeed = 100.0f;
    float m_MaxRotationSpeed = 360.0f;
    float m_MinPenetrationForPenalty = 0.01f;
    float m_BaumgarteScale = 0.2f;
    float m_BaumgarteTimeOfImpactScale = 0.75f;
    float m_TimeToSleep = 0.5f;
    float m_LinearSleepTolerance = 0.01f;
    float m_AngularSleepTolerance = 2.0f;
    bool m_RaycastsHitTriggers = true;
    bool m_RaycastsStartInColliders = true;
    bool m_ChangeStopsCallbacks = false;
    DynamicArray<uint32_t> m_LayerCollisionMatrix{kMemDynamicArray};
};

// The settings manager (manager-context slot 16); the pointer form is null before it exists.
Physics2DSettings& GetPhysics2DSettings();
Physics2DSettings* GetPhysics2DSettingsPtr();

// What the world reads of the settings, with the defaults standing in while no manager exists.
struct Physics2DRunValues
{
    Vector2f gravity{0.0f, -9.81f};
    int velocityIterations = 8;
    int positionIterations = 3;
    float velocityThreshold = 1.0f;
    float skinRadius = 0.01f;
    bool raycastsHitTriggers = true;
    bool raycastsStartInColliders = true;
    bool changeStopsCallbacks = false;
};
Physics2DRunValues GetPhysics2DRunValues();

// The surface values of a 2D physics material: friction and bounciness.
class PhysicsMaterial2D : public NamedObject
{
    ZANTH_DECLARE_OBJECT_CLASS(PhysicsMaterial2D, NamedObject)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit PhysicsMaterial2D(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~PhysicsMaterial2D() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;

    float friction = 0.4f;
    float bounciness = 0.0f;
};
