/*
 * Holds a camera's settings and turns them into matrices, a pixel rect and conversions between
 * world, screen and viewport space. Setters of projection values store the value and raise dirty
 * flags; const getters rebuild the cached view, projection and clip matrices when next asked. The
 * pixel rect is the render target or window cut by the viewport; it feeds the automatic aspect,
 * which feeds the projection, so a change of target or viewport has to run ResetAspect. While the
 * camera is registered with the render manager, a change of depth or target removes it and adds it
 * again.
 */
#include "Runtime/Camera/Camera.h"

#include "Runtime/ModuleInterfaces/ShellInterface.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/AssetFiles/TransferUtility.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/RawDrawing.h"
#include "Runtime/ModuleInterfaces/GfxDeviceInterface.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/FrustumGeometry.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Vector4.h"

namespace
{
// The unchecked cast relies on InitializeClass registering this handler for the Camera class
// alone.
void OnTransformChangedHandler(Object* receiver, int, MessageData&) { static_cast<Camera*>(receiver)->TransformChanged(); }

// 0 for negative values; values beyond int or not finite are clamped first (they may come from a file).
int TruncateUnsigned(float v)
{
    v = FloatConversion::ClampToIntRange(v);
    return v < 0.0f ? 0 : int(v);
}

int RoundDown(float v)
{
    double d = double(FloatConversion::ClampToIntRange(v)) + 0.5;
    // The int cast truncates toward zero, so negative values are first moved down by just under 1.
    // A full 1 would break exact integers: -2.0 would become -3 instead of -2.
    d = d >= 0.0 ? d : d - 0.99999994;
    // Adding 0.5 can pass the top of the int range, and casting an out-of-range double to int is
    // undefined, so both ends are pinned before the cast.
    return d >= 2147483647.0 ? 2147483647 : (d <= -2147483648.0 ? int(-2147483648.0) : int(d));
}
} // namespace

// Rounds the edges and takes the size as their difference, so rects that touch still touch in
// pixels. For example, x 0 with width 100.5 ends at 101, and a neighbour starting at 100.5 also
// starts at 101.
RectInt RectfToRectInt(const Rectf& r)
{
    RectInt out;
    out.x = RoundDown(r.x);
    out.y = RoundDown(r.y);
    out.width = TruncateUnsigned(r.x + r.width + 0.5f) - out.x;
    out.height = TruncateUnsigned(r.y + r.height + 0.5f) - out.y;
    return out;
}

void FlipScreenRectIfNeeded(RectInt& r)
{
    // The OpenGL ES devices keep the bottom-left origin of the back buffer: nothing to flip.
    if (!GetGfxDevice().GetInvertProjectionMatrix() || RenderTexture::GetActive() != nullptr)
        return;
    // With a target 1080 high, y 100 and height 200 become y 780 and height 200. The min and max
    // also accept a negative height.
    int height = GetGfxDevice().GetCurrentTargetHeight();
    int bottom = height - r.y;
    int top = bottom - r.height;
    // The part beyond the target's edge is cut off: at height 1080, y 1000 and height 200 give a
    // top of -120, which becomes y 0 with height 80.
    r.y = std::max(0, std::min(top, bottom));
    r.height = std::max(top, bottom) - r.y;
}

void ClearCameraTarget(uint32_t mask, const ColorRGBAf& color, float depth, int stencil)
{
    // A camera covering part of the target on a device whose clear ignores the viewport clears with the
    // clear shader's quad.
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    ClearRenderTarget(mask, rgba, depth, stencil);
}

void Camera::RegisterClass() { RegisterObjectClass<Camera>(kConcreteClass); }

Camera::Camera(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_WorldToCameraMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldToClipMatrix.SetIdentity();
    m_SkyboxProjectionSource.SetIdentity();
    // The loop is created with a reference to this camera and is owned by it; the destructor
    // deletes it.
    m_RenderLoop = CreateRenderLoop(*this);
}

