#pragma once

// What the deferred loop's passes (PrePassRenderLoop.cpp) and its lights (PrePassLights.cpp) share: the
// stencil bits of the base pass, the shaders' properties, the small device helpers and the lights' state.

#include <algorithm>
#include <cstdint>

#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/LightVolumeMeshes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/FrustumGeometry.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class Camera;
class Material;
class Mesh;
class RenderTexture;
struct ActiveLights;
struct LightLayerStencilBits;

namespace prepass
{
// Stencil bits of a pixel drawn by the base pass.
enum : int
{
    kStencilDrawn = 128,
    kStencilNotLightmapped = 64,
    kStencilNoShadows = 32,
    kStencilInsideVolume = 16,
};

struct PrePassProperties
{
    int lightPos = FastPropertyName().Init("_LightPos");
    int lightDir = FastPropertyName().Init("_LightDir");
    int lightColor = FastPropertyName().Init("_LightColor");
    int lightTexture0 = FastPropertyName().Init("_LightTexture0");
    int lightAsQuad = FastPropertyName().Init("_LightAsQuad");
    int lightBuffer = FastPropertyName().Init("_LightBuffer");
    int shadowMapTexture = FastPropertyName().Init("_ShadowMapTexture");
    int cameraDepth = FastPropertyName().Init("_CameraDepthTexture");
    int cameraNormals = FastPropertyName().Init("_CameraNormalsTexture");
    int cameraDepthNormals = FastPropertyName().Init("_CameraDepthNormalsTexture");
    int lightMatrix0 = MatrixIndex("_LightMatrix0");
    int lightmapFade = VectorIndex("zanth_LightmapFade");
    int fadeCenterAndType = VectorIndex("zanth_ShadowFadeCenterAndType");
    int lightShadowData = VectorIndex("_LightShadowData");
    int world2Shadow = MatrixIndex("_World2Shadow");
    int hdrKeyword = ShaderKeywords::Create("HDR_LIGHT_PREPASS_ON");

    static int MatrixIndex(const char* name)
    {
        int index = -1;
        IsBuiltinMatrixParam(name, &index);
        return index;
    }
    static int VectorIndex(const char* name)
    {
        int index = -1;
        IsBuiltinVectorParam(name, &index);
        return index;
    }
};

const PrePassProperties& Properties();
void SetBuiltinVector(int index, const Vector4f& v);
void SetBuiltinMatrix(int index, const Matrix4x4f& m);
// The light-volume meshes come from the built-in resources; kept once found.
Mesh* VolumeMesh(LightVolumeMesh kind);
const DeviceStencilState* StencilState(const GfxStencilState& state);
GfxStencilState BothFaces(uint8_t readMask, uint8_t writeMask, CompareFunction compare, StencilOp pass, StencilOp fail,
                          StencilOp depthFail);
void StencilOff();
// The loop's buffers are read at each pixel's own texel, so they are sampled point: a filtered read
// there costs more for the same value.
void SampledPoint(RenderTexture* texture);
// A temporary buffer of the loop, created and sampled point; null when none can be had.
RenderTexture* TakeTexture(RenderLoop& loop, int width, int height, int depthFormat, int colorFormat);
void ActivateWithDepth(RenderTexture* texture, RenderSurfaceHandle depth);
void ClearColor(float r, float g, float b, float a);
// A quad over a rect of the viewport (normalised units) at the near plane; its corners carry their
// camera-space points at the given depth, the rays the shaders rebuild positions along.
void DrawViewportQuad(const Camera& camera, const Rectf& rect, float rayDepth, float farPlane);

// The part of the screen the base pass drew, in normalised device coordinates: the union of the drawn
// objects' boxes as the camera projects them; all of it once a box reaches behind the camera.
struct DrawnArea
{
    Matrix4x4f viewProjection;
    float minX = 1, minY = 1, maxX = -1, maxY = -1;
    bool whole = false;

