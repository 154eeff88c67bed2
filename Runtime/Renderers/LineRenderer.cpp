/*
 * Keeps the points of a line, its bounds and its visibility, and draws it as a ribbon. Changes to
 * the points or to their space only mark the state stale through TransformChanged;
 * UpdateTransformInfo later recomputes the matrix and the two boxes that are out of date. Render
 * brings the points into world space in a scratch buffer, has BuildLineChunk make the ribbon for
 * the current camera and draws it only if that succeeded.
 */
#include "Runtime/Renderers/LineRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/AssetFiles/TransferUtility.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Renderers/LineDrawing.h"
#include "Runtime/Renderers/RendererTransform.h"
#include "Runtime/Serialize/ObjectTransfer.h"

void LineRenderer::RegisterClass() { RegisterObjectClass<LineRenderer>(kConcreteClass); }

LineRenderer::LineRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererLine, label, mode) {}

LineRenderer::~LineRenderer() = default;

void LineRenderer::InitializeClass()
{
    // Lets data stored under the name m_WorldSpace load into m_UseWorldSpace.
    RegisterNameConversion("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
}

template<class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Positions, "m_Positions");
    transfer.Transfer(m_Parameters, "m_Parameters");
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(LineRenderer)

void LineRenderer::Reset()
{
    Super::Reset();
    m_UseWorldSpace = true;
    m_Positions = {Vector3f(0, 0, 0), Vector3f(0, 0, 1)};
    m_Parameters.color1 = ColorRGBA32(255, 255, 255, 255);
    m_Parameters.color2 = ColorRGBA32(255, 255, 255, 255);
    SetVisible(true);
}

void LineRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // One point spans no segment, so the renderer stays hidden until there are two.
    SetVisible(m_Positions.size() >= 2);
    if ((mode & 1) == 0)
        TransformChanged();
}

void LineRenderer::SetPositions(const std::vector<Vector3f>& positions)
{
    m_Positions = positions;
    SetVisible(m_Positions.size() >= 2);
    TransformChanged();
}

void LineRenderer::SetUseWorldSpace(bool world)
{
    m_UseWorldSpace = world;
    // The same numbers now mean other places, so the boxes have to be computed again.
    TransformChanged();
}

void LineRenderer::UpdateSceneRegistration()
{
    Super::UpdateSceneRegistration();
    if (m_BoundsDirty)
        TransformChanged();
}

void LineRenderer::UpdateTransformInfo()
{
    if (FindOwnTransform(*this) == nullptr)
        return;
    Transform& transform = GetTransformForRendering();
    if (m_TransformDirty)
    {
        m_TransformInfo.invScale = 1.0f;
        m_TransformInfo.transformType = uint32_t(transform.CalculateLocalToWorldMatrix(m_TransformInfo.worldMatrix));
    }
    if (!m_BoundsDirty)
        return;
    Vector3f lo(HUGE_VALF, HUGE_VALF, HUGE_VALF), hi(-HUGE_VALF, -HUGE_VALF, -HUGE_VALF);
    for (const Vector3f& p : m_Positions)
    {
        lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    // Without points lo and hi are still infinite and their sum is not a number, so an empty line
    // gets a zero box at the origin. Otherwise an x range of 0 to 4 becomes centre 2 and extent 2.
    const AABB box = m_Positions.empty() ? AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
                                         : AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    // The box is tight in the space the points are stored in; the box for the other space is
    // derived from it through the transform.
    if (m_UseWorldSpace)
    {
        m_TransformInfo.worldAABB = box;
        m_TransformInfo.localAABB = TransformAABB(box, transform.GetWorldToLocalMatrix());
    }
    else
    {
        m_TransformInfo.localAABB = box;
        m_TransformInfo.worldAABB = TransformAABB(box, transform.GetLocalToWorldMatrix());
    }
}

void LineRenderer::Render(int, const ChannelBindings& channels)
{
    const int count = int(m_Positions.size());
    Transform* own = FindOwnTransform(*this);
    if (count < 2 || own == nullptr)
        return;
    LinePointScratch scratch(count);
    Vector3f* points = scratch.data();
    // BuildLineChunk applies nothing but the camera matrix, so the points must be in world space
    // by now.
    if (m_UseWorldSpace)
        std::copy(m_Positions.begin(), m_Positions.end(), points);
    else
    {
        Transform& transform = *own;
        for (int i = 0; i < count; ++i)
            points[i] = transform.TransformPoint(m_Positions[size_t(i)]);
    }
    LineStripBounds box;
    // The builder only grows the box it is given, so it has to start empty.
    box.SetEmpty();
    if (!BuildLineChunk(m_Parameters, points, count, box))
        return;
    DrawLineChunk(GetCustomProperties(), channels);
}
