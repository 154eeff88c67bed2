/*
 * Draws particles on a headless OpenGL ES 3 context and checks the colour of single pixels, for
 * current particle systems and for the older emitter, animator and renderer components. SetUp
 * makes one vertex-colour material and an orthographic camera; Placed and Legacy then write
 * particles straight into the buffers instead of emitting them. Render updates the renderers and
 * lets the cameras draw, after which At reads a world point back and Is compares its colour. The
 * shader ignores depth, so where particles overlap the pixel shows which was drawn last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/Tests/ParticlesTestEnvironment.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Vertex colours straight to the screen, without depth, so the draw order decides overlaps.
const char* const kVertexColorShader =
    "Shader \"Test/ParticleColor\" { SubShader { Pass { Cull Off ZWrite Off ZTest Always\nProgram \"vp\" { SubProgram "
    "\"gles3 \" {\n\"!!GLES3\n#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nin lowp vec4 _glesColor;\n"
    "out lowp vec4 xlv_COLOR;\nuniform highp mat4 glstate_matrix_mvp;\nvoid main() { gl_Position = glstate_matrix_mvp "
    "* _glesVertex; xlv_COLOR = _glesColor; }\n#endif\n#ifdef FRAGMENT\nin lowp vec4 xlv_COLOR;\nout lowp vec4 "
    "_glesFragColor;\nvoid main() { _glesFragColor = xlv_COLOR; }\n#endif\n\"\n} } } } }";

// Particle systems drawn by a real camera through the render loop on the headless OpenGL ES 3 context.
class ParticlePixels : public ParticlesTest
{
protected:
    void SetUp() override
    {
        ParticlesTest::SetUp();
        gles = EnsureGLES30Device();
        // Skipping in SetUp also keeps the test body from running, so the null material and camera
        // are not touched.
        if (gles == nullptr)
            GTEST_SKIP() << "no headless OpenGL ES 3 context";
        SetGfxDevice(gles);
        gles->InvalidateState();
        RenderTexture::SetActive(nullptr);
        gles->SetViewport(0, 0, kTestWidth, kTestHeight);
        GetRenderManager().SetWindowRect(Rectf(0, 0, kTestWidth, kTestHeight));
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(shader);
        made.push_back(shader->GetInstanceID());
        shader->SetScriptText(EngineString(kVertexColorShader));
        ASSERT_TRUE(shader->IsSupported());
        material = Material::CreateMaterial(*shader, 0);
        made.push_back(material->GetInstanceID());
        // Orthographic, 4 units tall over the 64 pixels, looking along +z from z = -10.
        GameObject& cameraObject = MakeObject("camera", Vector3f(0, 0, -10));
        camera = static_cast<Camera*>(AddComponent(cameraObject, ClassID(Camera), nullptr, nullptr));
        camera->SetOrthographic(true);
        // The size is half the view's height, so 2 gives 4 units over 64 pixels, the 16 pixels per
        // unit that At uses.
        camera->SetOrthographicSize(2.0f);
        camera->SetClearFlags(Camera::kSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    }
    // A system whose particles sit where the test puts them: no emission, long lives.
    ParticleSystem& Placed(const std::vector<Vector3f>& positions, const std::vector<ColorRGBA32>& colors, float size)
    {
        ParticleSystem& system = MakeSystem("placed", 11);
        system.m_EmissionModule.enabled = false;
        ParticleSystemRenderer& renderer = *RendererOf(system);
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(material, 0);
        ParticleBuffer& ps = system.GetParticles();
        // Sizes the buffer's arrays, so it has to come before the writes below. colors needs at
        // least as many entries as positions, since both are read with the same index.
        ps.SetParticleCount(positions.size());
        for (size_t i = 0; i < positions.size(); ++i)
        {
            ps.position[i] = positions[i];
            ps.velocity[i] = ps.animatedVelocity[i] = Vector3f(0, 0, 0);
            ps.rotation[i] = 0.0f;
            ps.size[i] = size;
            ps.color[i] = colors[i];
            ps.randomSeed[i] = uint32_t(i);
            ps.lifetime[i] = ps.startLifetime[i] = 100.0f;
        }
        system.UpdateBounds();
        ParticleSystem::FinishUpdate(system);
        return system;
    }
    void Render()
    {
        // Renderers queued by an update, such as the one Legacy makes, have to be processed before
        // the cameras draw.
        Renderer::UpdatePendingRenderers();
        GetRenderManager().RenderCameras();
    }
    // Pixel of a world point on the plane z = 0: 16 pixels per unit, origin at the centre.
    static Pixel At(float x, float y) { return ReadTestPixel(int(32 + 16 * x), int(32 + 16 * y)); }

    GfxDeviceGLES30* gles = nullptr;
    Material* material = nullptr;
    Camera* camera = nullptr;
};

// Allows a difference of 2 per channel for rounding and leaves alpha out.
bool Is(const Pixel& p, int r, int g, int b)
{
    return std::abs(p.r - r) <= 2 && std::abs(p.g - g) <= 2 && std::abs(p.b - b) <= 2;
}
} // namespace

TEST_F(ParticlePixels, BillboardsLandWhereTheirParticlesAre)
{
    // A quad of size 0.5 reaches 0.25 to each side, so the red one covers x -1.25 to -0.75 and y
    // -0.25 to 0.25, which is pixels 12 to 19 by 28 to 35.
    Placed({Vector3f(-1, 0, 0), Vector3f(1, 0.5f, 0)}, {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255)},
           0.5f);
    Render();
    EXPECT_TRUE(Is(At(-1, 0), 255, 0, 0));
    EXPECT_TRUE(Is(At(1, 0.5f), 0, 255, 0));
    EXPECT_TRUE(Is(At(0, 0), 0, 0, 0));
    EXPECT_TRUE(Is(At(-1, 0.5f), 0, 0, 0)) << "a quarter unit is the half size";
    EXPECT_TRUE(Is(At(-1.15f, 0.15f), 255, 0, 0));
}

TEST_F(ParticlePixels, SortByDistanceDrawsFarToNear)
{
    // Storage order near (blue) first, far (red) second: unsorted the far one is drawn over the near one.
    ParticleSystem& system = Placed({Vector3f(0, 0, -5), Vector3f(0, 0, 5)},
                                    {ColorRGBA32(0, 0, 255, 255), ColorRGBA32(255, 0, 0, 255)}, 1.0f);
    Render();
    EXPECT_TRUE(Is(At(0, 0), 255, 0, 0));
    // The distances from the camera are 5 for blue and 15 for red, so red now goes first and blue
    // ends on top.
    RendererOf(system)->m_SortMode = kParticleSortByDistance;
    Render();
    EXPECT_TRUE(Is(At(0, 0), 0, 0, 255));
}

TEST_F(ParticlePixels, TheScreenSizeLimitCapsLargeParticles)
{
    ParticleSystem& system = Placed({Vector3f(0, 0, 0)}, {ColorRGBA32(255, 255, 255, 255)}, 2.0f);
    // With the limit at its default the quad covers x = 0.7, so the black pixel found there later
    // comes from the lowered limit.
    Render();
    EXPECT_TRUE(Is(At(0.7f, 0), 255, 255, 255));
    // A tenth of the view's 4 units: 0.4 units wide.
    RendererOf(system)->m_MaxParticleSize = 0.1f;
    Render();
    EXPECT_TRUE(Is(At(0, 0), 255, 255, 255));
    // Capped at 0.4 units, the quad ends 0.2 from its centre: 0.1 lies inside, 0.35 and 0.7
    // outside.
    EXPECT_TRUE(Is(At(0.1f, 0.1f), 255, 255, 255));
    EXPECT_TRUE(Is(At(0.35f, 0), 0, 0, 0));
    EXPECT_TRUE(Is(At(0.7f, 0), 0, 0, 0));
}

namespace
{
// The older pipeline's renderer over an emitter whose particles the test places.
class LegacyParticlePixels : public ParticlePixels
{
protected:
    // Puts emitter, animator and renderer on one object with a single yellow particle and returns
    // the renderer, through which callers reach the object. The tests pass mode 0 for billboards,
    // 1 for forward stretch, 2 for sorted billboards and 4 for horizontal quads; 3, backward
    // stretch, is set later.
    ParticleRenderer& Legacy(int mode, const Vector3f& position, const Vector3f& velocity, float size, bool worldSpace = true)
    {
        GameObject& gameObject = MakeObject("legacy");
        auto& emitter =
            *static_cast<EllipsoidParticleEmitter*>(AddComponent(gameObject, ClassID(EllipsoidParticleEmitter), nullptr, nullptr));
        emitter.m_Emit = false;
        emitter.m_UseWorldSpace = worldSpace;
        auto& animator = *static_cast<ParticleAnimator*>(AddComponent(gameObject, ClassID(ParticleAnimator), nullptr, nullptr));
        animator.m_DoesAnimateColor = false;
        auto& renderer = *static_cast<ParticleRenderer*>(AddComponent(gameObject, ClassID(ParticleRenderer), nullptr, nullptr));
        // Reset goes first so that it can't overwrite the settings that follow.
        renderer.Reset();
        renderer.m_StretchParticles = mode;
        renderer.m_MaxParticleSize = 10.0f;
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(material, 0);
        emitter.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        renderer.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        Particle p{};
        p.m_Position = position;
        p.m_Velocity = velocity;
        p.m_Size = size;
        p.m_Energy = p.m_StartEnergy = 100.0f;
        p.m_Color = ColorRGBA32(255, 255, 0, 255);
        emitter.GetParticles().push_back(p);
        // One very short frame: the animator rebuilds the box, the renderer is queued.
        AdvanceFrame(0.0002f);
        // At speed 1 a particle moves 0.0002 units in this frame, far less than the 1/16 unit of a
        // pixel, so it is still where the test put it.
        ParticleEmitter::UpdateAllParticleEmitters();
        return renderer;
    }
};
} // namespace

TEST_F(LegacyParticlePixels, BillboardStretchedAndHorizontalQuads)
{
    const auto yellow = [](const Pixel& p) { return Is(p, 255, 255, 0); };
    {
        ParticleRenderer& billboard = Legacy(0, Vector3f(-1, 0, 0), Vector3f(0, 0, 0), 0.5f);
        Render();
        EXPECT_TRUE(yellow(At(-1, 0)));
        EXPECT_TRUE(yellow(At(-1.2f, 0.2f)));
        EXPECT_FALSE(yellow(At(-1, 0.4f)));
        // Each block destroys its object, or the quad would still be drawn in the next block.
        DestroyObjectImmediate(&billboard.GetGameObject());
    }
    {
        // Forward: from the particle one length (2 x size / speed x speed) ahead; backward: behind it.
        ParticleRenderer& forward = Legacy(1, Vector3f(0, 0, 0), Vector3f(1, 0, 0), 0.5f);
        Render();
        EXPECT_TRUE(yellow(At(0.5f, 0)));
        EXPECT_FALSE(yellow(At(-0.5f, 0)));
        forward.m_StretchParticles = 3;
        Render();
        EXPECT_TRUE(yellow(At(-0.5f, 0)));
        EXPECT_FALSE(yellow(At(0.5f, 0)));
        DestroyObjectImmediate(&forward.GetGameObject());
    }
    {
        // Horizontal quads lie in the emitter's x/z plane: turned to face the camera, a square of side 1.
        ParticleRenderer& flat = Legacy(4, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, false);
        // This emitter is in local space, so its rotation turns the quad: a quarter turn about x
        // brings the x/z plane to x/y, where side 1 covers -0.5 to 0.5.
        flat.GetGameObject().GetTransform().SetLocalRotation(EulerToQuaternion(Vector3f(-1.5707964f, 0, 0)));
        // Legacy ran its frame before the turn, so the renderer is updated again with the new
        // rotation.
        flat.UpdateParticleRenderer();
        Render();
        EXPECT_TRUE(yellow(At(0.4f, 0.4f)));
        EXPECT_TRUE(yellow(At(-0.4f, -0.4f)));
        EXPECT_FALSE(yellow(At(0.6f, 0)));
        DestroyObjectImmediate(&flat.GetGameObject());
    }
    Render();
    EXPECT_TRUE(Is(At(0, 0), 0, 0, 0));
}

TEST_F(LegacyParticlePixels, SortedBillboardsReorderTheEmittersParticlesFarthestFirst)
{
    // Camera depths 9, 2 and 7 (the camera sits at z = -10): drawn and stored 2, 7, 9 from the far end.
    ParticleRenderer& renderer = Legacy(2, Vector3f(0, 0, -1), Vector3f(0, 0, 0), 1.0f);
    // This is the emitter's own array, not a copy, so the sort done while drawing shows up in it.
    ParticleArray& particles = renderer.GetGameObject().QueryComponent<ParticleEmitter>()->GetParticles();
    // Copies, because push_back may move the storage that a reference would point into.
    Particle far = particles[0], middle = particles[0];
    far.m_Position = Vector3f(0, 0, 8);
    far.m_Color = ColorRGBA32(255, 0, 0, 255);
    middle.m_Position = Vector3f(0, 0, 3);
    middle.m_Color = ColorRGBA32(0, 255, 0, 255);
    particles.push_back(far);
    particles.push_back(middle);
    particles[0].m_Color = ColorRGBA32(0, 0, 255, 255);
    Render();
    ASSERT_EQ(particles.size(), 3u);
    EXPECT_EQ(particles[0].m_Position.z, 8.0f);
    EXPECT_EQ(particles[1].m_Position.z, 3.0f);
    EXPECT_EQ(particles[2].m_Position.z, -1.0f);
    EXPECT_TRUE(Is(At(0, 0), 0, 0, 255)) << "the nearest is drawn last";
}