    void Add(const AABB& box)
    {
        if (whole)
            return;
        const Vector3f& c = box.m_Center;
        const Vector3f& e = box.m_Extent;
        for (int i = 0; i < 8; ++i)
        {
            const Vector3f corner(c.x + (i & 1 ? e.x : -e.x), c.y + (i & 2 ? e.y : -e.y), c.z + (i & 4 ? e.z : -e.z));
            const Vector4f clip = MultiplyVector4(viewProjection, Vector4f(corner.x, corner.y, corner.z, 1));
            if (!(clip.w > 1e-5f))
            {
                whole = true;
                return;
            }
            // Held to the screen: a corner just in front of the eye projects far out, past what an int holds.
            const float x = std::clamp(clip.x / clip.w, -1.0f, 1.0f), y = std::clamp(clip.y / clip.w, -1.0f, 1.0f);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
};

// The light passes and the sun's hard-shadow collection touch only pixels the base pass drew (their
// stencil test says so): a scissor round those spares the rasteriser the rest of the screen. The
// scissor the device had is intersected and comes back afterwards.
class DrawnScissor
{
public:
    explicit DrawnScissor(const DrawnArea& area)
    {
        if (area.whole)
            return;
        GfxDevice& device = GetGfxDevice();
        int viewport[4];
        device.GetViewport(viewport);
        m_WasEnabled = device.IsScissorEnabled() ? 1 : 0;
        device.GetScissorRect(m_Saved);
        const auto pixel = [](float ndc, int origin, int size) { return float(origin) + (ndc * 0.5f + 0.5f) * float(size); };
        // A pixel's margin round the projected boxes: the rasteriser's own rounding stays inside.
        int x0 = int(std::floor(pixel(area.minX, viewport[0], viewport[2]))) - 1;
        int y0 = int(std::floor(pixel(area.minY, viewport[1], viewport[3]))) - 1;
        int x1 = int(std::ceil(pixel(area.maxX, viewport[0], viewport[2]))) + 1;
        int y1 = int(std::ceil(pixel(area.maxY, viewport[1], viewport[3]))) + 1;
        x0 = std::max(x0, viewport[0]);
        y0 = std::max(y0, viewport[1]);
        x1 = std::min(x1, viewport[0] + viewport[2]);
        y1 = std::min(y1, viewport[1] + viewport[3]);
        if (m_WasEnabled)
        {
            x0 = std::max(x0, m_Saved[0]);
            y0 = std::max(y0, m_Saved[1]);
            x1 = std::min(x1, m_Saved[0] + m_Saved[2]);
            y1 = std::min(y1, m_Saved[1] + m_Saved[3]);
        }
        device.SetScissorRect(x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
        m_Set = true;
    }
    ~DrawnScissor()
    {
        if (m_Set)
            RestoreScissorState(m_WasEnabled, m_Saved, GetGfxDevice());
    }
    DrawnScissor(const DrawnScissor&) = delete;
    DrawnScissor& operator=(const DrawnScissor&) = delete;

private:
    bool m_Set = false;
    int m_WasEnabled = 0;
    int m_Saved[4] = {};
};

struct DeferredState
{
    RenderLoop& loop;
    Camera& camera;
    Material& lighting;
    RenderTexture* lightBuffer;
    RenderSurfaceHandle depthSurface;
    const LightLayerStencilBits& layers;
    const MinMaxAABB& receivers;
    const DrawnArea& drawn;
    Vector4f fade;
    Matrix4x4f savedView, savedProjection;
    bool hdr;
    bool linear;
    bool dualLightmaps;
    // The last light's shadows are its map, not a screen-space factor.
    bool shadowsAreMap = false;
};

// Every light on screen into the light buffer, the main directional light last; its screen-space shadows
// are handed back.
RenderTexture* RenderLightsDeferred(DeferredState& s, const ActiveLights* activeLights);
} // namespace prepass
