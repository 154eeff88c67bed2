/*
 * Keeps a time-limited queue of world positions and builds a strip from it at draw time. A
 * transform message only sets a flag; the per-frame scene update then drops expired points, may
 * push a new one, grows the bounds and queues itself again. Rendering copies the points, builds
 * the strip and replaces the grown bounds with measured ones. Positions and their times sit in two
 * deques that are pushed, popped and cleared together, so one index means the same point in both.
 */
#include "Runtime/Renderers/TrailRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/AssetFiles/CloneObject.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/LineDrawing.h"
#include "Runtime/Renderers/RendererTransform.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// Due at the next delayed-call step, whatever the time.
constexpr float kAutodestructDelay = -100.0f;

void HandleTransformChanged(Object* receiver, int, MessageData&)
{
    // The handler is registered under this class's ID, which is what the unchecked downcast relies
    // on.
    static_cast<TrailRenderer*>(receiver)->OnTrailTransformChanged();
}

bool SameBounds(const LineStripBounds& a, const LineStripBounds& b)
{
    // Exact comparison without a tolerance: the smallest difference makes Render store the new
    // box.
    for (int i = 0; i < 3; ++i)
        if (a.min[i] != b.min[i] || a.max[i] != b.max[i])
            return false;
    return true;
}
} // namespace

void TrailRenderer::RegisterClass() { RegisterObjectClass<TrailRenderer>(kConcreteClass); }

TrailRenderer::TrailRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererTrail, label, mode) {}

TrailRenderer::~TrailRenderer() = default;

void TrailRenderer::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &HandleTransformChanged, kMessageParamInt);
}

template<class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Time, "m_Time");
    transfer.Transfer(m_StartWidth, "m_StartWidth");
    transfer.Transfer(m_EndWidth, "m_EndWidth");
    transfer.Transfer(m_Colors, "m_Colors");
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
    // Reading the flag as off also forgets past points, so if it is turned on later the trail must
    // hold two points again before it can destroy its object.
    if (TransferFunction::kIsReading && !m_Autodestruct)
        m_HadPoints = false;
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(TrailRenderer)

void TrailRenderer::Reset()
{
    Super::Reset();
    for (int i = 0; i < 4; ++i)
        m_Colors.color[i] = ColorRGBA32(255, 255, 255, 255);
    m_Colors.color[4] = ColorRGBA32(255, 255, 255, 0);
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    // Counts as moved, so the next update records a starting point even for an object that stands
    // still.
    m_Moved = true;
    m_Points.clear();
    m_PointTimes.clear();
}

void TrailRenderer::OnTrailTransformChanged()
{
    OnTransformChanged();
    // Only a flag: several moves within a frame give at most one point, at the position held when
    // the update runs.
    m_Moved = true;
}

void TrailRenderer::UpdateSceneRegistration()
{
    Super::UpdateSceneRegistration();
    const TimeManager* time = GetTimeManagerPtr();
    const float now = time != nullptr ? float(time->GetCurTime()) : 0.0f;
    // The oldest point is at the back, so the loop can stop at the first one still alive. With
    // m_Time 5, a point recorded at 2.0 stays at 7.0 and goes just after it.
    while (!m_Points.empty() && now > m_Time + m_PointTimes.back())
    {
        m_Points.pop_back();
        m_PointTimes.pop_back();
    }
    Transform* own = FindOwnTransform(*this);
    if (m_Moved && own != nullptr)
    {
        const Vector3f p = own->GetPosition();
        // Compares squares to avoid a root: with a minimum of 0.1, a move of 0.05 gives 0.0025
        // against 0.01 and records nothing. The distance runs from the last recorded point, so
        // small moves add up.
        if (m_Points.empty() || SqrMagnitude(m_Points.front() - p) > m_MinVertexDistance * m_MinVertexDistance)
        {
            m_Points.push_front(p);
            m_PointTimes.push_front(now);
        }
        const float half = std::max(m_StartWidth, m_EndWidth) * 0.5f;
        const Vector3f& head = m_Points.front();
        const float lo[3] = {head.x - half, head.y - half, head.z - half};
        const float hi[3] = {head.x + half, head.y + half, head.z + half};
        for (int i = 0; i < 3; ++i)
        {
            // The box only grows here; after points expire it stays too large until Render
            // measures the strip.
            m_Bounds.min[i] = std::min(m_Bounds.min[i], lo[i]);
            m_Bounds.max[i] = std::max(m_Bounds.max[i], hi[i]);
        }
        TransformChanged();
    }
    // Destruction needs a trail that once had two points and has shrunk below that, so an object
    // that has not moved yet survives.
    if (m_Points.size() > 1)
        m_HadPoints = true;
    else if (m_Autodestruct && m_HadPoints && IsPlaying())
        DestroyObjectDelayed(GetGameObjectPtr(), kAutodestructDelay);
    // Queued again even without movement, because points expire by time alone.
    QueueSceneUpdate(true);
    m_Moved = false;
}

void TrailRenderer::Render(int, const ChannelBindings& channels)
{
    const int count = int(m_Points.size());
    Transform* own = FindOwnTransform(*this);
    if (count < 2 || own == nullptr)
        return;
    LinePointScratch scratch(count);
    Vector3f* points = scratch.data();
    // The deque is not contiguous, so the builder gets a copy, and moving the head in it leaves
    // the recorded points alone.
    std::copy(m_Points.begin(), m_Points.end(), points);
    // The head follows the object exactly, even between recorded points.
    points[0] = own->GetPosition();

    uint32_t gradient[5];
    for (int i = 0; i < 5; ++i)
        gradient[i] = m_Colors.color[i].GetUInt32();
    m_Parameters.startWidth = m_StartWidth;
    m_Parameters.endWidth = m_EndWidth;
    m_Parameters.gradient = gradient;
    LineStripBounds box;
    box.SetEmpty();
    const bool built = BuildLineChunk(m_Parameters, points, count, box);
    // The array is local to this call, so the member must not keep its address.
    m_Parameters.gradient = nullptr;
    if (!built)
        return;

    const float half = std::max(m_StartWidth, m_EndWidth) * 0.5f;
    for (int i = 0; i < 3; ++i)
    {
        box.min[i] -= half;
        box.max[i] += half;
    }
    // An unchanged box reports nothing, so a resting trail does not mark its transform changed at
    // each draw.
    if (!SameBounds(box, m_Bounds))
    {
        m_Bounds = box;
        TransformChanged();
    }
    DrawLineChunk(GetCustomProperties(), channels);
}

void TrailRenderer::UpdateTransformInfo()
{
    Transform* own = FindOwnTransform(*this);
    if (own == nullptr)
        return;
    Transform& transform = *own;
    m_TransformInfo.invScale = 1.0f;
    m_TransformInfo.transformType = uint32_t(transform.CalculateLocalToWorldMatrix(m_TransformInfo.worldMatrix));
    // The points are already in world space, so the box is used as it is, without the object's
    // matrix. AABB takes centre and half size: 2 to 6 gives 4 and 2.
    const Vector3f lo(m_Bounds.min[0], m_Bounds.min[1], m_Bounds.min[2]);
    const Vector3f hi(m_Bounds.max[0], m_Bounds.max[1], m_Bounds.max[2]);
    m_TransformInfo.worldAABB = AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    // Local bounds: moved back by the position and turned by the inverse rotation; scale ignored.
    Matrix4x4f inverse = transform.GetWorldToLocalMatrixNoScale();
    m_TransformInfo.localAABB = TransformAABB(m_TransformInfo.worldAABB, inverse);
}
