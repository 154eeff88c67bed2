#pragma once

#include <gtest/gtest.h>

#include "Platform/EGL/GLFunctions.h"
#include "Platform/EGL/OverdrawCounter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/Camera/KeptFrame.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/GfxDevice/opengles/Testing/TexelFetch.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Pass.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Renderers/Testing/LightVolumeResources.h"
#include "Runtime/Renderers/Tests/RenderersTestEnvironment.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

// The scenes, fixtures and shaders the render loop's pixel tests share: every suite draws real cameras
// through the render loop on the headless OpenGL ES 3 context.
namespace RenderLoopPixelTesting
{
// A built-in shader's text (its file in the built-in shaders' folder).
std::string ShaderText(const char* file);

// What the camera drew into its target, kept by the loop below.
inline std::vector<Pixel> gDrawnPicture;

// Scenes drawn by real cameras through the render loop on the headless OpenGL ES 3 context.
class LoopPixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartRenderersTests();
        device = EnsureGLES30Device();
        if (device == nullptr)
            GTEST_SKIP() << "no headless OpenGL ES 3 context";
        SetGfxDevice(device);
        device->InvalidateState();
        RenderTexture::SetActive(nullptr);
        device->SetViewport(0, 0, kTestWidth, kTestHeight);
        GetRenderManager().SetWindowRect(Rectf(0, 0, kTestWidth, kTestHeight));
        Renderer::UpdatePendingRenderers();
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        SetGlobalFogMode(0);
        LogCapture quiet;
        for (InstanceID id : made)
            if (Object* object = Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
        GetRenderManager().SetCurrentCamera(nullptr);
        Renderer::UpdatePendingRenderers();
    }
    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(object);
        made.push_back(object->GetInstanceID());
        return object;
    }
    GameObject& MakeObject(const char* name, const Vector3f& position)
    {
        GameObject& gameObject = CreateGameObjectWithHideFlags(name, 1, 0, "Transform", nullptr);
        gameObject.GetTransform().SetPosition(position);
        made.push_back(gameObject.GetInstanceID());
        return gameObject;
    }
    Material* MaterialFromText(const std::string& text)
    {
        Shader* shader = Make<Shader>();
        shader->SetScriptText(EngineString(text.c_str()));
        EXPECT_TRUE(shader->IsSupported());
        Material* material = Material::CreateMaterial(*shader, 0);
        made.push_back(material->GetInstanceID());
        return material;
    }
    // The built-in sprite material, made from the built-in shader's text.
    Material* SpriteMaterial()
    {
        return MaterialFromText(ShaderText("Sprites-Default.shader"));
    }
    // A 4x4 texture of one grey, point sampled, and a one-unit sprite of it with its pivot at the centre.
    Sprite* GreySprite()
    {
        Texture2D* texture = Make<Texture2D>();
        texture->InitTexture(4, 4, RGBA32, 0, 1);
        std::vector<ColorRGBAf> texels(16, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
        texture->SetPixels(0, 0, 4, 4, 16, texels.data());
        texture->GetSettings().m_FilterMode = 0;
        texture->Apply(false, false);
        Sprite* sprite = Make<Sprite>();
        sprite->Initialize(texture, Rectf(0, 0, 4, 4), Vector2f(0.5f, 0.5f), 4, 0, kSpriteMeshTypeFullRect,
                           Vector4f(0, 0, 0, 0));
        return sprite;
    }
    SpriteRenderer& MakeSprite(Sprite* sprite, Material* material, const Vector3f& position, const ColorRGBAf& tint,
                               int order)
    {
        GameObject& gameObject = MakeObject("sprite", position);
        auto* renderer = static_cast<SpriteRenderer*>(AddComponent(gameObject, ClassID(SpriteRenderer), nullptr, nullptr));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        renderer->SetSprite(sprite);
        renderer->SetColor(tint);
        renderer->SetSortingOrder(int16_t(order));
        return *renderer;
    }
    // An orthographic camera looking along +z, 4 units tall over the 64 pixels, clearing to black.
    Camera& MakeCamera()
    {
        GameObject& gameObject = MakeObject("camera", Vector3f(0, 0, -10));
        auto* camera = static_cast<Camera*>(AddComponent(gameObject, ClassID(Camera), nullptr, nullptr));
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(2.0f);
        camera->SetClearFlags(Camera::kSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        return *camera;
    }
    // Pixel of a world point on the plane z = 0: 16 pixels per unit, origin at the centre.
    static Pixel At(float x, float y) { return ReadTestPixel(int(32 + 16 * x), int(32 + 16 * y)); }

    GfxDeviceGLES30* device = nullptr;
    std::vector<InstanceID> made;
};

class SpritePixels : public LoopPixels
{
protected:
    // The engine's clear shader as the built-in one, which a kept frame's opaque cover draws with, until
    // the test ends.
    void UseEngineClearShader()
    {
        Shader* clear = Make<Shader>();
        clear->SetScriptText(EngineString(ShaderText("Internal-Clear.shader").c_str()));
        Shader::SetBuiltinShaders(nullptr, clear);
        clearShaderSet = true;
    }
    void TearDown() override
    {
        if (clearShaderSet)
            Shader::SetBuiltinShaders(nullptr, nullptr);
        LoopPixels::TearDown();
    }
    bool clearShaderSet = false;
};

inline void ExpectColor(const Pixel& p, int r, int g, int b, const char* where)
{
    SCOPED_TRACE(where);
    EXPECT_NEAR(p.r, r, 2);
    EXPECT_NEAR(p.g, g, 2);
    EXPECT_NEAR(p.b, b, 2);
}

// The whole test surface, row by row.
inline std::vector<Pixel> ReadTestSurface()
{
    std::vector<Pixel> pixels;
    for (int y = 0; y < kTestHeight; ++y)
        for (int x = 0; x < kTestWidth; ++x)
            pixels.push_back(ReadTestPixel(x, y));
    return pixels;
}

// One frame of every camera, and what the camera's kept frame did in it.
inline KeptFrameStats DrawKeptFrame(const Camera& camera)
{
    Renderer::UpdatePendingRenderers();
    GetRenderManager().RenderCameras();
    return GetKeptFrameStats(camera.GetRenderLoop());
}

// The same scene drawn as usual: a camera clearing for a skybox it does not have draws the same picture
// without keeping it.
inline std::vector<Pixel> DrawnAsUsual(Camera& camera)
{
    camera.SetClearFlags(Camera::kSkybox);
    EXPECT_FALSE(DrawKeptFrame(camera).kept);
    std::vector<Pixel> pixels = ReadTestSurface();
    camera.SetClearFlags(Camera::kSolidColor);
    return pixels;
}

inline int CountDifferent(const std::vector<Pixel>& a, const std::vector<Pixel>& b)
{
    int different = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        different += a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b;
    return different;
}

// A pass of the lit test shader: the vertex colour is computed per vertex from a world normal.
inline std::string LitPass(const char* tags, const char* state, const char* lighting)
{
    return std::string("Pass { Tags { \"LightMode\" = \"") + tags + "\" } Cull Off " + state +
           "\nProgram \"vp\" { SubProgram \"gles3 \" {\n\"!!GLES3\n#version 300 es\n#ifdef VERTEX\n"
           "in highp vec4 _glesVertex;\nin mediump vec3 _glesNormal;\n"
           "uniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 _Object2World;\n"
           "uniform highp vec4 _WorldSpaceLightPos0;\nuniform lowp vec4 _LightColor0;\n"
           "uniform lowp vec4 glstate_lightmodel_ambient;\nout lowp vec4 color;\n"
           "void main() {\n gl_Position = glstate_matrix_mvp * _glesVertex;\n"
           " highp vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);\n"
           " highp vec3 p = (_Object2World * _glesVertex).xyz;\n"
           " highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - p * _WorldSpaceLightPos0.w);\n " +
           lighting +
           "\n}\n#endif\n#ifdef FRAGMENT\nin lowp vec4 color;\nout lowp vec4 _glesFragColor;\n"
           "void main() { _glesFragColor = color; }\n#endif\n\"\n} } }\n";
}

const std::string kLitShader =
    "Shader \"Test/ForwardLit\" { SubShader {\n" +
    LitPass("FORWARDBASE", "",
            "color = vec4(glstate_lightmodel_ambient.rgb + max(dot(n, l), 0.0) * _LightColor0.rgb, 1.0);") +
    LitPass("FORWARDADD", "ZWrite Off ZTest LEqual Blend One One",
            "color = vec4(max(dot(n, l), 0.0) * _LightColor0.rgb, 1.0);") +
    "} }";

// A unit cube with a normal per face (4 vertices a face).
inline void FillCube(Mesh& mesh)
{
    std::vector<Vector3f> positions, normals;
    std::vector<uint16_t> indices;
    const Vector3f axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3f& n : axes)
    {
        // Two directions across the face.
        const Vector3f u = n.y != 0 ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0);
        const Vector3f v = Cross(n, u);
        const uint16_t base = uint16_t(positions.size());
        for (int c = 0; c < 4; ++c)
        {
            const float su = (c == 0 || c == 3) ? -0.5f : 0.5f;
            const float sv = c < 2 ? -0.5f : 0.5f;
            positions.push_back(n * 0.5f + u * su + v * sv);
            normals.push_back(n);
        }
        indices.insert(indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2),
                                       uint16_t(base + 3)});
    }
    mesh.SetVertices(positions.data(), uint32_t(positions.size()));
    mesh.SetNormals(normals.data(), uint32_t(normals.size()));
    mesh.SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);
}

