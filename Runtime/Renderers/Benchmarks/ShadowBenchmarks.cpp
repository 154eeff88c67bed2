/*
 * Times complete camera frames for two scenes of 500 cubes, one comparing shadows on and off, the
 * other forward and deferred lighting. Each scene is built at first use on the shared engine, with
 * shaders assembled from strings, and is kept hidden between runs. Showing a scene puts its own
 * quality and render settings into the manager context and activates its objects; hiding it puts
 * the remembered managers back. Each benchmark therefore shows its scene, picks the variant, loops
 * over render and finish, and hides the scene again.
 */
#include <benchmark/benchmark.h>

#include "Runtime/Renderers/Benchmarks/RenderersBenchmarkEngine.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/EGL/GLFunctions.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Testing/LightVolumeResources.h"

// 500 shadow-casting cubes over a floor under one directional light, the whole frame of one camera drawn
// with the light's shadows and without; and 500 cubes under eight point lights drawn forward and deferred;
// on the headless OpenGL ES 3 device, each frame finished on it.

namespace
{
// Lit per vertex with the main light; the shadow variant samples the light's map per fragment.
std::string Program(const char* keywords, bool shadowed, bool caster)
{
    // Builds one subprogram with both stages in a single quoted block, split by the VERTEX and
    // FRAGMENT defines. The keywords arrive with their own quotes, so one argument can list
    // several of them.
    std::string text = std::string("SubProgram \"gles3 \" { Keywords { ") + keywords +
                       " }\n\"!!GLES3\n#version 300 es\n#ifdef VERTEX\n"
                       "in highp vec4 _glesVertex;\nin mediump vec3 _glesNormal;\n"
                       "uniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 _Object2World;\n"
                       "uniform highp vec4 _WorldSpaceLightPos0;\nuniform lowp vec4 _LightColor0;\n"
                       "uniform highp vec4 zanth_LightShadowBias;\n"
                       "out lowp vec4 color;\nout highp vec3 worldPos;\n"
                       "void main() {\n gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                       " worldPos = (_Object2World * _glesVertex).xyz;\n"
                       " highp vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);\n"
                       " color = vec4(max(dot(n, _WorldSpaceLightPos0.xyz), 0.0) * _LightColor0.rgb, 1.0);\n";
    // Scaling the bias by w cancels the later division: (z + b * w) / w = z / w + b, so the depth
    // moves by the same amount at any distance.
    if (caster)
        text += " gl_Position.z += zanth_LightShadowBias.x * gl_Position.w;\n";
    text += "}\n#endif\n#ifdef FRAGMENT\nin lowp vec4 color;\nin highp vec3 worldPos;\n"
            "uniform highp mat4 _World2Shadow;\nuniform highp vec4 _LightShadowData;\n";
    // The sampler is declared only in the variant that reads it; the other draws without a shadow
    // map.
    if (shadowed)
        text += "uniform highp sampler2DShadow _ShadowMapTexture;\n";
    text += "out lowp vec4 _glesFragColor;\nvoid main() {\n";
    // The comparison result blends between the light's shadow value and 1. With a shadow value of
    // 0.3, a result of 0 leaves 30 percent of the colour, 1 leaves all of it and 0.5 gives 65
    // percent.
    if (shadowed)
        text += " highp vec4 sc = _World2Shadow * vec4(worldPos, 1.0);\n"
                " _glesFragColor = color * mix(_LightShadowData.x, 1.0, textureProj(_ShadowMapTexture, sc));\n";
    else
        text += " _glesFragColor = color;\n";
    return text + "}\n#endif\n\"\n}\n";
}

// The base pass has two variants, told apart by their keywords, so the same material serves both
// runs of the benchmark. The caster pass has one variant, with the depth bias.
const std::string kShader = "Shader \"Bench/ShadowLit\" { SubShader {\n"
                            "Pass { Tags { \"LightMode\" = \"FORWARDBASE\" }\nProgram \"vp\" {\n" +
                            Program("\"SHADOWS_OFF\"", false, false) +
                            Program("\"SHADOWS_SCREEN\" \"SHADOWS_NATIVE\"", true, false) +
                            "} }\nPass { Tags { \"LightMode\" = \"SHADOWCASTER\" }\nProgram \"vp\" {\n" +
                            Program("\"SHADOWS_DEPTH\"", false, true) + "} } } }";

// Fills the mesh with a cube of side 1 around the origin. The corners are not shared between
// faces, since each face needs its own normal: 6 x 4 = 24 vertices and 36 indices.
void FillCube(Mesh& mesh)
{
    std::vector<Vector3f> positions, normals;
    std::vector<uint16_t> indices;
    const Vector3f axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3f& n : axes)
    {
        // The first edge direction must not be parallel to the normal, or the cross product would
        // be zero. The y faces therefore use the x axis and the others the y axis.
        const Vector3f u = n.y != 0 ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0);
        const Vector3f v = Cross(n, u);
        // Taken before the face's corners are added, so it is the index of the first of them: 0,
        // 4, 8 up to 20.
        const uint16_t base = uint16_t(positions.size());
        for (int c = 0; c < 4; ++c)
        {
            // Goes round the face in order: (-,-), (+,-), (+,+), (-,+) along u and v. For the +x
            // face u is +y and v is +z, so corner 0 is (0.5, -0.5, -0.5). That order lets the two
            // triangles share the diagonal from corner 0 to corner 2.
            positions.push_back(n * 0.5f + u * ((c == 0 || c == 3) ? -0.5f : 0.5f) + v * (c < 2 ? -0.5f : 0.5f));
            normals.push_back(n);
        }
        indices.insert(indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2),
                                       uint16_t(base + 3)});
    }
    mesh.SetVertices(positions.data(), uint32_t(positions.size()));
    mesh.SetNormals(normals.data(), uint32_t(normals.size()));
    mesh.SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);
}

