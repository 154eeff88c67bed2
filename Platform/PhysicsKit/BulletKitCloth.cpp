/*
 * Simulates cloth as Bullet soft bodies whose nodes live in world space, and copies the result
 * into buffers the caller supplied. Around each world step, BeforeStep adds accelerations, moves
 * held vertices with their shapes and passes their pull on, then AfterStep limits, separates and
 * tears the particles and writes the mesh out. The description in m_Desc is the shared state:
 * setters change it and ApplyMaterial carries it into the body. Tearing appends nodes, so
 * m_Parents and m_Rest must grow in step with the body's node array. The scene owns the cloths and
 * has them drop their hold on a shape through DetachCloth.
 */
#include <BulletSoftBody/btSoftBodyHelpers.h>

#include <algorithm>
#include <cmath>

#include "Platform/PhysicsKit/BulletKitInternal.h"

namespace PhysicsKit
{
namespace
{
// Tears made in one step at most, so a cloth torn apart at once still ends the step quickly.
constexpr int kTearsPerStep = 8;
// Stands in for a bending stiffness of zero: Bullet divides by a material's stiffness when it
// computes link constants, so zero itself can't be used.
constexpr float kOffStiffness = 1e-4f;

bool Finite(float v) { return std::isfinite(v); }

// Colliders and the self-collision push particles apart by up to the thickness: a thicker cloth flings
// them beyond what the soft-body collision can index.
constexpr float kMaxThickness = 1e6f;

bool IsThickness(float v) { return Finite(v) && v > 0 && v <= kMaxThickness; }

// Whether a world point lies inside a shape, grown by a margin.
bool Inside(const BulletShape& shape, const btVector3& world, float margin)
{
    // In the shape's own frame the box and capsule tests need no rotation. The default case goes
    // back to the world point.
    const btVector3 p = shape.GetWorldTransform().inverse() * world;
    const KitShapeDesc& d = shape.GetDesc();
    switch (d.type)
    {
    case KitShapeType::kBox:
        return std::fabs(p.x()) <= d.boxHalfExtents.x + margin && std::fabs(p.y()) <= d.boxHalfExtents.y + margin &&
               std::fabs(p.z()) <= d.boxHalfExtents.z + margin;
    case KitShapeType::kSphere:
        return p.length() <= d.radius + margin;
    case KitShapeType::kCapsule:
    {
        const float h = d.height * 0.5f;
        // Nearest point on the capsule's segment, which runs along local Y; the height excludes
        // the round caps. With height 2, a point at y = 1.3 is measured from y = 1, one at y = 0.6
        // straight from the axis.
        const btVector3 axis(0, std::clamp(float(p.y()), -h, h), 0);
        return (p - axis).length() <= d.radius + margin;
    }
    default:
    {
        // Other shapes are judged by their world bounds alone, so a point in an empty corner of
        // the box counts as inside.
        const KitBounds b = shape.GetWorldBounds();
        return std::fabs(world.x() - b.center.x) <= b.extents.x + margin &&
               std::fabs(world.y() - b.center.y) <= b.extents.y + margin && std::fabs(world.z() - b.center.z) <= b.extents.z + margin;
    }
    }
}
} // namespace

bool KitClothDesc::IsValid() const
{
    // Stretching stiffness must be above zero because it reaches the solver as it is, while
    // bending may be zero since kOffStiffness replaces it. A self-collision thickness of zero
    // means that the plain thickness is used. The tear factor is a ratio of length to rest length,
    // so below 1 even an unstretched edge would tear.
    return clothMesh != nullptr && Finite(density) && density > 0 && IsThickness(thickness) &&
           (selfCollisionThickness == 0 || IsThickness(selfCollisionThickness)) &&
           Finite(stretchingStiffness) && stretchingStiffness > 0 && stretchingStiffness <= 1 && Finite(bendingStiffness) &&
           bendingStiffness >= 0 && bendingStiffness <= 1 && Finite(dampingCoefficient) && dampingCoefficient >= 0 &&
           dampingCoefficient <= 1 && Finite(friction) && friction >= 0 && friction <= 1 && Finite(tearFactor) && tearFactor >= 1;
}

BulletCloth::BulletCloth(BulletScene& scene, const KitClothDesc& desc) : m_Scene(scene), m_Desc(desc)
{
    const auto& mesh = *static_cast<BulletClothMesh*>(desc.clothMesh);
    const btTransform pose = ToBt(desc.globalPose);
    std::vector<btScalar> vertices(mesh.GetVertices().size());
    for (size_t i = 0; i + 2 < vertices.size(); i += 3)
    {
        // The pose is baked into the vertices here, and node positions are in world space from
        // then on.
        const btVector3 p = pose * btVector3(mesh.GetVertices()[i], mesh.GetVertices()[i + 1], mesh.GetVertices()[i + 2]);
        vertices[i] = p.x(), vertices[i + 1] = p.y(), vertices[i + 2] = p.z();
    }
    m_Body.reset(btSoftBodyHelpers::CreateFromTriMesh(scene.GetSoftBodyInfo(), vertices.data(), mesh.GetIndices().data(),
                                                      int(mesh.GetTriangleCount()), false));
    m_Body->setUserPointer(this);
    // A material for stretching (the mesh's edges) and one for bending (the links across two edges).
    m_Body->m_materials[0]->m_kLST = desc.stretchingStiffness;
    btSoftBody::Material* bending = m_Body->appendMaterial();
    // ApplyMaterial repeats this choice whenever the description changes; keep the two in
    // agreement.
    bending->m_kLST = (desc.flags & kClothBending) && desc.bendingStiffness > 0 ? desc.bendingStiffness : kOffStiffness;
    m_Body->generateBendingConstraints(2, bending);
    float area = 0;
    for (int f = 0; f < m_Body->m_faces.size(); ++f)
    {
        const btSoftBody::Face& face = m_Body->m_faces[f];
        // Half the cross product's length is the triangle's area. Density is mass per area: 0.2
        // over an area of 3 gives a total mass of 0.6, which setTotalMass spreads by face area.
        area += float((face.m_n[1]->m_x - face.m_n[0]->m_x).cross(face.m_n[2]->m_x - face.m_n[0]->m_x).length()) * 0.5f;
    }
    m_Body->setTotalMass(std::max(1e-4f, desc.density * area), true);
    m_Body->m_cfg.piterations = 4;
    // Turns on collision with rigid bodies alone. The cloth's contact with itself is left to
    // SelfCollide.
    m_Body->m_cfg.collisions = btSoftBody::fCollision::SDF_RS;
    // At the start each vertex is its own parent. The rest positions are taken from the posed mesh
    // before any step moves it, and SelfCollide uses them to tell real contacts from neighbours.
    m_Parents.resize(size_t(m_Body->m_nodes.size()));
    m_Rest.resize(m_Parents.size());
    for (size_t i = 0; i < m_Parents.size(); ++i)
        m_Parents[i] = int(i), m_Rest[i] = m_Body->m_nodes[int(i)].m_x;
    ApplyMaterial();
    SetFlags(desc.flags);
    scene.GetWorld().addSoftBody(m_Body.get());
    // Fills the caller's buffers at once, so they hold the starting pose before the first step.
    WriteMeshData();
}

// The world keeps a plain pointer to the body, so it has to let go before m_Body frees it.
BulletCloth::~BulletCloth() { m_Scene.GetWorld().removeSoftBody(m_Body.get()); }

// Carries the whole description into the body, so it may be called after any change to m_Desc.
// Damping and pressure count as zero while their flags are off, yet their values stay stored for
// when the flag returns.
void BulletCloth::ApplyMaterial()
{
    btSoftBody::Config& cfg = m_Body->m_cfg;
    cfg.kDP = (m_Desc.flags & kClothDamping) ? m_Desc.dampingCoefficient : 0.0f;
    cfg.kDF = m_Desc.friction;
    cfg.kPR = (m_Desc.flags & kClothPressure) ? m_Desc.pressure : 0.0f;
    m_Body->m_materials[0]->m_kLST = m_Desc.stretchingStiffness;
    if (m_Body->m_materials.size() > 1)
        m_Body->m_materials[1]->m_kLST =
            (m_Desc.flags & kClothBending) && m_Desc.bendingStiffness > 0 ? m_Desc.bendingStiffness : kOffStiffness;
    // Bullet caches constants derived from stiffness for each link; without this call a new
    // stiffness would not reach existing links.
    m_Body->updateLinkConstants();
    m_Body->getCollisionShape()->setMargin(m_Desc.thickness);
}

// Like the other setters, this ignores a value out of range without a report and keeps the
// previous one.
void BulletCloth::SetBendingStiffness(float value)
{
    if (Finite(value) && value >= 0 && value <= 1)
        m_Desc.bendingStiffness = value, ApplyMaterial();
}
void BulletCloth::SetStretchingStiffness(float value)
{
    if (Finite(value) && value > 0 && value <= 1)
        m_Desc.stretchingStiffness = value, ApplyMaterial();
}
void BulletCloth::SetDampingCoefficient(float value)
{
    if (Finite(value) && value >= 0 && value <= 1)
        m_Desc.dampingCoefficient = value, ApplyMaterial();
}
void BulletCloth::SetThickness(float value)
{
    if (IsThickness(value))
        m_Desc.thickness = value, ApplyMaterial();
}
void BulletCloth::SetSelfCollisionThickness(float value)
{
    // Needs no ApplyMaterial: SelfCollide reads the value from the description at each step.
    if (value == 0 || IsThickness(value))
        m_Desc.selfCollisionThickness = value;
}
void BulletCloth::SetFriction(float value)
{
    if (Finite(value) && value >= 0 && value <= 1)
        m_Desc.friction = value, ApplyMaterial();
}
void BulletCloth::SetPressure(float value)
{
    if (Finite(value) && value >= 0)
        m_Desc.pressure = value, ApplyMaterial();
}

void BulletCloth::SetFlags(uint32_t flags)
{
    m_Desc.flags = flags;
    int collisionFlags = m_Body->getCollisionFlags();
    if (flags & (kClothDisableCollision | kClothStatic))
        collisionFlags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    else
        collisionFlags &= ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
    m_Body->setCollisionFlags(collisionFlags);
    ApplyMaterial();
    // The sleeping test and the static test together pick the first state. DISABLE_DEACTIVATION
    // keeps Bullet from putting the cloth to sleep by itself, so m_Sleeping stays the one record
    // of sleep. The state must be forced, as setActivationState does not leave either of these two
    // states.
    m_Body->forceActivationState(m_Sleeping || (flags & kClothStatic) ? DISABLE_SIMULATION : DISABLE_DEACTIVATION);
}

void BulletCloth::WakeUp(float)
{
    m_Sleeping = false;
    // A static cloth stays out of the simulation even when awake.
    m_Body->forceActivationState((m_Desc.flags & kClothStatic) ? DISABLE_SIMULATION : DISABLE_DEACTIVATION);
}

void BulletCloth::PutToSleep()
{
    m_Sleeping = true;
    m_Body->forceActivationState(DISABLE_SIMULATION);
}

bool BulletCloth::IsSleeping() const { return m_Sleeping; }

// Holds the vertices that are within the cloth's thickness of the shape at this moment; later
// movement attaches no more of them.
void BulletCloth::AttachToShape(KitShape& shape, uint32_t flags)
{
    auto& bullet = static_cast<BulletShape&>(shape);
    const btTransform inverse = bullet.GetWorldTransform().inverse();
    for (int i = 0; i < m_Body->m_nodes.size(); ++i)
    {
        const btVector3 x = m_Body->m_nodes[i].m_x;
        if (!Inside(bullet, x, m_Desc.thickness))
            continue;
        // A vertex has one attachment at most, and the first shape keeps it. PullAttachments maps
        // each node to a single attachment, and a second one would record the mass as zero.
        if (std::any_of(m_Attachments.begin(), m_Attachments.end(), [&](const Attachment& a) { return a.node == i; }))
            continue;
        const float im = float(m_Body->m_nodes[i].m_im);
        // Keeps the place in the shape's frame, for BeforeStep to follow, and the mass to give
        // back on release. An inverse mass of 50 is stored as 0.02; zero means that no mass was
        // known.
        m_Attachments.push_back(Attachment{&bullet, i, inverse * x, flags, im > 0 ? 1.0f / im : 0.0f});
        // Zero mass makes the vertex immovable to the solver.
        m_Body->setMass(i, 0);
        // The held vertex rides its shape and takes no contacts from it.
        m_Body->m_nodes[i].m_battach = 1;
    }
}

// Frees the vertices held by a shape. Attachments keep plain pointers that BeforeStep follows, so
// this must run before the shape is destroyed.
void BulletCloth::DropAttachments(const BulletShape& shape)
{
    // Fallback for vertices stored without a mass: the body's present mass averaged over its
    // nodes.
    const float mass = m_Body->getTotalMass() / float(std::max(1, m_Body->m_nodes.size()));
    for (auto it = m_Attachments.begin(); it != m_Attachments.end();)
        if (it->shape == &shape)
        {
            m_Body->setMass(it->node, it->mass > 0 ? it->mass : mass);
            m_Body->m_nodes[it->node].m_battach = 0;
            it = m_Attachments.erase(it);
        }
        else
            ++it;
}

// Passes the cloth's pull to two-way bodies and releases tearable attachments that are stretched
// too far. It relies on BeforeStep having set the step time, the held positions and the free
// vertices' velocities.
void BulletCloth::PullAttachments()
{
    const bool pulls = std::any_of(m_Attachments.begin(), m_Attachments.end(), [](const Attachment& a) {
        return (a.flags & (kClothAttachmentTwoWay | kClothAttachmentTearable)) != 0;
    });
    if (!pulls || !(m_StepTime > 0))
        return;
    const int nodes = m_Body->m_nodes.size();
    m_AttachmentOf.assign(size_t(nodes), -1);
    for (size_t a = 0; a < m_Attachments.size(); ++a)
        m_AttachmentOf[size_t(m_Attachments[a].node)] = int(a);
    // The step's pull on each held vertex: its free neighbours' motion before the solver holds them
    // back, as the stretch of their links and the momentum over it; and its most stretched link.
    const btVector3 gravity = m_Scene.GetSoftBodyInfo().m_gravity * m_StepTime;
    std::vector<btVector3> pull(m_Attachments.size(), btVector3(0, 0, 0));
    std::vector<float> stretch(m_Attachments.size(), 0.0f);
    btSoftBody::Node* first = &m_Body->m_nodes[0];
    for (int l = 0; l < m_Body->m_links.size(); ++l)
    {
        const btSoftBody::Link& link = m_Body->m_links[l];
        // Bending links are left out by their material, and links without rest length have no
        // stretch ratio.
        if (link.m_material != m_Body->m_materials[0] || link.m_rl <= 0)
            continue;
        for (int end = 0; end < 2; ++end)
        {
            const int a = m_AttachmentOf[size_t(link.m_n[end] - first)];
            const btSoftBody::Node& other = *link.m_n[1 - end];
            if (a < 0 || other.m_im <= 0)
                continue;
            // Predicts where the free neighbour would go unhindered. The world's gravity is added
            // because the step has yet to apply it; external acceleration is already in the
            // velocity.
            const btVector3 towards = other.m_x + (other.m_v + gravity) * m_StepTime - link.m_n[end]->m_x;
            const float length = float(towards.length());
            stretch[size_t(a)] = std::max(stretch[size_t(a)], length / float(link.m_rl));
            // Adds overstretch times the neighbour's mass, along the link. Rest length 0.1,
            // predicted length 0.12 and mass 0.02 give 0.0004; divided by a step of 0.02 below,
            // that is an impulse of 0.02 before the response coefficient.
            if (length > float(link.m_rl))
                pull[size_t(a)] += towards * ((length - float(link.m_rl)) / (length * float(other.m_im)));
        }
    }
    // Taken before the loop, so that vertices released in it don't shift the average.
    const float mass = m_Body->getTotalMass() / float(std::max(1, nodes));
    // Survivors go to a new list because pull and stretch are indexed by the old positions;
    // erasing in place would misalign them.
    std::vector<Attachment> kept;
    kept.reserve(m_Attachments.size());
    for (size_t a = 0; a < m_Attachments.size(); ++a)
    {
        const Attachment& attachment = m_Attachments[a];
        if ((attachment.flags & kClothAttachmentTearable) && stretch[a] > m_Desc.attachmentTearFactor)
        {
            m_Body->setMass(attachment.node, attachment.mass > 0 ? attachment.mass : mass);
            m_Body->m_nodes[attachment.node].m_battach = 0;
            continue;
        }
        kept.push_back(attachment);
        btRigidBody* body = static_cast<BulletActor&>(attachment.shape->GetActor()).GetBody();
        // Static and kinematic bodies can't be pushed, but their attachments are still kept.
        if (!(attachment.flags & kClothAttachmentTwoWay) || body == nullptr || body->getInvMass() <= 0)
            continue;
        const btVector3 impulse = pull[a] * (m_Desc.attachmentResponseCoefficient / m_StepTime);
        // The impulse acts at the held vertex, given relative to the centre of mass, so it can
        // turn the body as well.
        body->applyImpulse(impulse, m_Body->m_nodes[attachment.node].m_x - body->getCenterOfMassPosition());
        body->activate(true);
    }
    m_Attachments.swap(kept);
}

// Pushes apart particles nearer than the thickness. A sorted list of cell keys serves as the grid:
// particles within one thickness lie at most one cell apart on each axis, so the 27 surrounding
// cells hold every partner.
void BulletCloth::SelfCollide()
{
    const float d = m_Desc.selfCollisionThickness > 0 ? m_Desc.selfCollisionThickness : m_Desc.thickness;
    if (!(m_Desc.flags & kClothSelfCollision) || !Finite(d) || !(d > 0))
        return;
    const int nodes = m_Body->m_nodes.size();
    // Grid cells of the thickness, 21 bits an axis; far-off particles share the edge cells.
    const auto cell = [d](const btVector3& x, int k) {
        // With a thickness of 0.1, x = 0.25 falls in cell 2 and x = -0.05 in cell -1, stored as
        // 1048578 and 1048575. The offset keeps negative cells positive for packing, and a
        // non-finite coordinate goes to cell 0 since it can't be converted.
        const float c = std::floor(float(x[k]) / d);
        return int64_t(std::clamp(Finite(c) ? c : 0.0f, -1048575.0f, 1048575.0f)) + 1048576;
    };
    const auto key = [](int64_t x, int64_t y, int64_t z) { return uint64_t(x) << 42 | uint64_t(y) << 21 | uint64_t(z); };
    // The second pass rebuilds the grid from the moved positions and catches overlaps that the
    // first one caused.
    for (int pass = 0; pass < 2; ++pass)
    {
        m_Cells.resize(size_t(nodes));
        for (int i = 0; i < nodes; ++i)
        {
            const btVector3& x = m_Body->m_nodes[i].m_x;
            m_Cells[size_t(i)] = {key(cell(x, 0), cell(x, 1), cell(x, 2)), i};
        }
        std::sort(m_Cells.begin(), m_Cells.end());
        for (int i = 0; i < nodes; ++i)
        {
            btSoftBody::Node& a = m_Body->m_nodes[i];
            const int64_t cx = cell(a.m_x, 0), cy = cell(a.m_x, 1), cz = cell(a.m_x, 2);
            for (int64_t dx = -1; dx <= 1; ++dx)
                for (int64_t dy = -1; dy <= 1; ++dy)
                    for (int64_t dz = -1; dz <= 1; ++dz)
                    {
                        const uint64_t k = key(cx + dx, cy + dy, cz + dz);
                        // Indices start at 0, so this pair sorts no later than any entry of the
                        // cell and finds its first particle.
                        auto it = std::lower_bound(m_Cells.begin(), m_Cells.end(), std::make_pair(k, 0));
                        for (; it != m_Cells.end() && it->first == k; ++it)
                        {
                            const int j = it->second;
                            // Takes each pair once, and skips those closer than the thickness at
                            // rest: mesh neighbours would otherwise be forced apart at every step.
                            if (j <= i || (m_Rest[size_t(i)] - m_Rest[size_t(j)]).length2() < btScalar(d) * d)
                                continue;
                            btSoftBody::Node& b = m_Body->m_nodes[j];
                            const btScalar wa = a.m_im, wb = b.m_im;
                            const btVector3 delta = b.m_x - a.m_x;
                            const btScalar distance = delta.length();
                            // Coinciding particles give no direction to push in, and two immovable
                            // ones can't share a push.
                            if (distance >= d || distance < 1e-6f || wa + wb <= 0)
                                continue;
                            const btVector3 n = delta / distance;
                            const btVector3 push = n * (btScalar(d) - distance);
                            // Shares the correction by inverse mass. At thickness 0.02 and
                            // distance 0.015, equal particles move 0.0025 each; against a held one
                            // the free particle moves the full 0.005.
                            a.m_x -= push * (wa / (wa + wb));
                            b.m_x += push * (wb / (wa + wb));
                            // Their closing speed goes too.
                            const btScalar closing = (b.m_v - a.m_v).dot(n);
                            if (closing < 0)
                            {
                                // Closing is negative here, so both changes slow the approach.
                                // Equal particles meeting at speed 1 each have closing -2 and both
                                // end at 0 along the normal.
                                a.m_v += n * (closing * wa / (wa + wb));
                                b.m_v -= n * (closing * wb / (wa + wb));
                            }
                        }
                    }
        }
    }
}

void BulletScene::DetachCloth(const BulletShape& shape)
{
    for (auto& cloth : m_Cloths)
        cloth->DropAttachments(shape);
}

// Writes every current particle without a limit, so the buffer must have room for those added by
// tearing too.
void BulletCloth::GetPositions(KitVec3* positions) const
{
    for (int i = 0; i < m_Body->m_nodes.size(); ++i)
        positions[i] = ToKit(m_Body->m_nodes[i].m_x);
}

void BulletCloth::SetPositions(const KitVec3* positions, uint32_t count)
{
    const int n = std::min(int(count), m_Body->m_nodes.size());
    for (int i = 0; i < n; ++i)
        if (Finite(positions[i].x) && Finite(positions[i].y) && Finite(positions[i].z))
            m_Body->m_nodes[i].m_x = m_Body->m_nodes[i].m_q = ToBt(positions[i]);
}

void BulletCloth::GetVelocities(KitVec3* velocities) const
{
    for (int i = 0; i < m_Body->m_nodes.size(); ++i)
        velocities[i] = ToKit(m_Body->m_nodes[i].m_v);
}

// Skipped
void BulletCloth::SetVelocities(const KitVec3* velocities, uint32_t count)
{
    const int n = std::min(int(count), m_Body->m_nodes.size());
    for (int i = 0; i < n; ++i)
        if (Finite(velocities[i].x) && Finite(velocities[i].y) && Finite(velocities[i].z))
            m_Body->m_nodes[i].m_v = ToBt(velocities[i]);
}

void BulletCloth::SetConstrainCoefficients(const float* coefficients, uint32_t count)
{
    m_Constrain.assign(coefficients, coefficients + size_t(count) * 4);
}

void BulletCloth::SetConstrainPositions(const KitVec3* positions, uint32_t count)
{
    m_ConstrainPositions.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        m_ConstrainPositions[i] = ToBt(positions[i]);
}

void BulletCloth::BeforeStep(float dt)
{
    m_StepTime = dt;
    if (m_Sleeping || dt <= 0)
        return;
    // The world's gravity reaches every soft body: a cloth without gravity takes it back out.
    btVector3 acceleration = ToBt(m_Desc.externalAcceleration);
    if (!(m_Desc.flags & kClothGravity))
        acceleration -= m_Scene.GetSoftBodyInfo().m_gravity;
    for (int i = 0; i < m_Body->m_nodes.size(); ++i)
        if (m_Body->m_nodes[i].m_im > 0)
            m_Body->m_nodes[i].m_v += acceleration * dt;
    // Attached vertices ride on their shapes.
    for (const Attachment& a : m_Attachments)
    {
        btSoftBody::Node& node = m_Body->m_nodes[a.node];
        const btVector3 target = a.shape->GetWorldTransform() * a.local;
        node.m_v = (target - node.m_x) / dt;
        node.m_x = node.m_q = target;
    }
    PullAttachments();
}

void BulletCloth::AfterStep()
{
    if (!m_ConstrainPositions.empty() && m_Constrain.size() >= m_ConstrainPositions.size() * 4)
        for (int i = 0; i < std::min(m_Body->m_nodes.size(), int(m_ConstrainPositions.size())); ++i)
        {
            btSoftBody::Node& node = m_Body->m_nodes[i];
            const float limit = std::max(0.0f, m_Constrain[size_t(i) * 4]);
            const btVector3 offset = node.m_x - m_ConstrainPositions[size_t(i)];
            const float distance = float(offset.length());
            if (distance > limit)
                node.m_x = m_ConstrainPositions[size_t(i)] + (distance > 0 ? offset * (limit / distance) : btVector3(0, 0, 0));
        }
    if (!m_Sleeping)
    {
        if (m_StepTime > 0)
            SelfCollide();
        Tear();
    }
    WriteMeshData();
}

void BulletCloth::Tear()
{
    const auto& mesh = *static_cast<BulletClothMesh*>(m_Desc.clothMesh);
    if (!(m_Desc.flags & kClothTearable) || !mesh.IsTearable() || m_Desc.meshData.maxVertices == 0)
        return;
    int tears = 0;
    for (int l = 0; l < m_Body->m_links.size() && tears < kTearsPerStep; ++l)
    {
        const btSoftBody::Link& link = m_Body->m_links[l];
        // Only the mesh's own edges tear (bending links keep their own material).
        if (link.m_material != m_Body->m_materials[0] || link.m_rl <= 0)
            continue;
        if (float((link.m_n[0]->m_x - link.m_n[1]->m_x).length()) <= m_Desc.tearFactor * float(link.m_rl))
            continue;
        const int n0 = int(link.m_n[0] - &m_Body->m_nodes[0]), n1 = int(link.m_n[1] - &m_Body->m_nodes[0]);
        const uint32_t faces = uint32_t(m_Body->m_faces.size());
        if (uint32_t(m_Body->m_nodes.size()) + 2 > m_Desc.meshData.maxVertices || (faces + 2) * 3 > m_Desc.meshData.maxIndices)
            return;
        const int before = m_Body->m_nodes.size();
        const float im0 = float(m_Body->m_nodes[n0].m_im), im1 = float(m_Body->m_nodes[n1].m_im);
        if (!m_Body->cutLink(n0, n1, 0.5f))
            continue;
        ++tears;
        // The two new vertices come from the edge's ends, and weigh what those weigh.
        m_Parents.push_back(n0);
        m_Parents.push_back(n1);
        m_Rest.push_back(m_Rest[size_t(n0)]);
        m_Rest.push_back(m_Rest[size_t(n1)]);
        m_Body->m_nodes[before].m_im = im0 > 0 ? im0 : im1;
        m_Body->m_nodes[before + 1].m_im = im1 > 0 ? im1 : im0;
        for (int k = 0; k < m_Body->m_links.size(); ++k)
        {
            btSoftBody::Link& changed = m_Body->m_links[k];
            const int a = int(changed.m_n[0] - &m_Body->m_nodes[0]), b = int(changed.m_n[1] - &m_Body->m_nodes[0]);
            if (a >= before || b >= before)
            {
                changed.m_rl = (changed.m_n[0]->m_x - changed.m_n[1]->m_x).length();
                changed.m_c1 = changed.m_rl * changed.m_rl;
            }
        }
        m_Body->updateLinkConstants();
    }
}

void BulletCloth::WriteMeshData()
{
    const KitMeshData& data = m_Desc.meshData;
    const uint32_t nodes = uint32_t(m_Body->m_nodes.size());
    const uint32_t vertices = std::min(nodes, data.maxVertices);
    if (data.positions != nullptr || data.normals != nullptr)
        for (uint32_t i = 0; i < vertices; ++i)
        {
            if (data.positions != nullptr)
                data.positions[i] = ToKit(m_Body->m_nodes[int(i)].m_x);
            if (data.normals != nullptr)
                data.normals[i] = ToKit(m_Body->m_nodes[int(i)].m_n);
        }
    if (data.numVerticesPtr != nullptr)
        *data.numVerticesPtr = vertices;
    uint32_t indices = 0;
    if (data.indices != nullptr)
        for (int f = 0; f < m_Body->m_faces.size() && indices + 3 <= data.maxIndices; ++f)
            for (int k = 0; k < 3; ++k)
                data.indices[indices++] = uint16_t(m_Body->m_faces[f].m_n[k] - &m_Body->m_nodes[0]);
    if (data.numIndicesPtr != nullptr)
        *data.numIndicesPtr = indices;
    uint32_t parents = 0;
    if (data.parentIndices != nullptr)
        for (; parents < std::min(uint32_t(m_Parents.size()), data.maxParentIndices); ++parents)
            data.parentIndices[parents] = uint16_t(m_Parents[parents]);
    if (data.numParentIndicesPtr != nullptr)
        *data.numParentIndicesPtr = parents;
}

KitCloth* BulletScene::CreateCloth(const KitClothDesc& desc)
{
    if (!desc.IsValid() || desc.clothMesh->GetVertexCount() == 0 || desc.clothMesh->GetTriangleCount() == 0)
    {
        m_SDK.Error("The cloth's description is not valid.");
        return nullptr;
    }
    m_Cloths.push_back(std::make_unique<BulletCloth>(*this, desc));
    return m_Cloths.back().get();
}

void BulletScene::ReleaseCloth(KitCloth& cloth)
{
    auto it = std::find_if(m_Cloths.begin(), m_Cloths.end(), [&](const auto& c) { return c.get() == &cloth; });
    if (it != m_Cloths.end())
        m_Cloths.erase(it);
}

uint32_t BulletScene::GetClothWork() const
{
    uint32_t work = 0;
    for (const auto& cloth : m_Cloths)
        work += cloth->GetNumberOfParticles();
    return work;
}
} // namespace PhysicsKit
