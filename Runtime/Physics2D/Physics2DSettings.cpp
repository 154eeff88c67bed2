/*
 * Holds the project's 2D physics tuning, brings it into range after loading and feeds it to the
 * Box2D world, along with the surface values of a 2D material. A load runs AwakeFromLoad, which
 * first corrects the fields and then hands the gravity to the world. Iteration counts and query
 * switches are not pushed: readers fetch them as a copy from GetPhysics2DRunValues, which falls
 * back to defaults while no manager exists. The class callbacks create and destroy the 2D physics
 * module, so applying gravity has to cope with a null world.
 */
#include "Runtime/Physics2D/Physics2DSettings.h"

#include <algorithm>
#include <cmath>

#include "Runtime/AssetFiles/TransferUtility.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Physics2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
constexpr int kMaxStepIterations = 1000;

// The argument order of std::min matters for NaN: both comparisons with it are false, so NaN comes
// out as the upper limit instead of passing through.
float ClampSetting(float value, float lower, float upper) { return value < lower ? lower : std::min(upper, value); }

void RebuildWorldAfterLevelUnload()
{
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RebuildWorldIfEmpty();
}
} // namespace

void Physics2DSettings::RegisterClass() { RegisterObjectClass<Physics2DSettings>(kConcreteClass); }

Physics2DSettings::Physics2DSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // One row per layer and one bit per partner layer; with the bits all set, the layers start out
    // colliding with one another.
    m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
}

Physics2DSettings::~Physics2DSettings() = default;

void Physics2DSettings::InitializeClass()
{
    // Lets data stored under the first name load into the field that has the second name.
    RegisterNameConversion("Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks");
    GlobalCallbacks::Get().levelUnloaded.Register(&RebuildWorldAfterLevelUnload);
    CreatePhysics2DModule();
}

void Physics2DSettings::CleanupClass()
{
    // Unregistered before the module goes, so a level unload cannot ask for a rebuild while the
    // module is being torn down.
    GlobalCallbacks::Get().levelUnloaded.Unregister(&RebuildWorldAfterLevelUnload);
    DestroyPhysics2DModule();
}

template<class TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_MinPenetrationForPenalty, "m_MinPenetrationForPenalty");
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Transfer(m_RaycastsStartInColliders, "m_RaycastsStartInColliders");
    transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks");
    // Pads the stream after the run of bools so that the array starts aligned.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", 1);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Physics2DSettings)

void Physics2DSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // A gravity that is not finite would carry every body's pose off into NaN: the default instead.
    if (!std::isfinite(m_Gravity.x) || !std::isfinite(m_Gravity.y))
        m_Gravity = Vector2f(0.0f, -9.81f);
    // Just the lower limit is enforced on the stored counts; the upper one is applied where
    // GetPhysics2DRunValues copies them.
    m_VelocityIterations = std::max(1, m_VelocityIterations);
    m_PositionIterations = std::max(1, m_PositionIterations);
    for (float* value : {&m_VelocityThreshold, &m_MaxLinearCorrection, &m_MaxAngularCorrection, &m_MaxTranslationSpeed,
                         &m_MaxRotationSpeed, &m_BaumgarteScale, &m_BaumgarteTimeOfImpactScale, &m_TimeToSleep,
                         &m_LinearSleepTolerance, &m_AngularSleepTolerance})
        *value = ClampSetting(*value, 0.0001f, 1000000.0f);
    // Kept out of the loop above for its lower ceiling of 1; this value becomes the skin radius of
    // the run values.
    m_MinPenetrationForPenalty = ClampSetting(m_MinPenetrationForPenalty, 0.0001f, 1.0f);
    // A short matrix from a damaged file: the missing layers collide with everything.
    if (m_LayerCollisionMatrix.size() < size_t(kLayerCount))
        m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
}

// Repeats the member initialisers of the header, so a default changed in one place has to change
// in the other too.
void Physics2DSettings::Reset()
{
    Super::Reset();
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_DefaultMaterial = PPtr<PhysicsMaterial2D>();
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_MinPenetrationForPenalty = 0.01f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_RaycastsHitTriggers = true;
    m_RaycastsStartInColliders = true;
    m_ChangeStopsCallbacks = false;
    // resize fills just the rows it adds; without the clear, existing rows would keep their
    // ignored pairs.
    m_LayerCollisionMatrix.clear();
    m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
}

void Physics2DSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Has to come before ApplyGravity, which skips a gravity that is not finite and would leave
    // the world on its former one.
    CheckConsistency();
    ApplyGravity();
}