// Produces an engine object by its class ID and then assigns its instance ID as a separate step.
// The caller gets a plain pointer; nothing here destroys these objects, which stay for the process
// like the scenes that use them.
template<class T>
T* Make()
{
    T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(object);
    return object;
}

// The scene stays inactive between runs: the other benchmarks of the binary draw their own scenes.
struct ShadowScene
{
    GfxDeviceGLES30* device = nullptr;
    Light* light = nullptr;
    // The scene's own managers, in the context only while the scene is shown.
    QualitySettings* quality = nullptr;
    RenderSettings* renderSettings = nullptr;
    std::vector<GameObject*> objects;

    void SetShown(bool shown)
    {
        // Holds the managers that were in the context before the scene was shown. They are read
        // only on showing, so a second show without a hide between would remember this scene's own
        // managers instead.
        static Object* otherQuality = nullptr;
        static Object* otherSettings = nullptr;
        if (shown)
        {
            otherQuality = GetManagerPtrFromContext(ManagerContext::kQualitySettings);
            otherSettings = GetManagerPtrFromContext(ManagerContext::kRenderSettings);
        }
        SetManagerPtrInContext(ManagerContext::kQualitySettings, shown ? quality : otherQuality);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, shown ? renderSettings : otherSettings);
        for (GameObject* object : objects)
            object->SetActive(shown);
        Renderer::UpdatePendingRenderers();
    }
};