class ForwardPixels : public LoopPixels
{
protected:
    void SetUp() override
    {
        LoopPixels::SetUp();
        if (device == nullptr)
            return;
        // Four pixel lights at most; the scene's ambient is black.
        quality = Make<QualitySettings>();
        quality->Reset();
        quality->m_QualitySettings[size_t(quality->GetCurrentIndex())].pixelLightCount = 4;
        SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
        settings = Make<RenderSettings>();
        settings->Reset();
        settings->m_AmbientLight = ColorRGBAf(0, 0, 0, 1);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
        settings->ApplyFogParams();
    }
    MeshRenderer& MakeMeshRenderer(Material* material, const Vector3f& position, const Vector3f& euler,
                                   float scale = 1.0f)
    {
        Mesh* mesh = Make<Mesh>();
        FillCube(*mesh);
        GameObject& gameObject = MakeObject("cube", position);
        gameObject.GetTransform().SetLocalEulerAngles(euler);
        gameObject.GetTransform().SetLocalScale(Vector3f(scale, scale, scale));
        auto* filter = static_cast<MeshFilter*>(AddComponent(gameObject, ClassID(MeshFilter), nullptr, nullptr));
        filter->SetSharedMeshObject(mesh);
        auto* renderer = static_cast<MeshRenderer*>(AddComponent(gameObject, ClassID(MeshRenderer), nullptr, nullptr));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        return *renderer;
    }
    Light& MakeLight(int type, const Vector3f& position, const Vector3f& euler, const ColorRGBAf& color)
    {
        GameObject& gameObject = MakeObject("light", position);
        gameObject.GetTransform().SetLocalEulerAngles(euler);
        auto* light = static_cast<Light*>(AddComponent(gameObject, Light::kClassID, nullptr, nullptr));
        light->m_Type = type;
        light->m_Range = 6;
        light->m_Color = color;
        light->m_Intensity = 0.5f;
        light->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return *light;
    }
    // Renders every camera; returns the device's draw calls of the frame.
    int Render()
    {
        Renderer::UpdatePendingRenderers();
        device->ResetFrameStats();
        GetRenderManager().RenderCameras();
        return device->GetFrameStats().GetDraw().calls;
    }
    Camera& MakePerspectiveCamera()
    {
        GameObject& gameObject = MakeObject("camera", Vector3f(0, 0, -4));
        auto* camera = static_cast<Camera*>(AddComponent(gameObject, ClassID(Camera), nullptr, nullptr));
        camera->SetClearFlags(Camera::kSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera->SetFar(100);
        return *camera;
    }

    QualitySettings* quality = nullptr;
    RenderSettings* settings = nullptr;
};

inline int Brightness(const Pixel& p) { return p.r + p.g + p.b; }

inline RenderTexture* gDepthSeen = nullptr;
inline RenderTexture* gDepthNormalsSeen = nullptr;
inline ICameraRenderLoop* gSceneLoop = nullptr;

// The installed loop, noting the depth textures the camera drew before it.
inline void NoteDepthTextures(Camera& camera, CameraCullRecord& record)
{
    gDepthSeen = camera.GetDepthTexture();
    gDepthNormalsSeen = camera.GetDepthNormalsTexture();
    gSceneLoop->Render(camera, record);
}


// The linear depth packed in the depth-normals texture's z and w.
inline float PackedDepth(const Pixel& p) { return p.b / 255.0f + p.a / (255.0f * 255.0f); }

// One program of the shadow test shader; the lighting runs per fragment from the world position and
// normal, with the shadow term of the variant's keywords.
inline std::string ShadowProgram(const char* keywords, const std::string& fragmentDeclarations, const std::string& shade)
{
    return std::string("SubProgram \"gles3 \" { Keywords { ") + keywords +
           " }\n\"!!GLES3\n#version 300 es\n#ifdef VERTEX\n"
           "in highp vec4 _glesVertex;\nin mediump vec3 _glesNormal;\n"
           "uniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 _Object2World;\n"
           "uniform highp vec4 zanth_LightShadowBias;\nuniform highp vec4 _LightPositionRange;\n"
           "out highp vec3 worldPos;\nout highp vec3 worldNormal;\n"
           "void main() {\n gl_Position = glstate_matrix_mvp * _glesVertex;\n"
           " worldPos = (_Object2World * _glesVertex).xyz;\n"
           " worldNormal = (_Object2World * vec4(_glesNormal, 0.0)).xyz;\n"
           " gl_Position.z += zanth_LightShadowBias.x * mix(1.0, gl_Position.w, zanth_LightShadowBias.y);\n}\n"
           "#endif\n#ifdef FRAGMENT\nin highp vec3 worldPos;\nin highp vec3 worldNormal;\n"
           "uniform highp vec4 _WorldSpaceLightPos0;\nuniform lowp vec4 _LightColor0;\n"
           "uniform highp vec4 _LightShadowData;\nuniform highp mat4 _World2Shadow;\n"
           "uniform highp vec4 _LightPositionRange;\n" +
           fragmentDeclarations +
           "out lowp vec4 _glesFragColor;\nvoid main() {\n"
           " highp vec3 n = normalize(worldNormal);\n"
           " highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - worldPos * _WorldSpaceLightPos0.w);\n"
           " highp float shadow = 1.0;\n" +
           shade + "\n _glesFragColor = vec4(max(dot(n, l), 0.0) * _LightColor0.rgb * shadow, 1.0);\n}\n#endif\n\"\n}\n";
}

const std::string kNoShadow = "";
const std::string kMapShadow = "uniform highp sampler2DShadow _ShadowMapTexture;\n";
const std::string kSampleMap = " highp vec4 sc = _World2Shadow * vec4(worldPos, 1.0);\n"
                               " shadow = mix(_LightShadowData.x, 1.0, textureProj(_ShadowMapTexture, sc));";
const std::string kCubeShadow = "uniform highp samplerCube _ShadowMapTexture;\n";
const std::string kSampleCube =
    " highp vec3 d = worldPos - _LightPositionRange.xyz;\n"
    " highp float stored = dot(texture(_ShadowMapTexture, d), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));\n"
    " shadow = length(d) * _LightPositionRange.w - 0.02 < stored ? 1.0 : _LightShadowData.x;";

inline std::string ShadowPass(const char* lightMode, const char* state, const std::string& programs)
{
    return std::string("Pass { Tags { \"LightMode\" = \"") + lightMode + "\" } Cull Off " + state +
           "\nProgram \"vp\" {\n" + programs + "} }\n";
}

// Casters write nothing but depth, or for a point light their distance over the range in four bytes.
const std::string kCasterDepth = "out lowp vec4 _glesFragColor;\n";
const std::string kCasterPass =
    ShadowPass("SHADOWCASTER", "",
               ShadowProgram("\"SHADOWS_DEPTH\"", kNoShadow, "") +
                   ShadowProgram("\"SHADOWS_CUBE\"", kNoShadow,
                                 " highp float v = min(length(worldPos - _LightPositionRange.xyz) * "
                                 "_LightPositionRange.w, 0.9999);\n"
                                 " highp vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * v);\n"
                                 " e -= e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);\n"
                                 " _glesFragColor = e; return;"));
const std::string kShadowShader =
    "Shader \"Test/ShadowLit\" { SubShader {\n" +
    ShadowPass("FORWARDBASE", "",
               ShadowProgram("\"SHADOWS_OFF\"", kNoShadow, "") +
                   ShadowProgram("\"SHADOWS_SCREEN\" \"SHADOWS_NATIVE\"", kMapShadow, kSampleMap)) +
    ShadowPass("FORWARDADD", "ZWrite Off ZTest LEqual Blend One One",
               ShadowProgram("\"SHADOWS_OFF\"", kNoShadow, "") +
                   ShadowProgram("\"SHADOWS_DEPTH\" \"SHADOWS_NATIVE\"", kMapShadow, kSampleMap) +
                   ShadowProgram("\"SHADOWS_CUBE\"", kCubeShadow, kSampleCube)) +
    kCasterPass + "} }";

class ShadowPixels : public ForwardPixels
{
protected:
    void SetUp() override
    {
        ForwardPixels::SetUp();
        if (device == nullptr)
            return;
        QualitySetting& level = quality->m_QualitySettings[size_t(quality->GetCurrentIndex())];
        level.shadows = 1;
        level.shadowDistance = 20;
        level.shadowProjection = 0;
        level.shadowResolution = 3;
        material = MaterialFromText(kShadowShader);
        // A floor, and a cube standing above it.
        floorRenderer = &MakeMeshRenderer(material, Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        floorRenderer->GetGameObject().GetTransform().SetLocalScale(Vector3f(8, 0.1f, 8));
        cubeRenderer = &MakeMeshRenderer(material, Vector3f(0, 1, 0), Vector3f(0, 0, 0));
        // Looking straight down from above: screen up is +z, screen right +x.
        camera = &MakePerspectiveCamera();
        camera->GetGameObject().GetTransform().SetPosition(Vector3f(0, 6, 0));
        camera->GetGameObject().GetTransform().SetLocalEulerAngles(Vector3f(90, 0, 0));
    }
    // The floor's pixel at (x, z).
    Pixel Floor(float x, float z) const
    {
        const float unitsPerHalf = 5.95f * std::tan(30.0f * 3.14159265f / 180.0f);
        return readPixel(int(32 + 32 * x / unitsPerHalf), int(32 + 32 * z / unitsPerHalf));
    }
    // The light shines 60 degrees down towards +z: the cube's shadow falls behind it, at z 0.5 to 1.4.
    Light& MakeShadowLight(int type, const Vector3f& position)
    {
        Light& light = MakeLight(type, position, Vector3f(60, 0, 0), ColorRGBAf(1, 1, 1, 1));
        light.m_Intensity = 1.0f;
        light.m_Range = 12;
        light.m_SpotAngle = 70;
        light.m_Shadows.m_Type = 1;
        light.m_Shadows.m_Strength = 0.75f;
        light.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return light;
    }
    // The floor in the cube's shadow and beside it, rendered with the light's shadows and without.
    void ExpectShadowBehindTheCube(Light& light, const char* what)
    {
        SCOPED_TRACE(what);
        Render();
        const Pixel shadowed = Floor(0, 0.9f), beside = Floor(1.6f, 0.9f), front = Floor(0, -1.5f);
        light.m_Shadows.m_Type = 0;
        Render();
        const Pixel unshadowed = Floor(0, 0.9f), besideLit = Floor(1.6f, 0.9f), frontLit = Floor(0, -1.5f);
        light.m_Shadows.m_Type = 1;
        ASSERT_GT(Brightness(unshadowed), 150) << "the floor is lit there without shadows";
        // Darker by the strength: a quarter of the light is left.
        EXPECT_NEAR(Brightness(shadowed), 0.25f * Brightness(unshadowed), 0.06f * Brightness(unshadowed));
        EXPECT_NEAR(Brightness(beside), Brightness(besideLit), 6) << "beside the shadow";
        EXPECT_NEAR(Brightness(front), Brightness(frontLit), 6) << "in front of the cube";
        EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u) << "the shadow map went back to the pool";
    }

