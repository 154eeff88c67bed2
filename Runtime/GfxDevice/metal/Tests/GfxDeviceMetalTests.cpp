/*
 * The tests drive a Metal GfxDevice through its public calls and check what came out: the encoder
 * calls recorded by the test shell, the descriptors kept in the state caches, texture bytes, draw
 * counts and log text. The MetalDeviceTest fixture supplies the shell, the device and the back
 * buffer surfaces. Tests that draw or grab work between PrepareFrame and CommitFrame, and they
 * switch recording on before the calls they want to see. State such as targets, projection
 * inversion and meshes is put back or released before a test ends, because surfaces must not be
 * destroyed while bound.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalStateCaches.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/GfxDevice/metal/Tests/MetalDeviceTestSetup.h"
#include "Runtime/GfxDevice/metal/VBOMetal.h"
#include "Runtime/Pixels/ImageReference.h"

namespace
{
// The identity matrix equals its own transpose, so it reads the same whether a consumer takes the
// 16 floats by rows or by columns.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A small triangle mesh: positions only, stride 12.
VBO* MakeMesh(GfxDevice& device, uint32_t vertexCount, const std::vector<uint16_t>& indices)
{
    // Every position is zero, since the tests that draw this mesh look at calls, states and counts
    // and not at its shape. Three vertices give 9 floats, 36 bytes. The vector is local, so the
    // pointer put into data.buffer is valid only until this function returns.
    std::vector<float> positions(vertexCount * 3, 0.0f);
    VertexBufferData data;
    data.channels[0].dimension = 3;
    data.streams[0].channelMask = 1;
    data.streams[0].stride = 12;
    data.buffer = reinterpret_cast<uint8_t*>(positions.data());
    data.bufferSize = uint32_t(positions.size() * 4);
    data.vertexCount = vertexCount;
    VBO* vbo = device.CreateVBO();
    vbo->UpdateVertexData(data);
    IndexBufferData index;
    index.indices = indices.data();
    index.count = uint32_t(indices.size());
    vbo->UpdateIndexData(index);
    // The caller owns the mesh and gives it back with DeleteVBO on the same device before the
    // frame is committed.
    return vbo;
}

// Binds the one channel that MakeMesh fills, so a draw with these channels needs no substitute
// data. The pipeline test adds colour to a copy of it to force exactly that substitution.
ChannelBindings PositionOnly()
{
    ChannelBindings channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    return channels;
}

// Returns the recorded calls that begin with the prefix, in the order they were made. The rfind
// from position 0 can match only at the start of the string, so "drawPrimitives" does not pick up
// "drawIndexedPrimitives". The result covers everything since recording began or was last cleared,
// so tests clear the record when they want to count one step alone.
std::vector<std::string> Calls(MetalTestShell& shell, const char* prefix)
{
    std::vector<std::string> out;
    for (const std::string& call : MetalRecordedCalls(*shell.device))
        if (call.rfind(prefix, 0) == 0)
            out.push_back(call);
    return out;
}

// The capabilities are read from a global, which the fixture's device has filled in by the time
// the body runs. Other tests lean on these numbers: the 4096 limit decides when an upload becomes
// a placeholder, and 16 is the ceiling for sampler anisotropy.
TEST_F(MetalDeviceTest, CapabilitiesAreTheDevicesFixedValues)
{
    EXPECT_EQ(gGraphicsCaps.maxTextureSize, 4096);
    EXPECT_EQ(gGraphicsCaps.maxTexUnits, 16);
    EXPECT_EQ(gGraphicsCaps.maxMRTs, 4);
    EXPECT_EQ(gGraphicsCaps.maxAnisoLevel, 16);
    EXPECT_EQ(gGraphicsCaps.videoMemoryMB, 128.0f);
    EXPECT_EQ(gGraphicsCaps.vendorString, "Apple");
    EXPECT_FALSE(gGraphicsCaps.supportsTextureFormat[9]);
    EXPECT_TRUE(gGraphicsCaps.supportsTextureFormat[45]);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererMetal);
    EXPECT_FALSE(device->UsesOpenGLTextureCoords());
}

TEST_F(MetalDeviceTest, AClearAfterATargetSwitchIsThePassLoadActionAndReadsBack)
{
    MetalSetRecording(*shell.device, true);
    PrepareFrame();
    device->BeginFrame();
    EXPECT_EQ(shell.framesStarted, 1);
    const float red[4] = {1, 0, 0, 1};
    // Clear is the first work after the targets are set, so it can be folded into the pass as a
    // load action and no draw is needed for it. Colour and depth are named in the flags and become
    // clear; stencil is not named.
    device->Clear(kGfxClearColor | kGfxClearDepth, red, 1.0f, 0);
    // The stencil was neither cleared nor loaded: the back buffer's hint let it be dropped.
    EXPECT_EQ(Calls(shell, "renderCommandEncoderWithDescriptor"),
              std::vector<std::string>{"renderCommandEncoderWithDescriptor color0=clear/store depth=clear/store "
                                       "stencil=dontCare/store"});
    // Four by two pixels at 4 bytes each make 32 bytes, and the loop below steps through them one
    // pixel at a time.
    std::vector<uint8_t> pixels(4 * 4 * 2);
    ASSERT_TRUE(device->CaptureScreenshot(0, 0, 4, 2, pixels.data()));
    // The outer parentheses around the vectors keep the commas inside the braces from being taken
    // as separate macro arguments.
    for (size_t i = 0; i < pixels.size(); i += 4)
        EXPECT_EQ((std::vector<uint8_t>(pixels.begin() + long(i), pixels.begin() + long(i) + 4)),
                  (std::vector<uint8_t>{255, 0, 0, 255}));
    // After the readback the next pass loads what is there.
    MetalClearRecordedCalls(*shell.device);
    device->Clear(kGfxClearDepth, red, 1.0f, 0);
    device->EndFrame();
    device->PresentFrame();
    EXPECT_EQ(shell.presents, 1);
    CommitFrame();
}

TEST_F(MetalDeviceTest, TheSameTargetsTwiceKeepThePassAndDiscardedContentsLoadAsDontCare)
{
    PrepareFrame();
    RenderSurfaceHandle color[1] = {backColor};
    auto* rt = static_cast<RenderSurfaceMetal*>(device->CreateRenderColorSurface(TextureID(9001), 8, 8, 1, 0, kTexDim2D,
                                                                                  RenderTextureFormat(0), 0));
    RenderSurfaceHandle rtHandle[1] = {rt};
    // The stored face is the clamped 5 and not the 9 passed in. That is why the later call with
    // face 5 counts as the same target and leaves the open pass alone.
    device->SetRenderTargets(1, rtHandle, nullptr, 0, 9); // face clamped to 5
    EXPECT_EQ(device->GetRenderTargetState().face, 5);
    MetalSetRecording(*shell.device, true);
    device->EnsureRenderPass();
    device->SetRenderTargets(1, rtHandle, nullptr, 0, 5);
    EXPECT_EQ(device->GetEncoderState(), 1); // unchanged targets: the pass stays open
    // The render target is unbound before its contents are discarded, then bound again, so that a
    // new pass has to choose a load action for it. Nothing is drawn to the back buffer in between.
    device->SetRenderTargets(1, color, backDepth, 0, 0);
    RenderSurfaceHandle handle = rt;
    device->DiscardContents(handle);
    device->SetRenderTargets(1, rtHandle, nullptr, 0, 0);
    device->EnsureRenderPass();
    const auto passes = Calls(shell, "renderCommandEncoderWithDescriptor");
    // One pass comes from each EnsureRenderPass call. The switch to the back buffer opened none,
    // which shows that setting targets alone does not start an encoder.
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[1], "renderCommandEncoderWithDescriptor color0=dontCare/store");
    // The back buffer is bound again first, so the surface is not a current target when it is
    // destroyed. DestroyRenderSurface sets the handle it is given to null, which is why it gets a
    // variable.
    device->SetRenderTargets(1, color, backDepth, 0, 0);
    device->DestroyRenderSurface(handle);
    EXPECT_EQ(handle, nullptr);
    CommitFrame();
}

TEST_F(MetalDeviceTest, AMultisampledTargetAlwaysResolvesAndResolveSurfaceShowsTheResolveTexture)
{
    PrepareFrame();
    auto* ms = static_cast<RenderSurfaceMetal*>(
        device->CreateRenderColorSurface(TextureID(9002), 8, 8, 4, 0, kTexDim2D, RenderTextureFormat(0), 0));
    ms->storeAction = 1; // contents not needed: a multisampled target resolves all the same
    // With 4 samples the surface has two textures: texture is the multisampled one that is drawn
    // to, and second is the single-sample one that receives the resolve.
    ASSERT_TRUE(ms->texture && ms->second);
    EXPECT_EQ(ms->texture->textureType(), MTLTextureType2DMultisample);
    EXPECT_EQ(ms->second->sampleCount(), 1u);
    // Before any resolve the id leads to the multisampled texture, not to the resolved one.
    EXPECT_EQ(GetMetalNativeTexture(TextureID(9002)), ms->texture);
    MetalSetRecording(*shell.device, true);
    RenderSurfaceHandle handles[1] = {ms};
    device->SetRenderTargets(1, handles, nullptr, 0, 0);
    const float green[4] = {0, 1, 0, 1};
    device->Clear(kGfxClearColor, green, 1.0f, 0);
    // The expected store action is resolve even though storeAction was set to 1 above, so the
    // surface's hint does not override the resolve. back() needs at least one recorded pass, which
    // the clear has just opened.
    EXPECT_EQ(Calls(shell, "renderCommandEncoderWithDescriptor").back(),
              "renderCommandEncoderWithDescriptor color0=clear/resolve");
    auto* plain = static_cast<RenderSurfaceMetal*>(
        device->CreateRenderColorSurface(TextureID(9003), 8, 8, 1, 0, kTexDim2D, RenderTextureFormat(0), 0));
    device->ResolveColorSurface(ms, plain);
    // The resolve copies no pixels into the plain surface's texture here: its id now leads to the
    // very texture object that ms holds as second. Code that looks up the id after a resolve must
    // therefore expect a different texture than the one the surface was created with.
    EXPECT_EQ(GetMetalNativeTexture(TextureID(9003)), ms->second);
    RenderSurfaceHandle back[1] = {backColor};
    device->SetRenderTargets(1, back, backDepth, 0, 0);
    RenderSurfaceHandle a = ms, b = plain;
    device->DestroyRenderSurface(a);
    device->DestroyRenderSurface(b);
    // The shell's own surfaces are left alone.
    RenderSurfaceHandle shellOwned = backColor;
    device->DestroyRenderSurface(shellOwned);
    // For a surface owned by the shell the handle is not set to null, unlike the handle of a
    // surface made by CreateRenderColorSurface.
    EXPECT_EQ(shellOwned, backColor);
    CommitFrame();
}

TEST_F(MetalDeviceTest, DepthStencilStatesSwapFacesWhenInvertedAndCountTheirLabels)
{
    PrepareFrame();
    GfxStencilState stencilDescription;
    // Only the front face gets a real comparison; the back stays at 0, which produces no
    // descriptor for that face. The lopsided setup makes a swap visible: upright it is front Equal
    // and back none, inverted it is front none and back Equal.
    stencilDescription.stencilFuncFront = kFuncEqual;
    stencilDescription.stencilFuncBack = CompareFunction(0);
    const DeviceStencilState* stencil = device->CreateStencilState(stencilDescription);
    const DeviceDepthState* depth = device->CreateDepthState(GfxDepthState{true, kFuncLess});
    EXPECT_EQ(device->CreateDepthState(GfxDepthState{true, kFuncLess}), depth); // interned
    VBO* mesh = MakeMesh(*device, 3, {0, 1, 2});
    // The draw is needed after each change because the combined depth and stencil object is looked
    // up when drawing, not when a state is set.
    auto draw = [&] { mesh->DrawVBO(PositionOnly(), 0, 3, kPrimitiveTriangles, 0, 3); };
    device->SetDepthState(depth);
    draw(); // DepthState_#0: no stencil
    device->SetStencilState(stencil, 1);
    draw(); // #1
    device->SetInvertProjectionMatrix(true);
    draw(); // #2, faces swapped
    const MTLDepthStencilDescriptor& inverted = MetalDepthStencilDescriptor(*device->GetCurrentDepthStencil());
    // Labels count from 0 in order of creation, so the third distinct combination carries #2 and
    // the cache holds 3 entries. Inversion is thus part of what tells entries apart, although the
    // depth and stencil states passed in are the same two objects.
    EXPECT_STREQ(inverted.label->UTF8String(), "DepthState_#2");
    ASSERT_NE(inverted.backFaceStencil, nullptr);
    EXPECT_EQ(inverted.frontFaceStencil, nullptr);
    EXPECT_EQ(inverted.backFaceStencil->stencilCompareFunction, MTLCompareFunctionEqual);
    EXPECT_EQ(inverted.depthCompareFunction, MTLCompareFunctionLess);
    EXPECT_EQ(device->GetDepthStencilCacheSize(), 3u);
    // Inversion is device state and outlives the draw, so it is switched back before the frame is
    // committed.
    device->SetInvertProjectionMatrix(false);
    device->DeleteVBO(mesh);
    CommitFrame();
}

TEST_F(MetalDeviceTest, PipelinesFollowTheBlendAndDepthWriteAndSamplersClampAnisotropy)
{
    PrepareFrame();
    VBO* mesh = MakeMesh(*device, 3, {0, 1, 2});
    auto draw = [&] { mesh->DrawVBO(PositionOnly(), 0, 3, kPrimitiveTriangles, 0, 3); };
    GfxBlendState masked;
    masked.renderTargetWriteMask = 7; // the opaque factors, but a mask: blending on to apply it
    device->SetBlendState(device->CreateBlendState(masked), 0.0f);
    device->SetDepthState(device->CreateDepthState(GfxDepthState{true, kFuncLEqual}));
    draw();
    // The descriptor belongs to the pipeline that the last draw selected, so it has to be read
    // before another draw selects a different one.
    const MTLRenderPipelineDescriptor& d = MetalPipelineDescriptor(*device->GetCurrentPipeline());
    ASSERT_NE(d.colorAttachments().objectAtIndexedSubscript(0), nullptr);
    EXPECT_TRUE(d.colorAttachments().objectAtIndexedSubscript(0)->blendingEnabled);
    EXPECT_EQ(d.colorAttachments().objectAtIndexedSubscript(0)->writeMask, 7u);
    EXPECT_EQ(d.depthAttachmentPixelFormat, MTLPixelFormatDepth32Float);
    EXPECT_EQ(d.stencilAttachmentPixelFormat, MTLPixelFormatStencil8);
    // Only the depth-write flag differs: a second entry of the same descriptor.
    device->SetDepthState(device->CreateDepthState(GfxDepthState{false, kFuncLEqual}));
    draw();
    EXPECT_EQ(device->GetPipelineCacheSize(), 2u);

    // A layout without colour reads the white buffer when colour is bound.
    ChannelBindings withColor = PositionOnly();
    withColor.Bind(kShaderChannelColor, kVertexCompColor);
    // The mesh has no colour data, yet the draw must still give attribute 1 something to fetch.
    // The layout points it at buffer 5 with a constant step, so every vertex reads the same four
    // floats instead of running past the end of a small buffer.
    mesh->DrawVBO(withColor, 0, 3, kPrimitiveTriangles, 0, 3);
    const MTLVertexDescriptor& layout = *MetalPipelineDescriptor(*device->GetCurrentPipeline()).vertexDescriptor;
    ASSERT_NE(layout.attributes().objectAtIndexedSubscript(1), nullptr);
    EXPECT_EQ(layout.attributes().objectAtIndexedSubscript(1)->format, MTLVertexFormatFloat4);
    EXPECT_EQ(layout.attributes().objectAtIndexedSubscript(1)->bufferIndex, 5u);
    ASSERT_NE(layout.layouts().objectAtIndexedSubscript(5), nullptr);
    EXPECT_EQ(layout.layouts().objectAtIndexedSubscript(5)->stepFunction, MTLVertexStepFunctionConstant);

    struct Aniso
    {
        int level;
        uint32_t expected;
    };
    // Metal accepts a maxAnisotropy from 1 to 16, so the requested level is clamped at both ends:
    // 32 becomes 16, 4 stays 4 and 0 becomes 1.
    for (Aniso a : {Aniso{32, 16}, Aniso{4, 4}, Aniso{0, 1}})
    {
        // A new cache for each round means that each sampler is built from its own settings and
        // cannot be an entry left by the round before. The level is the third of the four settings
        // bytes.
        MetalStateCaches caches;
        const uint8_t settings[4] = {1, 0, uint8_t(a.level), 0};
        EXPECT_EQ(MetalSamplerDescriptor(*caches.GetSamplerState(settings)).maxAnisotropy, a.expected) << a.level;
    }
    device->DeleteVBO(mesh);
    CommitFrame();
}

TEST_F(MetalDeviceTest, AFailedPipelineSkipsItsDrawsWithOneError)
{
    PrepareFrame();
    // The capture starts before the programs are created and stays until the end of the test, so
    // the count further down covers the whole sequence.
    LogCapture log;
    // A text whose vertex entry point is not there: the program is not supported, its pipeline fails.
    GpuProgramMetal* broken = CreateGpuProgramMetal("metal_vs\nvertex float4 other() { return float4(0); }\n");
    EXPECT_FALSE(broken->IsSupported());
    GpuProgramMetal* fragment = CreateGpuProgramMetal("metal_fs\nfragment half4 xlatMtlMain() { return half4(1); }\n");
    EXPECT_TRUE(fragment->IsSupported());
    // Slot 1 takes the vertex program and slot 2 the fragment program; the parameter and buffer
    // lists are indexed the same way. The fragment program is a good one, so the failure can only
    // come from the vertex side.
    GpuProgram* programs[kShaderTypeCount] = {nullptr, broken, fragment, nullptr, nullptr, nullptr};
    GpuProgramParameters params;
    const GpuProgramParameters* paramList[kShaderTypeCount] = {nullptr, &params, &params, nullptr, nullptr, nullptr};
    const uint8_t* buffers[kShaderTypeCount] = {};
    device->SetShadersThreadable(0, programs, paramList, buffers);
    VBO* mesh = MakeMesh(*device, 3, {0, 1, 2});
    // The draw counter is compared with its value from before the loop, so earlier draws do not
    // matter. Three attempts must add nothing to it and log one error in total, which means the
    // failed pipeline is remembered and not built and reported again on each draw.
    const uint64_t before = MetalDrawCount(*shell.device);
    for (int i = 0; i < 3; ++i)
        mesh->DrawVBO(PositionOnly(), 0, 3, kPrimitiveTriangles, 0, 3);
    EXPECT_EQ(MetalDrawCount(*shell.device), before);
    EXPECT_EQ(log.CountContaining("their draws are skipped"), 1u);
    EXPECT_TRUE(MetalValidationErrors(*shell.device).empty()); // nothing reached the encoder without a state
    device->DestroyGpuProgram(broken);
    device->DestroyGpuProgram(fragment);
    device->DeleteVBO(mesh);
    CommitFrame();
}

TEST_F(MetalDeviceTest, ADeletedProgramTakesItsPipelinesWithIt)
{
    PrepareFrame();
    const char* text = "metal_vs\nstruct xlatMtlShaderInput { float4 _glesVertex [[attribute(0)]]; };\n"
                       "struct xlatMtlShaderOutput { float4 gl_Position [[position]]; };\n"
                       "struct xlatMtlShaderUniform { float4x4 glstate_matrix_mvp; };\n"
                       "vertex xlatMtlShaderOutput xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]], constant "
                       "xlatMtlShaderUniform& _mtl_u [[buffer(0)]]) { xlatMtlShaderOutput _mtl_o; return _mtl_o; }\n";
    VBO* mesh = MakeMesh(*device, 3, {0, 1, 2});
    GpuProgramMetal* fragment = CreateGpuProgramMetal("metal_fs\nfragment half4 xlatMtlMain() { return half4(1); }\n");
    GpuProgramParameters fragmentParams;
    // Binds the given program with zeroed constants and draws one triangle, which makes the device
    // build or find the pipeline for that program.
    auto drawWith = [&](GpuProgram* program) {
        CreateGpuProgramOutput output;
        // The text is compiled a second time only to fill output with the parameters and channels
        // that the draw needs. The extra program is deleted before it is ever handed to the
        // device, so no pipeline depends on it.
        GpuProgramMetal* reflected = CreateGpuProgramMetal(text, &output);
        delete reflected;
        GpuProgram* programs[kShaderTypeCount] = {nullptr, program, fragment, nullptr, nullptr, nullptr};
        const GpuProgramParameters* params[kShaderTypeCount] = {nullptr, output.GetParams(), &fragmentParams,
                                                                nullptr, nullptr, nullptr};
        // The 16 extra bytes keep the vector non-empty even when the program has no values, so
        // data() points to real storage. The vector lives until the lambda returns and so covers
        // the draw.
        std::vector<uint8_t> values(size_t(output.GetParams()->GetValuesSize()) + 16, 0);
        const uint8_t* buffers[kShaderTypeCount] = {nullptr, values.data(), nullptr, nullptr, nullptr, nullptr};
        device->SetShadersThreadable(0, programs, params, buffers);
        mesh->DrawVBO(*output.GetChannels(), 0, 3, kPrimitiveTriangles, 0, 3);
    };
    GpuProgramMetal* first = CreateGpuProgramMetal(text);
    drawWith(first);
    // The function is kept as an MTLRef and not as a bare address, and is compared after its
    // program has been destroyed.
    const MTLRef<MTLFunction> firstFunction = MetalPipelineDescriptor(*device->GetCurrentPipeline()).vertexFunction;
    EXPECT_EQ(device->GetPipelineCacheSize(), 1u);
    device->DestroyGpuProgram(first);
    // The count falls from 1 to 0 with the program. If the entry stayed, a later program allocated
    // at the same address could match it and draw with the old function.
    EXPECT_EQ(device->GetPipelineCacheSize(), 0u);
    // A new program, perhaps at the same address, gets a pipeline of its own function.
    GpuProgramMetal* second = CreateGpuProgramMetal(text);
    drawWith(second);
    EXPECT_NE(MetalPipelineDescriptor(*device->GetCurrentPipeline()).vertexFunction, firstFunction);
    device->DestroyGpuProgram(second);
    device->DestroyGpuProgram(fragment);
    device->DeleteVBO(mesh);
    CommitFrame();
}

TEST_F(MetalDeviceTest, QuadsAndLongIndexListsAreDrawnInPiecesTheScratchHolds)
{
    PrepareFrame();
    MetalSetRecording(*shell.device, true);
    // 12 000 quads through the mesh's own indices: 10 666 and 1 334 quads.
    std::vector<uint16_t> quadIndices(12000 * 4);
    // The modulo keeps each index below the 40000 vertices of the mesh, and so within 16 bits as
    // well.
    for (size_t i = 0; i < quadIndices.size(); ++i)
        quadIndices[i] = uint16_t(i % 40000);
    VBO* quads = MakeMesh(*device, 40000, quadIndices);
    // Each quad becomes two triangles, so 4 indices turn into 6. 12000 quads need 72000 indices;
    // one piece holds at most 64000, and 10666 quads give 63996 while one more would give 64002.
    // The remaining 1334 quads give 8004.
    quads->DrawVBO(PositionOnly(), 0, uint32_t(quadIndices.size()), kPrimitiveQuads, 0, 40000);
    // 8 indices: two quads, 12 triangle indices.
    quads->DrawVBO(PositionOnly(), 0, 8, kPrimitiveQuads, 0, 8);
    // 70 000 custom triangle indices: 63 996 and 6 004.
    std::vector<uint16_t> custom(70002, 0);
    // 70002 indices are 23334 whole triangles. They split into 63996 and 6006, both divisible by
    // 3, so no triangle is cut between the two draws.
    quads->DrawCustomIndexed(PositionOnly(), custom.data(), 70002, kPrimitiveTriangles, 0, 3, 3);
    const auto draws = Calls(shell, "drawIndexedPrimitives");
    ASSERT_EQ(draws.size(), 5u);
    // The compared lengths reach just past the space after the count, so 63996 cannot match a
    // longer number. What follows the count, such as the offset into the scratch buffer, is left
    // out of the comparison.
    EXPECT_EQ(draws[0].substr(0, 37), "drawIndexedPrimitives triangle 63996 ");
    EXPECT_EQ(draws[1].substr(0, 36), "drawIndexedPrimitives triangle 8004 ");
    EXPECT_EQ(draws[2].substr(0, 34), "drawIndexedPrimitives triangle 12 ");
    EXPECT_EQ(draws[3].substr(0, 37), "drawIndexedPrimitives triangle 63996 ");
    EXPECT_EQ(draws[4].substr(0, 36), "drawIndexedPrimitives triangle 6006 ");
    // 64 000 custom indices take exactly 128 000 bytes.
    uint32_t bytes = 0;
    AllocMetalQuadIndices(64000, bytes);
    EXPECT_EQ(bytes, 128000u);
    EXPECT_GE(GetMetalIndexRings().current->capacity, 131072u);

    // A strip too long for one draw is refused.
    LogCapture log;
    // The triangle list of nearly the same length above is split into two draws, but a strip is
    // not: neighbouring triangles share vertices, so a plain cut would lose those that span it.
    quads->DrawCustomIndexed(PositionOnly(), custom.data(), 70000, kPrimitiveTriangleStripDeprecated, 0, 3, 3);
    EXPECT_TRUE(log.Contains("not drawn"));
    device->DeleteVBO(quads);

    // A Quads chunk of 20 000 quads: two draws from the shared list, the second at its own vertices.
    DynamicVBO& chunks = device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(chunks.GetChunk(1, 80000, 0, DynamicVBO::kDrawQuads, &vertices, &indices));
    chunks.ReleaseChunk(80000, 0);
    MetalClearRecordedCalls(*shell.device);
    // 16-bit indices reach 65536 vertices at most. The first draw takes 98280 / 6 = 16380 quads,
    // which use 65520 vertices, and the other 3620 quads need 21720 indices. Both draws read the
    // shared list from offset 0, so the second has to move its vertex start by 65520 to reach its
    // own quads.
    chunks.DrawChunk(PositionOnly());
    const auto chunkDraws = Calls(shell, "drawIndexedPrimitives");
    ASSERT_EQ(chunkDraws.size(), 2u);
    EXPECT_EQ(chunkDraws[0], "drawIndexedPrimitives triangle 98280 u16 +0");
    EXPECT_EQ(chunkDraws[1], "drawIndexedPrimitives triangle 21720 u16 +0");
    EXPECT_TRUE(MetalValidationErrors(*shell.device).empty());
    CommitFrame();
}

TEST_F(MetalDeviceTest, ConstantBlocksCopyForwardAndRotateAtTheirBufferEnd)
{
    PrepareFrame();
    VBO* mesh = MakeMesh(*device, 3, {0, 1, 2});
    device->SetWorldMatrix(kIdentity);
    mesh->DrawVBO(PositionOnly(), 0, 3, kPrimitiveTriangles, 0, 3);
    const MetalConstantBufferRing& ring = device->GetConstantRing();
    // Fixed-function: 1424 + 80 bytes, rounded to 1536; the next block already holds a copy.
    EXPECT_EQ(ring.blockSize, 1536u);
    const uint32_t first = ring.blockOffset;
    // After a draw blockOffset already stands at the next block, so the block just used lies 1536
    // bytes before it. The two must be equal: a later draw then needs to write only the constants
    // that changed and inherits the others.
    EXPECT_EQ(0, std::memcmp(ring.contents + first, ring.contents + first - 1536, 1536));
    const MTLBuffer* buffer = ring.buffers[ring.index].get();
    // 512 KB hold 341 blocks of 1536 bytes: the 342nd draw starts the next buffer at offset 0.
    for (int i = 0; i < 345; ++i)
        mesh->DrawVBO(PositionOnly(), 0, 3, kPrimitiveTriangles, 0, 3);
    // 341 blocks fill 523776 of the 524288 bytes, and the 512 left over are too few for another.
    // With 346 draws in total the ring has moved on once and stands only a few blocks into the
    // next buffer, well under the limit of 16 checked below.
    EXPECT_NE(ring.buffers[ring.index].get(), buffer);
    EXPECT_LT(ring.blockOffset, 16u * 1536u);
    device->DeleteVBO(mesh);
    CommitFrame();
}

TEST_F(MetalDeviceTest, RingBuffersAreReusedOnlyAfterTheirFrameCompleted)
{
    MetalHoldCompletions(*shell.device, true);
    const MTLBuffer* firstScratch = nullptr;
    const MTLBuffer* firstConstants = nullptr;
    // Frames 1..3 are committed but their handlers wait; frame 4 selects frame 1's rings.
    for (int f = 0; f < 3; ++f)
    {
        // Each frame must take an allocation, because the ring's buffer is compared by address and
        // the first frame has to leave one to compare with.
        PrepareFrame();
        uint32_t bytes = 0;
        AllocMetalQuadIndices(6, bytes);
        if (f == 0)
        {
            firstScratch = GetMetalIndexRings().current->buffer.get();
            firstConstants = device->GetConstantRing().buffers[device->GetConstantRing().index].get();
        }
        CommitFrame();
    }
    PrepareFrame(); // frame 4
    uint32_t bytes = 0;
    AllocMetalQuadIndices(6, bytes);
    // Frame 4 comes round to the ring of frame 1, whose completion has not been reported. The GPU
    // might still be reading that buffer, so the ring must hand out a different one instead of
    // overwriting it.
    EXPECT_NE(GetMetalIndexRings().current->buffer.get(), firstScratch);
    CommitFrame();

    // Now the handlers run late, on their own thread; frame 7 finds frame 4's ring completed.
    MetalHoldCompletions(*shell.device, false);
    MetalDrainCompletions(*shell.device);
    // The hold is lifted and the handlers are drained before the counter is read, since they run
    // on another thread. All four committed frames then count as completed.
    EXPECT_EQ(GetMetalGlobals().completedFrame.load(), 4u);
    // Frames 5 and 6 use up the other two rings, so that the next frame returns to the one frame 4
    // used.
    for (int f = 0; f < 2; ++f)
    {
        PrepareFrame();
        CommitFrame();
    }
    MetalDrainCompletions(*shell.device);
    PrepareFrame(); // frame 7: ring 1, last used by frame 4
    const MTLBuffer* before = GetMetalIndexRings().current->buffer.get();
    AllocMetalQuadIndices(6, bytes);
    // Frame 4 is known to be complete, so the allocation keeps the buffer the ring already had.
    // This is the counterpart of the frame 4 check above, where the buffer had to change.
    EXPECT_EQ(GetMetalIndexRings().current->buffer.get(), before);
    (void)firstConstants;
    CommitFrame();
}

TEST_F(MetalDeviceTest, TexturesUploadSkipLevelsAndReadBackWithTheRowFlip)
{
    PrepareFrame();
    // 2048 x 16 with 12 levels and 3 to skip: only one level is skipped (16 >> 2 is below 8).
    std::vector<uint8_t> chain(2048 * 16 * 4 * 2, 7);
    // The skip count is a request, not a promise: 16 >> 1 is 8 and still allowed, so level 1 at
    // 1024 x 8 becomes the top of the texture.
    device->UploadTexture2D(TextureID(9100), kTexDim2D, chain.data(), int(chain.size()), 2048, 16, TextureFormat(4), 12,
                            0, 3, 0, 0);
    MTLRef<MTLTexture> skipped = GetMetalNativeTexture(TextureID(9100));
    ASSERT_NE(skipped, nullptr);
    EXPECT_EQ(skipped->width(), 1024u);
    EXPECT_EQ(skipped->height(), 8u);
    // 8192 x 8192 with one level: the 1 x 1 placeholder.
    std::vector<uint8_t> huge(4, 0);
    // 8192 is over the 4096 limit and there is no smaller level to fall back on. Only 4 bytes of
    // data are passed, where the full image would take 256 MiB, so the upload must give up before
    // it reads the source at its stated size.
    device->UploadTexture2D(TextureID(9101), kTexDim2D, huge.data(), 4, 8192, 8192, TextureFormat(4), 1, 0, 0, 0, 0);
    MTLRef<MTLTexture> placeholder = GetMetalNativeTexture(TextureID(9101));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->width(), 1u);
    uint8_t pixel[4];
    placeholder->getBytes(pixel, 4, MTLRegionMake2D(0, 0, 1, 1), 0);
    // The placeholder's bytes FF 80 80 FF are alpha-first: as RGBA, a flat normal.
    EXPECT_EQ((std::vector<uint8_t>(pixel, pixel + 4)), (std::vector<uint8_t>{0x80, 0x80, 0xFF, 0xFF}));

    // An upload to a render texture read back equal, the bottom row first.
    auto* rt = static_cast<RenderSurfaceMetal*>(
        device->CreateRenderColorSurface(TextureID(9102), 4, 4, 1, 0, kTexDim2D, RenderTextureFormat(7), 0));
    // The 64 bytes are all different, so a row that is swapped, shifted or read twice shows up in
    // the comparison.
    std::vector<uint8_t> rows(4 * 4 * 4);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = uint8_t(i);
    rt->texture->replaceRegion(MTLRegionMake2D(0, 0, 4, 4), 0, rows.data(), 16);
    RenderSurfaceHandle handles[1] = {rt};
    device->SetRenderTargets(1, handles, nullptr, 0, 0);
    Image image(4, 2, TextureFormat(4));
    // The readback counts rows from the bottom of the current target, while Metal stores the top
    // row first. Image row 0 is therefore texture row 3, bytes 48 to 63, and image row 1 is
    // texture row 2, bytes 32 to 47.
    ASSERT_TRUE(device->ReadbackImage(image, 0, 0, 4, 2, 0, 0));
    // Rows 2 and 3 of the texture (the bottom two), the bottom one first.
    EXPECT_EQ(0, std::memcmp(image.GetRowPtr(0), rows.data() + 3 * 16, 16));
    EXPECT_EQ(0, std::memcmp(image.GetRowPtr(1), rows.data() + 2 * 16, 16));
    RenderSurfaceHandle back[1] = {backColor};
    device->SetRenderTargets(1, back, backDepth, 0, 0);
    RenderSurfaceHandle h = rt;
    device->DestroyRenderSurface(h);
    device->DeleteTexture(TextureID(9100));
    device->DeleteTexture(TextureID(9101));
    CommitFrame();
}

TEST_F(MetalDeviceTest, AnUploadOfAnotherShapeToAnIdMakesTheTextureAgain)
{
    std::vector<uint8_t> small(4 * 4 * 4, 1), large(16 * 16 * 4, 2);
    device->UploadTexture2D(TextureID(9200), kTexDim2D, small.data(), int(small.size()), 4, 4, TextureFormat(4), 1, 0,
                            0, 0, 0);
    // The reference is kept so that later lookups of the same id can be compared with this object:
    // equal means written in place, different means made again.
    MTLRef<MTLTexture> first = GetMetalNativeTexture(TextureID(9200));
    // The same size again: written into the texture there is.
    device->UploadTexture2D(TextureID(9200), kTexDim2D, small.data(), int(small.size()), 4, 4, TextureFormat(4), 1, 0,
                            0, 0, 0);
    EXPECT_EQ(GetMetalNativeTexture(TextureID(9200)), first);
    // Another size, format or level count: a new texture, all of it written in bounds.
    device->UploadTexture2D(TextureID(9200), kTexDim2D, large.data(), int(large.size()), 16, 16, TextureFormat(4), 1, 0,
                            0, 0, 0);
    MTLRef<MTLTexture> second = GetMetalNativeTexture(TextureID(9200));
    ASSERT_NE(second, first);
    EXPECT_EQ(second->width(), 16u);
    uint8_t corner[4];
    // Pixel (15, 15) is the last one of the new size and lies outside the old 4 x 4, so reading 2
    // there shows that the whole larger image arrived.
    second->getBytes(corner, 4, MTLRegionMake2D(15, 15, 1, 1), 0);
    EXPECT_EQ(corner[0], 2);
    // Size and level count stay the same and only the format number changes, which is enough to
    // have the texture replaced.
    device->UploadTexture2D(TextureID(9200), kTexDim2D, large.data(), int(large.size()), 16, 16, TextureFormat(14), 1,
                            0, 0, 0, 0);
    EXPECT_EQ(GetMetalNativeTexture(TextureID(9200))->pixelFormat(), MTLPixelFormatBGRA8Unorm);
    device->DeleteTexture(TextureID(9200));
    EXPECT_EQ(GetMetalNativeTexture(TextureID(9200)), nullptr);
}

TEST_F(MetalDeviceTest, TheEntryPoolGrowsInBlocksOf255)
{
    const int blocks = MetalTextureEntryBlockCount();
    std::vector<MetalTextureEntry*> entries;
    // Fill what is free in the existing blocks, then exactly one more block.
    for (int i = 0; i < 255 * 2; ++i)
        entries.push_back(NewMetalTextureEntry(nullptr));
    const int grown = MetalTextureEntryBlockCount();
    // The count depends on how many entries were free at the start. With none free, 510 entries
    // take 2 new blocks; with exactly 255 free they take 1.
    EXPECT_GE(grown, blocks + 1);
    EXPECT_LE(grown, blocks + 2);
    for (MetalTextureEntry* e : entries)
        FreeMetalTextureEntry(e);
    for (int i = 0; i < 255; ++i)
        entries[size_t(i)] = NewMetalTextureEntry(nullptr);
    EXPECT_EQ(MetalTextureEntryBlockCount(), grown); // freed entries are taken again
    // Only the first 255 slots were filled again. The pointers behind them were freed in the
    // earlier loop and must not be freed a second time.
    for (int i = 0; i < 255; ++i)
        FreeMetalTextureEntry(entries[size_t(i)]);
}

TEST_F(MetalDeviceTest, AGrabAcrossFormatsWritesTheDestinationsOwnFormat)
{
    PrepareFrame();
    const float blue[4] = {0, 0, 1, 1};
    device->Clear(kGfxClearColor, blue, 1.0f, 0); // BGRA8 back buffer
    auto* rgba = static_cast<RenderSurfaceMetal*>(
        device->CreateRenderColorSurface(TextureID(9300), 4, 4, 1, 0, kTexDim2D, RenderTextureFormat(7), 0));
    auto* half = static_cast<RenderSurfaceMetal*>(
        device->CreateRenderColorSurface(TextureID(9301), 4, 4, 1, 0, kTexDim2D, RenderTextureFormat(2), 0));
    // The back buffer stores blue first, so its bytes for opaque blue are 255, 0, 0, 255. Copied
    // as they are into an RGBA texture they would read as red; the expected 0, 0, 255, 255 needs a
    // conversion by channel.
    device->GrabIntoRenderTexture(rgba, nullptr, 0, 0, 4, 4);
    uint8_t pixel[4];
    rgba->texture->getBytes(pixel, 4, MTLRegionMake2D(3, 3, 1, 1), 0);
    EXPECT_EQ((std::vector<uint8_t>(pixel, pixel + 4)), (std::vector<uint8_t>{0, 0, 255, 255}));
    // Makes sure that a render pass is open when the second grab begins.
    device->EnsureRenderPass();
    device->GrabIntoRenderTexture(half, nullptr, 0, 0, 4, 4);
    uint16_t halves[4];
    half->texture->getBytes(halves, 8, MTLRegionMake2D(0, 0, 1, 1), 0);
    // The texture has four 16-bit floats per pixel, 8 bytes, with blue third. 0x3C00 is 1.0 as a
    // half float: sign 0, exponent 15 (the bias) and an empty mantissa.
    EXPECT_EQ(halves[2], 0x3C00); // blue 1.0
    EXPECT_EQ(halves[0], 0);
    RenderSurfaceHandle a = rgba, b = half;
    device->DestroyRenderSurface(a);
    device->DestroyRenderSurface(b);
    CommitFrame();
}

TEST_F(MetalDeviceTest, ImmediateModeDrawsInBatchesAtPrimitiveBoundaries)
{
    PrepareFrame();
    MetalSetRecording(*shell.device, true);
    {
        LogCapture log;
        device->ImmediateTexCoord(4, 1, 2, 3);
        EXPECT_TRUE(log.Contains("Invalid unit for GL texcoord (got 4 but only 0..3 valid)"));
    }
    device->ImmediateBegin(kPrimitiveTriangles);
    for (int i = 0; i < 2047; ++i)
        device->ImmediateVertex(float(i), 0, 0);
    device->ImmediateEnd();
    device->ImmediateBegin(kPrimitiveQuads);
    for (int i = 0; i < 2045; ++i)
        device->ImmediateVertex(float(i), 0, 0);
    device->ImmediateEnd();
    const auto arrays = Calls(shell, "drawPrimitives");
    ASSERT_EQ(arrays.size(), 2u);
    // 2047 vertices are cut after 2046, which is 682 whole triangles. The one left over is still
    // sent as a draw of a single vertex, which forms no triangle, whereas the quad path below
    // issues no draw for its leftover.
    EXPECT_EQ(arrays[0], "drawPrimitives triangle 0 2046");
    EXPECT_EQ(arrays[1], "drawPrimitives triangle 0 1");
    const auto quads = Calls(shell, "drawIndexedPrimitives");
    // 2044 vertices: 511 quads; the one vertex left makes no quad and draws nothing.
    ASSERT_EQ(quads.size(), 1u);
    // 511 quads at 6 indices each give 3066.
    EXPECT_EQ(quads[0], "drawIndexedPrimitives triangle 3066 u16 +0");
    CommitFrame();
}

TEST_F(MetalDeviceTest, FogEntriesAdvanceOnlyOnChangeAndTexGenUnitsFeedTheMasks)
{
    GfxFogParams fog;
    fog.mode = kFogLinear;
    // An equal start and end makes the linear fog range zero. The z and w values checked below
    // must then be 0, where dividing by the range would give infinities.
    fog.start = fog.end = 5.0f;
    device->EnableFog(fog);
    EXPECT_EQ(device->GetFogBufferOffset(), 32u);
    const Vector4f params = device->GetBuiltinParamValues().GetVector(117);
    EXPECT_EQ(params.z, 0.0f);
    EXPECT_EQ(params.w, 0.0f);
    device->EnableFog(fog);
    EXPECT_EQ(device->GetFogBufferOffset(), 32u);
    // The first EnableFog used one entry of 32 bytes and the repeat used none. These 1023 rounds
    // bring the count to 1024, and 1024 x 32 = 32768 bytes is where the offset returns to 0. A new
    // density counts as a change even though the mode stays linear.
    for (int i = 1; i < 1024; ++i)
    {
        fog.density = float(i);
        device->EnableFog(fog);
    }
    EXPECT_EQ(device->GetFogBufferOffset(), 0u); // the 1024th distinct setting wraps

    // The last element is 2 and not 1, so the bottom row is not the 0, 0, 0, 1 of an affine
    // matrix, and that marks the unit as projective.
    const float projective[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2};
    device->SetTextureTransform(0, kTexDim2D, 2, false, projective);
    EXPECT_EQ(device->GetTextureUnit(0).projective, 1);
    EXPECT_EQ(device->GetTextureUnit(0).flagA, 1);
    // The texgen value 2 given to unit 0 needs the vertex position but not the normal, and the
    // device-wide answers reflect that one unit.
    EXPECT_TRUE(device->IsPositionRequiredForTexGenAny());
    EXPECT_FALSE(device->IsNormalRequiredForTexGenAny());
}
} // namespace