ShadowScene& GetShadowScene()
{
    // Built once. When there is no device the scene comes back with only null members, and the
    // benchmark checks the device before touching the rest.
    static ShadowScene scene = [] {
        ShadowScene s;
        s.device = StartRenderersBenchmarkEngine();
        if (s.device == nullptr)
            return s;
        auto* quality = Make<QualitySettings>();
        quality->Reset();
        // Only the quality level in use is changed, through a reference into the settings; the
        // other levels keep what Reset gave them.
        QualitySetting& level = quality->m_QualitySettings[size_t(quality->GetCurrentIndex())];
        level.shadows = 1;
        // The camera is about 42 units from the centre of the floor, so the middle of the scene
        // lies well within this distance.
        level.shadowDistance = 60;
        level.shadowResolution = 2;
        level.shadowProjection = 0;
        s.quality = quality;
        s.renderSettings = Make<RenderSettings>();
        s.renderSettings->Reset();

        auto* shader = Make<Shader>();
        shader->SetScriptText(EngineString(kShader.c_str()));
        Material* material = Material::CreateMaterial(*shader, 0);
        Mesh* mesh = Make<Mesh>();
        FillCube(*mesh);
        // Every object made here shares the one mesh and the one material. Recording it in the
        // scene's list is what lets SetShown switch it on and off.
        auto addCube = [&](const Vector3f& position, const Vector3f& scale) {
            GameObject& go = CreateGameObjectWithHideFlags("cube", 1, 0, "Transform", nullptr);
            s.objects.push_back(&go);
            go.GetTransform().SetPosition(position);
            go.GetTransform().SetLocalScale(scale);
            auto* filter = static_cast<MeshFilter*>(AddComponent(go, ClassID(MeshFilter), nullptr, nullptr));
            filter->SetSharedMeshObject(mesh);
            auto* renderer = static_cast<MeshRenderer*>(AddComponent(go, ClassID(MeshRenderer), nullptr, nullptr));
            // The slot has to exist before a material can be put into it.
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(material, 0);
        };
        // The floor is the same cube stretched to 60x1x60. Its centre is half a unit down, which
        // puts the top face at y = 0.
        addCube(Vector3f(0, -0.5f, 0), Vector3f(60, 1, 60));
        // A grid of 25 columns and 20 rows with a step of 2, at heights of 1, 2 and 3, so
        // neighbouring cubes never touch. Cube 26 is at column 1 of row 1 with height 1 + 2, so at
        // (-22, 3, -17).
        for (int i = 0; i < 500; ++i)
            addCube(Vector3f(float(i % 25) * 2 - 24, 1.0f + float(i % 3), float(i / 25) * 2 - 19), Vector3f(1, 1, 1));

        GameObject& cameraObject = CreateGameObjectWithHideFlags("camera", 1, 0, "Transform", nullptr);
        s.objects.push_back(&cameraObject);
        // As far up as it is back, so a pitch of 45 degrees points the camera at the origin.
        cameraObject.GetTransform().SetPosition(Vector3f(0, 30, -30));
        cameraObject.GetTransform().SetLocalEulerAngles(Vector3f(45, 0, 0));
        auto* camera = static_cast<Camera*>(AddComponent(cameraObject, ClassID(Camera), nullptr, nullptr));
        camera->SetClearFlags(Camera::kSolidColor);
        camera->SetFar(200);

        GameObject& lightObject = CreateGameObjectWithHideFlags("sun", 1, 0, "Transform", nullptr);
        s.objects.push_back(&lightObject);
        lightObject.GetTransform().SetLocalEulerAngles(Vector3f(50, 30, 0));
        s.light = static_cast<Light*>(AddComponent(lightObject, Light::kClassID, nullptr, nullptr));
        s.light->m_Type = kDirectionalLight;
        s.light->m_Shadows.m_Type = 1;
        // Runs after the type and the shadow type are written, as both are set directly on the
        // fields.
        s.light->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        // Matches the 256x256 surface the engine was started with.
        GetRenderManager().SetWindowRect(Rectf(0, 0, 256, 256));
        s.SetShown(false);
        return s;
    }();
    return scene;
}