    // Where the pictures are read from: the screen, or what the camera drew before it was copied on.
    std::function<Pixel(int, int)> readPixel = ReadTestPixel;
    Material* material = nullptr;
    Camera* camera = nullptr;
    MeshRenderer* floorRenderer = nullptr;
    MeshRenderer* cubeRenderer = nullptr;
};

// A forward subshader that draws green, and a vertex-lit one that shows the first device vertex light.
inline std::string ColourSubShader(const char* lightMode, const char* colour)
{
    return std::string("SubShader { Pass { Tags { \"LightMode\" = \"") + lightMode +
           "\" } Cull Off\nProgram \"vp\" { SubProgram \"gles3 \" {\n\"!!GLES3\n#version 300 es\n#ifdef VERTEX\n"
           "in highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\nuniform lowp vec4 zanth_LightColor0;\n"
           "out lowp vec4 color;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; color = " +
           colour +
           "; }\n#endif\n#ifdef FRAGMENT\nin lowp vec4 color;\nout lowp vec4 _glesFragColor;\n"
           "void main() { _glesFragColor = color; }\n#endif\n\"\n} } } }\n";
}

// Lit per fragment like the shadow test shader, in the forward passes and in the deferred base and final
// passes; the final pass reads the light the buffer gathered (stored as 2^-light).
inline std::string DeferredPass(const char* lightMode, const char* state, const std::string& declarations,
                         const std::string& shade)
{
    return std::string("Pass { Tags { \"LightMode\" = \"") + lightMode + "\" } Cull Off " + state +
           "\nProgram \"vp\" { SubProgram \"gles3 \" {\n\"!!GLES3\n#version 300 es\n#ifdef VERTEX\n"
           "in highp vec4 _glesVertex;\nin mediump vec3 _glesNormal;\n"
           "uniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 _Object2World;\n"
           "out highp vec3 worldPos;\nout highp vec3 worldNormal;\n"
           "void main() {\n gl_Position = glstate_matrix_mvp * _glesVertex;\n"
           " worldPos = (_Object2World * _glesVertex).xyz;\n"
           " worldNormal = (_Object2World * vec4(_glesNormal, 0.0)).xyz;\n}\n"
           "#endif\n#ifdef FRAGMENT\nin highp vec3 worldPos;\nin highp vec3 worldNormal;\n"
           "uniform highp vec4 _WorldSpaceLightPos0;\nuniform lowp vec4 _LightColor0;\n"
           "uniform highp vec4 _ScreenParams;\n" +
           declarations + "out lowp vec4 _glesFragColor;\nvoid main() {\n highp vec3 n = normalize(worldNormal);\n" +
           shade + "\n}\n#endif\n\"\n} } }\n";
}

// A point light fades over its range as the built-in attenuation does.
const std::string kForwardDeclarations =
    "uniform highp mat4 _LightMatrix0;\n"
    "highp float Attenuation(highp float x) {\n highp float a = 1.0 / (1.0 + 25.0 * x);\n"
    " return x < 0.64 ? a : (x > 1.0 ? 0.0 : max(a * ((x - 0.64) / -0.36 + 1.0), 0.0));\n}\n";
const std::string kForwardShade =
    " highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - worldPos * _WorldSpaceLightPos0.w);\n"
    " highp vec3 lc = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;\n"
    " highp float atten = _WorldSpaceLightPos0.w > 0.5 ? Attenuation(dot(lc, lc)) : 1.0;\n"
    " _glesFragColor = vec4(max(dot(n, l), 0.0) * atten * _LightColor0.rgb, 1.0);";
const std::string kDeferredShader =
    "Shader \"Test/DeferredLit\" { SubShader {\n" + DeferredPass("FORWARDBASE", "", kForwardDeclarations, kForwardShade) +
    DeferredPass("FORWARDADD", "ZWrite Off ZTest LEqual Blend One One", kForwardDeclarations, kForwardShade) +
    DeferredPass("PREPASSBASE", "", "", " _glesFragColor = vec4(n * 0.5 + 0.5, 1.0);") +
    DeferredPass("PREPASSFINAL", "", "uniform lowp sampler2D _LightBuffer;\n",
                 " _glesFragColor = vec4(-log2(texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb), 1.0);") +
    kCasterPass + "} }";

// The installed loop, keeping what the camera drew into its target before anything is copied on.
inline void KeepDrawnPicture(Camera& camera, CameraCullRecord& record)
{
    gSceneLoop->Render(camera, record);
    std::vector<unsigned char> rgba(size_t(kTestWidth * kTestHeight * 4));
    gGL.glReadPixels(0, 0, kTestWidth, kTestHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    gDrawnPicture.clear();
    for (size_t i = 0; i < rgba.size(); i += 4)
        gDrawnPicture.push_back({rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]});
}

// The shadow scene with deferred materials, the hidden shaders the deferred path finds by name and the
// light-volume meshes among the built-in resources.
class DeferredPixels : public ShadowPixels
{
protected:
    void SetUp() override
    {
        ShadowPixels::SetUp();
        if (device == nullptr)
            return;
        gSceneLoop = &GetICameraRenderLoop();
        SetICameraRenderLoop(CameraRenderLoopOf<&KeepDrawnPicture>());
        mapper = Make<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
        for (const char* file : {"Internal-PrePassLighting.shader", "Internal-PrePassCollectShadows.shader",
                                 "Internal-CombineDepthNormals.shader", "Shadow-ScreenBlur.shader",
                                 "Internal-BlitCopy.shader"})
        {
            Shader* shader = Make<Shader>();
            shader->SetScriptText(EngineString(ShaderText(file).c_str()));
            EXPECT_TRUE(shader->IsSupported()) << file;
            mapper->AddShader(*shader, EngineString(shader->GetName()));
        }
        for (Mesh* mesh : InstallLightVolumeResources())
            made.push_back(mesh->GetInstanceID());
        // The plain shader at its row, as the player has it: the lights' stencil marking draws with it.
        for (const BuiltinResource& row : GetBuiltinResourceTable().GetResources())
            if (std::strcmp(row.name, "Internal-ErrorShader.shader") == 0)
            {
                auto* plain = static_cast<Shader*>(
                    Object::Produce(Shader::kClassID, row.instanceID, kMemBaseObject, kCreateObjectDefault));
                plain->SetScriptText(EngineString(ShaderText("Internal-ErrorShader.shader").c_str()));
                made.push_back(plain->GetInstanceID());
            }
        readPixel = [](int x, int y) { return PictureAt(gDrawnPicture, x, y); };
        deferred = MaterialFromText(kDeferredShader);
        floorRenderer->SetMaterial(deferred, 0);
        cubeRenderer->SetMaterial(deferred, 0);
    }
    void TearDown() override
    {
        if (device != nullptr)
        {
            SetICameraRenderLoop(gSceneLoop);
            SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
            GetBuiltinResourceTable().Clear();
        }
        ShadowPixels::TearDown();
    }
    // The picture the camera drew along the rendering path.
    std::vector<Pixel> Picture(int path)
    {
        camera->SetRenderingPathSetting(path);
        Render();
        return gDrawnPicture;
    }
    // Pixels whose channels differ by more than the tolerance.
    static int Differing(const std::vector<Pixel>& a, const std::vector<Pixel>& b, int tolerance)
    {
        int count = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            count += std::max({std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b)}) >
                             tolerance
                         ? 1
                         : 0;
        return count;
    }
    static const Pixel& PictureAt(const std::vector<Pixel>& picture, int x, int y)
    {
        return picture[size_t(y * kTestWidth + x)];
    }
    Light& MakeLitLight(int type, const Vector3f& position, const ColorRGBAf& color, float range)
    {
        Light& light = MakeShadowLight(type, position);
        light.m_Shadows.m_Type = 0;
        light.m_Color = color;
        light.m_Range = range;
        light.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return light;
    }