Camera::~Camera()
{
    DeleteRenderLoop(m_RenderLoop);
    if (m_IntermediateRenderers != nullptr)
        ZANTH_DELETE(m_IntermediateRenderers, kMemRenderer);
}

// Created on first use, so a camera without queued draws allocates nothing. The camera keeps
// ownership, and the destructor frees it with the same memory label.
IntermediateRenderers& Camera::GetIntermediateRenderers()
{
    if (m_IntermediateRenderers == nullptr)
        m_IntermediateRenderers = ZANTH_NEW(IntermediateRenderers, kMemRenderer)();
    return *m_IntermediateRenderers;
}

void Camera::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID(Camera), kOnTransformChanged, &OnTransformChangedHandler, kMessageParamInt);
    // Data that names this field "is ortho graphic" is read into the one Transfer calls
    // "orthographic".
    RegisterNameConversion("Camera", "is ortho graphic", "orthographic");
}

// One body serves every transfer direction, so the order, names and alignment here define the
// stored layout. Run-time state such as the aspect, the event mask and the layer cull distances is
// not part of it.
template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", TransferMetaFlags(2048));
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", TransferMetaFlags(2048));
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", TransferMetaFlags(2048));
    transfer.Transfer(m_Orthographic, "orthographic");
    // Pads after the single bool so that the float that follows starts aligned; the pair of bools
    // further down needs the same.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    // The mask travels through a temporary BitField, so it has to be copied back afterwards or a
    // value that was read would be lost.
    BitField mask{m_CullingMask};
    transfer.Transfer(mask, "m_CullingMask");
    m_CullingMask = mask.m_Bits;
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Camera)

void Camera::Reset()
{
    Super::Reset();
    // These values repeat the member initializers in the header; change both together.
    m_ClearFlags = kSkybox;
    m_BackGroundColor = ColorRGBAf(49 / 255.0f, 77 / 255.0f, 121 / 255.0f, 5 / 255.0f);
    m_NormalizedViewPortRect = Rectf(0, 0, 1, 1);
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_FieldOfView = 60.0f;
    m_Orthographic = false;
    m_OrthographicSize = 5.0f;
    m_Depth = 0.0f;
    m_RenderingPath = -1;
    m_TargetDisplay = 0;
    m_HDR = false;
    m_Aspect = 1.0f;
    m_TransparencySortMode = 0;
    MarkMatricesDirty();
}

// Repairs values that the plain setters accept as they are. Near is fixed before far because far
// is measured from it: a perspective camera with near 0 and far 0 ends with 0.01 and 0.02. An
// orthographic camera may keep a near plane at or behind its position.
void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::clamp(m_RenderingPath, -1, 2);
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Registers the camera again so the manager sees it with the values just loaded. This calls
    // the manager directly rather than AddToManager, so velocity and last position are kept.
    if ((int(mode) & 1) == 0 && IsAddedToManager())
    {
        GetRenderManager().RemoveCamera(this);
        GetRenderManager().AddCamera(this);
    }
    MarkMatricesDirty();
    if (m_ImplicitAspect)
        ResetAspect();
}

// Starts motion tracking afresh from the current position with zero velocity. The display count is
// taken as at least 1, so display 0 is accepted even when the count is 0, while display 2 of 2
// disables the camera.
void Camera::AddToManager()
{
    GetRenderManager().AddCamera(this);
    if (m_ImplicitAspect)
        ResetAspect();
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f::zero;
    // A display that is not connected (the main one always is).
    if (m_TargetDisplay >= uint32_t(std::max(ZanthGetDisplayCount(), 1)))
        SetEnabled(false);
}

void Camera::RemoveFromManager() { GetRenderManager().RemoveCamera(this); }

// The clip matrix is the product of the other two, so its flag must be raised whenever either of
// theirs is.
void Camera::MarkMatricesDirty() { m_DirtyWorldToCamera = m_DirtyProjection = m_DirtyWorldToClip = true; }

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    if (m_ImplicitAspect)
        ResetAspect();
}

