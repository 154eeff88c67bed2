/*
 * Spawns legacy particles and runs their per-frame update. UpdateAllParticleEmitters walks the
 * shared list of active emitters and sends them through UpdateParticleSystem, which emits by
 * TimedEmit and Emit and then passes the particle array to the animator, collider and renderer
 * found on the same game object. Emit appends blank records, and SetupParticles of the ellipsoid
 * or mesh emitter fills them from the first new index on. Both read the previous and current
 * emitter position, which must be updated before they run. Random values come from shared
 * generators with fixed seeds, so the order and number of draws are part of the result.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// Holds plain pointers that it does not own. The static is built on first use, so it exists
// whenever an emitter first asks to be listed, whatever the order of static initialisation.
std::vector<ParticleEmitter*>& EmitterList()
{
    static std::vector<ParticleEmitter*> list;
    return list;
}

float FrameDeltaTime()
{
    // Without a time manager the step is zero, which makes UpdateAllParticleEmitters return
    // without touching an emitter.
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

Vector3f Mul(const Matrix3x3f& m, const Vector3f& v)
{
    return Vector3f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z,
                    m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z,
                    m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z);
}

Vector3f SafeNormal(const Vector3f& v)
{
    // Near-zero vectors give the zero vector instead of a division that would spread NaN or huge
    // values into velocities. Callers multiply the result by a speed, so zero simply means no
    // push.
    const float len = Magnitude(v);
    return len > 1e-5f ? v / len : Vector3f(0, 0, 0);
}

// A point on the unit sphere: z, then theta (two draws).
void UnitSphere(Rand& random, float& r, float& theta, float& z)
{
    // Uniform z with uniform theta spreads points evenly over the sphere's surface. The point is
    // (r cos theta, r sin theta, z); z = 0.6, for example, gives r = 0.8.
    z = RangedRandom(random, -1.0f, 1.0f);
    theta = RangedRandom(random, 0.0f, kTwoPi);
    r = std::sqrt(1.0f - z * z);
}

Transform* TransformOf(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransformComponent() : nullptr;
}
} // namespace

// Each kind of user has its own stream, so draws for mesh particles do not shift those for
// ellipsoid particles. The seed is repeated in ReseedLegacyParticleGenerators, so change both
// together.
Rand& LegacyEmitterRand()
{
    static Rand random(5);
    return random;
}
Rand& LegacyEllipsoidRand()
{
    static Rand random(3);
    return random;
}
Rand& LegacyMeshRand()
{
    static Rand random(4);
    return random;
}
Rand& LegacyAnimatorRand()
{
    static Rand random(2);
    return random;
}

// Runs as a levelLoaded callback and puts the four streams back to their fixed seeds, so emission
// after a level load does not depend on how many draws came before it.
void ReseedLegacyParticleGenerators()
{
    LegacyEmitterRand().SetSeed(5);
    LegacyEllipsoidRand().SetSeed(3);
    LegacyMeshRand().SetSeed(4);
    LegacyAnimatorRand().SetSeed(2);
}

// ----- the emitter base ------------------------------------------------------------------------------

void ParticleEmitter::RegisterClass()
{
    // Abstract with a pure virtual member: no factory can be named.
    CheckClassDeclaration<ParticleEmitter>();
    // The base class record has to exist before this class names it as parent, so it is registered
    // on demand whatever the registration order.
    if (Object::FindClassRecord(Super::kClassID) == nullptr)
        Object::EnsureClassRegistered(Super::kClassID);
    Object::RegisterClass(kClassID, Super::kClassID, GetClassStringStatic(), int(sizeof(ParticleEmitter)),
                          &ProduceAbstractObject, kAbstractClass);
}

ParticleEmitter::ParticleEmitter(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_Particles(kMemParticles)
{
}

// Takes the emitter off the list so that no dangling pointer stays there. It does nothing when
// Deactivate has already unlisted it.
ParticleEmitter::~ParticleEmitter() { UpdateManagerState(false); }

void ParticleEmitter::InitializeClass() { GlobalCallbacks::Get().levelLoaded.Register(&ReseedLegacyParticleGenerators); }

void ParticleEmitter::CleanupClass()
{
    // Must name the same function that InitializeClass registered, as the pair is matched by
    // function pointer.
    GlobalCallbacks::Get().levelLoaded.Unregister(&ReseedLegacyParticleGenerators);
}

template<class TransferFunction>
void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    // The strings name the stored fields and the calls fix their order, so renaming a member is
    // harmless but changing a string or the order affects data already saved.
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
    transfer.Transfer(m_Emit, "m_Emit", 0x800);
    // Pads after the two flags so that the floats that follow start on an aligned offset.
    transfer.Align();
    transfer.Transfer(minSize, "minSize", 0x800);
    transfer.Transfer(maxSize, "maxSize", 0x800);
    transfer.Transfer(minEnergy, "minEnergy", 0x800);
    transfer.Transfer(maxEnergy, "maxEnergy", 0x800);
    transfer.Transfer(minEmission, "minEmission", 0x800);
    transfer.Transfer(maxEmission, "maxEmission", 0x800);
    transfer.Transfer(worldVelocity, "worldVelocity", 0x800);
    transfer.Transfer(localVelocity, "localVelocity", 0x800);
    transfer.Transfer(rndVelocity, "rndVelocity", 0x800);
    transfer.Transfer(emitterVelocityScale, "emitterVelocityScale");
    transfer.Transfer(tangentVelocity, "tangentVelocity");
    transfer.Transfer(angularVelocity, "angularVelocity", 0x800);
    transfer.Transfer(rndAngularVelocity, "rndAngularVelocity", 0x800);
    transfer.Transfer(rndRotation, "rndRotation", 0x800);
    transfer.Transfer(m_UseWorldSpace, "Simulate in Worldspace?");
    transfer.Transfer(m_OneShot, "m_OneShot");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(ParticleEmitter)

void ParticleEmitter::UpdateManagerState(bool active)
{
    // m_Listed mirrors membership in the list. This early return keeps an emitter from being
    // listed twice and guarantees that the find below succeeds, since erasing the end iterator
    // would be undefined.
    if (active == m_Listed)
        return;
    std::vector<ParticleEmitter*>& list = EmitterList();
    if (active)
        list.push_back(this);
    else
        list.erase(std::find(list.begin(), list.end(), this));
    m_Listed = active;
}

size_t ParticleEmitter::GetListedCount() { return EmitterList().size(); }

void ParticleEmitter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && gameObject->IsActive();
    // Makes previous and current position equal, so the first particles after loading are not
    // smeared along a path from a stale position.
    if (active)
        ResetEmitterPos();
    // TimedEmit lets a one-shot emitter burst only while its array is empty, so clearing here arms
    // the burst again.
    if (m_OneShot)
        ClearParticles();
    UpdateManagerState(active);
}

void ParticleEmitter::Deactivate(int mode)
{
    Super::Deactivate(mode);
    // The flag is set again by UpdateParticleSystem while m_Emit is on, and it reaches the
    // animator through m_Info.
    m_Info.hadEverEmitted = false;
    UpdateManagerState(false);
}

void ParticleEmitter::ClearParticles()
{
    // Besides emptying the array this recomputes the listing from the game object's active state,
    // so a call can put an unlisted emitter back on the list.
    m_Particles.clear();
    GameObject* gameObject = GetGameObjectPtr();
    UpdateManagerState(gameObject != nullptr && gameObject->IsActive());
}

// Setting both positions to the same point makes the emitter's displacement zero, so the next
// particles inherit no velocity from its movement. In local space the emitter is its own origin,
// hence zero.
void ParticleEmitter::ResetEmitterPos()
{
    Transform* transform = TransformOf(*this);
    if (m_UseWorldSpace && transform != nullptr)
        m_EmitterPos = m_PrevEmitterPos = transform->GetPosition();
    else
        m_EmitterPos = m_PrevEmitterPos = Vector3f(0, 0, 0);
}

void ParticleEmitter::UpdateAllParticleEmitters()
{
    const float dt = FrameDeltaTime();
    // At very small steps, such as while time stands still, the whole update is skipped: nothing
    // is emitted, animated, collided or handed to a renderer.
    if (dt < 1e-4f)
        return;
    // An update may unlist its own emitter (its animator destroys the game object later, not now), so
    // walk a copy and skip the ones that left meanwhile.
    const std::vector<ParticleEmitter*> emitters = EmitterList();
    // The pointer is looked up in the live list before it is dereferenced, as an emitter destroyed
    // earlier in this pass has removed itself there. One listed during the pass is not in the copy
    // and waits for the next call.
    for (ParticleEmitter* emitter : emitters)
        if (std::find(EmitterList().begin(), EmitterList().end(), emitter) != EmitterList().end())
            emitter->UpdateParticleSystem(dt);
}

void ParticleEmitter::UpdateParticleSystem(float deltaTime)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive() || !m_Enabled)
        return;
    // m_Info has to be filled before the animator is asked about autodestruction and before the
    // animator and collider run, because they are given it instead of the emitter.
    m_Info.maxEmitterParticleSize = m_Info.maxParticleSize = maxSize;
    // Uses the same limits, 0 to 1e20, as InitParticleEnergy, so the reported maximum agrees with
    // the energies given to particles.
    m_Info.maxEnergy = maxEnergy < 0.0f ? 0.0f : std::min(maxEnergy, 1e20f);
    m_Info.useWorldSpace = m_UseWorldSpace;
    if (m_Emit)
        m_Info.hadEverEmitted = true;
    m_Info.isEmitting = m_Emit;
    ParticleAnimator* animator = gameObject->QueryComponent<ParticleAnimator>();
    // A one-shot emitter whose particles are gone would burst again in TimedEmit. When its
    // animator reports that it should autodestruct, emission is skipped and the array stays empty.
    if (m_Emit && !(animator != nullptr && m_OneShot && m_Particles.empty() && animator->ShouldAutodestruct(m_Info)))
        TimedEmit(deltaTime);
    if (animator != nullptr)
        animator->UpdateAnimator(m_Particles, m_Info, deltaTime);
    if (WorldParticleCollider* collider = gameObject->QueryComponent<WorldParticleCollider>())
    {
        // Collision messages may destroy this emitter or its game object.
        const InstanceID self = GetInstanceID();
        // The instance ID is taken beforehand because this object may no longer exist after the
        // call. The test below compares only the address of this, and reads a member only once the
        // ID still leads to the same object.
        collider->UpdateParticleCollider(m_Particles, m_Info, deltaTime);
        if (Object::IDToPointerNoLock(self) != this || GetGameObjectPtr() == nullptr)
            return;
        // Fetched again because the pointer from the start of the update may be out of date after
        // the messages.
        gameObject = GetGameObjectPtr();
    }
    if (ParticleRenderer* renderer = gameObject->QueryComponent<ParticleRenderer>())
        renderer->UpdateParticleRenderer();
}

void ParticleEmitter::TimedEmit(float deltaTime)
{
    // Sizes the array for the most particles that can be alive. A one-shot needs its burst count
    // rounded to nearest, 10.5 giving 11. A continuous emitter needs rate times lifetime rounded
    // up: 2.5 per second living 1 second gives 3 slots.
    float wanted;
    if (m_OneShot)
        wanted = maxEmission > float(kMaxLegacyParticles) ? 16250.5f : maxEmission + 0.5f;
    else
    {
        const float product = maxEmission * maxEnergy;
        wanted = product > float(kMaxLegacyParticles) ? 16251.0f : product + 0.99999994f;
    }
    // Converting a negative or NaN float to unsigned is undefined, so those become 0 here; the
    // same guard protects the counts below.
    const unsigned capacity = wanted > 0.0f ? unsigned(wanted) : 0u;
    if (m_Particles.capacity() < capacity)
        m_Particles.reserve(capacity);
    // Drawn on each call, even when a one-shot emitter will emit nothing, so the shared stream
    // advances regardless of the outcome.
    float rate = RangedRandom(LegacyEmitterRand(), minEmission, maxEmission);
    rate = std::min(rate, float(capacity));
    unsigned n = 0;
    if (m_OneShot)
    {
        // Rounds to nearest, 7.5 giving 8, and fires only into an empty array, so the next burst
        // waits until the previous particles are gone.
        const float f = rate + 0.5f;
        n = m_Particles.empty() && f > 0.0f ? unsigned(f) : 0u;
    }
    else
    {
        // The fraction left over is carried to the next call so that low rates are not lost. At
        // rate 10 and a step of 0.25 the first call has 2.5, emits 2 and keeps 0.5; the next has
        // 3.0 and emits 3.
        const float f = rate * deltaTime + m_EmissionFrac;
        n = f > 0.0f ? unsigned(f) : 0u;
        m_EmissionFrac = f - float(n);
    }
    // Signed on purpose: the array can hold more than the present capacity after maxEmission or
    // maxEnergy is lowered, and an unsigned difference would wrap to a huge number. Particles that
    // do not fit are dropped, not deferred, as m_EmissionFrac is already settled.
    const int room = int(capacity) - int(m_Particles.size());
    n = int(n) < room ? n : unsigned(std::max(room, 0));
    Transform* transform = TransformOf(*this);
    // The positions move on even when n is 0, so the next emission is spread over the latest step
    // only and not over the steps that emitted nothing.
    if (m_UseWorldSpace && transform != nullptr)
    {
        m_PrevEmitterPos = m_EmitterPos;
        m_EmitterPos = transform->GetPosition();
    }
    else
        m_EmitterPos = m_PrevEmitterPos = Vector3f(0, 0, 0);
    if (n >= 1)
        Emit(n, deltaTime > 1e-5f ? 1.0f / deltaTime : 1.0f);
}

void ParticleEmitter::Emit(unsigned count, float invDeltaTime)
{
    if (count == 0)
        return;
    // Before the first emission the stored positions may not describe a real movement. Resetting
    // them gives the first particles no inherited velocity, even though TimedEmit may just have
    // set the pair.
    if (m_FirstEmit)
    {
        ResetEmitterPos();
        m_FirstEmit = false;
    }
    const size_t first = m_Particles.size();
    // Limits the total independently of TimedEmit, whose capacity follows the emission settings. A
    // full array returns before CalcOffsets or a random draw.
    const size_t newCount = std::min(first + size_t(count), kMaxLegacyParticles);
    if (newCount == first)
        return;
    // New records start value-initialised, which the mesh emitter relies on when it leaves some of
    // them empty. Growth happens before SetupParticles, so the references it takes into the array
    // stay valid.
    m_Particles.resize(newCount, Particle{});
    Vector3f velocityOffset(0, 0, 0);
    Matrix3x3f rotation;
    CalcOffsets(velocityOffset, rotation, invDeltaTime);
    SetupParticles(m_Particles, velocityOffset, rotation, int(first));
}

// Works out the velocity shared by the new particles and the rotation for their offsets, both in
// the simulation space. The rotation stays identity in local space, where particles live in the
// emitter's own frame.
void ParticleEmitter::CalcOffsets(Vector3f& velocityOffset, Matrix3x3f& rotation, float invDeltaTime)
{
    Transform* transform = TransformOf(*this);
    rotation.SetIdentity();
    if (transform == nullptr)
    {
        velocityOffset = localVelocity + worldVelocity;
        return;
    }
    if (m_UseWorldSpace)
    {
        m_EmitterPos = transform->GetPosition();
        QuaternionToMatrix(transform->GetRotation(), rotation);
        // The displacement becomes a speed through the inverse step: moving 0.5 units in 0.02
        // seconds is 25 units per second, and an emitterVelocityScale of 0.1 passes on 2.5 of it.
        velocityOffset = Mul(rotation, localVelocity) + worldVelocity +
                         (m_EmitterPos - m_PrevEmitterPos) * invDeltaTime * emitterVelocityScale;
    }
    else
        velocityOffset = localVelocity + transform->InverseTransformDirection(worldVelocity);
}

void ParticleEmitter::InitParticleEnergy(Rand& random, Particle& particle, float deltaTime) const
{
    float e = RangedRandom(random, minEnergy, maxEnergy);
    e = e < 0.0f ? 0.0f : std::min(e, 1e20f);
    particle.m_StartEnergy = e;
    // The remaining energy starts above the start energy: with e = 2 and a step of 0.02 they are
    // 2.021 and 2. Code that divides one by the other must expect a ratio over 1, and a start
    // energy of 0.
    particle.m_Energy = (e + deltaTime) + 0.001f;
}

// ----- the ellipsoid emitter -------------------------------------------------------------------------

void EllipsoidParticleEmitter::RegisterClass() { RegisterObjectClass<EllipsoidParticleEmitter>(kConcreteClass); }

EllipsoidParticleEmitter::EllipsoidParticleEmitter(MemoryLabel label, ObjectCreationMode mode)
    : ParticleEmitter(label, mode)
{
}

template<class TransferFunction>
void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The base class ends with two flags, so padding is needed before the vector.
    transfer.Align();
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid", 0x800);
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(EllipsoidParticleEmitter)

void EllipsoidParticleEmitter::SetupParticles(ParticleArray& particles, const Vector3f& velocityOffset,
                                              const Matrix3x3f& R, int firstIndex)
{
    // One stream serves the whole loop, so adding, removing or moving a draw changes the particles
    // after it. Switching rndRotation off also skips a draw.
    Rand& E = LegacyEllipsoidRand();
    const float dt = FrameDeltaTime();
    for (size_t i = size_t(firstIndex); i < particles.size(); ++i)
    {
        Particle& P = particles[i];
        InitParticleEnergy(E, P, dt);
        P.m_Position = m_PrevEmitterPos;
        // Particles are spread over the step instead of starting in one clump per frame: this draw
        // advances them by a random share of the step's motion, and the next places them at a
        // random point of the emitter's path.
        P.m_Position += velocityOffset * RangedRandom(E, 0.0f, dt);
        P.m_Position += (m_EmitterPos - m_PrevEmitterPos) * E.GetFloat();
        float r, theta, z;
        UnitSphere(E, r, theta, z);
        // The cube root makes density even through the volume, since volume grows with the cube of
        // the radius. m_MinEmitterRange therefore bounds the cubed radius: 0.125 keeps particles
        // outside half the radius, and 1 puts them on the surface.
        const float k = std::pow(RangedRandom(E, m_MinEmitterRange, 1.0f), 0.33333334f);
        const Vector3f o(k * r * std::cos(theta) * m_Ellipsoid.x, k * r * std::sin(theta) * m_Ellipsoid.y,
                         k * z * m_Ellipsoid.z);
        P.m_Position += Mul(R, o);
        P.m_Velocity = velocityOffset;
        UnitSphere(E, r, theta, z);
        // The same cube root picks the random velocity evenly from inside an ellipsoid with the
        // half-axes in rndVelocity.
        const float k2 = std::pow(E.GetFloat(), 0.33333334f);
        P.m_Velocity += Mul(R, Vector3f(k2 * r * std::cos(theta) * rndVelocity.x, k2 * r * std::sin(theta) * rndVelocity.y,
                                        k2 * z * rndVelocity.z));
        P.m_Rotation = rndRotation ? RangedRandom(E, 0.0f, kTwoPi) : 0.0f;
        // Degrees become radians: 90 is a quarter of a turn, times 2 is 0.5, times pi is about
        // 1.57.
        P.m_AngularVelocity =
            ((angularVelocity + RangedRandom(E, -rndAngularVelocity, rndAngularVelocity)) / 360.0f * 2.0f) * kPi;
        // Horizontal and at right angles to the offset, so it pushes around the y axis; offset (1,
        // 0, 0) gives (0, 0, -1). On the axis itself the result is zero. The directions are built
        // before rotation, so R is applied when they are used.
        const Vector3f A = SafeNormal(Vector3f(o.z, 0, -o.x));
        const Vector3f B = SafeNormal(Vector3f(o.x, 0, -o.y));
        // Points from the centre outwards, so tangentVelocity.z acts as a radial speed.
        const Vector3f C = SafeNormal(o);
        P.m_Velocity += Mul(R, A * tangentVelocity.x);
        P.m_Velocity += Mul(R, B * tangentVelocity.y);
        P.m_Velocity += Mul(R, C * tangentVelocity.z);
        P.m_Color = ColorRGBA32(255, 255, 255, 255);
        P.m_Size = RangedRandom(E, minSize, maxSize);
        // Only grows the box, and by the particle's centre: its size is not included.
        m_Info.aabb.Encapsulate(P.m_Position);
    }
}

// ----- the mesh emitter ------------------------------------------------------------------------------

void MeshParticleEmitter::RegisterClass() { RegisterObjectClass<MeshParticleEmitter>(kConcreteClass); }

MeshParticleEmitter::MeshParticleEmitter(MemoryLabel label, ObjectCreationMode mode) : ParticleEmitter(label, mode) {}

// Restores the spawn settings to their defaults; this override itself leaves m_Mesh and
// m_VertexIndex as they are.
void MeshParticleEmitter::Reset()
{
    Super::Reset();
    m_InterpolateTriangles = false;
    m_Systematic = false;
    m_MinNormalVelocity = 0.0f;
    m_MaxNormalVelocity = 0.0f;
}

template<class TransferFunction>
void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles");
    transfer.Transfer(m_Systematic, "m_Systematic");
    // The flags here directly follow the two that end the base class, so one padding step after
    // the run is enough.
    transfer.Align();
    transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity");
    transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity");
    transfer.Transfer(m_Mesh, "m_Mesh");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(MeshParticleEmitter)


namespace
{
// The scale and shear of the world matrix: its rotation and translation taken out.
Matrix4x4f EmitterScaleShear(Transform* transform)
{
    Matrix4x4f S;
    S.SetIdentity();
    if (transform != nullptr)
    {
        // Undoing position and rotation leaves the rest of the world matrix. With the emitter
        // unrotated at (5, 0, 0) and scaled by 2, vertex (1, 0, 0) goes to (7, 0, 0) and back to
        // (2, 0, 0). StartParticle adds position and rotation later, so leaving them in would
        // apply them twice.
        Matrix4x4f inverseTR;
        inverseTR.SetTRInverse(transform->GetPosition(), transform->GetRotation());
        S = inverseTR;
        S *= transform->GetLocalToWorldMatrix();
    }
    return S;
}

// The normals' matrix of the rotation after the scale and shear; zero where that cannot be inverted.
Matrix3x3f EmitterNormalMatrix(const Matrix3x3f& R, const Matrix4x4f& S)
{
    Matrix3x3f RS;
    const Matrix3x3f S3(S);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            RS.Get(r, c) = R.Get(r, 0) * S3.Get(0, c) + R.Get(r, 1) * S3.Get(1, c) + R.Get(r, 2) * S3.Get(2, c);
    // Normals need the inverse transpose to stay at right angles to a surface under uneven scale.
    // A scale of 0 on an axis has no inverse; the zero matrix then turns normals into zero
    // vectors, and particles get no speed along them.
    Matrix3x3f N = RS;
    if (!N.InvertTranspose())
        for (float& v : N.m_Data)
            v = 0.0f;
    return N;
}

// A point uniformly inside the ellipsoid of the given radii.
Vector3f RandomInEllipsoid(Rand& M, const Vector3f& radii)
{
    float r, theta, z;
    UnitSphere(M, r, theta, z);
    const float k2 = std::pow(M.GetFloat(), 0.33333334f);
    return Vector3f(k2 * r * std::cos(theta) * radii.x, k2 * r * std::sin(theta) * radii.y, k2 * z * radii.z);
}

// Two draws folded into the triangle: weights a, b, c that sum to one.
void FoldedBarycentric(Rand& M, float& a, float& b, float& c)
{
    a = M.GetFloat();
    b = M.GetFloat();
    // Mirrors points from the far half of the unit square back into the triangle, which keeps them
    // evenly spread with exactly two draws. Draws 0.75 and 0.5 become 0.25 and 0.5, leaving c =
    // 0.25.
    if (a + b > 1.0f)
    {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    c = 1.0f - a - b;
}

// A null list is rejected, but an empty list with a valid pointer passes, which is why ReadMesh
// also checks for three indices.
bool IndicesBelow(const uint16_t* indices, uint32_t indexCount, size_t V)
{
    bool valid = indices != nullptr;
    for (uint32_t k = 0; valid && k < indexCount; ++k)
        valid = indices[k] < V;
    return valid;
}

// The last index of a strip triangle that is not degenerate, by two draws and then a scan; 0 when the
// strip has none.
uint32_t PickStripTriangle(Rand& M, const uint16_t* indices, uint32_t indexCount)
{
    const auto degenerate = [&](uint32_t at) {
        return indices[at - 2] == indices[at - 1] || indices[at - 1] == indices[at] || indices[at - 2] == indices[at];
    };
    // Needs at least three indices, or the modulo divides by zero; trianglesUsable ensures that.
    // With 5 indices the result lies between 2 and 4. The least valid value is 2, so 0 is free to
    // mean that nothing was found.
    uint32_t at = 2 + M.Get() % (indexCount - 2);
    if (!degenerate(at))
        return at;
    at = 2 + M.Get() % (indexCount - 2);
    if (!degenerate(at))
        return at;
    // Scan forward, then once around from the start: a strip of only degenerate triangles leaves the
    // record empty instead of searching forever.
    uint32_t scanned = 0;
    while (degenerate(at) && scanned < indexCount)
    {
        at = at + 1 < indexCount ? at + 1 : 2;
        ++scanned;
    }
    return degenerate(at) ? 0 : at;
}
} // namespace

namespace
{
// What the particles of one emission share: the generator, the frame's time, the emitter's motion,
// space and settings, the box its particles grow, and the first submesh's vertices, normals and indices
// (one point at the emitter's middle for a mesh without them).
struct MeshSpawn
{
    // SetupParticles fills the members by position in a brace list, so their order here and there
    // must change together. The generator and the box are references: drawing and growing through
    // a const MeshSpawn still changes the shared generator and the emitter's own box.
    Rand& random;
    float dt;
    Vector3f velocityOffset;
    Matrix3x3f rotation;
    Matrix4x4f scaleShear;
    Matrix3x3f normalMatrix;
    Vector3f previousPosition, position;
    float minNormalVelocity, maxNormalVelocity;
    Vector3f randomVelocity;
    bool randomRotation;
    float angularVelocity, randomAngularVelocity;
    float minSize, maxSize;
    MinMaxAABB& box;
    std::vector<Vector3f> positions, normals;
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
    int topology = -1;
    bool fallback = false, hasNormals = false;
    // Three indices or more, all below the vertices (the asset's list is checked once), as triangles or
    // a strip.
    bool trianglesUsable = false;

    void ReadMesh(Mesh* mesh)
    {
        if (mesh != nullptr && mesh->GetSubMeshCount() > 0 && mesh->GetSubMesh(0).indexCount > 0 &&
            mesh->GetVertexCount() > 0)
        {
            mesh->ExtractVertexArray(positions);
            mesh->ExtractNormalArray(normals);
            // Points at the mesh's indices without copying them, unlike the vertices, so the mesh
            // must not change while the spawn is in use. That is limited to one SetupParticles
            // call.
            indices = mesh->GetSubMeshIndexPointer(0);
            indexCount = mesh->GetSubMesh(0).indexCount;
            topology = mesh->GetSubMesh(0).topology;
        }
        fallback = positions.empty();
        if (fallback)
            positions.assign(1, Vector3f(0, 0, 0));
        // Equal counts let one vertex index serve both arrays; otherwise the normals are ignored
        // completely.
        hasNormals = !fallback && normals.size() == positions.size();
        trianglesUsable = IndicesBelow(indices, indexCount, positions.size()) && indexCount >= 3 &&
                          (topology == kMeshTopologyTriangles || topology == kMeshTopologyTriangleStrip);
    }
    const Vector3f* NormalAt(size_t index) const { return hasNormals ? &normals[index] : nullptr; }
};

// A particle's start at a point of the mesh, pushed along the normal when it has one.
void StartParticle(Particle& P, const MeshSpawn& spawn, const Vector3f& vertex, const Vector3f* normal)
{
    Rand& M = spawn.random;
    const Matrix3x3f& R = spawn.rotation;
    // Only scale and shear are applied here. The rotation follows when p is added to the position,
    // and the translation comes from the emitter positions.
    const Vector3f p = spawn.scaleShear.MultiplyPoint3(vertex);
    Vector3f n(0, 0, 0);
    if (normal != nullptr)
    {
        // The normal matrix changes lengths, and a blended normal is shorter than one, so the
        // result is normalised again to let speed mean units per second. A zero normal stays zero.
        n = Mul(spawn.normalMatrix, *normal);
        const float len = Magnitude(n);
        n = len != 0.0f ? n / len : Vector3f(0, 0, 0);
    }
    P.m_Position = spawn.previousPosition;
    P.m_Position += spawn.velocityOffset * RangedRandom(M, 0.0f, spawn.dt);
    P.m_Position += (spawn.position - spawn.previousPosition) * M.GetFloat();
    P.m_Position += Mul(R, p);
    // Drawn even when there is no normal and the value has no effect, so a missing normal does not
    // shift the draws that follow.
    const float speed = RangedRandom(M, spawn.minNormalVelocity, spawn.maxNormalVelocity);
    P.m_Velocity = spawn.velocityOffset + n * speed;
    P.m_Velocity += Mul(R, RandomInEllipsoid(M, spawn.randomVelocity));
    P.m_Rotation = spawn.randomRotation ? RangedRandom(M, 0.0f, kTwoPi) : 0.0f;
    P.m_AngularVelocity =
        ((spawn.angularVelocity + RangedRandom(M, -spawn.randomAngularVelocity, spawn.randomAngularVelocity)) / 360.0f *
         2.0f) *
        kPi;
    P.m_Color = ColorRGBA32(255, 255, 255, 255);
    P.m_Size = RangedRandom(M, spawn.minSize, spawn.maxSize);
    spawn.box.Encapsulate(P.m_Position);
}

// A point on a random triangle by two folded draws, its normal likewise when the mesh has normals;
// false for a strip whose triangles are all degenerate.
bool PointOnTriangle(const MeshSpawn& spawn, Vector3f& point, Vector3f& normal)
{
    Rand& M = spawn.random;
    // In a triangle list the last indices are 2, 5, 8 and so on; 10 indices give 3 triangles and
    // the spare one is ignored. Lists are not tested for degenerate triangles, so only a strip can
    // yield 0.
    const uint32_t at = spawn.topology == kMeshTopologyTriangles ? 3 * (M.Get() % (spawn.indexCount / 3)) + 2
                                                                 : PickStripTriangle(M, spawn.indices, spawn.indexCount);
    if (at == 0)
        return false;
    const uint16_t i0 = spawn.indices[at - 2], i1 = spawn.indices[at - 1], i2 = spawn.indices[at];
    float a, b, c;
    FoldedBarycentric(M, a, b, c);
    point = spawn.positions[i0] * a + spawn.positions[i1] * b + spawn.positions[i2] * c;
    // Left unwritten without normals, so the caller must pass a null pointer then instead of this
    // variable. The blend is not unit length; StartParticle takes care of that.
    if (spawn.hasNormals)
        normal = spawn.normals[i0] * a + spawn.normals[i1] * b + spawn.normals[i2] * c;
    return true;
}
} // namespace

void MeshParticleEmitter::SetupParticles(ParticleArray& particles, const Vector3f& velocityOffset, const Matrix3x3f& R,
                                         int firstIndex)
{
    const Matrix4x4f S = EmitterScaleShear(TransformOf(*this));
    MeshSpawn spawn{LegacyMeshRand(), FrameDeltaTime(), velocityOffset, R, S, EmitterNormalMatrix(R, S), m_PrevEmitterPos,
                    m_EmitterPos, m_MinNormalVelocity, m_MaxNormalVelocity, rndVelocity, rndRotation, angularVelocity,
                    rndAngularVelocity, minSize, maxSize, m_Info.aabb, {}, {}};
    // Read once per emission, as copying the vertices and checking the indices for each particle
    // would be costly.
    spawn.ReadMesh(m_Mesh);
    Rand& M = spawn.random;
    // At least 1, since ReadMesh puts in a single point for an empty mesh, so the modulo by V
    // below never divides by zero.
    const size_t V = spawn.positions.size();
    for (size_t i = size_t(firstIndex); i < particles.size(); ++i)
    {
        Particle& P = particles[i];
        if (spawn.fallback)
        {
            InitParticleEnergy(M, P, spawn.dt);
            StartParticle(P, spawn, spawn.positions[0], nullptr);
        }
        else if (m_Systematic)
        {
            // the vertices in turn
            if (m_VertexIndex < 0 || size_t(m_VertexIndex) >= V)
                m_VertexIndex = 0;
            InitParticleEnergy(M, P, spawn.dt);
            StartParticle(P, spawn, spawn.positions[size_t(m_VertexIndex)], spawn.NormalAt(size_t(m_VertexIndex)));
            // The index lives on the emitter, so the next emission carries on from here: 4
            // vertices are visited as 0, 1, 2, 3, 0. The range test above covers a mesh that was
            // swapped for one with fewer vertices.
            m_VertexIndex = size_t(m_VertexIndex) + 1 >= V ? 0 : m_VertexIndex + 1;
        }
        else if (m_InterpolateTriangles)
        {
            // a mesh without triangles to give leaves the records empty
            if (!spawn.trianglesUsable)
                continue;
            InitParticleEnergy(M, P, spawn.dt);
            Vector3f point, normal;
            // The energy is already set at this point, so a failed pick has to blank the record
            // again; otherwise a particle would live on without a position, size or colour.
            if (PointOnTriangle(spawn, point, normal))
                StartParticle(P, spawn, point, spawn.hasNormals ? &normal : nullptr);
            else
                P = Particle{};
        }
        else
        {
            // a vertex at random
            const uint32_t index = M.Get() % uint32_t(V);
            InitParticleEnergy(M, P, spawn.dt);
            StartParticle(P, spawn, spawn.positions[index], spawn.NormalAt(index));
        }
    }
}