    // The cube without deferred passes, so the forward loop draws it after the lights, tagged for the
    // camera's depth shaders; the depth shader of the file found by name; a sun over both.
    void MakeTheCubeForwardOnly(const char* depthShaderFile)
    {
        Shader* depthShader = Make<Shader>();
        depthShader->SetScriptText(EngineString(ShaderText(depthShaderFile).c_str()));
        mapper->AddShader(*depthShader, EngineString(depthShader->GetName()));
        std::string forwardOnly = kShadowShader;
        forwardOnly.replace(forwardOnly.find("SubShader {"), 11, "SubShader { Tags { \"RenderType\" = \"Opaque\" }");
        cubeRenderer->SetMaterial(MaterialFromText(forwardOnly), 0);
        MakeLitLight(kDirectionalLight, Vector3f(0, 5, -3), ColorRGBAf(1, 1, 1, 1), 12);
        camera->SetRenderingPathSetting(kRenderPathPrePass);
    }

    ScriptMapper* mapper = nullptr;
    Material* deferred = nullptr;
};

inline unsigned char gDepthNormalsTop[4], gDepthNormalsFloor[4];

// The installed loop, reading the camera's depth-normals texture while the camera still holds it.
inline void KeepDepthNormals(Camera& camera, CameraCullRecord& record)
{
    gSceneLoop->Render(camera, record);
    const TexEnv* entry = GetGlobalProperties().GetTexEnv(FastPropertyName().Init("_CameraDepthNormalsTexture"));
    auto* texture = entry ? dynamic_cast<RenderTexture*>(static_cast<Texture*>(entry->m_Texture)) : nullptr;
    if (texture == nullptr)
        return;
    RenderTexture* active = RenderTexture::GetActive();
    RenderTexture::SetActive(texture);
    gGL.glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, gDepthNormalsTop);
    gGL.glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, gDepthNormalsFloor);
    RenderTexture::SetActive(active);
}

