/*
 * Describes the 2D physics module to the engine as one constant: a function that registers its
 * classes and a table of work for two frame phases.
 */
#include "Runtime/Physics2D/Physics2DModule.h"

#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Physics2D/Colliders2D.h"
#include "Runtime/Physics2D/Joints2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// The settings class's callbacks make and destroy the world, so the world exists exactly while the
// classes are set up.
void RegisterPhysics2DClasses()
{
    // The other classes pass only an initialise callback or none; clean-up of the world hangs on
    // this one alone.
    RegisterModuleClass<Physics2DSettings>(&Physics2DSettings::InitializeClass, nullptr, &Physics2DSettings::CleanupClass);
    RegisterModuleClass<Rigidbody2D>(&Rigidbody2D::InitializeClass);
    RegisterModuleClass<Collider2D>(&Collider2D::InitializeClass);
    RegisterModuleClass<CircleCollider2D>();
    RegisterModuleClass<PolygonCollider2D>();
    RegisterModuleClass<PolygonColliderBase2D>();
    RegisterModuleClass<BoxCollider2D>();
    RegisterModuleClass<EdgeCollider2D>();
    RegisterModuleClass<Joint2D>();
    RegisterModuleClass<AnchoredJoint2D>();
    RegisterModuleClass<SpringJoint2D>();
    RegisterModuleClass<DistanceJoint2D>();
    RegisterModuleClass<HingeJoint2D>();
    RegisterModuleClass<SliderJoint2D>();
    RegisterModuleClass<WheelJoint2D>();
    RegisterModuleClass<PhysicsMaterial2D>();
}

// The fixed entry steps the world and records poses; the write-back entry blends between those
// poses, so it has to run after the fixed steps of the same frame. Both functions do nothing while
// there is no manager.
const FrameWork kPhysics2DFrameWork[] = {
    {FramePhase::kFixedPhysics2D, &Physics2DFixedUpdate},
    {FramePhase::kPhysics2DWriteBack, &Physics2DInterpolate},
};
} // namespace

const EngineModule kPhysics2DModule = {.name = "Physics2D", .registerClasses = &RegisterPhysics2DClasses,
                                       .frameWork = kPhysics2DFrameWork};
