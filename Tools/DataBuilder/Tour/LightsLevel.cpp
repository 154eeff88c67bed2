#include "Tools/DataBuilder/Tour/TourBuild.h"

#include <cmath>
#include <cstdint>

#include "Game/Tour/TourBehaviours.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/DataFile.h"
#include "Tools/DataBuilder/TerrainPrefabs.h"

namespace TourData
{
namespace
{
// A soft disc fading to nothing at its rim, clamped: the spot light's cone.
Texture2D* MakeSpotCookie(TourBuild& build)
{
    constexpr int kSize = 64;
    Texture2D* cookie = MakeImage(build.scene, "SpotCookie", kSize, kSize, [](int x, int y) {
        const float dx = (float(x) + 0.5f) / kSize * 2.0f - 1.0f, dy = (float(y) + 0.5f) / kSize * 2.0f - 1.0f;
        const float edge = std::fmin(1.0f, std::fmax(0.0f, (1.0f - std::sqrt(dx * dx + dy * dy)) * 4.0f));
        return ColorRGBA32(255, 255, 255, uint8_t(edge * 255.0f + 0.5f));
    });
    cookie->SetWrapMode(kTexWrapClamp);
    return build.Listed(cookie);
}

// A per-pixel light; the sun and spot lights cast shadows.
Light& AddShadowedLight(TourBuild& build, DataFile& level, const char* name, int type, const Vector3f& position,
                        const Vector3f& degrees, const ColorRGBAf& colour, float strength)
{
    GameObject& object = AddObject(build, level, name, position, degrees);
    Light& light = build.scene.AddComponent<Light>(level, object);
    light.m_Type = type;
    light.m_Color = colour;
    light.m_Intensity = 1.0f;
    light.m_RenderMode = kLightRenderImportant;
    // A point light's six faces of shadows would cost the level more than the rest of its frame.
    light.m_Shadows.m_Type = type == kPointLight ? 0 : 1;
    light.m_Shadows.m_Strength = strength;
    light.m_Shadows.m_Bias = 0.1f;
    // Low maps: the sun's map spans far more than the yard, and its clear and casters at the medium size
    // cost a full-screen pass a frame; the shadows' edges stay clean at the tour's sizes.
    light.m_Shadows.m_Resolution = 0;
    return light;
}
} // namespace

// Level 8: a yard of blocks under a sun and a spot light that cast shadows, and a point light. The forward
// camera shows it first; halfway it hands over to a deferred camera at the same place, which lights the
// same scene through its light buffer.
bool BuildLightsLevel(TourBuild& build, DataFile& level)
{
    Shader* shadowed = nullptr;
    if (!ReadShader(build, "Tour-Shadowed.shader", "Tour-Shadowed", shadowed))
        return false;
    auto material = [&](const char* name, const ColorRGBAf& colour) { return Tinted(build, name, shadowed, colour); };
    // The yard only takes shadows: its own would shade its top.
    GameObject& yard =
        AddBox(build, level, "Yard", Vector3f(0, -0.05f, 1), Vector3f(12, 0.1f, 10), material("Yard", ColorRGBAf(0.75f, 0.75f, 0.72f, 1)));
    yard.QueryComponent<MeshRenderer>()->SetCastShadows(false);
    Material* stone = material("Block", ColorRGBAf(0.8f, 0.55f, 0.35f, 1));
    AddBox(build, level, "Pillar", Vector3f(-2.4f, 1.0f, 2.0f), Vector3f(0.6f, 2.0f, 0.6f), stone);
    AddBox(build, level, "Block", Vector3f(0.2f, 0.4f, 0.6f), Vector3f(0.8f, 0.8f, 0.8f), stone, Vector3f(0, 25, 0));
    AddBox(build, level, "Post", Vector3f(2.6f, 0.6f, 1.4f), Vector3f(0.35f, 1.2f, 0.35f), material("Post", ColorRGBAf(0.4f, 0.6f, 0.8f, 1)));

    // The sun from the left; a spot light from above at the block; a point light beside the post.
    AddShadowedLight(build, level, "Sun", kDirectionalLight, Vector3f(0, 10, 0), Vector3f(50, 60, 0),
                     ColorRGBAf(0.85f, 0.8f, 0.7f, 1), 0.7f);
    Light& spot = AddShadowedLight(build, level, "Spot", kSpotLight, Vector3f(-0.6f, 3.6f, -0.6f), Vector3f(70, 30, 0),
                                   ColorRGBAf(1.0f, 0.85f, 0.5f, 1), 0.8f);
    spot.m_Range = 7.0f;
    spot.m_SpotAngle = 50.0f;
    spot.m_Cookie.SetInstanceID(MakeSpotCookie(build)->GetInstanceID());
    Light& point = AddShadowedLight(build, level, "Lamp", kPointLight, Vector3f(1.7f, 0.9f, 0.3f), Vector3f(0, 0, 0),
                                    ColorRGBAf(0.4f, 0.7f, 1.0f, 1), 0.8f);
    point.m_Intensity = 1.6f;
    point.m_Range = 5.0f;

    const ColorRGBAf sky(0.12f, 0.14f, 0.2f, 1);
    GameObject& forward = AddCamera(build, level, Vector3f(0, 3.6f, -6.0f), Vector3f(26, 0, 0), sky);
    forward.QueryComponent<Camera>()->SetRenderingPathSetting(1);
    GameObject& deferred = AddCamera(build, level, Vector3f(0, 3.6f, -6.0f), Vector3f(26, 0, 0), sky);
    deferred.SetName("Deferred Camera");
    Camera& deferredCamera = *deferred.QueryComponent<Camera>();
    deferredCamera.SetRenderingPathSetting(2);
    deferredCamera.SetEnabled(false);
    if (AddBehaviour(level, forward, *build.handover, [](ScriptingObjectPtr instance) {
            auto* handover = static_cast<Tour::Handover*>(instance);
            handover->seconds = kTourLevelSeconds / 2.0f;
            handover->next = Script::NewString("Deferred Camera");
        }) == nullptr)
        return false;

    GameObject& director = AddObject(build, level, "Director", Vector3f(0, 0, 0));
    if (AddBehaviour(level, director, *build.director, [](ScriptingObjectPtr instance) {
            static_cast<Tour::TourDirector*>(instance)->seconds = kTourLevelSeconds;
        }) == nullptr)
        return false;
    RenderSettings* settings = build.scene.Keep(Make<RenderSettings>());
    settings->m_AmbientLight = ColorRGBAf(0.18f, 0.18f, 0.22f, 1);
    level.Add(*settings);
    return true;
}
} // namespace TourData