inline Pixel gDepthTop, gDepthFloor;

// The installed loop, reading the camera's depth texture while the camera still holds it.
inline void KeepDepth(Camera& camera, CameraCullRecord& record)
{
    gSceneLoop->Render(camera, record);
    const TexEnv* entry = GetGlobalProperties().GetTexEnv(FastPropertyName().Init("_CameraDepthTexture"));
    auto* texture = entry ? dynamic_cast<RenderTexture*>(static_cast<Texture*>(entry->m_Texture)) : nullptr;
    if (texture == nullptr)
        return;
    const uint32_t name = uint32_t(TextureIdMap::QueryNativeTexture(texture->GetTextureID()));
    gDepthTop = FetchTexel2D(name, 0, 32, 32);
    gDepthFloor = FetchTexel2D(name, 0, 4, 4);
}

// The final pass of a high-range camera reads the light as it was added.
inline std::string HighRangeShader()
{
    std::string text = kDeferredShader;
    const std::string decode = "-log2(texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb)";
    text.replace(text.find(decode), decode.size(), "texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb");
    return text;
}

// The installed loop, keeping what a high-range camera drew into its target (read as floats).
inline void KeepHighRangePicture(Camera& camera, CameraCullRecord& record)
{
    gSceneLoop->Render(camera, record);
    std::vector<float> rgba(size_t(kTestWidth * kTestHeight * 4));
    gGL.glReadPixels(0, 0, kTestWidth, kTestHeight, GL_RGBA, GL_FLOAT, rgba.data());
    gDrawnPicture.clear();
    auto byte = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    for (size_t i = 0; i < rgba.size(); i += 4)
        gDrawnPicture.push_back({byte(rgba[i]), byte(rgba[i + 1]), byte(rgba[i + 2]), 255});
}
} // namespace RenderLoopPixelTesting