// Only the projection and what derives from it go stale; the view matrix does not depend on the
// size. The new value has no effect on a matrix given through SetProjectionMatrix.
void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    m_DirtyProjection = m_DirtyWorldToClip = true;
}

void Camera::SetOrthographic(bool orthographic)
{
    m_Orthographic = orthographic;
    m_DirtyProjection = m_DirtyWorldToClip = true;
}

void Camera::SetFov(float fov)
{
    m_FieldOfView = fov;
    MarkMatricesDirty();
}

void Camera::SetNear(float value)
{
    m_NearClip = value;
    m_DirtyProjection = m_DirtyWorldToClip = true;
}

void Camera::SetFar(float value)
{
    m_FarClip = value;
    m_DirtyProjection = m_DirtyWorldToClip = true;
}

void Camera::SetDepth(float depth)
{
    // Stored before the camera is added again, so that the manager meets the new depth.
    m_Depth = depth;
    if (IsAddedToManager())
    {
        GetRenderManager().RemoveCamera(this);
        GetRenderManager().AddCamera(this);
    }
}

// Fixes the aspect: later changes of viewport or target leave it alone until ResetAspect makes it
// automatic again.
void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_ImplicitAspect = false;
    m_DirtyProjection = m_DirtyWorldToClip = true;
}

// Uses the clipped pixel rect, so a half-width viewport on a 1920 by 1080 window gives 960 / 1080,
// about 0.89. An empty rect gives 1 instead of a division by zero.
void Camera::ResetAspect()
{
    Rectf r = GetCameraRect(true);
    m_Aspect = r.height != 0.0f ? r.width / r.height : 1.0f;
    m_ImplicitAspect = true;
    m_DirtyProjection = m_DirtyWorldToClip = true;
}

// The array parameter is really a pointer, so the caller must supply 32 readable floats, one for
// each layer.
void Camera::SetLayerCullDistances(const float distances[32])
{
    std::copy(distances, distances + 32, m_LayerCullDistances);
}

void Camera::GetLayerCullDistances(float out[32]) const { std::copy(m_LayerCullDistances, m_LayerCullDistances + 32, out); }

// Switches off the computed projection: from here on GetProjectionMatrix returns this matrix,
// whatever the field of view, aspect or clip planes become.
void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjection = false;
    m_DirtyWorldToClip = true;
    // Nonzero terms here make depth depend on x or y, as with a tilted near plane. Such a matrix
    // is not used for the sky, which keeps its previous source.
    if (matrix.Get(2, 0) == 0.0f && matrix.Get(2, 1) == 0.0f)
    {
        m_SkyboxProjectionSource = matrix;
        m_ImplicitSkyboxProjection = false;
    }
}

RenderTexture* Camera::GetTargetTexture() const { return m_TargetTexture; }

// Wraps one target as arrays of length one; a null texture selects the back buffer's surfaces.
void Camera::SetTargetBuffers(RenderTexture* texture)
{
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    if (texture != nullptr)
    {
        color = texture->GetColorSurface();
        depth = texture->GetDepthSurface();
    }
    else
    {
        color = GetGfxDevice().GetBackBufferColorSurface();
        depth = GetGfxDevice().GetBackBufferDepthSurface();
    }
    SetTargetBuffersMulti(texture, 1, &color, depth, &texture);
}

