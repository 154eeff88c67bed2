/*
 * Turns shape descriptors into Bullet collision shapes, writes and reads the kit's cooked meshes,
 * and runs the wheel model. A mesh is cooked into a stream, read back into a mesh object by the
 * SDK, and then used by BuildShape through the pointer in the shape's descriptor. That descriptor
 * is the source of every shape: a setter changes it first, makes the Bullet shape again if the
 * geometry changed, and then has the actor rebuild. Meshes and height fields are used by pointer,
 * so they have to outlive the shapes made from them. StepWheel leaves its result in the wheel's
 * state, which GetContact reads until the next step.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/PhysicsKit/BulletKitInternal.h"

namespace PhysicsKit
{
namespace
{
constexpr uint32_t kTriangleMeshMagic = 0x4D544B5A; // "ZKTM"
constexpr uint32_t kConvexMeshMagic = 0x4D434B5A;   // "ZKCM"
// The readers refuse any other value, so a change to the layout of a header or its arrays needs a
// new number here. A cooked cloth mesh has no version of its own and relies on that of the
// triangle mesh inside it.
constexpr uint32_t kCookedVersion = 1;
// Reading grows arrays as data arrives, so a count in a damaged stream never allocates ahead of it.
constexpr uint32_t kReadChunk = 4096;

// The finite test is there for infinity, which would pass the comparison; NaN fails both.
bool Positive(float value) { return std::isfinite(value) && value > 0.0f; }

bool ReadU32(KitStream& stream, uint32_t& value) { return stream.ReadBuffer(&value, 4); }

// Reads count floats in steps of at most kReadChunk: 10000 floats arrive as 4096, 4096 and 1808.
// On failure out keeps what was read so far, so callers drop it.
bool ReadFloats(KitStream& stream, uint32_t count, std::vector<float>& out)
{
    out.clear();
    while (out.size() < count)
    {
        const uint32_t chunk = std::min<uint32_t>(kReadChunk, count - uint32_t(out.size()));
        const size_t at = out.size();
        out.resize(at + chunk);
        if (!stream.ReadBuffer(out.data() + at, chunk * 4))
            return false;
    }
    // One NaN or infinity refuses the whole array, so it never reaches Bullet's bounds and tree
    // building.
    for (float v : out)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The stride may exceed 12 bytes, which lets positions sit inside larger vertices. The index is
// widened before the multiplication so that a large mesh does not wrap at 32 bits.
const float* PointAt(const void* points, uint32_t stride, uint32_t index)
{
    return reinterpret_cast<const float*>(static_cast<const uint8_t*>(points) + size_t(index) * stride);
}
} // namespace

bool KitShapeDesc::IsValid() const
{
    switch (type)
    {
    case KitShapeType::kBox:
        // Zero half extents are accepted, so a box may be flat, while a radius has to be above
        // zero.
        return std::isfinite(boxHalfExtents.x) && std::isfinite(boxHalfExtents.y) && std::isfinite(boxHalfExtents.z) &&
               boxHalfExtents.x >= 0 && boxHalfExtents.y >= 0 && boxHalfExtents.z >= 0;
    case KitShapeType::kSphere:
        return Positive(radius);
    case KitShapeType::kCapsule:
        return Positive(radius) && std::isfinite(height) && height >= 0;
    case KitShapeType::kConvex:
        return convexMesh != nullptr;
    case KitShapeType::kTriangleMesh:
        return triangleMesh != nullptr;
    case KitShapeType::kHeightField:
        // The height scale may be negative but not zero; the row and column scales have to be
        // positive.
        return heightField != nullptr && std::isfinite(heightScale) && heightScale != 0.0f && Positive(rowScale) &&
               Positive(columnScale);
    case KitShapeType::kWheel:
        return Positive(radius) && std::isfinite(suspensionTravel) && suspensionTravel >= 0;
    }
    return false;
}

bool KitHeightFieldDesc::IsValid() const
{
    // A cell needs two samples each way, hence the minimum of 2. The stride may not be below the 4
    // bytes that LoadFromDesc copies for each sample.
    return samples != nullptr && rows >= 2 && columns >= 2 && rows <= 0x8000 && columns <= 0x8000 && sampleStride >= 4;
}

float KitTireFunctionDesc::Evaluate(float slip) const
{
    // Rises as a cubic from 0 to the extremum, then eases to the asymptote, flat after it.
    const float x = std::fabs(slip);
    float value;
    // Testing for an extremum above zero also guards the division below.
    if (extremumSlip > 0 && x < extremumSlip)
    {
        const float t = x / extremumSlip;
        // The cubic reaches 1 with zero slope at t = 1, so it joins the next piece without a kink.
        // With the default curve, slip 0.5 gives 0.02 * 0.6875 = 0.01375, and 13750 after the
        // stiffness factor.
        value = extremumValue * t * (1.5f - 0.5f * t * t);
    }
    else if (asymptoteSlip > extremumSlip && x < asymptoteSlip)
    {
        // The branch is taken only when the asymptote lies past the extremum, so the divisor is
        // positive. With the default curve, slip 1.5 gives t = 0.5 and s = 0.5, halfway between
        // the two values: 0.015.
        const float t = (x - extremumSlip) / (asymptoteSlip - extremumSlip);
        const float s = t * t * (3.0f - 2.0f * t);
        value = extremumValue + (asymptoteValue - extremumValue) * s;
    }
    else
        value = asymptoteValue;
    // The curve is worked out for the slip's size and takes its sign here, so opposite slips give
    // opposite forces.
    return (slip < 0 ? -value : value) * stiffnessFactor;
}

// Both arrays get their final size here. Bullet's terrain shapes keep a pointer into the heights,
// so later loads overwrite elements and must not resize.
BulletHeightField::BulletHeightField(uint32_t rows, uint32_t columns)
    : m_Rows(rows), m_Columns(columns), m_Samples(size_t(rows) * columns), m_Heights(size_t(rows) * columns)
{
}

uint32_t BulletHeightField::GetSample(uint32_t row, uint32_t column) const
{
    return row < m_Rows && column < m_Columns ? m_Samples[size_t(row) * m_Columns + column] : 0;
}

bool BulletHeightField::LoadFromDesc(const KitHeightFieldDesc& desc)
{
    // The size has to match exactly, because terrain shapes built from this field have fixed
    // dimensions.
    if (!desc.IsValid() || desc.rows != m_Rows || desc.columns != m_Columns)
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(desc.samples);
    for (uint32_t r = 0; r < m_Rows; ++r)
        for (uint32_t c = 0; c < m_Columns; ++c)
        {
            uint32_t sample;
            // Copied bytewise because the stride need not keep samples aligned to 4 bytes.
            std::memcpy(&sample, bytes + (size_t(r) * m_Columns + c) * desc.sampleStride, 4);
            m_Samples[size_t(r) * m_Columns + c] = sample;
            // Bullet reads x (rows) fastest.
            m_Heights[size_t(c) * m_Rows + r] = short(int16_t(sample & 0xFFFFu));
        }
    return true;
}

KitHeightField* BulletSDK::CreateHeightField(const KitHeightFieldDesc& desc)
{
    if (!desc.IsValid())
    {
        Error("The height field's description is not valid.");
        return nullptr;
    }
    auto* field = new BulletHeightField(desc.rows, desc.columns);
    // The result needs no check: the description is valid and the field was made with its size.
    field->LoadFromDesc(desc);
    return field;
}

// Reports what the last StepWheel found. On false neither output is written.
bool BulletShape::GetContact(KitVec3& point, float& compression) const
{
    if (!IsWheel() || !m_Wheel.contact)
        return false;
    point = ToKit(m_Wheel.contactPoint);
    compression = m_Wheel.compression;
    return true;
}

BulletTriangleMesh::BulletTriangleMesh(std::vector<float> vertices, std::vector<int> indices)
    : m_Vertices(std::move(vertices)), m_Indices(std::move(indices))
{
    // Bullet's array keeps pointers into the two vectors and copies nothing, so they have to be
    // filled before this line and must not be resized while the mesh lives.
    m_Array = std::make_unique<btTriangleIndexVertexArray>(int(m_Indices.size() / 3), m_Indices.data(), 3 * int(sizeof(int)),
                                                           int(m_Vertices.size() / 3), m_Vertices.data(), 3 * int(sizeof(float)));
    // The tree is built here from the vertices as they stand; the flag asks for its compressed,
    // quantized form.
    m_Shape = std::make_unique<btBvhTriangleMeshShape>(m_Array.get(), true);
}

bool BulletTriangleMesh::GetTriangle(uint32_t index, KitVec3 corners[3]) const
{
    // Tests the triangle's last index: with 12 indices, triangle 3 ends at 11 and passes, while
    // triangle 4 would end at 14. The vertex indices are not tested here, since CreateTriangleMesh
    // has already checked them.
    if (size_t(index) * 3 + 2 >= m_Indices.size())
        return false;
    for (int i = 0; i < 3; ++i)
    {
        const size_t v = size_t(m_Indices[size_t(index) * 3 + size_t(i)]) * 3;
        corners[i] = KitVec3{m_Vertices[v], m_Vertices[v + 1], m_Vertices[v + 2]};
    }
    return true;
}

BulletShape::BulletShape(BulletActor& actor, const KitShapeDesc& desc) : m_Actor(actor), m_Desc(desc)
{
    m_TriggerTag.actor = &actor;
    m_TriggerTag.triggerShape = this;
    BuildShape();
}

BulletShape::~BulletShape() = default;

KitActor& BulletShape::GetActor() const { return m_Actor; }

// Makes the Bullet shape from m_Desc and replaces the old one. It does not tell the actor, so
// setters call Rebuild after it.
void BulletShape::BuildShape()
{
    switch (m_Desc.type)
    {
    case KitShapeType::kBox:
        m_Shape = std::make_unique<btBoxShape>(ToBt(m_Desc.boxHalfExtents));
        break;
    case KitShapeType::kSphere:
        m_Shape = std::make_unique<btSphereShape>(m_Desc.radius);
        break;
    case KitShapeType::kCapsule:
        // Bullet's capsule height also leaves out the two caps, so the kit's height between sphere
        // centres is passed unchanged.
        m_Shape = std::make_unique<btCapsuleShape>(m_Desc.radius, m_Desc.height);
        break;
    case KitShapeType::kConvex:
    {
        const auto& points = static_cast<BulletConvexMesh*>(m_Desc.convexMesh)->GetPoints();
        auto hull = std::make_unique<btConvexHullShape>(points.data(), int(points.size() / 3), 3 * int(sizeof(float)));
        // Cuts the points down to those on the hull, which makes later support queries cheaper.
        hull->optimizeConvexHull();
        m_Shape = std::move(hull);
        break;
    }
    case KitShapeType::kTriangleMesh:
        // The wrapper refers to the mesh's own shape, so many shapes can share one tree while each
        // keeps its own user pointer.
        m_Shape = std::make_unique<btScaledBvhTriangleMeshShape>(
            static_cast<BulletTriangleMesh*>(m_Desc.triangleMesh)->GetShape(), btVector3(1, 1, 1));
        break;
    case KitShapeType::kHeightField:
    {
        // Bullet centres a height field on its bounds; the kit's starts at sample (0, 0) and height 0,
        // so the field sits in a compound at the offset. The full 16-bit range keeps reloads inside it.
        // Cells split from (x, z) to (x + 1, z + 1), as the terrain samples and draws them.
        auto* field = static_cast<BulletHeightField*>(m_Desc.heightField);
        // Rows run along x and columns along z, which is why they are passed as width and length
        // in this order.
        auto terrain = std::make_unique<btHeightfieldTerrainShape>(int(field->GetRows()), int(field->GetColumns()),
                                                                   field->GetHeights(), 1.0f, -32768.0f, 32767.0f, 1,
                                                                   PHY_SHORT, true);
        terrain->setLocalScaling(btVector3(m_Desc.rowScale, m_Desc.heightScale, m_Desc.columnScale));
        // Both the terrain and the compound around it carry this pointer, so a hit reported on
        // either leads back to the shape.
        terrain->setUserPointer(this);
        auto compound = std::make_unique<btCompoundShape>(false);
        // The middle of -32768..32767 is -0.5, so Bullet puts raw height 0 at half a height scale
        // above its origin, and the y offset takes that out. Along x, 5 rows at scale 2 span -4..4
        // in Bullet, and the offset of 4 moves the first row to 0.
        const btVector3 offset(0.5f * float(field->GetRows() - 1) * m_Desc.rowScale, -0.5f * m_Desc.heightScale,
                               0.5f * float(field->GetColumns() - 1) * m_Desc.columnScale);
        compound->addChildShape(btTransform(btQuaternion::getIdentity(), offset), terrain.get());
        // The compound does not own its child, so m_InnerShape has to keep the terrain alive.
        m_InnerShape = std::move(terrain);
        m_Shape = std::move(compound);
        break;
    }
    case KitShapeType::kWheel:
        // Wheels touch the ground through their suspension ray only; the sphere gives their bounds.
        m_Shape = std::make_unique<btSphereShape>(m_Desc.radius);
        break;
    }
    m_Shape->setUserPointer(this);
    // The trigger object holds a plain pointer to the shape that was just replaced, so it has to
    // be pointed at the new one.
    if (m_TriggerObject)
        m_TriggerObject->setCollisionShape(m_Shape.get());
}

void BulletShape::SetFlag(uint32_t bits, bool value)
{
    const bool wasTrigger = IsTrigger();
    m_Desc.shapeFlags = value ? (m_Desc.shapeFlags | bits) : (m_Desc.shapeFlags & ~bits);
    // The actor is rebuilt only when the change makes the shape a trigger or stops it being one;
    // other bits are just stored.
    if (wasTrigger != IsTrigger())
        m_Actor.Rebuild();
}

// Creates, refreshes or removes the separate object of a trigger shape. Calling it again with true
// keeps the object and renews its flags, activation state and transform, so it also serves when
// the actor turns static or dynamic.
void BulletShape::MakeTriggerObject(bool make)
{
    if (!make)
    {
        m_TriggerObject.reset();
        return;
    }
    if (!m_TriggerObject)
    {
        m_TriggerObject = std::make_unique<btCollisionObject>();
        m_TriggerObject->setCollisionShape(m_Shape.get());
        m_TriggerObject->setUserPointer(&m_TriggerTag);
    }
    // The first flag lets bodies pass through; the second makes Bullet call the contact-added
    // callback for this object.
    int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (!m_Actor.IsDynamic())
        flags |= btCollisionObject::CF_STATIC_OBJECT;
    m_TriggerObject->setCollisionFlags(flags);
    // Bullet skips a pair when neither object is active. A dynamic actor's trigger is therefore
    // kept awake, while a static one depends on the other object being active.
    m_TriggerObject->setActivationState(m_Actor.IsDynamic() ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    SyncTriggerObject();
}

void BulletShape::SyncTriggerObject()
{
    if (m_TriggerObject)
        m_TriggerObject->setWorldTransform(GetWorldTransform());
}

btTransform BulletShape::GetWorldTransform() const { return m_Actor.GetActorTransform() * ToBt(m_Desc.localPose); }

void BulletShape::SetLocalPose(const KitPose& pose)
{
    m_Desc.localPose = pose;
    m_Actor.Rebuild();
}

KitPose BulletShape::GetGlobalPose() const { return ToKit(GetWorldTransform()); }

// Solves actor * local = pose for the actor. Without rotations, a target at x = 5 and a local pose
// at x = 2 put the actor at x = 3. The actor's other shapes move along with it.
void BulletShape::SetGlobalPose(const KitPose& pose)
{
    if (m_Actor.IsDynamic())
        return;
    m_Actor.SetGlobalPose(ToKit(ToBt(pose) * ToBt(m_Desc.localPose).inverse()));
}

KitBounds BulletShape::GetWorldBounds() const
{
    btVector3 lo, hi;
    m_Shape->getAabb(GetWorldTransform(), lo, hi);
    return KitBounds{ToKit((lo + hi) * 0.5f), ToKit((hi - lo) * 0.5f)};
}

void BulletShape::SetBoxHalfExtents(const KitVec3& extents)
{
    if (m_Desc.type != KitShapeType::kBox)
        return;
    // The order matters: BuildShape reads the descriptor, and the actor may be rebuilt only once
    // the new shape exists.
    m_Desc.boxHalfExtents = extents;
    BuildShape();
    m_Actor.Rebuild();
}

void BulletShape::SetRadius(float radius)
{
    if (m_Desc.type != KitShapeType::kSphere && m_Desc.type != KitShapeType::kCapsule && m_Desc.type != KitShapeType::kWheel)
        return;
    m_Desc.radius = radius;
    BuildShape();
    m_Actor.Rebuild();
}

void BulletShape::SetHeight(float height)
{
    if (m_Desc.type != KitShapeType::kCapsule)
        return;
    m_Desc.height = height;
    BuildShape();
    m_Actor.Rebuild();
}

void BulletShape::SetCCDSkeleton(KitCCDSkeleton* skeleton)
{
    // Only the pointer is kept; the shape does not own the skeleton.
    m_Desc.ccdSkeleton = skeleton;
    m_Actor.Rebuild();
}

float BulletShape::GetVolume() const
{
    const float pi = 3.14159265f;
    switch (m_Desc.type)
    {
    case KitShapeType::kBox:
        return 8.0f * m_Desc.boxHalfExtents.x * m_Desc.boxHalfExtents.y * m_Desc.boxHalfExtents.z;
    case KitShapeType::kSphere:
        return 4.0f / 3.0f * pi * m_Desc.radius * m_Desc.radius * m_Desc.radius;
    case KitShapeType::kCapsule:
        // A cylinder of the given height plus the two half spheres, with pi r² taken out of both
        // terms.
        return pi * m_Desc.radius * m_Desc.radius * (m_Desc.height + 4.0f / 3.0f * m_Desc.radius);
    // Other types use the volume of their bounding box in the shape's own space, which is an upper
    // estimate for a convex mesh.
    default:
    {
        btVector3 lo, hi;
        m_Shape->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 size = hi - lo;
        return float(size.x() * size.y() * size.z());
    }
    }
}

// Writes the hit point as a + u * (b - a) + v * (d - a), by solving two equations made of dot
// products. For corners (0,0,0), (1,0,0), (0,1,0) and point (0.25, 0.5, 0) it gives u = 0.25 and v
// = 0.5. Other shape types and negative faces get zeros.
void BulletShape::FillBarycentric(KitRaycastHit& hit) const
{
    hit.u = hit.v = 0.0f;
    if (m_Desc.type != KitShapeType::kTriangleMesh || hit.faceID < 0)
        return;
    KitVec3 c[3];
    if (!m_Desc.triangleMesh->GetTriangle(uint32_t(hit.faceID), c))
        return;
    const btTransform world = GetWorldTransform();
    // The hit point is in world space, so the corners are taken there too.
    const btVector3 a = world * ToBt(c[0]), b = world * ToBt(c[1]), d = world * ToBt(c[2]);
    const btVector3 p = ToBt(hit.point);
    const btVector3 v0 = b - a, v1 = d - a, v2 = p - a;
    const btScalar d00 = v0.dot(v0), d01 = v0.dot(v1), d11 = v1.dot(v1), d20 = v2.dot(v0), d21 = v2.dot(v1);
    const btScalar denom = d00 * d11 - d01 * d01;
    // A triangle with almost no area has no usable solution, so u and v stay 0.
    if (std::fabs(denom) < 1e-12f)
        return;
    hit.u = float((d11 * d20 - d01 * d21) / denom);
    hit.v = float((d00 * d21 - d01 * d20) / denom);
}

bool BulletShape::Raycast(const KitVec3& origin, const KitVec3& direction, float maxDistance, KitRaycastHit& hit) const
{
    const btVector3 from = ToBt(origin);
    // The limited distance has to be used for both the end point and the result, since Bullet
    // answers with a fraction of the ray it was given. A fraction of 0.25 on a ray of 100 is a
    // distance of 25.
    const float distance = m_Actor.GetBulletScene().LimitRayDistance(from, maxDistance);
    const btVector3 to = from + ToBt(direction) * distance;
    btCollisionWorld::ClosestRayResultCallback result(from, to);
    // A trigger shape is tested through its own object. The geometry and pose come from the
    // arguments of the test itself, so only this one shape is hit, even on an actor with several.
    btCollisionObject* object = m_TriggerObject ? m_TriggerObject.get() : m_Actor.GetObject();
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to),
                                    object, m_Shape.get(), GetWorldTransform(), result);
    if (!result.hasHit())
        return false;
    hit.shape = const_cast<BulletShape*>(this);
    hit.point = ToKit(result.m_hitPointWorld);
    hit.normal = ToKit(result.m_hitNormalWorld.normalized());
    hit.distance = float(result.m_closestHitFraction) * distance;
    hit.faceID = 0;
    return true;
}

// Cooking: the kit's own cooked form is a small header and the raw arrays.
bool CookTriangleMesh(const KitTriangleMeshDesc& desc, KitStream& stream)
{
    if (desc.points == nullptr || desc.triangles == nullptr || desc.numVertices == 0 || desc.numTriangles == 0 ||
        desc.pointStrideBytes < 12)
        return false;
    const bool small = (desc.flags & kMesh16BitIndices) != 0;
    // Three indices take 6 or 12 bytes. The descriptor's default stride of 6 therefore passes only
    // with the 16-bit flag set.
    if (desc.triangleStrideBytes < (small ? 6u : 12u))
        return false;
    const uint32_t header[5] = {kTriangleMeshMagic, kCookedVersion, desc.numVertices, desc.numTriangles, 0};
    // The header goes out before points and indices are checked, so after a false return the
    // stream holds part of a mesh and has to be thrown away.
    stream.StoreBuffer(header, sizeof(header));
    for (uint32_t i = 0; i < desc.numVertices; ++i)
    {
        const float* p = PointAt(desc.points, desc.pointStrideBytes, i);
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(p[k]))
                return false;
        stream.StoreBuffer(p, 12);
    }
    for (uint32_t t = 0; t < desc.numTriangles; ++t)
    {
        const uint8_t* tri = static_cast<const uint8_t*>(desc.triangles) + size_t(t) * desc.triangleStrideBytes;
        uint32_t index[3];
        for (int k = 0; k < 3; ++k)
        {
            if (small)
            {
                uint16_t v;
                std::memcpy(&v, tri + 2 * k, 2);
                index[k] = v;
            }
            else
                std::memcpy(&index[k], tri + 4 * k, 4);
            if (index[k] >= desc.numVertices)
                return false;
        }
        // Swapping two corners reverses the winding and with it the normal: 0, 1, 2 is stored as
        // 0, 2, 1.
        if (desc.flags & kMeshFlipNormals)
            std::swap(index[1], index[2]);
        stream.StoreBuffer(index, sizeof(index));
    }
    return true;
}

// Stores the points as given, without working out a hull; that happens in BuildShape. As with
// triangle meshes, a failure can leave a partial stream.
bool CookConvexMesh(const KitConvexMeshDesc& desc, KitStream& stream)
{
    if (desc.points == nullptr || desc.numVertices < 3 || desc.pointStrideBytes < 12)
        return false;
    const uint32_t header[3] = {kConvexMeshMagic, kCookedVersion, desc.numVertices};
    stream.StoreBuffer(header, sizeof(header));
    for (uint32_t i = 0; i < desc.numVertices; ++i)
    {
        const float* p = PointAt(desc.points, desc.pointStrideBytes, i);
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(p[k]))
                return false;
        stream.StoreBuffer(p, 12);
    }
    return true;
}

// The cookers keep no state between calls, so there is nothing to set up or tear down.
bool InitCooking(KitOutputStream*) { return true; }
void CloseCooking() {}

KitTriangleMesh* BulletSDK::CreateTriangleMesh(KitStream& stream)
{
    uint32_t header[5];
    for (uint32_t& word : header)
        if (!ReadU32(stream, word))
        {
            Error("The cooked triangle mesh is cut short.");
            return nullptr;
        }
    if (header[0] != kTriangleMeshMagic || header[1] != kCookedVersion || header[2] == 0 || header[3] == 0)
    {
        Error("The stream does not hold a cooked triangle mesh.");
        return nullptr;
    }
    std::vector<float> vertices;
    // The limit is tested first, so that the multiplication by 3 cannot wrap and the counts still
    // fit an int.
    if (header[2] > 0x40000000u / 3 || !ReadFloats(stream, header[2] * 3, vertices))
    {
        Error("The cooked triangle mesh's vertices are damaged.");
        return nullptr;
    }
    std::vector<int> indices;
    if (header[3] > 0x40000000u / 3)
    {
        Error("The cooked triangle mesh's triangles are damaged.");
        return nullptr;
    }
    const uint32_t indexCount = header[3] * 3;
    while (indices.size() < indexCount)
    {
        uint32_t index;
        // Indices are read one at a time, so the array grows only with data that is there. The
        // range test is what lets GetTriangle look up vertices without one.
        if (!ReadU32(stream, index) || index >= header[2])
        {
            Error("The cooked triangle mesh's triangles are damaged.");
            return nullptr;
        }
        indices.push_back(int(index));
    }
    // Counted only once nothing can be refused any more; ReleaseTriangleMesh takes it back.
    ++m_TriangleMeshCount;
    return new BulletTriangleMesh(std::move(vertices), std::move(indices));
}

void BulletSDK::ReleaseTriangleMesh(KitTriangleMesh& mesh)
{
    --m_TriangleMeshCount;
    delete &mesh;
}

KitConvexMesh* BulletSDK::CreateConvexMesh(KitStream& stream)
{
    uint32_t header[3];
    for (uint32_t& word : header)
        if (!ReadU32(stream, word))
        {
            Error("The cooked convex mesh is cut short.");
            return nullptr;
        }
    std::vector<float> points;
    // The read comes last, so it runs only for a header that has passed and a count small enough
    // to multiply.
    if (header[0] != kConvexMeshMagic || header[1] != kCookedVersion || header[2] < 3 || header[2] > 0x40000000u / 3 ||
        !ReadFloats(stream, header[2] * 3, points))
    {
        Error("The stream does not hold a cooked convex mesh.");
        return nullptr;
    }
    return new BulletConvexMesh(std::move(points));
}

void BulletSDK::ReleaseConvexMesh(KitConvexMesh& mesh) { delete &mesh; }

// Takes the distance from the origin to the nearest point: (2,0,0) and (0,3,0) give 2. The
// triangles are ignored, and no points give a radius of 0.
KitCCDSkeleton* BulletSDK::CreateCCDSkeleton(const KitVec3* points, int pointCount, const uint32_t*, int, uint32_t)
{
    // The simulation sweeps a sphere: the skeleton's inner radius is what it keeps.
    float radius = 3.4028235e38f;
    for (int i = 0; i < pointCount; ++i)
    {
        const float r = std::sqrt(points[i].x * points[i].x + points[i].y * points[i].y + points[i].z * points[i].z);
        radius = std::min(radius, r);
    }
    return new BulletCCDSkeleton(pointCount > 0 ? radius : 0.0f);
}

void BulletSDK::ReleaseCCDSkeleton(KitCCDSkeleton& skeleton) { delete &skeleton; }
} // namespace PhysicsKit

namespace PhysicsKit
{
// One step of a wheel: casts the suspension ray, pushes the body up, then applies tyre forces from
// the slip at the contact. The axle speed carries over between steps, while contact and
// compression are found afresh.
void BulletShape::StepWheel(float dt, int wheelsOnBody)
{
    btRigidBody* body = m_Actor.GetBody();
    const bool hadContact = m_Wheel.contact;
    // Cleared before any return, so a wheel that is not stepped or finds no ground reports no
    // contact.
    m_Wheel.contact = false;
    // The step length and the wheel count are divisors in the force cap below.
    if (body == nullptr || dt <= 0 || wheelsOnBody <= 0)
        return;
    const btTransform pose = GetWorldTransform();
    const btVector3 up = pose.getBasis().getColumn(1).normalized();
    const btVector3 centre = pose.getOrigin();
    const float radius = m_Desc.radius, travel = m_Desc.suspensionTravel, reach = travel + radius;
    const btVector3 to = centre - up * reach;
    OtherSolidRay ray(centre, to, m_Actor);
    m_Actor.GetBulletScene().GetWorld().rayTest(centre, to, ray);
    if (!ray.hasHit())
    {
        m_Wheel.compression = 0;
        return;
    }
    // How far the ground reaches into the ray. With travel 0.3 and radius 0.4 the ray is 0.7 long;
    // a hit at fraction 0.8 is 0.56 away, so the compression is 0.14.
    const float compression = std::clamp(reach - float(ray.m_closestHitFraction) * reach, 0.0f, travel);
    (void)hadContact;
    m_Wheel.contact = true;
    m_Wheel.compression = compression;
    m_Wheel.contactPoint = ray.m_hitPointWorld;
    const btVector3 point = ray.m_hitPointWorld;
    const btVector3 r = point - body->getCenterOfMassPosition();
    btRigidBody* ground = btRigidBody::upcast(const_cast<btCollisionObject*>(ray.m_collisionObject));
    btVector3 velocity = body->getVelocityInLocalPoint(r);
    // Speeds are taken relative to the ground, so a wheel resting on a moving platform has no
    // slip.
    if (ground != nullptr)
        velocity -= ground->getVelocityInLocalPoint(point - ground->getCenterOfMassPosition());

    // Suspension: a spring on the compression past its target, and a damper on the speed it closes at;
    // it only pushes.
    const KitSpringDesc& s = m_Desc.suspension;
    const float closing = -float(velocity.dot(up));
    // With spring 10000, target 0.5, travel 0.3 and compression 0.2, the spring gives 10000 * (0.2
    // - 0.15) = 500. A body moving down adds to that through the damper, and the maximum keeps a
    // fast rebound from pulling it down.
    const float load = std::max(0.0f, s.spring * (compression - s.targetValue * travel) + s.damper * closing);
    body->applyForce(up * load, r);
    if (ground != nullptr && ground->getInvMass() > 0)
        ground->applyForce(-up * load, point - ground->getCenterOfMassPosition());

    // Tyres: slip velocities along and across the wheel's heading on the ground plane.
    const btVector3 normal = ray.m_hitNormalWorld.normalized();
    btVector3 forward = pose.getBasis().getColumn(2).rotate(up, m_Desc.steerAngle);
    // Removing the part along the normal lays the heading on the ground. If almost nothing is left
    // there is no rolling direction, and only the suspension acts.
    forward -= normal * forward.dot(normal);
    if (forward.length2() < 1e-8f)
        return;
    forward.normalize();
    const btVector3 lateral = normal.cross(forward).normalized();
    const float along = float(velocity.dot(forward)), across = float(velocity.dot(lateral));
    const float inverseMass = std::max(0.0f, m_Desc.inverseWheelMass);
    // Without torque the axle takes the rolling speed, so the lengthwise slip is 0 and so is that
    // force.
    if (m_Desc.motorTorque == 0 && m_Desc.brakeTorque == 0)
        m_Wheel.axleSpeed = along / radius; // rolling freely
    else
    {
        m_Wheel.axleSpeed += m_Desc.motorTorque * inverseMass * dt;
        const float brake = m_Desc.brakeTorque * inverseMass * dt;
        // Braking stops at zero instead of reversing the wheel: a speed of 2 with a brake of 5
        // ends at 0.
        m_Wheel.axleSpeed = m_Wheel.axleSpeed > 0 ? std::max(0.0f, m_Wheel.axleSpeed - brake) : std::min(0.0f, m_Wheel.axleSpeed + brake);
    }
    // Positive when the tread runs faster than the ground passes, which drives the body forward.
    const float longSlip = m_Wheel.axleSpeed * radius - along;
    const float latSlip = -across;
    // The tyres push at the contact raised to the centre of mass's height, so that they turn the body
    // about its vertical only and never rock it on its springs.
    const btVector3 level = r - up * r.dot(up);
    // A force never does more than take out half the slip in a step, for the body's mass as felt at the
    // contact in that direction and shared between its wheels: stiff curves stay stable.
    auto cap = [&](const btVector3& direction, float slip) {
        const btVector3 arm = level.cross(direction);
        const float inverse = float(body->getInvMass() + arm.dot(body->getInvInertiaTensorWorld() * arm));
        // With an inverse mass of 0.001, 4 wheels, a step of 0.02 and slip 1, the cap is 0.5 /
        // 0.00008 = 6250. Four such forces change the speed by 0.5, half the slip.
        return inverse > 0 ? 0.5f * std::fabs(slip) / (inverse * float(wheelsOnBody) * dt) : 0.0f;
    };
    const float longCap = cap(forward, longSlip), latCap = cap(lateral, latSlip);
    const float longForce = std::clamp(m_Desc.longitudalTireForceFunction.Evaluate(longSlip), -longCap, longCap);
    const float latForce = std::clamp(m_Desc.lateralTireForceFunction.Evaluate(latSlip), -latCap, latCap);
    body->applyForce(forward * longForce + lateral * latForce, level);
    // The ground's reaction turns the wheel back towards rolling.
    if (m_Desc.motorTorque != 0 || m_Desc.brakeTorque != 0)
    {
        const float rolling = along / radius;
        const float change = std::fabs(longForce) * radius * inverseMass * dt;
        const float difference = rolling - m_Wheel.axleSpeed;
        // The clamp lets the axle move towards rolling speed without passing it, however large the
        // force.
        m_Wheel.axleSpeed += std::clamp(difference, -change, change);
    }
    // Applying a force does not wake a body in Bullet, so this keeps it simulated while a wheel is
    // on the ground.
    body->activate();
}

namespace
{
constexpr uint32_t kClothMeshMagic = 0x4C434B5A; // "ZKCL"
} // namespace

// Writes a two-word header followed by a complete cooked triangle mesh. Of the flags, only the
// index size is passed on to the mesh; the tearable bit goes into the header.
bool CookClothMesh(const KitClothMeshDesc& desc, KitStream& stream)
{
    KitTriangleMeshDesc mesh;
    mesh.numVertices = desc.numVertices;
    mesh.numTriangles = desc.numTriangles;
    mesh.pointStrideBytes = desc.pointStrideBytes;
    mesh.triangleStrideBytes = desc.triangleStrideBytes;
    mesh.points = desc.points;
    mesh.triangles = desc.triangles;
    mesh.flags = (desc.flags & kClothMesh16BitIndices) != 0 ? uint32_t(kMesh16BitIndices) : 0u;
    // Cloth data is handed out with 16-bit indices, so more vertices could not be addressed.
    // Testing here leaves the stream untouched on refusal.
    if (desc.numVertices > 0xFFFFu)
        return false;
    const uint32_t header[2] = {kClothMeshMagic, (desc.flags & kClothMeshTearable) != 0 ? 1u : 0u};
    stream.StoreBuffer(header, sizeof(header));
    return CookTriangleMesh(mesh, stream);
}

KitClothMesh* BulletSDK::CreateClothMesh(KitStream& stream)
{
    uint32_t header[2];
    if (!ReadU32(stream, header[0]) || !ReadU32(stream, header[1]) || header[0] != kClothMeshMagic)
    {
        Error("The stream does not hold a cooked cloth mesh.");
        return nullptr;
    }
    // Reuses the triangle reader with all its checks; it has already reported the error when it
    // returns null.
    KitTriangleMesh* mesh = CreateTriangleMesh(stream);
    if (mesh == nullptr)
        return nullptr;
    auto* triangles = static_cast<BulletTriangleMesh*>(mesh);
    std::vector<float> vertices(size_t(triangles->GetVertexCount()) * 3);
    std::vector<int> indices;
    for (uint32_t t = 0; t < triangles->GetTriangleCount(); ++t)
        for (int k = 0; k < 3; ++k)
            indices.push_back(triangles->GetIndex(t * 3 + uint32_t(k)));
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i] = triangles->GetVertexComponent(i);
    // The mesh was only a carrier. Its arrays are copied by now, and releasing it on both paths
    // below brings the mesh count back.
    ReleaseTriangleMesh(*mesh);
    // Tested again because a stream may hold any count the triangle reader accepts.
    if (vertices.size() / 3 > 0xFFFFu)
    {
        Error("The cooked cloth mesh has too many vertices.");
        return nullptr;
    }
    return new BulletClothMesh(std::move(vertices), std::move(indices), header[1] != 0);
}
} // namespace PhysicsKit
