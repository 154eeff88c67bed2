/*
 * Boots the engine once, on first use, and times its particle code with Google Benchmark beside
 * hand-written loops and raw GL programs. A setup function runs before each timed loop: it builds
 * its scene on the first call and on later calls brings the existing one back to a starting state.
 * The simulation pairs compare one plain step with one engine step before timing, and the
 * billboard pair compares pictures after it. Engine, scenes and GL objects sit in statics that
 * nothing here destroys, so a setup must cope with whatever scene an earlier benchmark left
 * active.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Foundation/Testing/BenchmarkRun.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Threads/JobScheduler.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLFunctions.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraModule.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/GfxOpenGLESModule.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Textures/TexturesModule.h"

// Five measurements, each against the least the same work can cost: one frame's simulation of 10,000
// particles against a plain struct-of-arrays loop of the same arithmetic, once with the start, colour,
// size and rotation modules and once with velocity, force, the speed limit and a collision plane; drawing
// them as billboards through the render loop against a raw OpenGL ES program writing the same quads each
// frame, on one headless context; the frame's batch of 50 systems on two job workers against the batch
// run serial; and 5,000 particles of the older pipeline animated and drawn against a plain loop doing the
// same arithmetic and drawing the same vertices.
// Every benchmark activates its own scene and deactivates the others', since the batch walks every live
// system.

namespace
{
// The quads are indexed with 16 bits: 10,000 quads use vertices 0 to 39,999. Past 16,384 quads the
// indices built in GetDrawScene would wrap. The burst count is cast to 16 bits too, which caps
// this at 65,535.
constexpr int kParticles = 10000;
constexpr int kSize = 256;
constexpr float kFrame = 1.0f / 60.0f;

// Shared by all benchmarks. The device stays null when graphics start-up fails; the drawing
// benchmarks then skip themselves, while the simulation and batch ones never read it.
struct Engine
{
    GfxDeviceGLES30* device = nullptr;
    TimeManager* time = nullptr;
    // The running clock in seconds, kept in double so that many additions of 1/60 lose little
    // precision.
    double now = 0.0;
};

Engine& GetEngine()
{
    // The lambda runs on the first call only; later calls return the same engine, so any setup
    // function may call this first without caring about order.
    static Engine engine = [] {
        Engine e;
        EGLContextSettings context;
        context.width = kSize;
        context.height = kSize;
        // The context and surface sizes are given before InitializeGfxDevice runs. They equal the
        // size of the viewport and of the pictures read back, so one picture covers the whole
        // target.
        SetMainGLContextSettings(context);
        SetGfxSurfaceSize(kSize, kSize);
        static const EngineModule* const kModules[] = {
            &kFoundationModule, &kObjectModelModule, &kGfxDeviceModule, &kGfxOpenGLESModule, &kTexturesModule,
            &kMeshesModule,     &kPlayerModule,      &kMaterialsModule, &kLightingModule, &kCameraModule,
            &kParticlesModule};
        StartEngineForTests(kModules);
        // The time manager is created by hand and registered in the manager context, and its
        // pointer is kept so that AdvanceFrame can set the clock directly.
        e.time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(e.time);
        SetManagerPtrInContext(ManagerContext::kTimeManager, e.time);
        // The API must be chosen before the device is created: the cast to GfxDeviceGLES30 below
        // relies on that choice.
        SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
        LogCapture quiet;
        if (InitializeGfxDevice())
            e.device = static_cast<GfxDeviceGLES30*>(&GetGfxDevice());
        return e;
    }();
    return engine;
}

// Sets an absolute time rather than a step. The batch and the older pipeline are called without a
// step length, so the clock must move before each of their updates.
void AdvanceFrame(Engine& engine)
{
    engine.now += double(kFrame);
    engine.time->SetTime(engine.now);
}

// Every parent passed in this file is a scene root at the origin, so the position means the same
// in world and in parent space.
GameObject& MakeObject(const char* name, Transform* parent, const Vector3f& position)
{
    GameObject& gameObject = CreateGameObjectWithHideFlags(name, 1, 0, "Transform", nullptr);
    if (parent != nullptr)
        gameObject.GetTransform().SetParent(parent);
    gameObject.GetTransform().SetPosition(position);
    return gameObject;
}

// The seed is stored before AwakeFromLoad, so the awake already sees it. Seeds are constants,
// which gives every run of a benchmark the same input.
ParticleSystem& AddSystem(GameObject& gameObject, uint32_t seed)
{
    auto* system = static_cast<ParticleSystem*>(AddComponent(gameObject, ClassID(ParticleSystem), nullptr, nullptr));
    system->GetSettings().randomSeed = seed;
    system->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return *system;
}

// The scenes, each under one root so that one switch takes all its systems in or out of the batch.
enum SceneKind
{
    // The values index gRoots, so they must stay consecutive from 0 and kSceneCount must stay
    // last.
    kSimulationScene,
    kDrawScene,
    kBatchScene,
    kDynamicsScene,
    kLegacyScene,
    kSceneCount
};
// An entry is null until the scene's setup function has run once. A filtered run may therefore
// leave some null for good, which Use allows for.
GameObject* gRoots[kSceneCount] = {};

// The other scenes are switched off before the wanted one is switched on, so two are never active
// together. Call it after the root is stored in gRoots; with a null root it only switches the
// others off.
void Use(SceneKind kind)
{
    for (int k = 0; k < kSceneCount; ++k)
        if (gRoots[k] != nullptr && k != kind)
            gRoots[k]->SetActive(false);
    if (gRoots[kind] != nullptr)
        gRoots[kind]->SetActive(true);
}

// ----- one frame's simulation ------------------------------------------------------------------------

void SetRising(MinMaxCurve& curve, float from, float to)
{
    // The curve is rebuilt from an empty one on every call. The setup functions run more than
    // once, and adding keys to the old curve would pile up duplicates at times 0 and 1.
    curve.minMaxState = kMMCCurve;
    curve.scalar = 1.0f;
    curve.maxCurve = ParticleAnimationCurve();
    // Slopes of the line, so the optimised form is the line itself.
    curve.maxCurve.AddKey(KeyframeTpl<float>(0.0f, from, to - from, to - from));
    // Both keys carry the slope to - from. For 0.1 to 2.0 that is 1.9, so the curve is 0.1 + 1.9
    // t, the same polynomial BM_TenThousandParticlesPlainLoop writes out as its coefficients.
    curve.maxCurve.AddKey(KeyframeTpl<float>(1.0f, to, to - from, to - from));
    curve.isOptimizedCurve = curve.BuildOptimized();
}

// Borrowed from the simulation scene; null until FillSimulation has built it.
ParticleSystem* gSimulated = nullptr;

// 10,000 particles born from a sphere with long lives: colour, size and rotation over their lifetime.
void FillSimulation()
{
    // Called for its side effect: the engine must be running before any object is created.
    GetEngine();
    if (gRoots[kSimulationScene] == nullptr)
    {
        GameObject& root = MakeObject("simulation", nullptr, Vector3f(0, 0, 0));
        gRoots[kSimulationScene] = &root;
        ParticleSystem& system = AddSystem(root, 17);
        gSimulated = &system;
    }
    Use(kSimulationScene);
    ParticleSystem& system = *gSimulated;
    // From here on the settings are written on every call, not only on the first. Google Benchmark
    // may enter a benchmark function several times while it looks for an iteration count, so the
    // setup has to be repeatable.
    system.m_InitialModule.maxNumParticles = kParticles;
    // At 1/60 second a step, 1000 seconds last about 60,000 steps, so the particle count stays
    // constant while timing. The benchmark checks the count after its loop.
    system.m_InitialModule.startLifetime.scalar = 1000.0f;
    system.m_InitialModule.startLifetime.BuildOptimized();
    system.m_InitialModule.gravityModifier = 0.0f;
    system.m_ShapeModule.type = kShapeSphere;
    // No continuous emission: a single burst at time 0 supplies all the particles, so the timed
    // steps have none to add.
    system.m_EmissionModule.rate.scalar = 0.0f;
    system.m_EmissionModule.m_BurstCount = 1;
    system.m_EmissionModule.time[0] = 0.0f;
    system.m_EmissionModule.cnt[0] = uint16_t(kParticles);
    system.m_ColorModule->enabled = true;
    system.m_SizeModule->enabled = true;
    SetRising(system.m_SizeModule->curve, 0.5f, 1.0f);
    system.m_RotationModule->enabled = true;
    SetRising(system.m_RotationModule->curve, 0.1f, 2.0f);
    // Clearing and restarting come after the settings, so that the restarted system plays with
    // them and the burst at time 0 happens again on every call.
    system.Clear(false);
    system.GetState().restartOnPlay = true;
    system.Play(false);
    // A short step of 1 ms takes the system past time 0, which puts the burst into the setup and
    // not into the timed loop.
    system.PrepareUpdate(0.001f, false);
    system.Update(system.GetParticles(), 0.001f, false, false, 0);
}

// Times PrepareUpdate and Update together, since each step needs both. The particles are not reset
// between iterations: they keep ageing and moving.
void BM_TenThousandParticlesOneFrame(benchmark::State& state)
{
    FillSimulation();
    ParticleSystem& system = *gSimulated;
    for (auto _ : state)
    {
        system.PrepareUpdate(kFrame, false);
        system.Update(system.GetParticles(), kFrame, false, false, 0);
        // Makes the result count as used, so the compiler cannot drop the work that leads to it.
        benchmark::DoNotOptimize(system.GetParticles().position.data());
    }
    state.counters["particles"] = double(system.GetParticleCount());
    // A wrong count would make the time per particle meaningless, so the run is reported as an
    // error instead of a number.
    if (system.GetParticleCount() != size_t(kParticles))
        state.SkipWithError("the burst did not make 10,000 particles");
    // Items are particles, so the reported rate can be read against the plain loop's, which counts
    // the same way.
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}

// The least the step's arithmetic can cost: one fused loop over structure-of-arrays fields holding only
// what the step reads and writes: the rotation curve (a cubic in normalised age, here a line), the ageing,
// the move, the turn and the bounds.
struct PlainParticles
{
    // Parallel arrays: entry i of each belongs to particle i. All nine must have the same length,
    // as size() looks at px alone and the steps index the others by it.
    std::vector<float> px, py, pz, vx, vy, vz, lifetime, startLifetime, rotation;
    size_t size() const { return px.size(); }
};

// Takes the engine's present state as the start for the plain loop, so that both sides can make
// the same next step from the same numbers.
PlainParticles CopyPlain(const ParticleBuffer& source)
{
    PlainParticles p;
    const size_t n = source.GetParticleCount();
    for (size_t i = 0; i < n; ++i)
    {
        p.px.push_back(source.position[i].x);
        p.py.push_back(source.position[i].y);
        p.pz.push_back(source.position[i].z);
        p.vx.push_back(source.velocity[i].x);
        p.vy.push_back(source.velocity[i].y);
        p.vz.push_back(source.velocity[i].z);
        p.lifetime.push_back(source.lifetime[i]);
        p.startLifetime.push_back(source.startLifetime[i]);
        // The engine's rotation array can be empty; zeros then keep this array as long as the
        // others.
        p.rotation.push_back(source.rotation.empty() ? 0.0f : source.rotation[i]);
    }
    return p;
}

// The plain step's particles beside the engine's after the same step: position, age and turn.
bool SameAsEngine(const PlainParticles& p, const ParticleBuffer& engine, bool rotation)
{
    if (engine.GetParticleCount() != p.size())
        return false;
    // The tolerance is absolute for values up to 1 and relative above: 0.0001 around a position of
    // 0.5, about 0.1 around a lifetime of 1000. A NaN on either side fails the comparison and so
    // counts as a difference.
    const auto near = [](float a, float b) { return std::fabs(a - b) <= 1e-4f * std::max(1.0f, std::fabs(b)); };
    // The engine's rotation is read only when the caller asks for it, because that array may be
    // empty. Velocities and colours are not compared.
    for (size_t i = 0; i < p.size(); ++i)
        if (!near(p.px[i], engine.position[i].x) || !near(p.py[i], engine.position[i].y) ||
            !near(p.pz[i], engine.position[i].z) || !near(p.lifetime[i], engine.lifetime[i]) ||
            (rotation && !near(p.rotation[i], engine.rotation[i])))
            return false;
    return true;
}

// An axis-aligned box; index 0, 1 and 2 are x, y and z.
struct Bounds
{
    float lo[3], hi[3];
};

// Advances every particle by one step in place and returns the box around them. Needs at least one
// particle, since the box starts from entry 0, and start lifetimes other than 0, since the age is
// divided by them.
Bounds PlainRotationStep(PlainParticles& p, const float c[4], float dt)
{
    const size_t n = p.size();
    float* px = p.px.data();
    float* py = p.py.data();
    float* pz = p.pz.data();
    const float* vx = p.vx.data();
    const float* vy = p.vy.data();
    const float* vz = p.vz.data();
    float* life = p.lifetime.data();
    const float* start = p.startLifetime.data();
    float* angle = p.rotation.data();
    // Starts from the first particle's place before the move, so the box covers that old place as
    // well as all the new ones.
    Bounds b{{px[0], py[0], pz[0]}, {px[0], py[0], pz[0]}};
    for (size_t i = 0; i < n; ++i)
    {
        // Normalised age before this step's ageing, hence ahead of the subtraction from life. With
        // a start of 1000 and 999 left, t is 0.001.
        const float t = (start[i] - life[i]) / start[i];
        // The cubic in nested form, c0 + c1 t + c2 t² + c3 t³, needs three multiplications. For t
        // = 0.001 and the coefficients 0.1 and 1.9 it gives 0.1019.
        const float spin = c[0] + t * (c[1] + t * (c[2] + t * c[3]));
        life[i] -= dt;
        const float x = px[i] + vx[i] * dt, y = py[i] + vy[i] * dt, z = pz[i] + vz[i] * dt;
        px[i] = x;
        py[i] = y;
        pz[i] = z;
        angle[i] += dt * spin;
        b.lo[0] = std::min(b.lo[0], x), b.lo[1] = std::min(b.lo[1], y), b.lo[2] = std::min(b.lo[2], z);
        b.hi[0] = std::max(b.hi[0], x), b.hi[1] = std::max(b.hi[1], y), b.hi[2] = std::max(b.hi[2], z);
    }
    return b;
}

// Proves the plain loop equal to the engine for one step, then times the plain loop alone.
void BM_TenThousandParticlesPlainLoop(benchmark::State& state)
{
    FillSimulation();
    ParticleSystem& system = *gSimulated;
    // One engine step first (the burst's particles take their first step), then one step each.
    system.PrepareUpdate(kFrame, false);
    system.Update(system.GetParticles(), kFrame, false, false, 0);
    // Copied after the engine's first step and before its second, so the engine and the copy each
    // take exactly one more step before the comparison.
    PlainParticles p = CopyPlain(system.GetParticles());
    // The line from 0.1 to 2.0 that FillSimulation sets on the rotation module, as value and
    // slope. Change the two together, or the comparison below fails.
    float c[4] = {0.1f, 1.9f, 0.0f, 0.0f};
    system.PrepareUpdate(kFrame, false);
    system.Update(system.GetParticles(), kFrame, false, false, 0);
    PlainRotationStep(p, c, kFrame);
    if (!SameAsEngine(p, system.GetParticles(), true))
    {
        state.SkipWithError("the plain step's particles differ from the engine's");
        return;
    }
    // Hides the coefficients' values from the optimiser. Otherwise it could see that the last two
    // are zero and drop the cubic's upper terms from the loop.
    benchmark::DoNotOptimize(c);
    for (auto _ : state)
    {
        Bounds b = PlainRotationStep(p, c, kFrame);
        benchmark::DoNotOptimize(b);
        // Makes the compiler assume that memory is read here, so the writes to the particle arrays
        // must really happen in every iteration.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(p.size()));
}

BENCHMARK(BM_TenThousandParticlesOneFrame);
BENCHMARK(BM_TenThousandParticlesPlainLoop);

// ----- drawing billboards ----------------------------------------------------------------------------

// Vertex colours straight to the screen, without depth or blending.
const char* const kVertexColorShader =
    "Shader \"Bench/ParticleColor\" { SubShader { Pass { Cull Off ZWrite Off ZTest Always\nProgram \"vp\" { SubProgram "
    "\"gles3 \" {\n\"!!GLES3\n#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nin lowp vec4 _glesColor;\n"
    "out lowp vec4 xlv_COLOR;\nuniform highp mat4 glstate_matrix_mvp;\nvoid main() { gl_Position = glstate_matrix_mvp "
    "* _glesVertex; xlv_COLOR = _glesColor; }\n#endif\n#ifdef FRAGMENT\nin lowp vec4 xlv_COLOR;\nout lowp vec4 "
    "_glesFragColor;\nvoid main() { _glesFragColor = xlv_COLOR; }\n#endif\n\"\n} } } } }";

// Does the same per vertex as the engine-side shader above: one matrix product, with the colour
// passed on unchanged. Both sides thus ask the same of the GPU.
const char* const kRawVertex = "#version 300 es\nin highp vec4 position;\nin lowp vec4 color;\n"
                               "uniform highp mat4 mvp;\nout lowp vec4 c;\n"
                               "void main() { gl_Position = mvp * position; c = color; }\n";
const char* const kRawFragment = "#version 300 es\nin lowp vec4 c;\nout lowp vec4 o;\nvoid main() { o = c; }\n";

// Sixteen bytes without padding: the position at offset 0 and the colour at offset 12. The
// attribute pointers set in GetDrawScene depend on this layout.
struct RawVertex
{
    float x, y, z;
    uint32_t color;
};

// Holds what both sides of the billboard comparison share: the particle system both read from, and
// the GL objects of the raw program.
struct DrawScene
{
    ParticleSystem* system = nullptr;
    GLuint program = 0, vertexArray = 0, vertexBuffer = 0, indexBuffer = 0;
    GLint mvpLocation = -1;
    // Kept between frames, so after the first frame the raw program no longer allocates.
    std::vector<RawVertex> scratch;
    // Empty until an engine frame has been read back; the raw benchmark tests for that.
    std::vector<unsigned char> enginePicture;
};

// Grid steps and half sizes are multiples of 1/128: both sides compute the same corners exactly.
constexpr float kStep = 3.0f / 32.0f;
// Half the grid step, 6/128 against 12/128, so neighbouring quads leave a gap as wide as
// themselves. As none overlap, the order in which they are drawn cannot change the picture.
constexpr float kParticleSize = 3.0f / 64.0f;

// A grid 100 wide, filled row by row. Particle 205 is column 5, row 2, at (-4.21875, -4.5). The
// last one, 9999, lies at 4.59375 on both axes, inside the camera's range of -5 to 5.
Vector3f GridPosition(int i) { return Vector3f(-4.6875f + kStep * float(i % 100), -4.6875f + kStep * float(i / 100), 0); }

GLuint Compile(GLenum kind, const char* text)
{
    GLuint shader = gGL.glCreateShader(kind);
    // With no length array, GL reads the text up to its terminating zero.
    gGL.glShaderSource(shader, 1, &text, nullptr);
    gGL.glCompileShader(shader);
    return shader;
}

// Writes the particles straight into the system's buffer instead of simulating them, so their
// places are known exactly. The closing calls do what a simulation step would otherwise leave
// done.
void FillDrawParticles(ParticleSystem& system)
{
    ParticleBuffer& ps = system.GetParticles();
    // Sets the size first: the loop writes every array by index.
    ps.SetParticleCount(size_t(kParticles));
    for (int i = 0; i < kParticles; ++i)
    {
        const size_t k = size_t(i);
        ps.position[k] = GridPosition(i);
        ps.velocity[k] = ps.animatedVelocity[k] = Vector3f(0, 0, 0);
        ps.rotation[k] = 0.0f;
        ps.size[k] = kParticleSize;
        // The casts wrap at 256, so i = 40 gives a red of 280 - 256 = 24. Neighbours differ in
        // colour, so a quad drawn with another's colour shows up when the pictures are compared.
        ps.color[k] = ColorRGBA32(uint8_t(i * 7), uint8_t(i * 13), uint8_t(i * 29), 255);
        ps.randomSeed[k] = uint32_t(i);
        ps.lifetime[k] = ps.startLifetime[k] = 1000.0f;
    }
    // No update has seen these positions, so the bounds are brought up to date here, before the
    // system is drawn.
    system.UpdateBounds();
    ParticleSystem::FinishUpdate(system);
}

// Builds the scene and the raw GL objects on the first call and returns null without a device;
// that null is kept for later calls as well. On every call it also makes the scene active, refills
// the grid and resets the view, so a caller can draw at once.
DrawScene* GetDrawScene()
{
    static DrawScene* scene = []() -> DrawScene* {
        Engine& engine = GetEngine();
        if (engine.device == nullptr)
            return nullptr;
        auto* s = new DrawScene();
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(shader);
        shader->SetScriptText(EngineString(kVertexColorShader));
        Material* material = Material::CreateMaterial(*shader, 0);

        GameObject& root = MakeObject("draw", nullptr, Vector3f(0, 0, 0));
        gRoots[kDrawScene] = &root;
        GameObject& emitter = MakeObject("billboards", &root.GetTransform(), Vector3f(0, 0, 0));
        s->system = &AddSystem(emitter, 5);
        // With emission off, the hand-written grid is all there is to draw.
        s->system->m_EmissionModule.enabled = false;
        // No renderer was added by hand: this relies on adding a ParticleSystem having brought its
        // renderer along.
        ParticleSystemRenderer& renderer = *emitter.QueryComponent<ParticleSystemRenderer>();
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(material, 0);
        GameObject& cameraObject = MakeObject("camera", &root.GetTransform(), Vector3f(0, 0, -10));
        auto* camera = static_cast<Camera*>(AddComponent(cameraObject, ClassID(Camera), nullptr, nullptr));
        camera->SetOrthographic(true);
        // Half the visible height: the camera shows -5 to 5, and on the square target the same
        // across. One unit is 25.6 pixels, so a quad is 1.2 pixels wide.
        camera->SetOrthographicSize(5);
        camera->SetClearFlags(Camera::kSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));

        s->program = gGL.glCreateProgram();
        gGL.glAttachShader(s->program, Compile(GL_VERTEX_SHADER, kRawVertex));
        gGL.glAttachShader(s->program, Compile(GL_FRAGMENT_SHADER, kRawFragment));
        // Attribute locations take effect at linking, so both are bound before glLinkProgram. The
        // vertex array below uses the same 0 and 1.
        gGL.glBindAttribLocation(s->program, 0, "position");
        gGL.glBindAttribLocation(s->program, 1, "color");
        gGL.glLinkProgram(s->program);
        s->mvpLocation = gGL.glGetUniformLocation(s->program, "mvp");
        std::vector<uint16_t> indices;
        for (int i = 0; i < kParticles; ++i)
        {
            const uint16_t b = uint16_t(i * 4);
            // Two triangles per quad, sharing the corners 0 and 2. Quad 2 starts at vertex 8 and
            // gives 8, 9, 10, 8, 10, 11.
            for (uint16_t k : {0, 1, 2, 0, 2, 3})
                indices.push_back(uint16_t(b + k));
        }
        gGL.glGenVertexArrays(1, &s->vertexArray);
        gGL.glBindVertexArray(s->vertexArray);
        gGL.glGenBuffers(1, &s->vertexBuffer);
        gGL.glBindBuffer(GL_ARRAY_BUFFER, s->vertexBuffer);
        gGL.glGenBuffers(1, &s->indexBuffer);
        // The element buffer binding is recorded in the bound vertex array, so the array must be
        // bound first. The vertex buffer is recorded by each glVertexAttribPointer call instead.
        gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s->indexBuffer);
        gGL.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
        gGL.glEnableVertexAttribArray(0);
        gGL.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(RawVertex), nullptr);
        gGL.glEnableVertexAttribArray(1);
        // GL_TRUE maps the bytes 0 to 255 onto 0 to 1, and 12 is the offset of the colour in
        // RawVertex.
        gGL.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(RawVertex), reinterpret_cast<void*>(12));
        // Unbound, so that a later element buffer binding elsewhere does not alter this vertex
        // array.
        gGL.glBindVertexArray(0);
        return s;
    }();
    if (scene != nullptr)
    {
        Use(kDrawScene);
        // Activation cleared the particles: the same grid again.
        FillDrawParticles(*scene->system);
        // Follows the refill, so the renderers are brought up to date with the new particles and
        // not with the cleared system.
        Renderer::UpdatePendingRenderers();
        Engine& engine = GetEngine();
        // The GL calls made here bypass the device, so it must drop what it believes about the
        // current GL state before it draws again.
        engine.device->InvalidateState();
        engine.device->SetViewport(0, 0, kSize, kSize);
        GetRenderManager().SetWindowRect(Rectf(0, 0, kSize, kSize));
    }
    return scene;
}

// Reads 256 x 256 pixels of four bytes, 262,144 in all. A row of 1024 bytes is a multiple of GL's
// default pack alignment of 4, so the rows lie without gaps.
std::vector<unsigned char> ReadPicture()
{
    std::vector<unsigned char> pixels(size_t(kSize) * kSize * 4);
    gGL.glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Counts the channels that differ by more than 1, which leaves room for rounding: 200 against 201
// is equal, 200 against 202 counts once. Only the length common to both is compared, so an empty
// picture gives 0; callers must have filled both.
size_t DifferingChannels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    size_t count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        count += (a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]) > 1 ? 1 : 0;
    return count;
}

// One complete engine frame. FinishRendering stands where the raw frame calls glFinish, so both
// sides are timed to the end of their rendering.
void DrawEngineFrame(Engine& engine)
{
    // Reset per frame, so the batch count read after the timed loop is that of the last frame, not
    // a sum over all iterations.
    engine.device->ResetFrameStats();
    engine.device->BeginFrame();
    GetRenderManager().RenderCameras();
    engine.device->EndFrame();
    engine.device->FinishRendering();
}

// One frame of the raw program: every particle's quad written from its position, size and colour.
void DrawRawFrame(DrawScene& s)
{
    const ParticleBuffer& ps = s.system->GetParticles();
    // Four vertices per particle; the quad of particle i starts at 4 i, matching the index buffer.
    s.scratch.resize(ps.GetParticleCount() * 4);
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
    {
        const Vector3f& p = ps.position[i];
        const float h = ps.size[i] * 0.5f;
        uint32_t c;
        // Copies the colour's four bytes in memory order, which is how the unsigned byte attribute
        // reads them, without regard to the machine's byte order.
        std::memcpy(&c, &ps.color[i], 4);
        RawVertex* v = &s.scratch[i * 4];
        v[0] = {p.x - h, p.y - h, p.z, c};
        v[1] = {p.x + h, p.y - h, p.z, c};
        v[2] = {p.x + h, p.y + h, p.z, c};
        v[3] = {p.x - h, p.y + h, p.z, c};
    }
    // The camera's view and orthographic projection (size 5, square target).
    const float mvp[16] = {0.2f, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, 0.002f, 0, 0, 0, -1, 1};
    gGL.glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
    // Passing new data with glBufferData each frame replaces the whole store, so the driver need
    // not wait until the GPU has finished with the previous frame's vertices.
    gGL.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.scratch.size() * sizeof(RawVertex)), s.scratch.data(),
                     GL_STREAM_DRAW);
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gGL.glViewport(0, 0, kSize, kSize);
    gGL.glClearColor(0, 0, 0, 1);
    gGL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Sets by hand what the engine-side shader asks for: no depth effect, no culling and no
    // blending. It is repeated every frame, as an engine frame may have run in between.
    gGL.glDisable(GL_DEPTH_TEST);
    gGL.glDisable(GL_CULL_FACE);
    gGL.glDisable(GL_BLEND);
    gGL.glUseProgram(s.program);
    // GL_FALSE: the matrix is given column by column. Its scale of 0.2 takes the camera's edge at
    // 5 to 1, the edge of clip space.
    gGL.glUniformMatrix4fv(s.mvpLocation, 1, GL_FALSE, mvp);
    gGL.glBindVertexArray(s.vertexArray);
    // The null pointer is offset 0 in the element buffer recorded in the vertex array. That buffer
    // holds indices for kParticles quads, so no more than that can be drawn.
    gGL.glDrawElements(GL_TRIANGLES, GLsizei(ps.GetParticleCount() * 6), GL_UNSIGNED_SHORT, nullptr);
    gGL.glBindVertexArray(0);
    // Waits for the GPU, so the drawing itself is part of the measured time.
    gGL.glFinish();
}

void BM_TenThousandBillboardsThroughTheRenderLoop(benchmark::State& state)
{
    DrawScene* scene = GetDrawScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no OpenGL ES 3 device");
        return;
    }
    Engine& engine = GetEngine();
    for (auto _ : state)
        DrawEngineFrame(engine);
    state.counters["batches"] = engine.device->GetFrameStats().GetBatch().batches;
    // Kept for the raw benchmark to compare with. It is read after the loop, so the read-back is
    // not timed.
    scene->enginePicture = ReadPicture();
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}

void BM_TenThousandBillboardsRawProgram(benchmark::State& state)
{
    DrawScene* scene = GetDrawScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no OpenGL ES 3 device");
        return;
    }
    Engine& engine = GetEngine();
    for (auto _ : state)
        DrawRawFrame(*scene);
    const std::vector<unsigned char> picture = ReadPicture();
    // GL keeps an error until it is asked for, so one query after the loop also tells of errors
    // during it; 0 means none.
    state.counters["glError"] = double(gGL.glGetError());
    // The raw frames changed GL state without the device's knowledge, and the engine may draw a
    // frame just below.
    engine.device->InvalidateState();
    // Empty when a filter left out the render loop's benchmark: one engine frame is then drawn
    // here, outside the timing, to have something to compare with.
    if (scene->enginePicture.empty())
    {
        DrawEngineFrame(engine);
        scene->enginePicture = ReadPicture();
    }
    // The two sides must draw the same picture, or their timings compare nothing.
    const size_t differing = DifferingChannels(picture, scene->enginePicture);
    state.counters["differingChannels"] = double(differing);
    if (differing != 0)
        state.SkipWithError("the raw program drew another picture than the render loop");
    engine.device->InvalidateState();
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}

// Benchmarks run in the order of registration, so in a full run the engine's picture is there
// before the raw program needs it.
BENCHMARK(BM_TenThousandBillboardsThroughTheRenderLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenThousandBillboardsRawProgram)->Unit(benchmark::kMillisecond);

// ----- 50 systems in one frame's batch ---------------------------------------------------------------

constexpr int kSystems = 50;

// Builds the 50 emitters once, then runs the scene for two seconds on every call, so that timing
// starts from a steady state.
void FillBatch()
{
    Engine& engine = GetEngine();
    if (gRoots[kBatchScene] == nullptr)
    {
        GameObject& root = MakeObject("batch", nullptr, Vector3f(0, 0, 0));
        gRoots[kBatchScene] = &root;
        for (int i = 0; i < kSystems; ++i)
        {
            // Ten to a row: emitter 37 stands at (7, 3).
            GameObject& emitter = MakeObject("emitter", &root.GetTransform(), Vector3f(float(i % 10), float(i / 10), 0));
            ParticleSystem& system = AddSystem(emitter, uint32_t(100 + i));
            system.m_ShapeModule.type = kShapeSphere;
            // 500 particles a second living 2 seconds settle at 1000, half the maximum of 2000 set
            // below, so the limit does not shape the load.
            system.m_EmissionModule.rate.scalar = 500.0f;
            system.m_InitialModule.startLifetime.scalar = 2.0f;
            system.m_InitialModule.startLifetime.BuildOptimized();
            system.m_InitialModule.maxNumParticles = 2000;
            system.m_RotationModule->enabled = true;
            SetRising(system.m_RotationModule->curve, 0.1f, 2.0f);
        }
    }
    Use(kBatchScene);
    // Activation restarted every system: two seconds bring each to its steady thousand particles.
    for (int frame = 0; frame < 120; ++frame)
    {
        // 120 frames of 1/60 second are the two seconds. The clock moves first, since the batch
        // calls take no step length.
        AdvanceFrame(engine);
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
    }
}

// The same workload for any number of workers, so the three results differ only in how the batch
// is spread. With 0 no scheduler is created, which gives the serial run.
void RunBatch(benchmark::State& state, int workers)
{
    // Removes a scheduler that may still exist, so the run has exactly the number of workers asked
    // for.
    DestroyJobScheduler();
    if (workers > 0)
        CreateJobScheduler(workers);
    // Called after the scheduler is set up, so the warm-up frames run in the same arrangement as
    // the timed ones.
    FillBatch();
    Engine& engine = GetEngine();
    for (auto _ : state)
    {
        // Advancing the clock is part of the timed frame; beside 50 systems it is a small,
        // constant cost in all three runs.
        AdvanceFrame(engine);
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
    }
    // Tells how many systems the batch walked. More than 50 would mean that another scene's
    // systems were still in it.
    state.counters["systems"] = double(ParticleSystem::GetUpdateListCount());
    // Must be read before the scheduler is destroyed below; without one it reports 0.
    state.counters["workers"] = GetJobScheduler() != nullptr ? GetJobScheduler()->GetWorkerCount() : 0;
    DestroyJobScheduler();
    // Items here are systems, not particles, unlike in the other benchmarks.
    state.SetItemsProcessed(int64_t(state.iterations()) * kSystems);
}

void BM_FiftySystemsOnTwoWorkers(benchmark::State& state) { RunBatch(state, 2); }
// Set beside the serial run, one worker shows what handing the work to jobs costs or saves before
// a second worker joins in.
void BM_FiftySystemsOnOneWorker(benchmark::State& state) { RunBatch(state, 1); }
void BM_FiftySystemsSerial(benchmark::State& state) { RunBatch(state, 0); }

BENCHMARK(BM_FiftySystemsOnTwoWorkers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiftySystemsOnOneWorker)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiftySystemsSerial)->Unit(benchmark::kMillisecond);

// ----- velocity, force, the speed limit and a plane ---------------------------------------------------

ParticleSystem* gDynamics = nullptr;
// The collision module is given this object's transform, so the object must live as long as the
// system does.
GameObject* gDynamicsPlane = nullptr;

// Works like FillSimulation, with the modules that change velocity in place of those that follow
// the age.
void FillDynamics()
{
    GetEngine();
    if (gRoots[kDynamicsScene] == nullptr)
    {
        GameObject& root = MakeObject("dynamics", nullptr, Vector3f(0, 0, 0));
        gRoots[kDynamicsScene] = &root;
        gDynamics = &AddSystem(root, 23);
        // Far below the particles: every particle is tested, none is hit.
        gDynamicsPlane = &MakeObject("plane", &root.GetTransform(), Vector3f(0, -1000, 0));
    }
    Use(kDynamicsScene);
    ParticleSystem& system = *gDynamics;
    system.m_InitialModule.maxNumParticles = kParticles;
    system.m_InitialModule.startLifetime.scalar = 1000.0f;
    system.m_InitialModule.startLifetime.BuildOptimized();
    system.m_ShapeModule.type = kShapeSphere;
    system.m_EmissionModule.rate.scalar = 0.0f;
    system.m_EmissionModule.m_BurstCount = 1;
    system.m_EmissionModule.time[0] = 0.0f;
    system.m_EmissionModule.cnt[0] = uint16_t(kParticles);
    // Only x of the velocity and y of the force are set here. The plain loop reads all six values
    // back from the modules instead of repeating them.
    system.m_VelocityModule->enabled = true;
    system.m_VelocityModule->x.scalar = 0.5f;
    system.m_ForceModule->enabled = true;
    system.m_ForceModule->y.scalar = -1.0f;
    system.m_ClampVelocityModule->enabled = true;
    // Speeds above 3 are pulled towards 3, with a dampen of 0.5 taking half the excess each step:
    // a speed of 5 becomes 4.
    system.m_ClampVelocityModule->magnitude.scalar = 3.0f;
    system.m_ClampVelocityModule->dampen = 0.5f;
    system.m_CollisionModule->enabled = true;
    system.m_CollisionModule->planes[0] = &gDynamicsPlane->GetTransform();
    // As in FillSimulation, the restart follows the settings, and the short step puts the burst
    // into the setup.
    system.Clear(false);
    system.GetState().restartOnPlay = true;
    system.Play(false);
    system.PrepareUpdate(0.001f, false);
    system.Update(system.GetParticles(), 0.001f, false, false, 0);
}

void BM_TenThousandMovingParticlesOneFrame(benchmark::State& state)
{
    FillDynamics();
    ParticleSystem& system = *gDynamics;
    for (auto _ : state)
    {
        system.PrepareUpdate(kFrame, false);
        system.Update(system.GetParticles(), kFrame, false, false, 0);
        benchmark::DoNotOptimize(system.GetParticles().position.data());
    }
    // The count must still be complete after the loop; had particles been missing, each step would
    // have been cheaper than reported.
    if (system.GetParticleCount() != size_t(kParticles))
        state.SkipWithError("the burst did not make 10,000 particles");
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}

// The least the same arithmetic can cost: one fused loop over structure-of-arrays fields with constant
// velocity and force, the damped magnitude limit (one divide), the ageing, the move,
// one plane's test and the bounds.
struct MovingStep
{
    // The animated velocity is added anew in each step and never stored; the force is an
    // acceleration that builds up in the stored velocity.
    float animated[3], force[3], limit, dampen;
};

// Needs at least one particle, like PlainRotationStep. The hits are those of this step alone: the
// argument is overwritten, not added to.
Bounds PlainMovingStep(PlainParticles& p, const MovingStep& m, float dt, size_t& hits)
{
    const size_t n = p.size();
    float* px = p.px.data();
    float* py = p.py.data();
    float* pz = p.pz.data();
    float* vx = p.vx.data();
    float* vy = p.vy.data();
    float* vz = p.vz.data();
    float* life = p.lifetime.data();
    // The plane y = -1000, normal up; a particle of radius 0.01 below it is a hit.
    const float distance = 1000.0f, radius = 0.01f;
    const float ax = m.animated[0], ay = m.animated[1], az = m.animated[2];
    // The force's change of velocity is the same for all particles, so it is worked out once: -1
    // over 1/60 second is about -0.0167.
    const float fx = m.force[0] * dt, fy = m.force[1] * dt, fz = m.force[2] * dt;
    const float most = m.limit, dampen = m.dampen;
    Bounds b{{px[0], py[0], pz[0]}, {px[0], py[0], pz[0]}};
    size_t hit = 0;
    for (size_t i = 0; i < n; ++i)
    {
        // The full velocity of this step: the particle's own, the force's gain and the animated
        // part. The limit below applies to this sum, not to the stored velocity alone.
        float wx = vx[i] + fx + ax, wy = vy[i] + fy + ay, wz = vz[i] + fz + az;
        // For a particle at rest s is 0, which is not above the limit, so the scale is 1 and the
        // division by s is not used.
        const float s = std::sqrt(wx * wx + wy * wy + wz * wz);
        // Past the limit the speed is damped towards it; the scale is chosen without a branch, as the
        // particles' speeds straddle the limit.
        const float k = s > most ? (most * dampen + (1.0f - dampen) * s) / s : 1.0f;
        wx *= k, wy *= k, wz *= k;
        // Takes the animated part out again, or it would add up step after step. With a stored 4
        // and an animated 0.5 and no force, 4.5 is damped to 3.75, and 3.25 is stored.
        vx[i] = wx - ax, vy[i] = wy - ay, vz[i] = wz - az;
        life[i] -= dt;
        const float x = px[i] + wx * dt, y = py[i] + wy * dt, z = pz[i] + wz * dt;
        px[i] = x;
        py[i] = y;
        pz[i] = z;
        // At y = 0 the distance to the plane is 1000, far over the radius, so no hit. The negated
        // comparison also counts a NaN position as a hit.
        hit += !(radius < y + distance) ? 1 : 0;
        b.lo[0] = std::min(b.lo[0], x), b.lo[1] = std::min(b.lo[1], y), b.lo[2] = std::min(b.lo[2], z);
        b.hi[0] = std::max(b.hi[0], x), b.hi[1] = std::max(b.hi[1], y), b.hi[2] = std::max(b.hi[2], z);
    }
    hits = hit;
    return b;
}

void BM_TenThousandMovingParticlesPlainLoop(benchmark::State& state)
{
    FillDynamics();
    ParticleSystem& system = *gDynamics;
    // One engine step first (the burst's particles take their first step), then one step each.
    system.PrepareUpdate(kFrame, false);
    system.Update(system.GetParticles(), kFrame, false, false, 0);
    // Taken between two engine steps, so that one plain step and one engine step start from the
    // same particles.
    PlainParticles p = CopyPlain(system.GetParticles());
    // The modules' constants as the scene set them (the axes it left alone keep their default of 1).
    const MovingStep step{{system.m_VelocityModule->x.scalar, system.m_VelocityModule->y.scalar, system.m_VelocityModule->z.scalar},
                          {system.m_ForceModule->x.scalar, system.m_ForceModule->y.scalar, system.m_ForceModule->z.scalar},
                          system.m_ClampVelocityModule->magnitude.scalar, system.m_ClampVelocityModule->dampen};
    size_t hits = 0;
    system.PrepareUpdate(kFrame, false);
    system.Update(system.GetParticles(), kFrame, false, false, 0);
    PlainMovingStep(p, step, kFrame, hits);
    // Rotation is left out of the comparison, because PlainMovingStep does not turn the particles.
    if (!SameAsEngine(p, system.GetParticles(), false))
    {
        state.SkipWithError("the plain step's particles differ from the engine's");
        return;
    }
    // Keeps the compiler from treating the module constants as known and simplifying the loop with
    // them.
    benchmark::DoNotOptimize(step);
    for (auto _ : state)
    {
        Bounds b = PlainMovingStep(p, step, kFrame, hits);
        benchmark::DoNotOptimize(b);
        // The hit count is marked as used too; otherwise the plane test could be removed from the
        // loop.
        benchmark::DoNotOptimize(hits);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(p.size()));
}

BENCHMARK(BM_TenThousandMovingParticlesOneFrame);
BENCHMARK(BM_TenThousandMovingParticlesPlainLoop);

// ----- the older pipeline: 5,000 particles animated and drawn -----------------------------------------

constexpr int kLegacyParticles = 5000;

// 36 bytes: position at 0, normal at 12, colour at 24, texture coordinates at 28. The shader is
// fed only position and colour; the rest is written and uploaded but not read by it.
struct LegacyVertexBench
{
    float x, y, z, nx, ny, nz;
    uint32_t color;
    float u, v;
};

// Holds the engine's emitter beside the plain loop's own particles. Both start from the same grid,
// and neither changes the other.
struct LegacyScene
{
    EllipsoidParticleEmitter* emitter = nullptr;
    ParticleAnimator* animator = nullptr;
    GLuint vertexArray = 0, vertexBuffer = 0;
    std::vector<Particle> plain;
    std::vector<LegacyVertexBench> scratch;
};

// Uses the first 5000 places of GridPosition, the lower 50 rows, so the particles end just below
// the middle of the picture.
std::vector<Particle> LegacyGrid()
{
    std::vector<Particle> particles(static_cast<size_t>(kLegacyParticles));
    for (int i = 0; i < kLegacyParticles; ++i)
    {
        Particle& p = particles[size_t(i)];
        p = Particle{};
        p.m_Position = GridPosition(i);
        p.m_Size = kParticleSize;
        // Energy is the remaining life, equal to the start energy here; a million seconds keep
        // every particle alive for the whole run.
        p.m_Energy = p.m_StartEnergy = 1e6f;
        p.m_Color = ColorRGBA32(255, 255, 255, 255);
    }
    return particles;
}

LegacyScene* GetLegacyScene()
{
    static LegacyScene* scene = []() -> LegacyScene* {
        // The draw scene has to exist first: its index buffer and material are borrowed below, and
        // its null result stands for a missing device.
        DrawScene* draw = GetDrawScene();
        if (draw == nullptr)
            return nullptr;
        auto* s = new LegacyScene();
        GameObject& root = MakeObject("legacy", nullptr, Vector3f(0, 0, 0));
        gRoots[kLegacyScene] = &root;
        GameObject& holder = MakeObject("emitter", &root.GetTransform(), Vector3f(0, 0, 0));
        s->emitter = static_cast<EllipsoidParticleEmitter*>(
            AddComponent(holder, ClassID(EllipsoidParticleEmitter), nullptr, nullptr));
        // Nothing is emitted, so the particles are exactly those assigned from the grid.
        s->emitter->m_Emit = false;
        s->animator = static_cast<ParticleAnimator*>(AddComponent(holder, ClassID(ParticleAnimator), nullptr, nullptr));
        auto* renderer = static_cast<ParticleRenderer*>(AddComponent(holder, ClassID(ParticleRenderer), nullptr, nullptr));
        renderer->Reset();
        // Set after Reset so that it stands. The plain loop uses the same cap of 10, far above the
        // particle size of 3/64, so neither side shrinks a quad.
        renderer->m_MaxParticleSize = 10.0f;
        Renderer& drawn = *draw->system->GetGameObject().QueryComponent<ParticleSystemRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(drawn.GetMaterial(0), 0);
        GameObject& cameraObject = MakeObject("camera", &root.GetTransform(), Vector3f(0, 0, -10));
        auto* camera = static_cast<Camera*>(AddComponent(cameraObject, ClassID(Camera), nullptr, nullptr));
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(5);
        camera->SetClearFlags(Camera::kSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        gGL.glGenVertexArrays(1, &s->vertexArray);
        gGL.glBindVertexArray(s->vertexArray);
        gGL.glGenBuffers(1, &s->vertexBuffer);
        gGL.glBindBuffer(GL_ARRAY_BUFFER, s->vertexBuffer);
        // Shares the draw scene's indices: 5000 quads need the first 30,000 of its 60,000.
        gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, draw->indexBuffer);
        gGL.glEnableVertexAttribArray(0);
        gGL.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LegacyVertexBench), nullptr);
        gGL.glEnableVertexAttribArray(1);
        // 24 is the offset of the colour, after six floats. Texture coordinates and normals get no
        // attribute.
        gGL.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(LegacyVertexBench), reinterpret_cast<void*>(24));
        gGL.glBindVertexArray(0);
        return s;
    }();
    if (scene != nullptr)
    {
        // Needed on every call, not just the first: GetDrawScene or another benchmark may have
        // made a different scene active.
        Use(kLegacyScene);
        ParticleArray& particles = scene->emitter->GetParticles();
        const std::vector<Particle> grid = LegacyGrid();
        // Starts the engine's particles and the plain copy from one grid on every call, whatever
        // the previous run did to them. The awake follows, so that it sees the new particles.
        particles.assign(grid.begin(), grid.end());
        scene->emitter->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        scene->plain = grid;
        Engine& engine = GetEngine();
        engine.device->InvalidateState();
        engine.device->SetViewport(0, 0, kSize, kSize);
        GetRenderManager().SetWindowRect(Rectf(0, 0, kSize, kSize));
    }
    return scene;
}

void BM_FiveThousandLegacyParticlesAnimatedAndDrawn(benchmark::State& state)
{
    LegacyScene* scene = GetLegacyScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no OpenGL ES 3 device");
        return;
    }
    Engine& engine = GetEngine();
    for (auto _ : state)
    {
        // The order of a frame: clock, particles, renderers, drawing. Each stage works on what the
        // one before has left.
        AdvanceFrame(engine);
        ParticleEmitter::UpdateAllParticleEmitters();
        Renderer::UpdatePendingRenderers();
        DrawEngineFrame(engine);
    }
    // Had particles run out, the frames would have become cheaper while the item count still
    // assumed 5000.
    if (scene->emitter->GetParticles().size() != size_t(kLegacyParticles))
        state.SkipWithError("the particles did not stay");
    state.SetItemsProcessed(int64_t(state.iterations()) * kLegacyParticles);
}

// The animator's arithmetic and the renderer's billboard vertices as one plain loop, drawn by the raw
// program.
void BM_FiveThousandLegacyParticlesPlainLoop(benchmark::State& state)
{
    LegacyScene* scene = GetLegacyScene();
    DrawScene* draw = GetDrawScene();
    if (scene == nullptr || draw == nullptr)
    {
        state.SkipWithError("no OpenGL ES 3 device");
        return;
    }
    // GetDrawScene, called above for its program, made its own scene active, so the older
    // pipeline's scene is switched back on.
    Use(kLegacyScene);
    Rand random(2);
    // Column by column, the view of a camera at z = -10: x and y stay, and z becomes -z - 10, so
    // the grid at z = 0 lies at -10.
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, -10, 1};
    const float mvp[16] = {0.2f, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, 0.002f, 0, 0, 0, -1, 1};
    const uint32_t keys[5] = {0x0AFFFFFFu, 0xB4FFFFFFu, 0xFFFFFFFFu, 0xB4FFFFFFu, 0x0AFFFFFFu};
    // A reference, so changes carry over from one frame to the next, as in the engine's own
    // particles.
    std::vector<Particle>& ps = scene->plain;
    scene->scratch.resize(ps.size() * 4);
    for (auto _ : state)
    {
        const float dt = kFrame;
        // Both factors are 1, so velocity and size keep their values.
        const float damp = std::pow(1.0f, dt), grow = std::pow(1.0f, dt);
        MinMaxAABB box;
        for (size_t i = 0; i < ps.size(); ++i)
        {
            Particle& p = ps[i];
            p.m_Energy -= dt;
            // Five keys bound four segments, so k must stay within 0 to 3. At full energy the
            // quotient is 4, and the clamp to 3.99999 makes k 3 and the second key the last one.
            float phase = std::min(p.m_Energy * 4.0f / p.m_StartEnergy, 3.99999f);
            const int k = int(phase);
            // The place within the segment as a weight of 0 to 255, rounded to the nearest:
            // 0.99999 gives 255.
            const uint32_t w = uint32_t((phase - float(k)) * 255.0f + 0.5f);
            const uint32_t c0 = keys[k], c1 = keys[k + 1];
            // Blends two channels with one multiplication: the mask leaves eight free bits above
            // each, enough for a product with a weight of at most 255.
            const uint32_t rb = ((c0 & 0x00FF00FFu) + ((((c1 & 0x00FF00FFu) - (c0 & 0x00FF00FFu)) * w) >> 8)) & 0x00FF00FFu;
            // The other two channels are shifted down by 8 before the multiplication, so the
            // products come out in their own places and need no shift back.
            const uint32_t ag = ((c0 & 0xFF00FF00u) + (((c1 >> 8) & 0x00FF00FFu) - ((c0 & 0xFF00FF00u) >> 8)) * w) & 0xFF00FF00u;
            p.m_Color.SetUInt32(rb | ag);
            // A range from 0 to 0 adds nothing to the velocity, so the particles stay on the grid.
            const float rx = RangedRandom(random, 0, 0), ry = RangedRandom(random, 0, 0), rz = RangedRandom(random, 0, 0);
            p.m_Velocity = p.m_Velocity * damp + Vector3f(rx, ry, rz);
            p.m_Position += p.m_Velocity * dt;
            p.m_Size *= grow;
            box.Encapsulate(p.m_Position);
            p.m_Rotation += p.m_AngularVelocity * dt;
            // Uses only the diagonal and the translation of the view, which is enough while the
            // camera is not rotated.
            const Vector3f P(view[0] * p.m_Position.x + view[12], view[5] * p.m_Position.y + view[13],
                             view[10] * p.m_Position.z + view[14]);
            const float h = std::min(p.m_Size, 10.0f) * 0.5f;
            LegacyVertexBench* v = &scene->scratch[i * 4];
            const uint32_t c = p.m_Color.GetUInt32();
            // Starts at the upper left corner, unlike the raw billboards, which start at the lower
            // left. The shared indices still cover the quad, and the reversed winding does not
            // matter with culling off.
            v[0] = {P.x - h, P.y + h, P.z, 0, 0, 1, c, 0, 1};
            v[1] = {P.x + h, P.y + h, P.z, 0, 0, 1, c, 1, 1};
            v[2] = {P.x + h, P.y - h, P.z, 0, 0, 1, c, 1, 0};
            v[3] = {P.x - h, P.y - h, P.z, 0, 0, 1, c, 0, 0};
        }
        // The box is not needed for drawing; marking it as used keeps its computation in the loop.
        benchmark::DoNotOptimize(box);
        gGL.glBindBuffer(GL_ARRAY_BUFFER, scene->vertexBuffer);
        gGL.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(scene->scratch.size() * sizeof(LegacyVertexBench)),
                         scene->scratch.data(), GL_STREAM_DRAW);
        gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
        gGL.glViewport(0, 0, kSize, kSize);
        gGL.glClearColor(0, 0, 0, 1);
        gGL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gGL.glDisable(GL_DEPTH_TEST);
        gGL.glDisable(GL_CULL_FACE);
        gGL.glDisable(GL_BLEND);
        gGL.glUseProgram(draw->program);
        // The vertices are in camera space already: the projection alone.
        const float projection[16] = {0.2f, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, -0.002f, 0, 0, 0, -1.0f - 0.02f, 1};
        (void)mvp;
        // The view was applied on the CPU, so sending a combined matrix here would apply it twice.
        gGL.glUniformMatrix4fv(draw->mvpLocation, 1, GL_FALSE, projection);
        gGL.glBindVertexArray(scene->vertexArray);
        gGL.glDrawElements(GL_TRIANGLES, GLsizei(ps.size() * 6), GL_UNSIGNED_SHORT, nullptr);
        gGL.glBindVertexArray(0);
        gGL.glFinish();
    }
    // Tells the device that the raw calls above changed GL state, before any engine frame that
    // follows.
    GetEngine().device->InvalidateState();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ps.size()));
}

BENCHMARK(BM_FiveThousandLegacyParticlesAnimatedAndDrawn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiveThousandLegacyParticlesPlainLoop)->Unit(benchmark::kMillisecond);
} // namespace