void Camera::SetTargetBuffersMulti(RenderTexture* texture, int count, RenderSurfaceBase* const* colors,
                                   RenderSurfaceBase* depth, RenderTexture* const* textures)
{
    // A count of 0 becomes 1, so colors must hold at least one entry even then.
    count = std::clamp(count, 1, 4);
    if (texture == GetTargetTexture())
    {
        if (texture != nullptr)
            return;
        // A null texture may stand for different surfaces, so these are compared one by one before
        // the call is treated as no change. With the same non-null texture the call has already
        // returned.
        bool same = count == m_TargetColorBufferCount && depth == m_TargetDepthBuffer;
        for (int i = 0; same && i < count; ++i)
            same = colors[i] == m_TargetColorBuffers[i];
        if (same)
            return;
    }
    RenderManager& manager = GetRenderManager();
    // Both of these must be read before the fields are overwritten and the camera is removed from
    // the manager, since they describe the state before the change.
    bool wasCurrent = manager.GetCurrentCameraID() == GetInstanceID();
    bool hadTarget = GetTargetTexture() != nullptr || m_TargetBuffersOriginatingTextures[0] != nullptr;
    m_TargetTexture = texture;
    for (int i = 0; i < 4; ++i)
    {
        // Slots past the count are cleared so that no surface or texture of the previous target
        // stays behind.
        m_TargetColorBuffers[i] = i < count ? colors[i] : nullptr;
        m_TargetBuffersOriginatingTextures[i] = i < count && textures != nullptr ? textures[i] : nullptr;
    }
    m_TargetColorBufferCount = count;
    m_TargetDepthBuffer = depth;
    // Has to follow the assignments above, because GetCameraRect measures the newly stored target.
    if (m_ImplicitAspect)
        ResetAspect();
    if (IsAddedToManager())
    {
        manager.RemoveCamera(this);
        manager.AddCamera(this);
        bool hasTarget = texture != nullptr || m_TargetBuffersOriginatingTextures[0] != nullptr;
        // The camera becomes current again only when it was so before and both the old and the new
        // target include a texture.
        if (wasCurrent && hadTarget && hasTarget)
            manager.SetCurrentCamera(this);
    }
}

Vector3f Camera::GetPosition() const
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->GetTransformComponent() : nullptr;
    return transform ? transform->GetPosition() : Vector3f::zero;
}

// Returns a reference to the cache, whose contents change when it is next rebuilt; copy the matrix
// to keep it. Without a transform the result is the z flip alone.
const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    if (m_DirtyWorldToCamera)
    {
        GameObject* gameObject = GetGameObjectPtr();
        Transform* transform = gameObject ? gameObject->GetTransformComponent() : nullptr;
        Matrix4x4f flip;
        // Camera space looks down -z while the transform's forward is +z, so a point 5 units ahead
        // gets z -5. The transform's scale is left out so that it cannot stretch the view.
        flip.SetScale(Vector3f(1, 1, -1));
        m_WorldToCameraMatrix = flip;
        if (transform != nullptr)
            m_WorldToCameraMatrix *= transform->GetWorldToLocalMatrixNoScale();
        m_DirtyWorldToCamera = false;
    }
    return m_WorldToCameraMatrix;
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    // With a custom matrix the dirty flag may stay raised, because nothing is rebuilt. In
    // orthographic mode the size is half the height: size 5 and aspect 2 cover 20 by 10 units.
    if (m_DirtyProjection && m_ImplicitProjection)
    {
        if (m_Orthographic)
            m_ProjectionMatrix.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect,
                                        -m_OrthographicSize, m_OrthographicSize, m_NearClip, m_FarClip);
        else
            m_ProjectionMatrix.SetPerspective(m_FieldOfView, m_Aspect, m_NearClip, m_FarClip);
        m_DirtyProjection = false;
    }
    return m_ProjectionMatrix;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    // The clip flag is needed on its own: a direct call to GetProjectionMatrix or
    // GetWorldToCameraMatrix clears that matrix's flag while the product is still old. A raised
    // projection flag counts only for a computed projection; otherwise a custom one would force a
    // rebuild on each call.
    if (m_DirtyWorldToClip || m_DirtyWorldToCamera || (m_DirtyProjection && m_ImplicitProjection))
    {
        m_WorldToClipMatrix = GetProjectionMatrix();
        m_WorldToClipMatrix *= GetWorldToCameraMatrix();
        m_DirtyWorldToClip = false;
    }
    return m_WorldToClipMatrix;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f out;
    Matrix4x4f::Invert_Full(GetWorldToCameraMatrix(), out);
    return out;
}

