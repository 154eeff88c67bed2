/*
 * Checks the device layer without a GPU, mostly through a recording device that logs calls by name
 * and through the null device that answers when none is set. A test either builds its own device
 * and queries it directly, or installs one as the current device, which is process-wide state
 * behind the free accessor functions. Some tests assert that no device is current when they begin,
 * so a test that installs one has to take it away again. Where a whole call list is compared, the
 * log is cleared just before the calls of interest, because earlier set-up would otherwise appear
 * in it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Runtime/ModuleInterfaces/GfxDeviceInterface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"

namespace
{
// Installs a recording device as the current device for one test.
struct CurrentDevice
{
    // As a member, the device is built before the constructor body publishes its address and
    // destroyed after the destructor body has withdrawn it, so the current device never points at
    // a dead object.
    RecordingGfxDevice device;
    CurrentDevice() { SetGfxDevice(&device); }
    ~CurrentDevice() { SetGfxDevice(nullptr); }
};
}

// Runs alone in its process under CTest, so the counters are fresh.
TEST(GfxDevice, TextureAndComputeBufferIdsStartAtTheirFirstValues)
{
    // Each call advances a counter shared by the whole process. The compute buffer id is still 1
    // after two texture ids were taken, so the two kinds count separately.
    EXPECT_EQ(GfxDevice::CreateTextureID().m_ID, 11u);
    EXPECT_EQ(GfxDevice::CreateTextureID().m_ID, 12u);
    EXPECT_EQ(GfxDevice::CreateComputeBufferID().m_ID, 1u);
}

TEST(GfxDevice, TextureIdsFromTwoThreadsNeverRepeat)
{
    // If two threads could read the same counter value, both would return the same id, and the
    // merged set below would hold fewer than 40000 entries.
    const int kPerThread = 20000;
    std::vector<uint32_t> a, b;
    // Each thread fills a vector of its own, so the id counter is the only thing the two threads
    // contend for.
    auto take = [&](std::vector<uint32_t>& out) {
        out.reserve(kPerThread);
        for (int i = 0; i < kPerThread; ++i)
            out.push_back(GfxDevice::CreateTextureID().m_ID);
    };
    // std::thread copies its arguments, so std::ref is needed for the lambda to fill a and b
    // themselves.
    std::thread first(take, std::ref(a)), second(take, std::ref(b));
    // Both joins must come before a and b are read; until then the threads may still be writing to
    // them.
    first.join();
    second.join();
    std::set<uint32_t> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    EXPECT_EQ(all.size(), size_t(2 * kPerThread));
    // A std::set is sorted, so its first element is the smallest id handed out. No thread may get
    // one below the starting value 11.
    EXPECT_GE(*all.begin(), 11u);
}

TEST(GfxDevice, StateDescriptionsAreInternedFieldByField)
{
    RecordingGfxDevice device;
    GfxBlendState blend;
    // The address is the identity of a state: equal descriptions must return the same pointer, so
    // the checks compare pointers rather than contents.
    const DeviceBlendState* first = device.CreateBlendState(blend);
    EXPECT_EQ(device.CreateBlendState(blend), first);
    EXPECT_EQ(first->sourceState.srcBlend, kBlendOne);

    // Each variation differs from the default in one field only.
    std::vector<GfxBlendState> blends(9, blend);
    // Each value must differ from that field's default, or the variation would collapse into the
    // default state. For example, srcBlend starts as kBlendOne, so kBlendSrcAlpha is a real
    // change.
    blends[0].srcBlend = kBlendSrcAlpha;
    blends[1].dstBlend = kBlendOneMinusSrcAlpha;
    blends[2].srcBlendAlpha = kBlendZero;
    blends[3].dstBlendAlpha = kBlendOne;
    blends[4].blendOp = kBlendOpSub;
    blends[5].blendOpAlpha = kBlendOpMax;
    blends[6].renderTargetWriteMask = kColorWriteR;
    blends[7].alphaTest = kFuncGreater;
    blends[8].alphaToMask = 1;
    // Seeded with the default state, so a variation that wrongly maps to it adds nothing to the
    // set.
    std::set<const DeviceBlendState*> distinct{first};
    for (const GfxBlendState& b : blends)
    {
        const DeviceBlendState* state = device.CreateBlendState(b);
        // The repeated lookup shows that a variation is also found again, not merely created anew
        // each time.
        EXPECT_EQ(device.CreateBlendState(b), state);
        distinct.insert(state);
    }
    // One default plus nine variations. If the lookup ignored one field, say alphaToMask, that
    // variation would return the default's pointer and the count would be 9.
    EXPECT_EQ(distinct.size(), 10u);

    GfxDepthState depth;
    GfxDepthState noWrite = depth;
    noWrite.depthWrite = false;
    EXPECT_EQ(device.CreateDepthState(depth), device.CreateDepthState(depth));
    EXPECT_NE(device.CreateDepthState(depth), device.CreateDepthState(noWrite));

    GfxStencilState stencil;
    GfxStencilState backFail = stencil;
    // Only the back-face operation changes here, so the lookup has to tell front and back settings
    // apart.
    backFail.stencilFailOpBack = kStencilOpZero;
    EXPECT_EQ(device.CreateStencilState(stencil), device.CreateStencilState(stencil));
    EXPECT_NE(device.CreateStencilState(stencil), device.CreateStencilState(backFail));

    GfxRasterState raster;
    GfxRasterState slope = raster;
    // A float field takes part in the comparison like the others; a bias of 1.0 must not share a
    // record with the default.
    slope.slopeScaledDepthBias = 1.0f;
    EXPECT_EQ(device.CreateRasterState(raster), device.CreateRasterState(raster));
    EXPECT_NE(device.CreateRasterState(raster), device.CreateRasterState(slope));
}

TEST(GfxDevice, WorldMatrixAndTypeSetsNormalizationAndBackface)
{
    RecordingGfxDevice device;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Drops whatever was logged before this point, because the whole list is compared below.
    device.ClearCalls();
    // One call becomes two recorded steps, the matrix first and then normalization together with
    // backface. Type 5 comes out as mode 1 with backface on.
    device.SetWorldMatrixAndType(identity, 5);
    EXPECT_EQ(device.GetCallNames(), (std::vector<std::string>{"SetWorldMatrix", "SetNormalizationBackface"}));
    EXPECT_EQ(device.GetNormalizationMode(), 1);
    EXPECT_TRUE(device.GetBackface());
}

TEST(GfxDevice, InvertedProjectionFlipsTheBuiltins)
{
    RecordingGfxDevice device;
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // Elements 5 and 13 both lie in the y row of a column-major matrix. The distinct values 2 and
    // 3 show that the flip covers the scale and the translation alike.
    float projection[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 3, 0, 1};
    values.SetMatrix(kShaderMatProj, projection);
    // The flip rewrites the projection already stored in the builtin values, which is why the
    // matrix is set first. The x of the projection params carries the sign: -1 while flipped, 1
    // otherwise.
    device.SetInvertProjectionMatrix(true);
    EXPECT_EQ(values.GetVector(kShaderVecProjectionParams).x, -1.0f);
    EXPECT_EQ(values.GetMatrix(kShaderMatProj)[5], -2.0f);
    EXPECT_EQ(values.GetMatrix(kShaderMatProj)[13], -3.0f);
    device.SetInvertProjectionMatrix(true); // unchanged: nothing happens
    // Negating again on the repeated call would have brought back 2.
    EXPECT_EQ(values.GetMatrix(kShaderMatProj)[5], -2.0f);
    // Turning the flag off negates the y row once more, so -2 returns to 2 without the matrix
    // being set again.
    device.SetInvertProjectionMatrix(false);
    EXPECT_EQ(values.GetVector(kShaderVecProjectionParams).x, 1.0f);
    EXPECT_EQ(values.GetMatrix(kShaderMatProj)[5], 2.0f);
}

TEST(GfxDevice, DeviceProjectionMapsDepthToZeroToW)
{
    // A perspective matrix in column-major order, where clip z is -z - 2 and w is -z. A point at z
    // = -1 gets -1 / 1 = -1, the near end of a -1 to 1 depth range.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, -2, 0};
    float same[16];
    std::copy(m, m + 16, same);
    // With the first flag true the matrix must come back untouched, so it works on a copy and m
    // stays available as the reference.
    GfxDevice::CalculateDeviceProjectionMatrix(same, true, true);
    EXPECT_TRUE(std::equal(m, m + 16, same));
    // The new z row is the average of the z and w rows. The point at z = -1 now has clip z 1 - 1 =
    // 0, while very distant points still approach 1, so depth runs from 0 to w.
    GfxDevice::CalculateDeviceProjectionMatrix(m, false, true);
    EXPECT_EQ(m[5], -1.0f);   // y row negated
    EXPECT_EQ(m[10], -1.0f);  // (−1 + −1) / 2
    EXPECT_EQ(m[14], -1.0f);  // (−2 + 0) / 2
}

TEST(GfxDevice, VertexLightsBecomeBuiltinValues)
{
    RecordingGfxDevice device;
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // A slot that was never set already holds a usable value. Its w is 0, as for a directional
    // light.
    EXPECT_EQ(values.GetVector(kShaderVecLightPosition0 + 3), Vector4f(1, 0, 0, 0));

    GfxVertexLight spot;
    spot.position[0] = 1;
    spot.position[1] = 2;
    spot.position[2] = 3;
    spot.spotDirection[2] = 1;
    // The range reaches the shader squared, as atten.w = 2 * 2 = 4, while quadAtten is passed
    // through as atten.z.
    spot.range = 2;
    spot.quadAtten = 0.5f;
    // This is the full cone angle in degrees. Half of it, 30 degrees or pi / 6, gives the outer
    // cosine 0.866 in atten.x.
    spot.spotAngle = 60;
    device.SetLight(1, spot);
    const double pi = 3.14159265358979;
    Vector4f atten = values.GetVector(kShaderVecLightAtten0 + 1);
    EXPECT_NEAR(atten.x, std::cos(pi / 6), 1e-6);
    // The inner cone is half as wide, 15 degrees, so this is 1 / (0.9659 - 0.8660), about 10.01.
    // Dividing by a difference near 0.1 magnifies rounding about a hundredfold, hence the looser
    // tolerance than for atten.x.
    EXPECT_NEAR(atten.y, 1.0 / (std::cos(pi / 12) - std::cos(pi / 6)), 1e-3);
    EXPECT_EQ(atten.z, 0.5f);
    EXPECT_EQ(atten.w, 4.0f);
    EXPECT_EQ(values.GetVector(kShaderVecLightPosition0 + 1), Vector4f(1, 2, 3, 1));
    // The spot direction is stored negated: (0, 0, 1) becomes (0, 0, -1).
    EXPECT_EQ(values.GetVector(kShaderVecLightSpotDirection0 + 1), Vector4f(0, 0, -1, 0));

    GfxVertexLight point = spot;
    // An angle of 0 means the light has no cone. The leftover spotDirection is then ignored in
    // favour of a fixed (0, 0, 1), and the cosine limit is -1, which no angle falls below.
    point.spotAngle = 0;
    device.SetLight(2, point);
    EXPECT_EQ(values.GetVector(kShaderVecLightSpotDirection0 + 2), Vector4f(0, 0, 1, 0));
    EXPECT_EQ(values.GetVector(kShaderVecLightAtten0 + 2).x, -1.0f);

    GfxVertexLight directional = point;
    // For a directional light the position holds a direction. It is stored negated with w = 0, so
    // (1, 2, 3) becomes (-1, -2, -3, 0) and replaces the default seen in slot 3 at the start.
    directional.type = kLightDirectional;
    device.SetLight(3, directional);
    EXPECT_EQ(values.GetVector(kShaderVecLightPosition0 + 3), Vector4f(-1, -2, -3, 0));
}

TEST(GfxDeviceStats, ScreenParamsKeepOptionalValuesGivenAsMinusOne)
{
    GfxDeviceStats stats;
    stats.SetScreenParams(100, 50, 2, 3, 1, 4);
    // Width and height are replaced, but each -1 leaves the earlier value standing, so 2, 3, 1 and
    // 4 still apply.
    stats.SetScreenParams(10, 10, -1, -1, -1, -1);
    EXPECT_EQ(stats.GetMemory().screenBackBPP, 2);
    EXPECT_EQ(stats.GetMemory().screenAA, 4);
    // The 3 counts once per pixel, while 2 and 1 are multiplied by the 4 samples: 100 * (3 + 4 *
    // 3) = 1500 bytes.
    EXPECT_EQ(stats.GetMemory().screenBytes, 10 * 10 * (3 + 4 * (2 + 1)));
}

TEST(GfxDevice, MisusesReportTheirMessages)
{
    RecordingGfxDevice device;
    LogCapture log;
    GfxRecordedValue ref;
    // Despite its name, the recording device does not support the Record calls. Each of the two
    // only reports the same message, which is why the count below is 2.
    device.RecordSetBlendState(nullptr, ref, nullptr);
    device.RecordSetColor(nullptr, nullptr);
    EXPECT_EQ(log.CountContaining("GfxDevice does not support recording"), 2u);
    GpuProgramFogVariants* programs[kShaderTypeCount] = {};
    device.SetShadersMainThread(programs, nullptr);
    EXPECT_TRUE(log.Contains("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"));
    // Shape 7 is not a known one; the next test draws shapes 0 and 1.
    device.ImmediateShape(0, 0, 0, 1, 7);
    EXPECT_TRUE(log.Contains("Unknown ImmediateShape"));

    device.ImmediateBegin(kPrimitiveTriangles);
    // A vertex takes the texture coordinates current when it is issued, so they have to be set
    // before ImmediateVertex.
    device.ImmediateTexCoord(0, 0.5f, 0.5f, 0);
    // Units run from 0 to 7. Unit 8 must be rejected, not clamped to the last unit; clamping would
    // leave 9 in texCoords[7] instead of 0.
    device.ImmediateTexCoord(8, 9, 9, 9);
    device.ImmediateVertex(0, 0, 0);
    device.ImmediateEnd();
    EXPECT_TRUE(log.Contains("Invalid unit for texcoord"));
    EXPECT_EQ(device.GetLastImmediateVertices()[0].texCoords[0][0], 0.5f);
    EXPECT_EQ(device.GetLastImmediateVertices()[0].texCoords[7][0], 0.0f);
}

TEST(GfxDevice, ImmediateShapesDrawCubeQuadsAndSphereTriangles)
{
    RecordingGfxDevice device;
    // The size is half the edge length. Six faces of four corners make 24 vertices, and each
    // corner lies 0.5 from the centre on each axis, so the three distances add up to exactly 1.5.
    device.ImmediateShape(1, 2, 3, 0.5f, 0);
    EXPECT_EQ(device.GetLastImmediateMode(), kPrimitiveQuads);
    ASSERT_EQ(device.GetLastImmediateVertices().size(), 24u);
    for (const auto& v : device.GetLastImmediateVertices())
        EXPECT_EQ(std::fabs(v.vertex[0] - 1) + std::fabs(v.vertex[1] - 2) + std::fabs(v.vertex[2] - 3), 1.5f);

    // Centred on the origin, so a vertex's own length is its distance from the centre. Size 2
    // scales the sphere's radius to about 2.5168.
    device.ImmediateShape(0, 0, 0, 2, 1);
    EXPECT_EQ(device.GetLastImmediateMode(), kPrimitiveTriangles);
    // Whole triangles only; a remainder would leave the last one incomplete.
    ASSERT_EQ(device.GetLastImmediateVertices().size() % 3, 0u);
    for (const auto& v : device.GetLastImmediateVertices())
    {
        EXPECT_NEAR(std::sqrt(v.vertex[0] * v.vertex[0] + v.vertex[1] * v.vertex[1] + v.vertex[2] * v.vertex[2]),
                    2 * 1.258408, 1e-4);
        EXPECT_EQ(v.normal[0], 0.0f);
    }
}

TEST(GfxDevice, RenderTargetsWithFlagsActLikeRenderTargets)
{
    RecordingGfxDevice device;
    RenderSurfaceHandle color = device.CreateRenderColorSurface(TextureID(), 4, 4, 1, 0, kTexDim2D, RenderTextureFormat(0), 0);
    RenderSurfaceHandle depth = device.CreateRenderDepthSurface(TextureID(), 4, 4, 1, kTexDim2D, DepthBufferFormat(0), 0);
    EXPECT_EQ(color->colorSurface, 1);
    // Creating the surfaces may leave entries in the log, and exactly one call is expected below.
    device.ClearCalls();
    // The flags cause no call of their own: the request arrives as a plain SetRenderTargets, and
    // the device remembers the surfaces as its active ones.
    device.SetRenderTargetsWithFlags(1, &color, depth, 0, 0, 0xFF);
    ASSERT_EQ(device.GetCalls().size(), 1u);
    EXPECT_EQ(device.GetCalls()[0].name, "SetRenderTargets");
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), color);
    EXPECT_EQ(device.GetActiveRenderDepthSurface(), depth);
    // The handle is taken by reference and reset, so the caller is not left with a dangling one.
    device.DestroyRenderSurface(color);
    EXPECT_EQ(color, nullptr);
}

TEST(GfxDevice, CurrentAndRealDeviceAccessors)
{
    // Relies on earlier tests in the process having withdrawn their devices.
    EXPECT_FALSE(HasGfxDevice());
    DestroyRealGfxDevice(); // none set: nothing happens
    {
        CurrentDevice current;
        EXPECT_TRUE(HasGfxDevice());
        EXPECT_EQ(&GetRealGfxDevice(), &current.device);
        // The free function forwards to the current device, so both expressions must name the same
        // object, not equal copies.
        EXPECT_EQ(&GetBuiltinParamValues(), &current.device.GetBuiltinParamValues());
    }
    EXPECT_FALSE(HasGfxDevice());
}

TEST(GfxDevice, InitializeCreatesTheDeviceOfTheChosenInterface)
{
    // The maker returns a new device that DestroyGfxDevice later takes down. It has to be
    // registered, and the interface chosen, before InitializeGfxDevice runs.
    RegisterGfxDeviceMaker(kGfxRendererOpenGLES30, [] { return static_cast<GfxDevice*>(new RecordingGfxDevice()); });
    SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
    EXPECT_TRUE(InitializeGfxDevice());
    ASSERT_TRUE(HasGfxDevice());
    EXPECT_EQ(GetGfxDevice().GetRenderer(), kGfxRendererOpenGLES30);
    // Must happen before the failing case, or HasGfxDevice would still report this first device
    // there.
    DestroyGfxDevice();

    // The number 7 names no interface that can be initialized. The failure must be reported and
    // must leave no device set.
    SetSelectedRenderingAPI(RenderingAPI(7));
    EXPECT_FALSE(InitializeGfxDevice());
    EXPECT_FALSE(HasGfxDevice());
    // The null kind creates no device.
    EXPECT_EQ(CreateRealGfxDevice(kGfxRendererNull, false), nullptr);
    // The maker table outlives the test, so the entry is cleared to keep later tests from getting
    // a recording device.
    RegisterGfxDeviceMaker(kGfxRendererOpenGLES30, nullptr);
}

TEST(GfxDevice, ModuleStartsTheShaderGlobalsAndShutsTheDeviceDown)
{
    static const EngineModule* const kModules[] = {&kGfxDeviceModule};
    ASSERT_TRUE(StartEngineModules(kModules, 1));
    // Writing a global property directly after start-up shows that the global sheet is ready for
    // use.
    GetGlobalProperties().SetFloat(0, 1.0f);
    // There is no matching delete here: shutting the modules down takes the current device away,
    // and GetGfxDevice falls back to the null device.
    SetGfxDevice(new RecordingGfxDevice());
    ShutdownEngineModules();
    EXPECT_EQ(&GetGfxDevice(), &GetNullGfxDevice());
    EXPECT_FALSE(HasGfxDevice());
    EXPECT_EQ(std::string(kGfxDeviceModule.name), "GfxDevice");
}

TEST(GfxDevice, ThePlayerSeesTheCurrentDevice)
{
    EXPECT_FALSE(HasGfxDevice());
    {
        CurrentDevice current;
        ASSERT_TRUE(HasGfxDevice());
        // The player reaches the device only through this interface, so the calls below must
        // arrive in the current device's log.
        IGfxDevice& player = GetIGfxDevice();
        current.device.ClearCalls();
        player.BeginFrame();
        EXPECT_TRUE(player.IsInsideFrame());
        player.EndFrame();
        player.PresentFrame();
        // Room for a 2 by 2 image at 4 bytes per pixel.
        uint8_t pixels[16];
        EXPECT_TRUE(player.ReadbackImage(pixels, 0, 0, 2, 2));
        // ReadbackImage arrives as CaptureScreenshot, and the IsInsideFrame query between
        // BeginFrame and EndFrame leaves no entry.
        EXPECT_EQ(current.device.GetCallNames(),
                  (std::vector<std::string>{"BeginFrame", "EndFrame", "PresentFrame", "CaptureScreenshot"}));
        EXPECT_STREQ(player.GetGpuNotSupportedReason(), "");
        current.device.SetValidState(false);
        EXPECT_FALSE(player.IsValidState());
    }
    EXPECT_FALSE(HasGfxDevice());
}

TEST(GfxDevice, LiveBufferListFollowsCreationAndLoss)
{
    RecordingGfxDevice device;
    VBO* a = device.CreateVBO();
    VBO* b = device.CreateVBO();
    EXPECT_EQ(device.GetLiveVBOCount(), 2);
    device.ClearCalls();
    // Walks the list of live buffers, so each of the two logs one call.
    device.MarkAllVBOsLost();
    EXPECT_EQ(device.CountCalls("VBO::MarkBuffersLost"), 2u);
    EXPECT_TRUE(a->IsVertexBufferLost());
    // Restores the lost buffers and recreates the dynamic buffer once. The dynamic buffer is not
    // part of the live count, which was 2 for a and b alone.
    device.ReloadResources();
    EXPECT_FALSE(a->IsVertexBufferLost());
    EXPECT_EQ(device.CountCalls("DynamicVBO::Recreate"), 1u);
    device.DeleteVBO(a);
    EXPECT_EQ(device.GetLiveVBOCount(), 1);
    delete b; // a buffer deleted directly unlinks itself
    EXPECT_EQ(device.GetLiveVBOCount(), 0);
}

TEST(GfxDevice, NativeRenderCallbacksAreBracketedByExternalAccess)
{
    CurrentDevice current;
    // Static, so the lambda can write it without a capture. The starting value -1 cannot be
    // mistaken for event 42.
    static int seen = -1;
    NativeRenderCallback callback = [](int eventID) { seen = eventID; };
    RegisterNativeRenderCallback(callback);
    current.device.ClearCalls();
    current.device.RunNativeRenderCallbacks(42);
    // Registration lasts beyond the device, so the callback is removed before the test ends.
    UnregisterNativeRenderCallback(callback);
    EXPECT_EQ(seen, 42);
    // PrepareExternalAccess and FinishExternalAccess both invalidate the state.
    EXPECT_EQ(current.device.CountCalls("InvalidateState"), 2u);
}

TEST(NullGfxDevice, StandsWheneverNoDeviceIsSetAndIsNeverARealOne)
{
    // GetGfxDevice gives a device even when none was set, so only HasGfxDevice tells whether a
    // real one exists.
    EXPECT_EQ(&GetGfxDevice(), &GetNullGfxDevice());
    EXPECT_FALSE(HasGfxDevice());
    SetGfxDevice(&GetNullGfxDevice()); // setting it is setting none
    EXPECT_FALSE(HasGfxDevice());
    {
        CurrentDevice current;
        EXPECT_EQ(&GetGfxDevice(), &current.device);
    }
    EXPECT_EQ(&GetGfxDevice(), &GetNullGfxDevice());
    EXPECT_EQ(GetGfxDevice().GetRenderer(), kGfxRendererNull);
}

TEST(NullGfxDevice, AnswersWhatWasSetAndCreatesNothing)
{
    // This one object is shared by the whole process and keeps what is set on it, which is why
    // wireframe is switched off again below.
    GfxDevice& device = GetNullGfxDevice();
    device.SetViewport(1, 2, 30, 40);
    device.SetScissorRect(5, 6, 7, 8);
    int viewport[4], scissor[4];
    device.GetViewport(viewport);
    device.GetScissorRect(scissor);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{1, 2, 30, 40}));
    EXPECT_EQ(std::vector<int>(scissor, scissor + 4), (std::vector<int>{5, 6, 7, 8}));
    // No separate enable call was made: setting a rectangle turns scissoring on.
    EXPECT_TRUE(device.IsScissorEnabled());
    device.DisableScissor();
    EXPECT_FALSE(device.IsScissorEnabled());
    device.SetWireframe(true);
    EXPECT_TRUE(device.GetWireframe());
    device.SetWireframe(false);

    // Interned states: the same description gives the same record.
    GfxBlendState blend;
    EXPECT_EQ(device.CreateBlendState(blend), device.CreateBlendState(blend));
    // Nothing is made on a GPU: no surfaces, programs or chunks; a buffer takes its data and draws nothing.
    EXPECT_EQ(device.CreateRenderColorSurface(TextureID(), 4, 4, 1, 0, kTexDim2D, RenderTextureFormat(0), 0), nullptr);
    CreateGpuProgramOutput output;
    EXPECT_EQ(device.CreateGpuProgram(EngineString("!!GLES3"), output), nullptr);
    // Both pointers start as some non-null address, so the check below can tell that a refused
    // GetChunk cleared the vertex pointer rather than left it alone.
    void* vertices = &device;
    void* indices = &device;
    EXPECT_FALSE(device.GetDynamicVBO().GetChunk(1, 4, 6, DynamicVBO::kDrawTriangleStrip, &vertices, &indices));
    EXPECT_EQ(vertices, nullptr);
    // Unlike surfaces and programs, a buffer object is really created and joins the live list, so
    // it also has to be deleted.
    VBO* vbo = device.CreateVBO();
    ASSERT_NE(vbo, nullptr);
    EXPECT_EQ(device.GetLiveVBOCount(), 1);
    device.DeleteVBO(vbo);
    EXPECT_EQ(device.GetLiveVBOCount(), 0);
    EXPECT_EQ(int(device.GetDefaultRTFormat()), 7);
    EXPECT_EQ(int(device.GetDefaultHDRRTFormat()), 9);
}

// The null and the recording device answer the Value calls of the command list through one catch-all and
// their own overloads: what the base device keeps for every device (target flags, the projection's flip,
// the inverse scale, the frame statistics) must survive that.
TEST(GfxDevice, TheNullAndTheRecordingDeviceKeepWhatTheBaseDeviceKeeps)
{
    RecordingGfxDevice recording;
    NullGfxDevice null;
    // The casts give both list elements the common base type, which the braced list needs; the
    // calls then go through GfxDevice.
    for (GfxDevice* device : {static_cast<GfxDevice*>(&recording), static_cast<GfxDevice*>(&null)})
    {
        SCOPED_TRACE(device == &null ? "null" : "recording");
        device->SetCurrentTargetFlags(5);
        EXPECT_EQ(device->GetCurrentTargetFlags(), 5);
        device->SetInvertProjectionMatrix(true);
        EXPECT_TRUE(device->GetInvertProjectionMatrix());
        EXPECT_EQ(device->GetBuiltinParamValues().GetVector(kShaderVecProjectionParams).x, -1.0f);
        device->SetInverseScale(0.25f);
        EXPECT_EQ(device->GetBuiltinParamValues().GetScale().w, 0.25f);

        // The first argument is the triangle count. Saving must come before the reset: the reset
        // brings 12 down to 0, and restoring brings the saved 12 back.
        device->GetFrameStats().AddToDraw(12, 4, 36);
        device->SaveStats();
        device->ResetFrameStats();
        EXPECT_EQ(device->GetFrameStats().GetDraw().triangles, 0);
        device->RestoreStats();
        EXPECT_EQ(device->GetFrameStats().GetDraw().triangles, 12);

        // A call neither keeps anything for answers the neutral value.
        EXPECT_FALSE(device->SetOptionB(1));
        device->BeginFrame();
        EXPECT_TRUE(device->IsInsideFrame());
        device->EndFrame();
        EXPECT_FALSE(device->IsInsideFrame());
    }
}

// Every Value call reaches the record as its command carries it, those nothing else keeps included.
TEST(GfxDevice, TheRecordingDeviceRecordsEveryValueCallOfTheList)
{
    RecordingGfxDevice device;
    device.ClearCalls();
    device.SetConstantBufferInfo(3, 64);
    device.SetCurrentTargetFlags(2);
    device.ImmediateBegin(kPrimitiveTriangles);
    device.ImmediateVertex(1, 2, 3);
    device.CreateComputeBuffer(ComputeBufferID(7), 10, 16, 1);
    // One line per call, in call order. The buffer id prints as its plain number, and the
    // primitive type as its integer value, which is computed here so that the text follows the
    // enum.
    EXPECT_EQ(device.Dump(), "SetConstantBufferInfo(3, 64)\n"
                             "SetCurrentTargetFlags(2)\n"
                             "ImmediateBegin(" + std::to_string(int(kPrimitiveTriangles)) + ")\n"
                             "ImmediateVertex(1, 2, 3)\n"
                             "CreateComputeBuffer(7, 10, 16, 1)\n");
}