void BM_ShadowedFrame(benchmark::State& state)
{
    ShadowScene& scene = GetShadowScene();
    if (scene.device == nullptr)
    {
        state.SkipWithError("no headless OpenGL ES 3 context");
        return;
    }
    // Shown before the loop and hidden after it, which keeps the cost of activating some 500
    // objects out of the timing.
    scene.SetShown(true);
    // Set on every run, because the scene is kept and the previous run may have left the other
    // value.
    scene.light->m_Shadows.m_Type = int(state.range(0));
    for (auto _ : state)
    {
        GetRenderManager().RenderCameras();
        // Blocks until the device has completed the frame, so an iteration covers drawing and not
        // just submission.
        gGL.glFinish();
    }
    scene.SetShown(false);
    state.SetLabel(state.range(0) ? "with shadows" : "without shadows");
}
// Wall-clock time is used because the thread may spend much of a frame waiting in glFinish, which
// processor time would miss. Argument 0 runs without shadows and 1 with them.
BENCHMARK(BM_ShadowedFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

namespace
{
// The same cubes lit by eight point lights, drawn forward (one additive pass per light and object) and
// deferred (the lights added once each to the light buffer).
std::string LitPass(const char* lightMode, const char* state, const std::string& declarations, const std::string& shade)
{
    // Builds a whole pass around a piece of fragment code. The shading text runs after the
    // normalised normal n is ready, may also use worldPos, and has to write _glesFragColor itself.
    // Any uniform it needs beyond the common ones goes in through the declarations.
    return std::string("Pass { Tags { \"LightMode\" = \"") + lightMode + "\" } " + state +
           "\nProgram \"vp\" { SubProgram \"gles3 \" {\n\"!!GLES3\n#version 300 es\n#ifdef VERTEX\n"
           "in highp vec4 _glesVertex;\nin mediump vec3 _glesNormal;\n"
           "uniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 _Object2World;\n"
           "out highp vec3 worldPos;\nout highp vec3 worldNormal;\n"
           "void main() {\n gl_Position = glstate_matrix_mvp * _glesVertex;\n"
           " worldPos = (_Object2World * _glesVertex).xyz;\n"
           " worldNormal = (_Object2World * vec4(_glesNormal, 0.0)).xyz;\n}\n"
           "#endif\n#ifdef FRAGMENT\nin highp vec3 worldPos;\nin highp vec3 worldNormal;\n"
           "uniform highp vec4 _WorldSpaceLightPos0;\nuniform lowp vec4 _LightColor0;\nuniform highp vec4 _ScreenParams;\n" +
           declarations + "out lowp vec4 _glesFragColor;\nvoid main() {\n highp vec3 n = normalize(worldNormal);\n" +
           shade + "\n}\n#endif\n\"\n} } }\n";
}

// The w component selects the kind of light: at 1 the vector runs from the fragment to the light's
// position, at 0 the position is dropped and xyz is the direction itself. A light at (0, 4, 0)
// over a fragment at the origin gives (0, 1, 0), so a face pointing up gets the full colour. There
// is no falloff with distance in this code.
const std::string kLightShade = " highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - worldPos * _WorldSpaceLightPos0.w);\n"
                                " _glesFragColor = vec4(max(dot(n, l), 0.0) * _LightColor0.rgb, 1.0);";
// Has to stay below kLightShade, since strings at this level are initialised in order of
// definition. The additive pass sums lights over the base pass and leaves depth alone. The
// deferred base pass packs the normal from -1..1 into 0..1, so a component of 0 is stored as 0.5.
// The final pass finds its pixel in the light buffer and decodes with -log2: a stored 1 means no
// light, 0.5 means 1 and 0.25 means 2.
const std::string kBothPathsShader =
    "Shader \"Bench/BothPaths\" { SubShader {\n" + LitPass("FORWARDBASE", "", "", kLightShade) +
    LitPass("FORWARDADD", "ZWrite Off Blend One One", "", kLightShade) +
    LitPass("PREPASSBASE", "", "", " _glesFragColor = vec4(n * 0.5 + 0.5, 1.0);") +
    LitPass("PREPASSFINAL", "", "uniform lowp sampler2D _LightBuffer;\n",
            " _glesFragColor = vec4(-log2(texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb), 1.0);") +
    "} }";

struct LightsScene
{
    GfxDeviceGLES30* device = nullptr;
    Camera* camera = nullptr;
    QualitySettings* quality = nullptr;
    RenderSettings* renderSettings = nullptr;
    // Looks up shaders by name; it is filled with the deferred path's shaders while the scene is
    // built.
    ScriptMapper* mapper = nullptr;
    std::vector<GameObject*> objects;

    void SetShown(bool shown)
    {
        // The managers found in the context on showing, kept until the scene is hidden. The slots,
        // the scene's own managers and this array are matched by index, so a new manager has to be
        // added to all three in the same place.
        static Object* others[3] = {};
        const int slots[3] = {ManagerContext::kQualitySettings, ManagerContext::kRenderSettings,
                              ManagerContext::kScriptMapper};
        Object* ours[3] = {quality, renderSettings, mapper};
        for (int i = 0; i < 3; ++i)
        {
            // Saved only on showing. Saving on hiding as well would overwrite the remembered
            // manager with the scene's own just before it is put back.
            if (shown)
                others[i] = GetManagerPtrFromContext(slots[i]);
            SetManagerPtrInContext(slots[i], shown ? ours[i] : others[i]);
        }
        for (GameObject* object : objects)
            object->SetActive(shown);
        Renderer::UpdatePendingRenderers();
    }
};

LightsScene& GetLightsScene()
{
    // Follows the shadow scene: built once, and left with a null device if none could be started.
    static LightsScene scene = [] {
        LightsScene s;
        s.device = StartRenderersBenchmarkEngine();
        if (s.device == nullptr)
            return s;
        s.quality = Make<QualitySettings>();
        s.quality->Reset();
        // Equal to the number of lamps below, so raising their number calls for raising this as
        // well.
        s.quality->m_QualitySettings[size_t(s.quality->GetCurrentIndex())].pixelLightCount = 8;
        s.renderSettings = Make<RenderSettings>();
        s.renderSettings->Reset();
        s.mapper = Make<ScriptMapper>();
        // The deferred path's own shaders, as the player's data gives them.
        for (const char* name : {"Internal-PrePassLighting.shader", "Internal-PrePassCollectShadows.shader",
                                 "Internal-CombineDepthNormals.shader", "Shadow-ScreenBlur.shader",
                                 "Internal-BlitCopy.shader"})
        {
            // Each shader is read from its source file and registered under the name its own text
            // declares, not the file name. The script text must therefore be set before GetName is
            // used.
            std::ifstream file(std::string(ZANTH_BUILTIN_SHADERS_DIR) + "/" + name, std::ios::binary);
            std::stringstream text;
            text << file.rdbuf();
            auto* shader = Make<Shader>();
            shader->SetScriptText(EngineString(text.str().c_str()));
            s.mapper->AddShader(*shader, EngineString(shader->GetName()));
        }
        // The lights are drawn as their volumes.
        InstallLightVolumeResources();

        auto* shader = Make<Shader>();
        shader->SetScriptText(EngineString(kBothPathsShader.c_str()));
        Material* material = Material::CreateMaterial(*shader, 0);
        Mesh* mesh = Make<Mesh>();
        FillCube(*mesh);
        // Creates an object at a position and records it for SetShown. The caller adds the
        // components that make it a cube, a camera or a lamp.
        auto add = [&](const char* name, const Vector3f& position) -> GameObject& {
            GameObject& go = CreateGameObjectWithHideFlags(name, 1, 0, "Transform", nullptr);
            go.GetTransform().SetPosition(position);
            s.objects.push_back(&go);
            return go;
        };
        for (int i = 0; i < 500; ++i)
        {
            // The same grid of cubes as in the shadow scene, but without a floor under it.
            GameObject& go = add("cube", Vector3f(float(i % 25) * 2 - 24, 1.0f + float(i % 3), float(i / 25) * 2 - 19));
            auto* filter = static_cast<MeshFilter*>(AddComponent(go, ClassID(MeshFilter), nullptr, nullptr));
            filter->SetSharedMeshObject(mesh);
            auto* renderer = static_cast<MeshRenderer*>(AddComponent(go, ClassID(MeshRenderer), nullptr, nullptr));
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(material, 0);
        }
        GameObject& cameraObject = add("camera", Vector3f(0, 30, -30));
        cameraObject.GetTransform().SetLocalEulerAngles(Vector3f(45, 0, 0));
        s.camera = static_cast<Camera*>(AddComponent(cameraObject, ClassID(Camera), nullptr, nullptr));
        s.camera->SetClearFlags(Camera::kSolidColor);
        s.camera->SetFar(200);
        for (int i = 0; i < 8; ++i)
        {
            // Two rows of four lamps: x is -18, -6, 6 or 18, and z is -10 or 10. Lamp 5 is at (-6,
            // 4, 10).
            GameObject& go = add("lamp", Vector3f(float(i % 4) * 12 - 18, 4, float(i / 4) * 20 - 10));
            auto* light = static_cast<Light*>(AddComponent(go, Light::kClassID, nullptr, nullptr));
            light->m_Type = kPointLight;
            // Longer than the 12 units between lamps in a row, so their ranges overlap and many
            // cubes are reached by several lamps.
            light->m_Range = 14;
            light->m_RenderMode = kLightRenderImportant;
            // Called last for each lamp, once the type, range and render mode are in place.
            light->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        }
        s.SetShown(false);
        return s;
    }();
    return scene;
}

void BM_EightPointLights(benchmark::State& state)
{
    LightsScene& scene = GetLightsScene();
    if (scene.device == nullptr)
    {
        state.SkipWithError("no headless OpenGL ES 3 context");
        return;
    }
    scene.SetShown(true);
    // The camera outlives the run, so the path is chosen each time instead of relying on what the
    // last run left.
    scene.camera->SetRenderingPathSetting(state.range(0) ? kRenderPathPrePass : kRenderPathForward);
    for (auto _ : state)
    {
        GetRenderManager().RenderCameras();
        // Makes each iteration wait for the finished frame, so both paths are charged for their
        // full drawing cost.
        gGL.glFinish();
    }
    scene.SetShown(false);
    state.SetLabel(state.range(0) ? "deferred" : "forward");
}
// Argument 0 draws forward and 1 deferred, over the same objects and the same shader.
BENCHMARK(BM_EightPointLights)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
