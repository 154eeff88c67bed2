#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/PPtr.h"

class IntermediateRenderers;
struct RenderLoop;
class RenderTexture;
class Shader;
struct RenderSurfaceBase;
struct CameraCullRecord;
struct SceneCullingParameters;
struct Plane;

// Bits of the render flags of Camera::Render, DoRender and SetupRender.
enum CameraRenderFlag
{
    kRenderFlagExplicitShaderReplace = 1, // effects and post-scene layers even when disabled
    kRenderFlagSetRenderTarget = 2,
    kRenderFlagPrepareImageFilters = 4,
    kRenderFlagSecondaryImageTexture = 16,
    kRenderFlagDontSendMessages = 32,
    kRenderFlagKeepIntermediateRenderers = 64,
};

// Culling flags of CustomCull.
enum CullFlag
{
    kCullFlagForceEvenIfCameraIsNotActive = 1,
    kCullFlagOcclusionCull = 2,
    kCullFlagNeedsLighting = 4,
};

class Camera;
// Draws a culled camera in place of the render loop.
typedef void CameraRenderFunction(Camera& camera, CameraCullRecord& record);
// The render loop of the rendering paths: the camera module installs its own at start-up, and a test may
// swap in another (null puts the default back); until then a camera draws nothing of the scene.
class ICameraRenderLoop
{
public:
    virtual ~ICameraRenderLoop() = default;
    virtual void Render(Camera& camera, CameraCullRecord& record)
    {
        (void)camera;
        (void)record;
    }
};
ICameraRenderLoop& GetICameraRenderLoop();
void SetICameraRenderLoop(ICameraRenderLoop* loop);
// The render loop that is one function, one instance a function.
template<CameraRenderFunction* Function>
ICameraRenderLoop* CameraRenderLoopOf()
{
    struct Loop : ICameraRenderLoop
    {
        void Render(Camera& camera, CameraCullRecord& record) override { Function(camera, record); }
    };
    static Loop loop;
    return &loop;
}
// Draws a skybox camera's sky (the camera module installs it); until then a skybox camera draws no sky.
class ICameraSkybox
{
public:
    virtual ~ICameraSkybox() = default;
    virtual void DrawSky(Camera& camera) { (void)camera; }
};
ICameraSkybox& GetICameraSkybox();
void SetICameraSkybox(ICameraSkybox* skybox);

// The world-space clip planes of a view and projection, for shaders that clip against them.
void SetupCameraWorldClipPlanes(const Matrix4x4f& viewProjection);

