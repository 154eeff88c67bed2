/*
 * Drives the OpenGL ES 2 device on a live context and judges it by three kinds of evidence: the GL
 * calls a GLCallTrace counts, the messages a LogCapture holds, and pixels read back. The fixture
 * supplies a device, an optional colour and depth target, and a clear helper that doubles as the
 * trigger for pending target changes. Tests write to the global capability and extension tables to
 * steer the device onto a chosen path, and two recording functions stand in for extension entries.
 * Statistics run on through a test, so they are compared as differences, and a trace is opened or
 * reset just before the step it measures.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLCallTrace.h"
#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Pixels/ImageReference.h"

namespace
{
// The discard and resolve entries are extensions the trace does not wrap: these stand in and record.
struct Gles2ExtensionRecord
{
    // Counts calls, not attachments: one call that names three attachments adds one.
    int discards = 0;
    // A copy of the attachment array, so it can be compared after the recorded call has returned.
    std::vector<GLenum> lastDiscard;
    int resolves = 0;
};
// A global because a GL entry is a bare function pointer with no place for a user argument; the
// fixture clears it before each test.
Gles2ExtensionRecord gGles2ExtensionRecord;

// Has the parameter order of the discard extension (target, count, attachments), since the device
// calls it through a cast pointer and a mismatch would not be caught at compile time.
void RecordDiscardGles2(GLenum, GLsizei count, const GLenum* attachments)
{
    ++gGles2ExtensionRecord.discards;
    gGles2ExtensionRecord.lastDiscard.assign(attachments, attachments + count);
}

void RecordResolveGles2()
{
    ++gGles2ExtensionRecord.resolves;
}

class GLES20Device : public GLES20DeviceTest
{
protected:
    void SetUp() override
    {
        GLES20DeviceTest::SetUp();
        // Assigning a fresh record zeroes both counters and empties the list, so a test can expect
        // absolute counts such as 1.
        gGles2ExtensionRecord = Gles2ExtensionRecord();
    }
    // A colour target of the device with its texture, and a 24-bit depth buffer.
    void MakeTarget(int width, int height)
    {
        // The id is kept in a member because the destroy test later looks up the native texture
        // behind it.
        colorTexture = GfxDevice::CreateTextureID();
        color = device->CreateRenderColorSurface(colorTexture, width, height, 1, 0, kTexDim2D, RenderTextureFormat(0), 0);
        depth = device->CreateRenderDepthSurface(TextureID(), width, height, 1, kTexDim2D, DepthBufferFormat(2), 0);
        // ASSERT returns from the enclosing function and therefore needs one that returns void, so
        // the surfaces are handed back through members.
        ASSERT_NE(color, nullptr);
        ASSERT_NE(depth, nullptr);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the device may be null
        // here.
        if (device)
        {
            RenderSurfaceHandle back = device->GetBackBufferColorSurface();
            // The back buffer is bound first so that neither surface is the active target when it
            // goes; destroying an active one logs a warning and makes the device switch by itself.
            device->SetRenderTargets(1, &back, device->GetBackBufferDepthSurface(), 0, -1);
            // The handle is null here in tests that made no target or have already destroyed it.
            device->DestroyRenderSurface(color);
            device->DestroyRenderSurface(depth);
        }
        GLES20DeviceTest::TearDown();
    }
    // Clears colour alone, with alpha 1; the depth and stencil arguments have no effect without
    // their flags. Because targets bind lazily, this is also how the tests make a pending
    // SetRenderTargets take effect.
    void Fill(float r, float g, float b)
    {
        const float rgba[4] = {r, g, b, 1};
        device->Clear(kGfxClearColor, rgba, 1.0f, 0);
    }
    TextureID colorTexture;
    RenderSurfaceHandle color = nullptr;
    RenderSurfaceHandle depth = nullptr;
};

TEST(GLES20DeviceCreation, LogsTheBannerAndIsRenderer8)
{
    ASSERT_NE(EnsureGLES20Device(), nullptr);
    EXPECT_TRUE(HasGfxDeviceMaker(kGfxRendererOpenGLES20)) << "the module offers it for renderer 8";
    // Opened after the shared device exists, so the captured text belongs to the creation that
    // follows.
    LogCapture log;
    GfxDevice* device = CreateGfxDeviceGLES20();
    ASSERT_NE(device, nullptr);
    EXPECT_NE(log.Console().find("Creating OpenGLES2.0 graphics device\n"), std::string::npos);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES20);
    EXPECT_EQ(gGraphicsCaps.maxTexUnits, 32) << "llvmpipe's 192 units, clamped by the ES 2 detection";
    EXPECT_FALSE(gGraphicsCaps.has3DTextures) << "the device has no volume textures to offer";
    delete device;
    // Leaves the ES 3 test device selected for whatever runs next in this binary.
    UseGLESTestDevice(3);
}

TEST_F(GLES20Device, TargetsBindAtTheNextClearAndTheSameSetIsNoChange)
{
    MakeTarget(16, 16);
    // The counter is not at zero here, so the test keeps its start and expects exactly one more.
    const int changes = device->GetFrameStats().GetState().renderTargetChanges;
    // Opened after MakeTarget, so the GL calls that create the surfaces stay out of the counts.
    GLCallTrace trace;
    device->SetRenderTargets(1, &color, depth, 0, -1);
    EXPECT_EQ(trace.Count("glBindFramebuffer"), 0) << "binding waits for the next clear or draw";
    device->SetRenderTargets(1, &color, depth, 0, -1);
    EXPECT_EQ(device->GetFrameStats().GetState().renderTargetChanges, changes + 1) << "the same set twice changes nothing";
    // This clear performs the pending bind: one frame buffer is generated for the colour and depth
    // pair and bound once, although the set was given twice.
    Fill(1, 0, 0);
    EXPECT_EQ(trace.Count("glBindFramebuffer"), 1) << trace.Describe();
    EXPECT_EQ(trace.Count("glGenFramebuffers"), 1);
    EXPECT_EQ(device->GetFramebufferCache().GetCount() >= 2, true);

    // Back and forth: the frame buffer is made once.
    RenderSurfaceHandle back = device->GetBackBufferColorSurface();
    device->SetRenderTargets(1, &back, device->GetBackBufferDepthSurface(), 0, -1);
    Fill(0, 0, 1);
    device->SetRenderTargets(1, &color, depth, 0, -1);
    // The target set is pending again at this point, so the read below has to bind it, and the
    // trace sees whether that generates a second frame buffer.
    trace.Reset();
    std::vector<uint8_t> rgba(4);
    ImageReference image(1, 1, 4, RGBA32, rgba.data());
    // Reads the one pixel at (8, 8) into position (0, 0) of a 1 by 1 image whose rows are 4 bytes
    // long.
    ASSERT_TRUE(device->ReadbackImage(image, 8, 8, 1, 1, 0, 0));
    EXPECT_EQ(trace.Count("glGenFramebuffers"), 0);
    EXPECT_EQ(rgba[0], 255) << "the target kept its red";
    EXPECT_EQ(ReadTestPixel(8, 8).b, 255) << "the display its blue";
}

TEST_F(GLES20Device, DiscardOnLeaveAndClearOnBind)
{
    MakeTarget(16, 16);
    // The capability flag and the entry pointer are set together: the flag opens the discard path
    // and the pointer brings the call to the recorder.
    gGraphicsCaps.gles.hasDiscardFramebuffer = true;
    gGLExtensions.discardFramebuffer = reinterpret_cast<void*>(&RecordDiscardGles2);
    device->SetRenderTargets(1, &color, depth, 0, -1);
    Fill(1, 0, 0);
    device->DiscardContents(color);
    device->DiscardContents(depth);
    RenderSurfaceHandle back = device->GetBackBufferColorSurface();
    device->SetRenderTargets(1, &back, device->GetBackBufferDepthSurface(), 0, -1);
    // Two DiscardContents calls end in a single extension call made on leaving the set. The depth
    // surface accounts for two of its three attachments, depth and stencil.
    ASSERT_EQ(gGles2ExtensionRecord.discards, 1);
    EXPECT_EQ(gGles2ExtensionRecord.lastDiscard,
              (std::vector<GLenum>{GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}));

    // Coming back clears what was discarded, before anything reads it.
    device->SetRenderTargets(1, &color, depth, 0, -1);
    // Nothing has been drawn since the targets were set again, so the single clear counted here is
    // issued by the readback itself when it binds them.
    GLCallTrace trace;
    std::vector<uint8_t> rgba(4);
    ImageReference image(1, 1, 4, RGBA32, rgba.data());
    ASSERT_TRUE(device->ReadbackImage(image, 4, 4, 1, 1, 0, 0));
    EXPECT_EQ(trace.Count("glClear"), 1) << trace.Describe();
    // The target was filled with red, so a red of 0 with an alpha of 255 shows opaque black from
    // the clear and not the old contents.
    EXPECT_EQ(rgba[0], 0);
    EXPECT_EQ(rgba[3], 255);

    // Only the current set's surfaces are discarded on leaving.
    gGles2ExtensionRecord.discards = 0;
    // This leave must record nothing either: the earlier discard marks were used up, and the
    // surfaces have been cleared since.
    device->SetRenderTargets(1, &back, device->GetBackBufferDepthSurface(), 0, -1);
    // The colour surface is not bound now, so its mark must not turn into a discard of the display
    // on the way back.
    device->DiscardContents(color);
    device->SetRenderTargets(1, &color, depth, 0, -1);
    EXPECT_EQ(gGles2ExtensionRecord.discards, 0);
}

TEST_F(GLES20Device, DestroyingTheActiveTargetFallsBackToTheDisplay)
{
    MakeTarget(16, 16);
    device->SetRenderTargets(1, &color, depth, 0, -1);
    Fill(1, 0, 0);
    // Opened just before the destruction, which is the step that has to log the warning.
    LogCapture log;
    device->DestroyRenderSurface(color);
    // The call takes the handle by reference and nulls it, so TearDown does not hand over a dead
    // surface.
    EXPECT_EQ(color, nullptr);
    EXPECT_TRUE(log.Contains("RenderTexture warning: Destroying active render texture. Switching to main context."));
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), device->GetBackBufferColorSurface());
    // The texture id outlives the surface, but the native name behind it is gone and the map
    // answers 0.
    EXPECT_EQ(TextureIdMap::QueryNativeTexture(colorTexture), 0);
    // No SetRenderTargets comes before this clear; it reaches the display purely through the
    // fallback.
    Fill(0, 1, 0);
    EXPECT_EQ(ReadTestPixel(2, 2).g, 255);
}

TEST_F(GLES20Device, DepthFormatColourTargetMasksEveryChannelAndIncompleteIsLogged)
{
    // Declares format 1 supported whatever the driver reports, so the test does not depend on the
    // machine it runs on.
    gGraphicsCaps.supportsRenderTextureFormat[1] = true;
    color = device->CreateRenderColorSurface(TextureID(), 8, 8, 1, 0, kTexDim2D, RenderTextureFormat(1), 0);
    ASSERT_NE(color, nullptr);
    // Set before the blend state, since the colour mask sent to GL depends on the format of the
    // current target as well as on the state's own mask.
    device->SetRenderTargets(1, &color, nullptr, 0, -1);
    GfxBlendState opaque;
    LogCapture log;
    GLCallTrace trace;
    device->SetBlendState(device->CreateBlendState(opaque), 0.0f);
    // Prepares for a draw without issuing one, which is enough to have the pending frame buffer
    // bound and its completeness checked.
    device->BeforeDrawCall(false);
    EXPECT_EQ(trace.Count("glColorMask"), 1);
    // Starts as all true so that a query that wrote nothing would fail the test. The OR of the
    // four is false only if every channel is masked off.
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    gGL.glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[0] | mask[1] | mask[2] | mask[3], GL_FALSE);
    EXPECT_TRUE(log.Contains("Framebuffer is not complete")) << "a frame buffer without attachments";
    // Back on the display the same state writes colour again.
    RenderSurfaceHandle back = device->GetBackBufferColorSurface();
    device->SetRenderTargets(1, &back, device->GetBackBufferDepthSurface(), 0, -1);
    // The description is the same as before; what differs is the target, so the mask has to be
    // worked out anew. The AND is true only if all four channels write.
    device->SetBlendState(device->CreateBlendState(opaque), 0.0f);
    gGL.glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[0] & mask[1] & mask[2] & mask[3], GL_TRUE);
}

TEST_F(GLES20Device, InvalidatedStateIsAppliedWholeAgain)
{
    GfxDepthState lessEqual;
    lessEqual.depthFunc = kFuncLEqual;
    lessEqual.depthWrite = true;
    const DeviceDepthState* lessEqualState = device->CreateDepthState(lessEqual);
    GfxStencilState stencilDescription;
    stencilDescription.stencilEnable = 1;
    const DeviceStencilState* stencil = device->CreateStencilState(stencilDescription);
    device->SetDepthState(lessEqualState);
    device->SetStencilState(stencil, 3);
    // Makes the device forget what it believes is set in GL. Setting the same depth state then
    // costs one call each for the enable, the function and the write mask.
    device->InvalidateState();
    GLCallTrace trace;
    device->SetDepthState(lessEqualState);
    EXPECT_EQ(trace.Count("glEnable"), 1);
    EXPECT_EQ(trace.Count("glDepthFunc"), 1);
    EXPECT_EQ(trace.Count("glDepthMask"), 1);
    // A null stencil state forgets the current one; the same state and reference afterwards apply again.
    device->SetStencilState(stencil, 3);
    // The reference 5 given with null must not be remembered in place of a state, or the following
    // set could be taken for a change of reference alone.
    device->SetStencilState(nullptr, 5);
    trace.Reset();
    device->SetStencilState(stencil, 3);
    EXPECT_EQ(trace.Count("glStencilMask"), 1) << trace.Describe();
    trace.Reset();
    device->SetStencilState(stencil, 3);
    // With state and reference both unchanged, the set is filtered out and no GL call of any kind
    // goes through.
    EXPECT_EQ(trace.Total(), 0);
}

TEST_F(GLES20Device, BlendMinMaxWithoutTheExtensionLeavesTheEquations)
{
    gGraphicsCaps.hasBlendMinMax = false;
    device->InvalidateState();
    GfxBlendState add;
    add.srcBlend = add.srcBlendAlpha = kBlendOne;
    add.dstBlend = add.dstBlendAlpha = kBlendOne;
    // Subtract and not add, because GL starts with GL_FUNC_ADD: an equation that was left alone
    // can then be told from one that was reset to the default.
    add.blendOp = add.blendOpAlpha = kBlendOpSub;
    device->SetBlendState(device->CreateBlendState(add), 0.0f);
    // Copies the first state and changes the operation alone, so any equation call in the trace
    // would come from the max operation.
    GfxBlendState max = add;
    max.blendOp = max.blendOpAlpha = kBlendOpMax;
    GLCallTrace trace;
    device->SetBlendState(device->CreateBlendState(max), 0.0f);
    EXPECT_EQ(trace.Count("glBlendEquationSeparate"), 0);
    GLint equation = 0;
    gGL.glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
    EXPECT_EQ(equation, GL_FUNC_SUBTRACT);
    // With the extension the same state applies.
    gGraphicsCaps.hasBlendMinMax = true;
    // The max state is already current, so without this the device could take the next set for no
    // change and send nothing.
    device->InvalidateState();
    device->SetBlendState(device->CreateBlendState(max), 0.0f);
    gGL.glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
    EXPECT_EQ(equation, GL_MAX);
}

TEST_F(GLES20Device, ReadbackToARGBConvertsThroughTheBuffer)
{
    Fill(1.0f, 0.0f, 0.2f);
    // Four pixels of 4 bytes, filled with 7 to show which bytes get overwritten.
    std::vector<uint8_t> argb(2 * 2 * 4, 7);
    ImageReference image(2, 2, 8, TextureFormat(5), argb.data());
    GLCallTrace trace;
    // The last two arguments place the pixel at (1, 1) of the image. With rows of 8 bytes that is
    // offset 1 * 8 + 1 * 4 = 12.
    ASSERT_TRUE(device->ReadbackImage(image, 0, 0, 1, 1, 1, 1));
    EXPECT_EQ(trace.Count("glReadPixels"), 1);
    // In the order alpha, red, green, blue: the blue of 0.2 becomes 0.2 * 255 = 51.
    EXPECT_EQ((std::vector<uint8_t>(argb.begin() + 12, argb.end())), (std::vector<uint8_t>{255, 255, 0, 51}));
    EXPECT_EQ(argb[0], 7) << "only the destination pixel is written";
    std::vector<uint8_t> other(16);
    ImageReference unsupported(2, 2, 8, TextureFormat(13), other.data());
    // A format the readback does not handle gives false, so callers have to check the result
    // before using the pixels.
    EXPECT_FALSE(device->ReadbackImage(unsupported, 0, 0, 1, 1, 0, 0));
}

TEST_F(GLES20Device, TextureParamsOnAnUnuploadedTextureMakeItsName)
{
    const TextureID texture = GfxDevice::CreateTextureID();
    // No image was ever uploaded under this id, so the native name has to be made by this call.
    device->SetTextureParams(texture, kTexDim2D, kTexFilterBilinear, kTexWrapClamp, 1, false, 0);
    EXPECT_NE(TextureIdMap::QueryNativeTexture(texture), 0);
    // Starts at -1 so that the expected 0 must come from GL.
    GLint bound = -1;
    gGL.glActiveTexture(GL_TEXTURE0);
    gGL.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0) << "unit 0 is left without a texture";
    LogCapture log;
    // Both refused uploads pass null data of size 0; they have to be turned down on their
    // dimension before any data is looked at.
    device->UploadTexture3D(texture, nullptr, 0, 1, 1, 1, TextureFormat(4), 1, 0);
    EXPECT_TRUE(log.Contains("3D textures are not supported by OpenGLES!"));
    device->UploadTexture2D(texture, kTexDimCUBE, nullptr, 0, 1, 1, TextureFormat(4), 1, 0, 0, 0, 0);
    // The cube dimension appears in the message as its number, 4.
    EXPECT_TRUE(log.Contains("Incorrect texture dimension! (dimension = 4)"));
    device->DeleteTexture(texture);
}

TEST_F(GLES20Device, DisableLightsBeyondTheFourKeepsTheLights)
{
    GfxVertexLight light;
    light.type = kLightDirectional;
    light.color[0] = light.color[1] = light.color[2] = light.color[3] = 0.5f;
    for (int i = 0; i < 4; ++i)
        device->SetLight(i, light);
    // The colours of the lights are consecutive parameters, so + 3 is the colour of the fourth and
    // last light.
    const Vector4f before = device->GetBuiltinParamValues().GetVector(kShaderVecLightColor0 + 3);
    // The argument is the first light to switch off. Six lies past the last one, so nothing may be
    // written, the parameters behind the lights included.
    device->DisableLights(6);
    EXPECT_EQ(device->GetBuiltinParamValues().GetVector(kShaderVecLightColor0 + 3).x, before.x);
    // Switches off lights 2 and 3: their colours go to zero and the position keeps a z of 1. Light
    // 1 lies below the limit and keeps its 0.5.
    device->DisableLights(2);
    EXPECT_EQ(device->GetBuiltinParamValues().GetVector(kShaderVecLightColor0 + 3).x, 0.0f);
    EXPECT_EQ(device->GetBuiltinParamValues().GetVector(kShaderVecLightPosition0 + 2).z, 1.0f);
    EXPECT_EQ(device->GetBuiltinParamValues().GetVector(kShaderVecLightColor0 + 1).x, 0.5f);
}

TEST_F(GLES20Device, ResolveGoesThroughTheAppleEntryOnlyForColourSurfaces)
{
    gGraphicsCaps.gles.hasAppleMultisample = true;
    gGraphicsCaps.gles.maxSamples = 4;
    // The recorder replaces the driver's entry, so the test can tell a refused resolve from one
    // that was carried out without any multisampled drawing.
    gGLExtensions.resolveMultisampleFramebuffer = reinterpret_cast<void*>(&RecordResolveGles2);
    RenderSurfaceHandle multisampled =
        device->CreateRenderColorSurface(TextureID(), 8, 8, 4, 0, kTexDim2D, RenderTextureFormat(0), 0);
    MakeTarget(8, 8);
    LogCapture log;
    device->ResolveColorSurface(multisampled, nullptr);
    EXPECT_TRUE(log.Contains("RenderTexture: Resolving NULL buffers."));
    device->ResolveColorSurface(multisampled, depth);
    EXPECT_TRUE(log.Contains("RenderTexture: Resolving non-color surfaces."));
    // Both refusals have to come before the extension call, so the count is still zero after a
    // null and a depth destination.
    EXPECT_EQ(gGles2ExtensionRecord.resolves, 0);
    device->ResolveColorSurface(multisampled, color);
    EXPECT_EQ(gGles2ExtensionRecord.resolves, 1);
    // Held in a local the fixture does not know, so the test destroys it here.
    device->DestroyRenderSurface(multisampled);
}

TEST_F(GLES20Device, QuadsOfAMeshDrawAsTrianglesAndOutOfRangeDrawsAreRefused)
{
    VBO* vbo = device->CreateVBO();
    // Two quads that cover the lower left and upper right quarters of the screen, leaving the
    // other two quarters untouched.
    const float positions[8][3] = {{-1, -1, 0}, {-1, 0, 0}, {0, 0, 0}, {0, -1, 0},
                                   {0, 0, 0},   {0, 1, 0},  {1, 1, 0}, {1, 0, 0}};
    VertexBufferData data;
    data.channels[kShaderChannelVertex].dimension = 3;
    data.streams[0].channelMask = 1;
    // Three floats of 4 bytes for each vertex, with nothing between them.
    data.streams[0].stride = 12;
    data.buffer = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(positions));
    data.bufferSize = sizeof(positions);
    data.vertexCount = 8;
    vbo->UpdateVertexData(data);
    const uint16_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    IndexBufferData indices;
    indices.indices = quads;
    indices.count = 8;
    vbo->UpdateIndexData(indices);
    const float white[4] = {1, 1, 1, 1};
    device->SetColor(white);
    // With no combiner stage, the colour given to SetColor reaches the pixels unchanged.
    TextureCombinersHandle none = CreateTextureCombinersGLES(0, nullptr, nullptr);
    device->SetTextureCombinersThreadable(none, nullptr, nullptr);
    ChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
    // Taken before the draw, because the total includes whatever was drawn earlier. Two quads must
    // add 2 * 2 = 4.
    const int triangles = device->GetFrameStats().GetDraw().triangles;
    vbo->DrawVBO(bindings, 0, 8, kPrimitiveQuads, 0, 8);
    EXPECT_EQ(device->GetFrameStats().GetDraw().triangles - triangles, 4);
    EXPECT_EQ(ReadTestPixel(kTestWidth / 4, kTestHeight / 4).r, 255);
    EXPECT_EQ(ReadTestPixel(3 * kTestWidth / 4, 3 * kTestHeight / 4).r, 255);
    // The lower right quarter lies in neither quad. A wrong split into triangles that joined the
    // two quads could colour it.
    EXPECT_EQ(ReadTestPixel(3 * kTestWidth / 4, kTestHeight / 4).r, 0);
    LogCapture log;
    GLCallTrace trace;
    // Eight indices from position 4 on run past a buffer that holds eight. The draw is dropped
    // with a message before it reaches GL.
    vbo->DrawVBO(bindings, 4, 8, kPrimitiveTriangles, 0, 8);
    EXPECT_EQ(trace.Count("glDrawElements"), 0);
    EXPECT_TRUE(log.Contains("reads past"));
    device->DeleteTextureCombiners(none);
    device->DeleteVBO(vbo);
}

// A dynamic stream of n position-only vertices, the first six a full-screen pair of triangles.
VertexBufferData DynamicPositionsGles2(std::vector<float>& positions, uint32_t vertices)
{
    // Zeroes the vertices after the first six, which the index lists used here never reach. The
    // count must be at least six, since the loop below writes that many.
    positions.assign(size_t(vertices) * 3, 0.0f);
    const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    for (int v = 0; v < 6; ++v)
        positions[size_t(v) * 3] = corners[v][0], positions[size_t(v) * 3 + 1] = corners[v][1];
    VertexBufferData data;
    data.channels[kShaderChannelVertex].dimension = 3;
    data.streams[0].channelMask = 1;
    data.streams[0].stride = 12;
    // Points into the caller's vector, which has to outlive the returned description and must not
    // be resized while it is in use.
    data.buffer = reinterpret_cast<uint8_t*>(positions.data());
    data.bufferSize = uint32_t(positions.size() * 4);
    data.vertexCount = vertices;
    return data;
}

TEST_F(GLES20Device, SmallDynamicMeshesDrawFromClientMemoryLargerOnesRotateThreeBuffers)
{
    const float green[4] = {0, 1, 0, 1};
    device->SetColor(green);
    TextureCombinersHandle none = CreateTextureCombinersGLES(0, nullptr, nullptr);
    device->SetTextureCombinersThreadable(none, nullptr, nullptr);
    ChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
    const uint16_t triangles[6] = {0, 1, 2, 3, 4, 5};
    IndexBufferData indices;
    indices.indices = triangles;
    indices.count = 6;
    std::vector<float> positions;

    // 85 vertices of 12 bytes fit in 1,024: no buffer object at all.
    GLES2VBO* small = static_cast<GLES2VBO*>(device->CreateVBO());
    // The stream mode is set before the upload, because the upload is where the device chooses
    // between client memory and buffer objects.
    small->SetVertexStreamMode(0, VBO::kStreamModeDynamic);
    // Also keeps the indices out of a buffer object. The large mesh below leaves this out and gets
    // an index buffer.
    small->SetIndicesDynamic(true);
    GLCallTrace trace;
    small->UpdateVertexData(DynamicPositionsGles2(positions, 85));
    small->UpdateIndexData(indices);
    EXPECT_EQ(trace.Count("glBufferData"), 0) << trace.Describe();
    EXPECT_TRUE(small->IsUsingSourceVertices());
    small->DrawVBO(bindings, 0, 6, kPrimitiveTriangles, 0, 6);
    EXPECT_EQ(ReadTestPixel(kTestWidth / 2, kTestHeight / 2).g, 255);
    device->DeleteVBO(small);

    // 86 do not: three buffers, and each mapping writes the next one.
    Fill(0, 0, 0);
    // The fill to black wipes the green of the small mesh, so a green pixel later on must come
    // from this one. Its 86 vertices take 86 * 12 = 1,032 bytes, 8 over the limit.
    GLES2VBO* large = static_cast<GLES2VBO*>(device->CreateVBO());
    large->SetVertexStreamMode(0, VBO::kStreamModeDynamic);
    trace.Reset();
    large->UpdateVertexData(DynamicPositionsGles2(positions, 86));
    large->UpdateIndexData(indices);
    EXPECT_EQ(trace.Count("glBufferData"), 4) << "three vertex buffers and the index buffer";
    ASSERT_NE(large->GetVertexBuffer(2), 0u);
    VertexStreamData mapped;
    ASSERT_TRUE(large->MapVertexStream(mapped, 0));
    ASSERT_EQ(mapped.vertexCount, 86u);
    // Writes the whole stream, 1,032 bytes, since the buffer being mapped is a different one from
    // the last and its contents cannot be relied on.
    std::memcpy(mapped.buffer, positions.data(), positions.size() * 4);
    large->UnmapVertexStream(0);
    large->DrawVBO(bindings, 0, 6, kPrimitiveTriangles, 0, 6);
    EXPECT_EQ(ReadTestPixel(kTestWidth / 2, kTestHeight / 2).g, 255) << "drawn from the mapped buffer";
    device->DeleteVBO(large);
    device->DeleteTextureCombiners(none);
}

TEST_F(GLES20Device, TheShellsDisplayFramebufferBecomesTheBackBuffer)
{
    // The shell's display: an RGBA8 colour and a D24S8 depth render buffer in its own frame buffer.
    GLuint framebuffer = 0, buffers[2] = {};
    gGL.glGenFramebuffers(1, &framebuffer);
    // The first name becomes the colour buffer and the second the packed depth and stencil buffer.
    gGL.glGenRenderbuffers(2, buffers);
    gGL.glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    gGL.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 8, 8);
    gGL.glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    gGL.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 8, 8);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    // The same render buffer is attached twice, because core ES 2 has no combined depth-stencil
    // attachment point.
    gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    // The binding was changed behind the device's back, so the main frame buffer is put back
    // before the device is used again.
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, GetMainFramebufferName());

    auto* displayColor = device->CreateDisplayColorSurfaceGLES2(nullptr, 0, buffers[0], 8, 8, true, 1, true);
    auto* displayDepth = device->CreateDisplayDepthSurfaceGLES2(nullptr, 0, buffers[1], 8, 8, true, 1, true);
    EXPECT_EQ(displayColor->format, 0);
    EXPECT_EQ(displayDepth->dimension, 1) << "packed depth-stencil";
    // Ties the pair of surfaces to the existing frame buffer. It has to happen before the first
    // bind, which would otherwise generate one for them.
    device->RegisterDisplayFramebufferGLES2(displayColor, displayDepth, framebuffer);
    device->SetDisplayBackBufferGLES2(displayColor, displayDepth, true);
    device->SetViewport(0, 0, 8, 8);
    GLCallTrace trace;
    Fill(0, 0, 1);
    EXPECT_EQ(trace.Count("glGenFramebuffers"), 0) << "the shell's frame buffer is used as registered";
    uint8_t pixel[4] = {};
    // Binds the shell's frame buffer by hand, so the check does not rest on whatever the device
    // left bound.
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gGL.glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[2], 255);

    // The context's own buffer is the back buffer again.
    device->SetBackBufferFramebuffer(GetMainFramebufferName(), kTestWidth, kTestHeight);
    Fill(0, 1, 0);
    EXPECT_EQ(ReadTestPixel(2, 2).g, 255);
    // The surfaces are destroyed after the back buffer has moved off them, so the device is not
    // left drawing to a dead pair.
    device->DestroyDisplaySurface(displayColor);
    device->DestroyDisplaySurface(displayDepth);
    // The test made these names with plain GL calls, so it deletes them itself, after the surfaces
    // that refer to them.
    gGL.glDeleteFramebuffers(1, &framebuffer);
    gGL.glDeleteRenderbuffers(2, buffers);
}

TEST_F(GLES20Device, GrabCopiesTheCurrentTargetIntoATexture)
{
    MakeTarget(16, 16);
    // MakeTarget creates surfaces without binding them, so this still paints the display.
    Fill(1, 0, 0);
    // The source is whatever target is current, here the display; the argument names the
    // destination.
    device->GrabIntoRenderTexture(color, nullptr, 0, 0, 16, 16);
    device->SetRenderTargets(1, &color, depth, 0, -1);
    std::vector<uint8_t> rgba(4);
    ImageReference image(1, 1, 4, RGBA32, rgba.data());
    ASSERT_TRUE(device->ReadbackImage(image, 5, 5, 1, 1, 0, 0));
    EXPECT_EQ(rgba[0], 255) << "the display's red in the target";
    RenderSurfaceHandle back = device->GetBackBufferColorSurface();
    GLCallTrace trace;
    device->GrabIntoRenderTexture(back, nullptr, 0, 0, 4, 4);
    EXPECT_EQ(trace.Total(), 0) << "nothing is grabbed into the display";
}

// The programs of one kind ("!!GLES" or "!!GLES3") in a shader file, as the quoted texts hold them.
std::vector<std::string> ShaderProgramsGles2(const std::filesystem::path& path, const std::string& kind)
{
    // A file that cannot be opened yields an empty text and so an empty list, not an error.
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    const std::string all = text.str();
    std::vector<std::string> programs;
    // The newline belongs to the search text: it keeps a search for "!!GLES" from also matching
    // "!!GLES3".
    for (size_t at = all.find("\"" + kind + "\n"); at != std::string::npos; at = all.find("\"" + kind + "\n", at + 1))
    {
        // The next quote ends the program, so its text cannot contain one. For a program opening
        // at 0 and closing at 10, characters 1 to 9 are taken, without either quote.
        const size_t end = all.find('"', at + 1);
        programs.push_back(all.substr(at + 1, end - at - 1));
    }
    return programs;
}

TEST_F(GLES20Device, EveryEngineShaderHasAnEs2ProgramBesideEachEs3OneAndItLinks)
{
    int checked = 0;
    for (const char* folder : {ZANTH_BUILTIN_SHADERS_DIR, ZANTH_SAMPLE_SHADERS_DIR})
        for (const auto& entry : std::filesystem::directory_iterator(folder))
        {
            if (entry.path().extension() != ".shader")
                continue;
            const std::vector<std::string> es2 = ShaderProgramsGles2(entry.path(), "!!GLES");
            // EXPECT and not ASSERT, so one run reports every file whose counts differ.
            EXPECT_EQ(es2.size(), ShaderProgramsGles2(entry.path(), "!!GLES3").size()) << entry.path();
            for (const std::string& text : es2)
            {
                CreateGpuProgramOutput output;
                // A new capture for each program ties a compile or link message to the file it
                // came from.
                LogCapture log;
                GpuProgram* program = device->CreateGpuProgram(text.c_str(), output);
                ASSERT_NE(program, nullptr) << entry.path();
                EXPECT_TRUE(program->IsSupported()) << entry.path() << "\n" << text;
                // The first entry is read only when the expectation fails, which is when the list
                // has one, because GoogleTest does not evaluate the streamed message otherwise.
                EXPECT_TRUE(log.Entries().empty()) << entry.path() << ": " << log.Entries()[0].message;
                device->DestroyGpuProgram(program);
                ++checked;
            }
        }
    // Keeps the test from passing on empty folders, where the loops above would check nothing.
    EXPECT_GE(checked, 17);
}
} // namespace