bool Physics2DSettings::GetIgnoreLayerCollision(int layerA, int layerB) const
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        ZANTH_LOG_ERROR("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1);
        return false;
    }
    // Covers a matrix that CheckConsistency has not yet filled up: a missing row counts as
    // colliding.
    if (size_t(layerA) >= m_LayerCollisionMatrix.size())
        return false;
    // A cleared bit means ignored. For layers 3 and 5, row 3 is tested against 1 << 5 = 32, so a
    // row of 0xFFFFFFDF gives true.
    return (m_LayerCollisionMatrix[size_t(layerA)] & (1u << layerB)) == 0;
}

void Physics2DSettings::IgnoreLayerCollision(int layerA, int layerB, bool ignore)
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        ZANTH_LOG_ERROR("Failed IgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1);
        return;
    }
    if (m_LayerCollisionMatrix.size() < size_t(kLayerCount))
        m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
    // Both rows are written because GetIgnoreLayerCollision reads just the row of its first
    // argument. Ignoring 3 and 5 clears bit 5 of row 3 and bit 3 of row 5; with two equal layers
    // the second call repeats the first.
    auto set = [&](int a, int b) {
        if (ignore)
            m_LayerCollisionMatrix[size_t(a)] &= ~(1u << b);
        else
            m_LayerCollisionMatrix[size_t(a)] |= 1u << b;
    };
    set(layerA, layerB);
    set(layerB, layerA);
}

void Physics2DSettings::SetGravity(const Vector2f& gravity)
{
    // A gravity that is not finite is dropped without a log, and the stored value stays as it was.
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y))
        return;
    m_Gravity = gravity;
    ApplyGravity();
}

void Physics2DSettings::ApplyGravity() const
{
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr || !std::isfinite(m_Gravity.x) || !std::isfinite(m_Gravity.y))
        return;
    world->SetGravity(b2Vec2(m_Gravity.x, m_Gravity.y));
    if (m_Gravity.x == 0.0f && m_Gravity.y == 0.0f)
        return;
    // Box2D does not integrate sleeping bodies, so one at rest would ignore the new gravity until
    // something else woke it. Kinematic bodies and those with a gravity scale of 0 do not feel
    // gravity and are left as they are.
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f)
            body->SetAwake(true);
}

Physics2DSettings& GetPhysics2DSettings()
{
    // Needs the manager to exist, since a reference cannot say otherwise; code that may run
    // earlier takes the pointer form.
    return static_cast<Physics2DSettings&>(GetManagerFromContext(ManagerContext::kPhysics2DSettings));
}

Physics2DSettings* GetPhysics2DSettingsPtr()
{
    return static_cast<Physics2DSettings*>(GetManagerPtrFromContext(ManagerContext::kPhysics2DSettings));
}

// Returns a copy, so a caller that holds on to it does not see later changes to the settings.
Physics2DRunValues GetPhysics2DRunValues()
{
    Physics2DRunValues values;
    if (const Physics2DSettings* settings = GetPhysics2DSettingsPtr())
    {
        values.gravity = settings->m_Gravity;
        // The step never takes more iterations than this, whatever a file asks: a count in the billions
        // would hold the frame for good.
        values.velocityIterations = std::clamp(settings->m_VelocityIterations, 1, kMaxStepIterations);
        values.positionIterations = std::clamp(settings->m_PositionIterations, 1, kMaxStepIterations);
        values.velocityThreshold = settings->m_VelocityThreshold;
        // Clamped again because the field is public and can change without CheckConsistency
        // running.
        values.skinRadius = ClampSetting(settings->m_MinPenetrationForPenalty, 0.0001f, 1.0f);
        values.raycastsHitTriggers = settings->m_RaycastsHitTriggers;
        values.raycastsStartInColliders = settings->m_RaycastsStartInColliders;
        values.changeStopsCallbacks = settings->m_ChangeStopsCallbacks;
    }
    return values;
}

// ----- PhysicsMaterial2D -----

void PhysicsMaterial2D::RegisterClass() { RegisterObjectClass<PhysicsMaterial2D>(kConcreteClass); }

PhysicsMaterial2D::PhysicsMaterial2D(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

PhysicsMaterial2D::~PhysicsMaterial2D() = default;

template<class TransferFunction>
void PhysicsMaterial2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(friction, "friction", 2048);
    transfer.Transfer(bounciness, "bounciness", 2048);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(PhysicsMaterial2D)

void PhysicsMaterial2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    CheckConsistency();
}

void PhysicsMaterial2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Bounciness may exceed 1, up to the same ceiling as friction; negative values become 0.
    friction = ClampSetting(friction, 0.0f, 100000.0f);
    bounciness = ClampSetting(bounciness, 0.0f, 100000.0f);
}

void PhysicsMaterial2D::Reset()
{
    Super::Reset();
    friction = 0.4f;
    bounciness = 0.0f;
}
