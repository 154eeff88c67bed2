/*
 * Writes one level of the tour into a data file, pairing plain boxes with effects hung on a
 * projector, a lamp and the camera. Pictures, materials and the flare are made through the build,
 * while objects and components go into the level. The flare is built midway, when the lamp needs
 * its instance ID. Two steps can fail the build: attaching the camera's filter script and adding
 * the level basics.
 */
#include "Tools/DataBuilder/Tour/TourBuild.h"

#include <cmath>
#include <cstdint>

#include "Game/Tour/TourBehaviours.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/DataFile.h"

namespace TourData
{
namespace
{
// A lamp's flare: a bright star at the lamp and two rings on the line through the screen's centre, all
// from one soft round picture.
Flare* MakeLampFlare(TourBuild& build)
{
    Texture2D* glow = MakeTexture(build, "FlareGlow", 64, [](int x, int y) {
        // Samples at pixel centres, so 0 to 63 maps evenly to about -0.98 to 0.98 on both axes.
        const float dx = (float(x) + 0.5f) / 32.0f - 1.0f, dy = (float(y) + 0.5f) / 32.0f - 1.0f;
        const float r = std::sqrt(dx * dx + dy * dy);
        // The cut at radius 1 keeps the corners black; without it the square would rise again
        // there, to about 39 of 255. Halfway out the value is 0.25, stored as 63.
        const float k = r >= 1.0f ? 0.0f : (1.0f - r) * (1.0f - r);
        const uint8_t v = uint8_t(255.0f * k);
        return ColorRGBA32(v, v, v, 255);
    });
    Flare* flare = build.Asset(Make<Flare>());
    flare->SetName("LampFlare");
    flare->Reset();
    flare->m_FlareTexture = glow;
    flare->m_TextureLayout = 2; // the whole picture is one cell
    flare->m_UseFog = false;
    // Leaves just the three elements below, whatever the reset put in the list.
    flare->m_Elements.clear();
    const struct
    {
        float position, size;
        ColorRGBAf colour;
    } elements[] = {{0.0f, 8.0f, {1, 1, 1, 1}}, {0.6f, 2.5f, {0.4f, 0.6f, 1, 1}}, {1.4f, 4.0f, {1, 0.5f, 0.3f, 1}}};
    for (const auto& e : elements)
    {
        FlareElement element;
        element.m_Position = e.position;
        element.m_Size = e.size;
        element.m_Color = e.colour;
        flare->m_Elements.push_back(element);
    }
    return flare;
}
} // namespace

// Level 5: a courtyard seen through a warm colour filter on the camera; a projector above casts a ring
// of light on the floor and a lamp glows with a halo and a lens flare.
bool BuildEffectsLevel(TourBuild& build, DataFile& level)
{
    // The slab's top lies at height 0, so each box stands on it with its centre at half its
    // height.
    AddStatic(build, level, "Courtyard", Vector3f(0, -0.05f, 2), Vector3f(12, 0.1f, 12), build.Lit("Courtyard", ColorRGBAf(0.55f, 0.55f, 0.6f, 1)));
    Material* stone = build.Lit("Pillar", ColorRGBAf(0.7f, 0.65f, 0.55f, 1));
    AddStatic(build, level, "PillarLeft", Vector3f(-2.5f, 1, 3), Vector3f(0.6f, 2, 0.6f), stone);
    AddStatic(build, level, "PillarRight", Vector3f(2.5f, 1, 3), Vector3f(0.6f, 2, 0.6f), stone);
    AddBox(build, level, "Crate", Vector3f(-0.9f, 0.35f, 1.2f), Vector3f(0.7f, 0.7f, 0.7f), build.Lit("Crate", ColorRGBAf(0.6f, 0.4f, 0.25f, 1)),
           Vector3f(0, 30, 0));

    // Pitched 90 degrees to look straight down; the floor is 4 away, inside the clip range of 0.1
    // to 10.
    GameObject& holder = AddObject(build, level, "Projector", Vector3f(0.3f, 4, 1.5f), Vector3f(90, 0, 0));
    Projector& projector = build.scene.AddComponent<Projector>(level, holder);
    projector.m_Orthographic = true;
    projector.m_OrthographicSize = 1.6f;
    projector.m_NearClipPlane = 0.1f;
    projector.m_FarClipPlane = 10.0f;
    projector.m_Material = Tinted(build, "Ring", build.projectorShader, ColorRGBAf(0.3f, 0.6f, 1.0f, 1));

    GameObject& lamp = AddObject(build, level, "Lamp", Vector3f(1.6f, 1.5f, 0.2f));
    Light& light = build.scene.AddComponent<Light>(level, lamp);
    light.m_Type = kPointLight;
    light.m_Color = ColorRGBAf(1.0f, 0.75f, 0.4f, 1);
    // From 1.5 up, a range of 1.6 just reaches the floor, in a circle of about 0.56 radius.
    light.m_Range = 1.6f;
    light.m_DrawHalo = true;
    light.m_Flare.SetInstanceID(MakeLampFlare(build)->GetInstanceID());
    // The halo manager belongs to no object, so it is added to the level directly.
    HaloManager* halos = build.scene.Keep(Make<HaloManager>());
    level.Add(*halos);

    GameObject& camera = AddCamera(build, level, Vector3f(0, 2.0f, -5.5f), Vector3f(12, 0, 0), ColorRGBAf(0.1f, 0.12f, 0.2f, 1));
    build.scene.AddComponent<FlareLayer>(level, camera);
    Material* warm = Tinted(build, "Warm", build.tintShader, ColorRGBAf(1.0f, 0.88f, 0.7f, 1));
    // A null result stops the build with the objects above already in the level.
    if (AddBehaviour(level, camera, *build.colorFilter, [&](ScriptingObjectPtr instance) {
            static_cast<Tour::ColorFilter*>(instance)->material =
                reinterpret_cast<ZanthEngine::Material*>(ObjectToScriptingObject(warm));
        }) == nullptr)
        return false;
    return nullptr != AddLevelBasics(build, level, Vector3f(50, -30, 0), ColorRGBAf(0.9f, 0.9f, 1, 1), ColorRGBAf(0.25f, 0.25f, 0.3f, 1));
}
} // namespace TourData