// Builds from the camera's settings with other clip planes. It ignores a custom projection and
// leaves the cache untouched.
Matrix4x4f Camera::GetProjectionMatrixForRange(float nearValue, float farValue) const
{
    Matrix4x4f m;
    if (m_Orthographic)
        m.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize,
                   m_OrthographicSize, nearValue, farValue);
    else
        m.SetPerspective(m_FieldOfView, m_Aspect, nearValue, farValue);
    return m;
}

// For a custom projection, recovers the frustum edges from the stored matrix and scales them to
// the new near distance, keeping the angles and any off-centre shift. With a centred matrix whose
// first term is 1, near 0.3 and n 0.6, k is 2 and w is 0.6, so left and right become -0.6 and 0.6.
Matrix4x4f Camera::GetSkyboxProjectionMatrix(float n) const
{
    if (m_ImplicitSkyboxProjection)
        return GetProjectionMatrixForRange(n, m_FarClip);
    const Matrix4x4f& s = m_SkyboxProjectionSource;
    float k = n / m_NearClip;
    float w = 2 * m_NearClip / s.Get(0, 0), h = 2 * m_NearClip / s.Get(1, 1);
    float left = k * w * ((s.Get(0, 2) + 1) / 2 - 1), right = k * w * (s.Get(0, 2) + 1) / 2;
    float bottom = k * h * ((s.Get(1, 2) + 1) / 2 - 1), top = k * h * (s.Get(1, 2) + 1) / 2;
    Matrix4x4f m;
    m.SetFrustum(left, right, top, bottom, n, m_FarClip);
    return m;
}

// Reads the near distance out of a custom matrix. Computed projections, and matrices with
// off-centre, skewed or tilted terms, return the stored setting instead.
float Camera::GetProjectionNear() const
{
    const Matrix4x4f& p = GetProjectionMatrix();
    if (m_ImplicitProjection || p.Get(0, 1) != 0 || p.Get(0, 2) != 0 || p.Get(1, 0) != 0 || p.Get(1, 2) != 0 ||
        p.Get(2, 0) != 0 || p.Get(2, 1) != 0)
        return m_NearClip;
    // The sum of the third and fourth rows is the near plane; dividing by the length of its normal
    // gives the distance. For near 1 and far 3 the rows end in (-2, -3) and (-1, 0), so the result
    // is 3 / 3 = 1.
    Vector3f v(p.Get(2, 0) + p.Get(3, 0), p.Get(2, 1) + p.Get(3, 1), p.Get(2, 2) + p.Get(3, 2));
    return -(p.Get(2, 3) + p.Get(3, 3)) / Magnitude(v);
}

float Camera::GetProjectionFar() const
{
    const Matrix4x4f& p = GetProjectionMatrix();
    if (m_ImplicitProjection || p.Get(0, 1) != 0 || p.Get(0, 2) != 0 || p.Get(1, 0) != 0 || p.Get(1, 2) != 0 ||
        p.Get(2, 0) != 0 || p.Get(2, 1) != 0)
        return m_FarClip;
    // The far plane is the fourth row minus the third. The same matrix, near 1 and far 3, gives 3
    // / 1 = 3.
    Vector3f v(p.Get(3, 0) - p.Get(2, 0), p.Get(3, 1) - p.Get(2, 1), p.Get(3, 2) - p.Get(2, 2));
    return (p.Get(3, 3) - p.Get(2, 3)) / Magnitude(v);
}

