/*
 * Ages, colours and moves the particles of the older emitter pipeline, then bounces them off the
 * physics world. Both components edit the emitter's array and its EmitterParticleInfo in place:
 * the animator starts the box afresh and the collider only grows it, so the animator has to run
 * first. The collider also relies on the animator's last move being velocity times dt, which it
 * subtracts to find where a ray starts. A dead particle is overwritten by the last one and the
 * array is cut once at the end, so particle order is not kept.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/AssetFiles/CloneObject.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Serialize/ObjectTransfer.h"

// ----- the animator ----------------------------------------------------------------------------------

void ParticleAnimator::RegisterClass() { RegisterObjectClass<ParticleAnimator>(kConcreteClass); }

// White throughout, with the alpha rising from 10 to 255 at mid-life and falling back; element 0
// is the colour at birth.
ParticleAnimator::ParticleAnimator(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode),
      colorAnimation{ColorRGBA32(255, 255, 255, 10), ColorRGBA32(255, 255, 255, 180), ColorRGBA32(255, 255, 255, 255),
                     ColorRGBA32(255, 255, 255, 180), ColorRGBA32(255, 255, 255, 10)}
{
}

// The order of the calls and the Align after the first flag form the stored layout. Each colour is
// a field with its own name, not an array element.
template<class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    static const char* const kColorNames[5] = {"colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]",
                                               "colorAnimation[3]", "colorAnimation[4]"};
    Super::Transfer(transfer);
    transfer.Transfer(m_DoesAnimateColor, "Does Animate Color?");
    transfer.Align();
    for (int k = 0; k < 5; ++k)
        transfer.Transfer(colorAnimation[k], kColorNames[k], 0x800);
    transfer.Transfer(worldRotationAxis, "worldRotationAxis");
    transfer.Transfer(localRotationAxis, "localRotationAxis");
    transfer.Transfer(sizeGrow, "sizeGrow", 0x800);
    transfer.Transfer(rndForce, "rndForce", 0x800);
    transfer.Transfer(force, "force", 0x800);
    // The clamp that follows is not limited to reading. It keeps the per-frame factor pow(damping,
    // dt) within [0, 1] for a positive dt.
    transfer.Transfer(damping, "damping", 0x800);
    // A NaN stays NaN; anything else lands in [0, 1].
    damping = damping < 0.0f ? 0.0f : (damping > 1.0f ? 1.0f : damping);
    transfer.Transfer(stopSimulation, "stopSimulation", 1);
    bool autodestruct = m_Autodestruct != 0;
    transfer.Transfer(autodestruct, "autodestruct");
    // The member has three states: 0 is off, 1 waits for particles, 2 has seen some. The file
    // holds only on or off, so reading "on" turns 0 into 1 but leaves a 2 as it is.
    if constexpr (TransferFunction::kIsReading)
        m_Autodestruct = !autodestruct ? 0 : (m_Autodestruct != 0 ? m_Autodestruct : 1);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(ParticleAnimator)

bool ParticleAnimator::ShouldAutodestruct(const EmitterParticleInfo& info) const
{
    // UpdateAnimator asks this only when the array is empty. State 2 is then enough; state 1 also
    // needs an emitter that has emitted before and has now stopped, so an object still waiting for
    // its first particle survives.
    return m_Autodestruct != 0 && IsPlaying() &&
           (m_Autodestruct == 2 || (info.hadEverEmitted && !info.isEmitting));
}

void ParticleAnimator::UpdateAnimator(ParticleArray& particles, EmitterParticleInfo& info, float deltaTime)
{
    if (particles.empty())
    {
        // Delayed, because this animator belongs to the object being destroyed and is still
        // running.
        if (ShouldAutodestruct(info) && GetGameObjectPtr() != nullptr)
            DestroyObjectDelayed(GetGameObjectPtr(), -100.0f);
        return;
    }
    // Comes before the stopSimulation test, so a stopped animator still notes that there were
    // particles.
    if (m_Autodestruct == 1)
        m_Autodestruct = 2;
    if (stopSimulation)
        return;
    // Rebuilt from the survivors alone, so the box can shrink as well as grow.
    info.aabb = MinMaxAABB();
    AnimateParticles(particles, info, deltaTime);
    // Bounds the size at the end of the longest life: 0.1 with sizeGrow 1 and maxEnergy 3 gives
    // 0.1 * 2^3 = 0.8. Shrinking particles are largest at birth.
    if (sizeGrow >= 0.0f)
        info.maxParticleSize = info.maxEmitterParticleSize * std::pow(1.0f + sizeGrow, info.maxEnergy);
    else
        info.maxParticleSize = info.maxEmitterParticleSize;
}

void ParticleAnimator::AnimateParticles(ParticleArray& particles, EmitterParticleInfo& info, float dt)
{
    Rand& random = LegacyAnimatorRand();
    const Vector3f F = force * dt;
    // The axis must be in the space the particles live in, so the other space's axis is turned
    // into it and added.
    Vector3f axis = info.useWorldSpace ? worldRotationAxis : localRotationAxis;
    if (Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransformComponent() : nullptr)
        axis = info.useWorldSpace ? worldRotationAxis + transform->TransformDirection(localRotationAxis)
                                  : localRotationAxis + transform->InverseTransformDirection(worldRotationAxis);
    const Vector3f A = axis * dt;
    // Damping is the share of velocity kept over one second, so the result does not depend on the
    // frame rate: 0.25 at dt 0.5 gives 0.5 a frame, and 0.25 after two frames. Growth works the
    // same way.
    const float damp = std::pow(damping, dt);
    const float grow = std::pow(sizeGrow + 1.0f, dt);
    const float Rx = rndForce.x * dt, Ry = rndForce.y * dt, Rz = rndForce.z * dt;
    uint32_t K[5];
    // Reversed because energy counts down: phase is near 4 at birth and 0 at death.
    for (int k = 0; k < 5; ++k)
        K[k] = colorAnimation[4 - k].GetUInt32();
    size_t count = particles.size();
    for (size_t i = 0; i < count;)
    {
        Particle& P = particles[i];
        P.m_Energy -= dt;
        // A NaN energy fails the first comparison too, so the second test is what keeps such a
        // particle in the array.
        if (!(P.m_Energy > 0.0f) && !std::isnan(P.m_Energy))
        {
            // The particle moved here has not been aged yet, so i stays put and the loop looks at
            // this slot again.
            P = particles[count - 1];
            --count;
            continue;
        }
        if (m_DoesAnimateColor)
        {
            // With start energy 3 and 1.875 left, phase is 2.5, so k is 2 and w is 128. The alpha
            // goes from 255 towards 180 and comes out as 217.
            float phase = P.m_Energy * 4.0f / P.m_StartEnergy;
            // Keeps k + 1 within K. Written as a negation so that NaN, from a zero start energy
            // for instance, is caught as well.
            if (!(phase < 3.99999f))
                phase = 3.99999f;
            if (!(phase >= 0.0f))
                phase = 0.0f;
            const int k = int(phase);
            const uint32_t w = uint32_t((phase - float(k)) * 255.0f + 0.5f);
            const uint32_t c0 = K[k], c1 = K[k + 1];
            // Blends two channels per multiplication; the empty byte above each one holds the
            // product's extra bits. The other pair is shifted down first, so its product lands in
            // place without a final shift.
            const uint32_t rb = ((c0 & 0x00FF00FFu) + ((((c1 & 0x00FF00FFu) - (c0 & 0x00FF00FFu)) * w) >> 8)) & 0x00FF00FFu;
            const uint32_t ag = ((c0 & 0xFF00FF00u) + (((c1 >> 8) & 0x00FF00FFu) - ((c0 & 0xFF00FF00u) >> 8)) * w) & 0xFF00FF00u;
            P.m_Color.SetUInt32(rb | ag);
        }
        // Drawn into named variables because the evaluation order of function arguments is not
        // fixed, and the draws must come in x, y, z order.
        const float rx = RangedRandom(random, -Rx, Rx);
        const float ry = RangedRandom(random, -Ry, Ry);
        const float rz = RangedRandom(random, -Rz, Rz);
        const Vector3f v = (F + P.m_Velocity * damp) + Vector3f(rx, ry, rz);
        // Adds the cross product of A and v, a small-angle turn: A (0, 0, 0.1) and v (1, 0, 0)
        // give (1, 0.1, 0).
        P.m_Velocity = v + Vector3f(A.y * v.z - A.z * v.y, A.z * v.x - A.x * v.z, A.x * v.y - A.y * v.x);
        P.m_Position += P.m_Velocity * dt;
        P.m_Size *= grow;
        info.aabb.Encapsulate(P.m_Position);
        P.m_Rotation += P.m_AngularVelocity * dt;
        ++i;
    }
    particles.resize(count);
}

// ----- the world collider ----------------------------------------------------------------------------

void WorldParticleCollider::RegisterClass() { RegisterObjectClass<WorldParticleCollider>(kConcreteClass); }

WorldParticleCollider::WorldParticleCollider(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

// Repeats the defaults given in the class declaration, so change both together.
void WorldParticleCollider::Reset()
{
    Super::Reset();
    m_MinKillVelocity = 0.0f;
    m_BounceFactor = 0.5f;
    m_CollisionEnergyLoss = 0.0f;
    m_CollidesWith.m_Bits = 0xFFFFFFFFu;
    m_SendCollisionMessage = false;
}

template<class TransferFunction>
void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BounceFactor, "m_BounceFactor");
    transfer.Transfer(m_CollisionEnergyLoss, "m_CollisionEnergyLoss");
    transfer.Transfer(m_CollidesWith, "m_CollidesWith");
    transfer.Transfer(m_SendCollisionMessage, "m_SendCollisionMessage");
    transfer.Align();
    transfer.Transfer(m_MinKillVelocity, "m_MinKillVelocity");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(WorldParticleCollider)

void WorldParticleCollider::UpdateParticleCollider(ParticleArray& particles, EmitterParticleInfo& info, float dt)
{
    GameObject* self = GetGameObjectPtr();
    if (self == nullptr)
        return;
    // Handlers may destroy these objects, so they are remembered by ID and looked up again rather
    // than through old pointers.
    const InstanceID selfID = self->GetInstanceID();
    const InstanceID colliderID = GetInstanceID();
    const float kill2 = m_MinKillVelocity * m_MinKillVelocity;
    Matrix4x4f M, inverse;
    M.SetIdentity();
    inverse.SetIdentity();
    if (!info.useWorldSpace)
    {
        // Without scale, lengths are equal in both spaces, so P.m_Size needs no conversion.
        // World-space particles keep the identity matrices.
        M = GetGameObject().GetTransform().GetLocalToWorldMatrixNoScale();
        if (!Matrix4x4f::Invert_General3D(M, inverse))
            return;
    }
    IRaycast& raycast = GetIRaycast();
    size_t count = particles.size();
    for (size_t i = 0; i < count;)
    {
        Particle& P = particles[i];
        const Vector3f d = M.MultiplyVector3(P.m_Velocity * dt);
        const float len = Magnitude(d);
        // A particle that hardly moves has no usable direction, and dividing by its length would
        // blow up.
        if (len < 1e-5f)
        {
            ++i;
            continue;
        }
        const Vector3f origin = M.MultiplyPoint3(P.m_Position - P.m_Velocity * dt);
        const Vector3f direction = d / len;
        RaycastResult3D hit;
        // Half the size is added so the particle's edge hits, not its centre: size 0.2 and a step
        // of 0.5 trace 0.6.
        if (!raycast.Raycast(&origin.x, &direction.x, P.m_Size * 0.5f + len, int32_t(m_CollidesWith.m_Bits), hit))
        {
            ++i;
            continue;
        }
        const Vector3f H(hit.point[0], hit.point[1], hit.point[2]);
        const Vector3f n(hit.normal[0], hit.normal[1], hit.normal[2]);
        const Vector3f b = M.MultiplyVector3(P.m_Velocity) * m_BounceFactor;
        // Mirrors the scaled velocity about the normal: (2, -4, 0) with factor 0.5 is (1, -2, 0),
        // and off a floor with normal (0, 1, 0) it leaves as (1, 2, 0).
        const Vector3f velocity = b + n * (-2.0f * Dot(b, n));
        // Slightly more than half the size, so the particle's edge ends just clear of the surface.
        const Vector3f position = H + n * (P.m_Size * 0.51f);
        P.m_Velocity = inverse.MultiplyVector3(velocity);
        P.m_Position = inverse.MultiplyPoint3(position);
        if (m_SendCollisionMessage)
        {
            // The handlers may destroy either object (or this one): find both again before each send.
            const auto otherObject = [&]() -> GameObject* {
                // The hit's ID may name a game object or one of its components, so both are tried.
                Object* object = Object::IDToPointerNoLock(hit.colliderInstanceID);
                if (GameObject* go = ObjectCast<GameObject>(object))
                    return go;
                Component* component = ObjectCast<Component>(object);
                return component != nullptr ? component->GetGameObjectPtr() : nullptr;
            };
            GameObject* mine = ObjectCast<GameObject>(Object::IDToPointerNoLock(selfID));
            GameObject* other = otherObject();
            if (mine != nullptr && other != nullptr)
            {
                MessageData data;
                data.SetObject(other, ClassID(GameObject));
                mine->SendMessageAny(kOnParticleCollision, data);
                mine = ObjectCast<GameObject>(Object::IDToPointerNoLock(selfID));
                other = otherObject();
                if (mine != nullptr && other != nullptr)
                {
                    MessageData back;
                    back.SetObject(mine, ClassID(GameObject));
                    other->SendMessageAny(kOnParticleCollision, back);
                }
            }
            // A handler may have destroyed this collider, the emitter (and with it these particles) or
            // their game object: stop at once then.
            GameObject* still = ObjectCast<GameObject>(Object::IDToPointerNoLock(selfID));
            ParticleEmitter* emitter = still != nullptr ? still->QueryComponent<ParticleEmitter>() : nullptr;
            // Compares addresses only, since this collider and the array may already be gone; the
            // return skips the resize for the same reason.
            if (Object::IDToPointerNoLock(colliderID) != this || emitter == nullptr ||
                &emitter->GetParticles() != &particles)
                return;
        }
        P.m_Energy -= m_CollisionEnergyLoss;
        // With the default kill velocity of 0 the second test never holds, and only lost energy
        // removes particles.
        if (P.m_Energy <= 0.0f || SqrMagnitude(P.m_Velocity) < kill2)
        {
            P = particles[count - 1];
            --count;
            continue;
        }
        info.aabb.Encapsulate(P.m_Position);
        ++i;
    }
    particles.resize(count);
}
