#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ListNode.h"
#include "Runtime/ObjectModel/PPtr.h"

class GfxDevice;
class Texture;

enum LightType
{
    kSpotLight = 0,
    kDirectionalLight = 1,
    kPointLight = 2,
    kAreaLight = 3, // baking only: never lit at run time
};

enum LightRenderMode
{
    kLightRenderAuto = 0,
    kLightRenderImportant = 1,    // always per pixel
    kLightRenderNotImportant = 2, // never per pixel
};

enum LightmappingMode
{
    kLightmappingRealtimeOnly = 0,
    kLightmappingAuto = 1,
    kLightmappingBakedOnly = 2,
};

// How a light's texture is projected ("_LightTexture0").
enum LightTextureMode
{
    kLightTextureSpot = 0,
    kLightTexturePoint = 1,
    kLightTextureDirectionalCookie = 2,
    kLightTextureDirectional = 3,
};

// The record GfxDevice::SetLight takes. The position's w is kept in the padding float.
typedef GfxVertexLight VertexLightData;

struct ShadowSettings
{
    int32_t m_Type = 0;        // 0 no shadows
    int32_t m_Resolution = -1; // -1: the quality level's
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_Softness = 4.0f;
    float m_SoftnessFade = 1.0f;

    static const char* GetTypeString() { return "ShadowSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The lens-flare asset a light names; the cameras' flares resolve it (ILightDecorations).
struct FlareAssetTag
{
    static constexpr int kClassID = 121;
    static const char* GetClassStringStatic() { return "Flare"; }
};

// The light component. Every enabled light of an active game object is listed in the LightManager,
// which light culling walks; the values each frame needs are cached and refreshed on load, edit,
// enable and transform change.
class Light : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(Light, Behaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit Light(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Light() override;

    static void InitializeClass();

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    uint32_t CalculateSupportedMessages() override { return 8; }
    // The OnTransformChanged handler.
    void TransformChanged();

    // Recomputes the light texture, keyword, final colour and spot factors.
    void Precalc();
    bool IsValidToRender() const;
    int GetShadowResolution() const;

    // Device set-up of the render loops.
    void SetupForPass(float multiplier);
    void SetPropsToShaders(float multiplier) const;
    void SetLightKeyword() const;
    // The light-space matrix of the light texture; out is left as it is for a directional light
    // without cookie.
    void GetLightMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& out) const;
    VertexLightData GetVertexLightData() const;
    void SetupVertexLight(int index, float multiplier);

    // Cached state.
    const Matrix4x4f& GetWorldToLocalMatrix() const { return m_WorldToLocalMatrix; }
    // Position and rotation only (no scale).
    Matrix4x4f GetLocalToWorldMatrix() const;
    const Vector3f& GetWorldPosition() const { return m_WorldPosition; }
    // The transform's rotation applied to (0, 0, 1).
    Vector3f GetWorldForward() const;
    const ColorRGBAf& GetFinalColor() const { return m_FinalColor; }
    float GetCotanHalfSpotAngle() const { return m_CotanHalfSpotAngle; }
    float GetInvCosHalfSpotAngle() const { return m_InvCosHalfSpotAngle; }
    int GetLightTextureMode() const { return m_LightTextureMode; }
    int GetLightKeyword() const { return m_LightKeyword; }
    Texture* GetLightTexture() const;
    bool HasCookie() const { return !m_Cookie.IsNull(); }
    bool IsVertexLightDataValid() const { return m_VertexLightDataValid; }
    // Sets the cached transform values directly (culling and loop tests; AddToManager reads the transform).
    void SetWorldTransform(const Vector3f& position, const struct Quaternionf& rotation);

    ListNodeOf<Light>& GetListNode() { return m_ListNode; }

    // The light's halo and lens flare follow its settings, its transform and whether it is on.
    void UpdateHalo();
    void UpdateFlare();
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }

    int32_t m_Type = kPointLight;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 1);
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    float m_SpotAngle = 30.0f;
    float m_CookieSize = 10.0f;
    ShadowSettings m_Shadows;
    PPtr<Texture> m_Cookie;
    bool m_DrawHalo = false;
    bool m_ActuallyLightmapped = false;
    PPtr<FlareAssetTag> m_Flare;
    int32_t m_RenderMode = kLightRenderAuto;
    BitField m_CullingMask = BitField(0xFFFFFFFFu);
    int32_t m_Lightmapping = kLightmappingAuto;

private:
    void RefreshTransform();

    ListNodeOf<Light> m_ListNode;
    Matrix4x4f m_WorldToLocalMatrix;
    Vector3f m_WorldPosition = Vector3f(0, 0, 0);
    ColorRGBAf m_FinalColor = ColorRGBAf(1, 1, 1, 1);
    float m_CotanHalfSpotAngle = 3.7320507f;
    float m_InvCosHalfSpotAngle = 1.0352762f;
    PPtr<Texture> m_LightTexture;
    int32_t m_LightTextureMode = kLightTexturePoint;
    int32_t m_LightKeyword = 3;
    int32_t m_HaloHandle = 0;
    int32_t m_FlareHandle = -1;
    VertexLightData m_VertexLightData;
    bool m_VertexLightDataValid = false;
};

// The global list of enabled lights, in the order they were added. Created and destroyed with the
// render settings class.
class LightManager
{
public:
    LightManager();
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    // Moves the light to the end of the list.
    void AddLight(Light& light);
    void RemoveLight(Light& light);
    // The lights of the type whose culling mask has the layer's bit (none for layers of 32 or more).
    template<class Container>
    void GetLightsOfType(int type, int layer, Container& out) const
    {
        for (const ListNodeOf<Light>* node = m_Head.next; node != &m_Head; node = node->next)
            if (node->data->m_Type == type && layer >= 0 && layer < 32 &&
                (node->data->m_CullingMask.m_Bits & (1u << layer)) != 0)
                out.push_back(node->data);
    }
    int GetLightCount() const;

    // Walking the list: for (Light* l = m.First(); l; l = m.Next(*l)).
    Light* First() const;
    Light* Next(const Light& light) const;

private:
    mutable ListNodeOf<Light> m_Head;
};

// The manager; null outside the render settings class's lifetime.
LightManager* GetLightManagerPtr();
LightManager& GetLightManager();
void CreateLightManager();
void DestroyLightManager();

// 1 / (1 + d² · 25 / r²) for a light of range r.
float GetAttenuationForSquaredDistance(const Light& light, float sqrDistance);
float QuadAttenuationFromRange(float range);
// The falloff of the built-in attenuation texture at x (squared distance over squared range).
float LightAttenuationNormalized(float x);

// Flips a pixel rectangle {x, y, width, height} for the device when it needs it; the camera passes its
// FlipScreenRectIfNeeded.
typedef void (*FlipScreenRectFunction)(GfxDevice& device, int rect[4]);

// The device scissor rectangle from a light's normalised screen rectangle and the viewport
// {x, y, width, height} in pixels; flip may be null.
void SetLightScissorRect(const Rectf& rect, const int viewport[4], bool rectIsAbsolute, GfxDevice& device,
                         FlipScreenRectFunction flip);
// After a light's pass: the scissor test off unless it was on before, else the saved rectangle back.
void RestoreScissorState(int wasEnabled, const int savedRect[4], GfxDevice& device);