// The component through which the world is seen.
class Camera : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(Camera, Behaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    enum ClearFlags
    {
        kSkybox = 1,
        kSolidColor = 2,
        kDepthOnly = 3,
        kDontClear = 4,
    };

    explicit Camera(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Camera() override;

    static void InitializeClass();

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // The transform moved: the view matrices are stale.
    void TransformChanged() { m_DirtyWorldToCamera = m_DirtyWorldToClip = true; }

    // ----- settings -----
    void SetNormalizedViewportRect(const Rectf& rect);
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetOrthographicSize(float size);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographic(bool orthographic);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetFov(float fov);
    float GetFov() const { return m_FieldOfView; }
    void SetNear(float value);
    void SetFar(float value);
    float GetNear() const { return m_NearClip; }
    float GetFar() const { return m_FarClip; }
    void SetAspect(float aspect);
    void ResetAspect();
    float GetAspect() const { return m_Aspect; }
    bool IsImplicitAspect() const { return m_ImplicitAspect; }
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetClearFlags(int flags) { m_ClearFlags = uint32_t(flags); }
    int GetClearFlags() const { return int(m_ClearFlags); }
    void SetCullingMask(uint32_t mask) { m_CullingMask = mask; }
    uint32_t GetCullingMask() const { return m_CullingMask; }
    // The layers that receive mouse events through this camera (run time only, every layer at first).
    void SetEventMask(uint32_t mask) { m_EventMask = mask; }
    uint32_t GetEventMask() const { return m_EventMask; }
    void SetDepth(float depth);
    float GetDepth() const { return m_Depth; }
    void SetRenderingPathSetting(int path) { m_RenderingPath = path; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    void SetOcclusionCulling(bool value) { m_OcclusionCulling = value; }
    void SetTargetDisplay(uint32_t display) { m_TargetDisplay = display; }
    void SetLayerCullDistances(const float distances[32]);
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    // 0 by the projection, 1 perspective (by distance), 2 orthographic (by view depth).
    void SetTransparencySortMode(int mode) { m_TransparencySortMode = mode; }
    int GetTransparencySortMode() const { return m_TransparencySortMode; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool value) { m_HDR = value; }
    void GetLayerCullDistances(float out[32]) const;
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }

    // ----- targets -----
    RenderTexture* GetTargetTexture() const;
    RenderSurfaceBase* GetTargetColorBuffer(int index) const { return index >= 0 && index < 4 ? m_TargetColorBuffers[index] : nullptr; }
    RenderSurfaceBase* GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    void SetTargetBuffers(RenderTexture* texture);
    void SetTargetBuffersMulti(RenderTexture* texture, int count, RenderSurfaceBase* const* colors,
                               RenderSurfaceBase* depth, RenderTexture* const* textures);
    RenderTexture* GetCurrentRenderTarget() const { return m_CurrentTargetTexture; }
    void SetCurrentRenderTarget(RenderTexture* texture) { m_CurrentTargetTexture = texture; }
    // HDR asked and possible on this device and quality level.
    bool GetUsingHDR() const;
    // The camera must draw into a texture of its own (deferred path, or image filters without
    // multisampling).
    bool NeedsImageEffectTexture() const;
    // The camera draws into the back buffer itself (its image filters grab it from there).
    bool DrawsToBackBufferDirectly(bool needsTexture) const;

    // ----- queries -----
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    Matrix4x4f GetSkyboxProjectionMatrix(float nearValue) const;
    Matrix4x4f GetProjectionMatrixForRange(float nearValue, float farValue) const;
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    Vector3f GetPosition() const;
    // The pixel rect (origin dropped: relative to the target).
    Rectf GetCameraRect(bool dropOrigin = true) const;
    int GetRenderingPath() const;
    bool IsValidToRender() const;
    bool IsRendering() const { return m_IsRendering; }
    bool IsCulling() const { return m_IsCulling; }
    const Vector3f& GetVelocity() const { return m_Velocity; }

    Vector3f WorldToScreenPoint(const Vector3f& p, bool* ok = nullptr) const;
    Vector3f ScreenToWorldPoint(const Vector3f& s, bool* ok = nullptr) const;
    Vector3f ScreenToViewportPoint(const Vector3f& s) const;
    Vector3f ViewportToScreenPoint(const Vector3f& v) const;
    Vector3f WorldToViewportPoint(const Vector3f& p) const;
    Vector3f ViewportToWorldPoint(const Vector3f& v) const;
    Vector3f ViewportToCameraPoint(const Vector3f& v) const;
    Ray ScreenPointToRay(const Vector2f& s) const;
    float CalculateFarPlaneWidth() const;

    // ----- culling -----
    void Cull(CameraCullRecord& record);
    void CustomCull(int cullFlags, CameraCullRecord& record);
    void SetupCullingParametersWithLayers(SceneCullingParameters& out) const;
    void CalculateCullingPlanes(Plane planes[6], const Matrix4x4f& worldToClip, float farDistance, float& farBase) const;

    // ----- rendering -----
    void Render(CameraCullRecord& record, int flags);
    void DoRender(CameraCullRecord& record, CameraRenderFunction* customRender, int flags);
    void SetupRender(int flags);
    void SetupShaderGlobals();
    void Clear(bool colorOnly = false);
    // The same clear within pixels of the current target (device coordinates).
    void ClearArea(const RectInt& pixels, bool colorOnly = false);
    // Bit 0: a depth texture ("_CameraDepthTexture"), bit 1: a depth-normals texture
    // ("_CameraDepthNormalsTexture"), drawn before the scene and given back when the render ends.
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(int mode) { m_DepthTextureMode = mode; }
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    void UpdateDepthTextures(CameraCullRecord& record);
    // The sky of a camera with skybox clear flags; the render loops call it after the opaque pass.
    void RenderSkybox();
    // The one-frame draws queued for this camera alone; emptied when it has rendered.
    IntermediateRenderers& GetIntermediateRenderers();
    RenderLoop& GetRenderLoop() const { return *m_RenderLoop; }

private:
    void RenderDepthTexture(CameraCullRecord& record, RenderTexture*& slot, int format, const char* shaderName,
                            const ColorRGBAf& clearColor, const char* property);
    void ReleaseDepthTextures();
    // The screen's picture (and no depth) into the texture a camera that does not clear draws into.
    void GrabScreenInto(RenderTexture& texture);
    // The lens flares of an enabled flare layer (the scripts' OnRenderObject is not called here).
    void RenderPostSceneLayers();
    void MarkMatricesDirty();

    uint32_t m_ClearFlags = kSkybox;
    ColorRGBAf m_BackGroundColor{49 / 255.0f, 77 / 255.0f, 121 / 255.0f, 5 / 255.0f};
    Rectf m_NormalizedViewPortRect{0, 0, 1, 1};
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    float m_FieldOfView = 60.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 5.0f;
    float m_Depth = 0.0f;
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    uint32_t m_EventMask = 0xFFFFFFFFu;
    int32_t m_RenderingPath = -1;
    PPtr<RenderTexture> m_TargetTexture;
    uint32_t m_TargetDisplay = 0;
    bool m_HDR = false;
    bool m_OcclusionCulling = true;
    float m_StereoConvergence = 10.0f;
    float m_StereoSeparation = 0.022f;

    RenderSurfaceBase* m_TargetColorBuffers[4] = {};
    int m_TargetColorBufferCount = 1;
    RenderSurfaceBase* m_TargetDepthBuffer = nullptr;
    RenderTexture* m_TargetBuffersOriginatingTextures[4] = {};
    RenderTexture* m_CurrentTargetTexture = nullptr;
    Vector3f m_Velocity{0, 0, 0};
    Vector3f m_LastPosition{0, 0, 0};
    float m_LayerCullDistances[32] = {};
    bool m_LayerCullSpherical = false;
    float m_Aspect = 1.0f;
    int m_TransparencySortMode = 0;
    int m_DepthTextureMode = 0;
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;

    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    Matrix4x4f m_SkyboxProjectionSource;
    mutable bool m_DirtyWorldToCamera = true;
    mutable bool m_DirtyProjection = true;
    mutable bool m_DirtyWorldToClip = true;
    bool m_ImplicitProjection = true;
    bool m_ImplicitSkyboxProjection = true;
    bool m_ImplicitAspect = true;
    bool m_IsRendering = false;
    bool m_IsCulling = false;
    IntermediateRenderers* m_IntermediateRenderers = nullptr;
    RenderLoop* m_RenderLoop = nullptr;
};

// The one rounding of float rects to pixel rects.
RectInt RectfToRectInt(const Rectf& rect);
// Flips a rect into the back buffer's y-down convention where the device needs it.
void FlipScreenRectIfNeeded(RectInt& rect);
// Clears the device's active target; the one place a camera clears, so another clear can replace it.
void ClearCameraTarget(uint32_t mask, const ColorRGBAf& color, float depth, int stencil);

// What a camera draws over its finished scene (the screen-space GUI layer). The GUI layer module installs
// it; by default nothing is drawn.
class ICameraOverlay
{
public:
    virtual ~ICameraOverlay() = default;
    virtual void RenderOverlay(Camera& camera) { (void)camera; }
};
ICameraOverlay& GetICameraOverlay();
void SetICameraOverlay(ICameraOverlay* overlay); // null: the default