// The target texture comes first, then the first colour buffer if it has a width, then the window.
// Only the window can have an origin other than zero, so dropOrigin matters only there.
Rectf Camera::GetCameraRect(bool dropOrigin) const
{
    Rectf t;
    if (RenderTexture* texture = GetTargetTexture())
        t = Rectf(0, 0, float(texture->GetWidth()), float(texture->GetHeight()));
    else if (m_TargetColorBuffers[0] != nullptr && m_TargetColorBuffers[0]->width > 0)
        t = Rectf(0, 0, float(m_TargetColorBuffers[0]->width), float(m_TargetColorBuffers[0]->height));
    else
    {
        t = GetRenderManager().GetWindowRect();
        if (dropOrigin)
            t.x = t.y = 0;
    }
    // A viewport read from a file may hold values that are not finite: they count as 0.
    const Rectf v(FloatConversion::FiniteOrZero(m_NormalizedViewPortRect.x),
                  FloatConversion::FiniteOrZero(m_NormalizedViewPortRect.y),
                  FloatConversion::FiniteOrZero(m_NormalizedViewPortRect.width),
                  FloatConversion::FiniteOrZero(m_NormalizedViewPortRect.height));
    Rectf r(t.x + v.x * t.width, t.y + v.y * t.height, v.width * t.width, v.height * t.height);
    // Cuts the viewport to the target: on an 800 wide target, x -0.5 and width 1 leave pixels 0 to
    // 400. Without overlap the size is 0, never negative.
    float x0 = std::max(r.x, t.x), x1 = std::min(r.x + r.width, t.x + t.width);
    float y0 = std::max(r.y, t.y), y1 = std::min(r.y + r.height, t.y + t.height);
    return Rectf(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

// Resolves the setting to a path the device can run. The checks run from high to low so that one
// fallback can lead to the next: 2 becomes 1 for an orthographic camera, and then 0 when
// shaderCaps is below 20.
int Camera::GetRenderingPath() const
{
    int path = m_RenderingPath;
    if (path == -1)
    {
        PlayerSettings* settings = GetPlayerSettingsPtr();
        path = settings ? settings->m_RenderingPath : 1;
    }
    if (path == 2 && !(gGraphicsCaps.hasDeferredSupport && !m_Orthographic))
        path = 1;
    if (path == 1 && gGraphicsCaps.shaderCaps < 20)
        path = 0;
    return path;
}

bool Camera::IsValidToRender() const
{
    const Rectf& v = m_NormalizedViewPortRect;
    if (v.width <= 0.00001f || v.height <= 0.00001f)
        return false;
    if (v.x >= 1 || v.x + v.width <= 0 || v.y >= 1 || v.y + v.height <= 0)
        return false;
    // Written as a negation so that a clip plane that is not a number is rejected too.
    if (!(m_NearClip < m_FarClip))
        return false;
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 0.000001f;
    return m_NearClip > 0 && std::fabs(m_FieldOfView) >= 0.000001f;
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& p, bool* ok) const
{
    RectInt v = RectfToRectInt(GetCameraRect(true));
    Vector4f clip = MultiplyVector4(GetWorldToClipMatrix(), Vector4f(p.x, p.y, p.z, 1));
    // A w near zero means the point lies in the plane through the eye, where the division has no
    // usable result.
    if (std::fabs(clip.w) <= 0.0000001f)
    {
        if (ok)
            *ok = false;
        return Vector3f::zero;
    }
    // Success only means that the division worked. A point behind the camera also gets here, with
    // a negative depth, so callers should look at z as well.
    if (ok)
        *ok = true;
    // The camera space looks down -z: the distance in front is -z.
    float depth = -GetWorldToCameraMatrix().MultiplyPoint3(p).z;
    return Vector3f(v.x + v.width * (clip.x / clip.w + 1) * 0.5f, v.y + v.height * (clip.y / clip.w + 1) * 0.5f, depth);
}

// The z of the input is the depth along the view direction, not the distance from the camera. The
// code unprojects one point on the pixel's line and then moves it to that depth.
Vector3f Camera::ScreenToWorldPoint(const Vector3f& s, bool* ok) const
{
    // Set first, so the early returns below report failure without further work.
    if (ok)
        *ok = false;
    RectInt v = RectfToRectInt(GetCameraRect(true));
    Matrix4x4f inverse;
    Matrix4x4f::Invert_Full(GetWorldToClipMatrix(), inverse);
    // The depth of 0.95 only picks some point on the line; its real view depth is measured as d
    // below.
    Vector4f ndc(2 * (s.x - v.x) / v.width - 1, 2 * (s.y - v.y) / v.height - 1, 0.95f, 1);
    Vector4f w = MultiplyVector4(inverse, ndc);
    if (std::fabs(w.w) <= 0.0000001f)
        return Vector3f::zero;
    Vector3f world(w.x / w.w, w.y / w.w, w.z / w.w);
    Vector3f position = GetPosition();
    Matrix4x4f toWorld = GetCameraToWorldMatrix();
    Vector3f forward = Normalize(Vector3f(-toWorld.Get(0, 2), -toWorld.Get(1, 2), -toWorld.Get(2, 2)));
    float d = Dot(world - position, forward);
    if (std::fabs(d) < 0.000001f)
        return Vector3f::zero;
    if (ok)
        *ok = true;
    // Decided from the inverse's last row rather than m_Orthographic, so a custom matrix is
    // handled by its own kind.
    bool orthographic = inverse.Get(3, 0) == 0 && inverse.Get(3, 1) == 0 && inverse.Get(3, 2) == 0 && inverse.Get(3, 3) == 1;
    if (orthographic)
        return world + forward * (s.z - d);
    // Perspective lines meet at the camera, so the offset scales with depth: d 20 and a wanted
    // depth of 5 give a quarter of the way.
    return position + (world - position) * (s.z / d);
}

// Works on the unrounded rect, unlike WorldToScreenPoint; z passes through unchanged.
Vector3f Camera::ScreenToViewportPoint(const Vector3f& s) const
{
    Rectf r = GetCameraRect(true);
    return Vector3f((s.x - r.x) / r.width, (s.y - r.y) / r.height, s.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& p) const
{
    Rectf r = GetCameraRect(true);
    return Vector3f(r.x + p.x * r.width, r.y + p.y * r.height, p.z);
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& p) const { return ScreenToViewportPoint(WorldToScreenPoint(p)); }

Vector3f Camera::ViewportToWorldPoint(const Vector3f& p) const { return ScreenToWorldPoint(ViewportToScreenPoint(p)); }

// Only x and y come from the inverse projection; z is returned as it was given.
Vector3f Camera::ViewportToCameraPoint(const Vector3f& p) const
{
    Matrix4x4f inverse;
    Matrix4x4f::Invert_Full(GetProjectionMatrix(), inverse);
    Vector4f q = MultiplyVector4(inverse, Vector4f(2 * p.x - 1, 2 * p.y - 1, 2 * (p.z - m_NearClip) / m_FarClip - 1, 1));
    if (std::fabs(q.w) <= 0.0000001f)
        return Vector3f(0, 0, p.z);
    return Vector3f(q.x / q.w, q.y / q.w, p.z);
}

// The ray starts at the near clip distance, not at the camera. An orthographic camera uses its
// forward direction for each pixel, while a perspective one aims at a second point 1000 units
// deeper. If a conversion fails, the result is a ray from the camera's position along world +z.
Ray Camera::ScreenPointToRay(const Vector2f& s) const
{
    bool ok1 = false, ok2 = false;
    Vector3f origin = ScreenToWorldPoint(Vector3f(s.x, s.y, m_NearClip), &ok1);
    if (m_Orthographic)
    {
        Matrix4x4f toWorld = GetCameraToWorldMatrix();
        Vector3f forward = Normalize(Vector3f(-toWorld.Get(0, 2), -toWorld.Get(1, 2), -toWorld.Get(2, 2)));
        if (ok1)
            return Ray(origin, forward);
    }
    else
    {
        Vector3f far = ScreenToWorldPoint(Vector3f(s.x, s.y, m_NearClip + 1000.0f), &ok2);
        if (ok1 && ok2)
            return Ray(origin, Normalize(far - origin));
    }
    return Ray(GetPosition(), Vector3f(0, 0, 1));
}

// Measures between the two lower corners of the pixel rect at the far clip depth. A centred 90
// degree view with aspect 1 and far 1000 gives about 2000.
float Camera::CalculateFarPlaneWidth() const
{
    Rectf r = GetCameraRect(true);
    return Magnitude(ScreenToWorldPoint(Vector3f(r.x, r.y, m_FarClip)) -
                     ScreenToWorldPoint(Vector3f(r.x + r.width, r.y, m_FarClip)));
}
