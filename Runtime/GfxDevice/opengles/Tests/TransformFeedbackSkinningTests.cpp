/*
 * Skins a three-vertex mesh on the GPU through transform feedback and compares the result with the
 * scalar kernel on the processor. The fixture holds two bone poses and a copy of the global
 * capabilities; the tests change those capabilities or the bone count to steer which transport or
 * program is used. SkinOnGPU runs the whole path: it creates the skinning object, feeds it source
 * data and poses, skins, maps the destination and returns the transport kind. TearDown restores
 * the capabilities, which are shared by the process.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/EGL/GLCallTrace.h"
#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"
#include "Runtime/GfxDevice/opengles/VBOGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/VectorKernels.h"

namespace
{
// Position and normal of three vertices, two bones each: {w0, w1, i0, i1}.
const float kVertices[3][6] = {{1, 0, 0, 0, 0, 1}, {0, 1, 0, 1, 0, 0}, {0.5f, 0.5f, 2, 0, 1, 0}};
// Handed to the device through a cast to BoneInfluence, so the weights must stay in front of the
// indices.
struct TwoBones
{
    float w0, w1;
    int32_t i0, i1;
};
const TwoBones kInfluences[3] = {{1.0f, 0.0f, 0, 1}, {0.5f, 0.5f, 0, 1}, {0.25f, 0.75f, 1, 0}};

// Fills a column-major rotation about one axis plus a translation. For axis 2, a and b are 0 and
// 1, so a quarter turn takes +X to +Y. With the first pose of SetUp, position (1, 0, 0) turns to
// (0, 1, 0) and moves by (1, 2, 3) to (1, 3, 3).
void Pose(float angle, int axis, float tx, float ty, float tz, float out[16])
{
    const float c = std::cos(angle), s = std::sin(angle);
    // Indices 0, 5, 10 and 15 are the diagonal, so this starts from the identity.
    for (int i = 0; i < 16; ++i)
        out[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    out[a + 4 * a] = c;
    out[b + 4 * a] = s;
    out[a + 4 * b] = -s;
    out[b + 4 * b] = c;
    out[12] = tx;
    out[13] = ty;
    out[14] = tz;
}

class SkinningGLES30Test : public GLES30DeviceTest
{
protected:
    void SetUp() override
    {
        GLES30DeviceTest::SetUp();
        savedCaps = gGraphicsCaps.gles;
        Pose(1.5707964f, 2, 1, 2, 3, poses);
        Pose(0.5235988f, 0, -1, 0, 0.5f, poses + 16);
    }
    void TearDown() override
    {
        // The programs are kept for the process; the device that would free them outlives the test.
        CleanupTransformFeedbackSkinning();
        gGraphicsCaps.gles = savedCaps;
    }

    // Gives the destination the layout of the skinned output: position at byte 0, normal at byte
    // 12. Three vertices of 24 bytes make the 18 floats that SkinOnGPU maps.
    GLES3VBO* MakeDestination()
    {
        GLES3VBO* vbo = static_cast<GLES3VBO*>(device->CreateVBO());
        VertexBufferData layout;
        layout.channels[0] = {0, 0, kChannelFormatFloat, 3};
        layout.channels[1] = {0, 12, kChannelFormatFloat, 3};
        layout.streams[0].channelMask = 3;
        layout.streams[0].stride = 24;
        layout.vertexCount = 3;
        vbo->UpdateVertexData(layout);
        return vbo;
    }
    // Skins the mesh on the GPU and reads the destination back; the transport kind used, -1 without one.
    int SkinOnGPU(GLES3VBO* destination, float out[18], int boneCount = 2)
    {
        GPUSkinningInfo* info = device->CreateGPUSkinningInfo();
        EXPECT_NE(info, nullptr);
        info->SetVertexCount(3);
        info->SetChannelMask(3);
        info->SetStride(24);
        info->SetDestVBO(destination);
        info->SetBonesPerVertex(2);
        device->UpdateSkinSourceData(info, kVertices, reinterpret_cast<const BoneInfluence*>(kInfluences), true);
        // The two real poses go in front and further matrices stay zero. The copy takes all 32
        // floats of poses, so boneCount must be at least 2.
        std::vector<float> allPoses(size_t(boneCount) * 16, 0.0f);
        std::memcpy(allPoses.data(), poses, sizeof(poses));
        device->UpdateSkinBonePoses(info, boneCount, allPoses.data());
        device->SkinOnGPU(info, true);
        // The transport is reached through the skinning object, so its kind is read before the
        // object is deleted.
        const TFMethod* transport = static_cast<TransformFeedbackSkinningInfo*>(info)->GetTransport();
        const int kind = transport ? transport->kind : -1;
        gGL.glBindBuffer(GL_ARRAY_BUFFER, destination->GetStreamBufferName(0));
        const void* mapped = gGL.glMapBufferRange(GL_ARRAY_BUFFER, 0, 18 * 4, GL_MAP_READ_BIT);
        EXPECT_NE(mapped, nullptr);
        // When the mapping fails, out keeps its earlier contents.
        if (mapped)
            std::memcpy(out, mapped, 18 * 4);
        gGL.glUnmapBuffer(GL_ARRAY_BUFFER);
        gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
        device->DeleteGPUSkinningInfo(info);
        // The buffer was bound with raw GL calls behind the device's back, so the device must not
        // rely on the state it remembers.
        device->InvalidateState();
        return kind;
    }

    GraphicsCapsGLES savedCaps;
    float poses[32];
};
} // namespace

TEST_F(SkinningGLES30Test, EveryTransportMatchesTheProcessorSkinning)
{
    ASSERT_TRUE(gGraphicsCaps.gles.hasTransformFeedbackSkinning);
    // Within a thousandth: the texture transport samples its rows with less than full float precision.
    Matrix4x4f bones[2] = {Matrix4x4f(poses), Matrix4x4f(poses + 16)};
    float expected[18];
    SkinVertices2BonesPosNormalScalar(bones, &kVertices[0][0], &kVertices[0][0] + 18, kInfluences, expected);

    // The real uniform limit should give kind 0. A limit of 40 rules plain uniforms out and leaves
    // kind 1, and without uniform buffers only kind 2 remains.
    struct Case
    {
        const char* name;
        int maxVertexUniforms;
        bool uniformBuffers;
        int kind;
    } cases[] = {{"uniforms", savedCaps.maxVertexUniforms, true, 0},
                 {"uniform buffer", 40, true, 1},
                 {"texture", 40, false, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gGraphicsCaps.gles.maxVertexUniforms = c.maxVertexUniforms;
        gGraphicsCaps.gles.hasUniformBuffers = c.uniformBuffers;
        GLES3VBO* destination = MakeDestination();
        float skinned[18] = {};
        EXPECT_EQ(SkinOnGPU(destination, skinned), c.kind);
        for (int v = 0; v < 3; ++v)
        {
            const float* e = expected + 6 * v;
            const float* g = skinned + 6 * v;
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(g[k], e[k], 1e-3f) << "position of vertex " << v;
            // The program renormalises the blended normal; the processor kernel does not.
            const float length = std::sqrt(e[3] * e[3] + e[4] * e[4] + e[5] * e[5]);
            // For vertex 1, bone 0 turns the normal (1, 0, 0) to (0, 1, 0) and bone 1 leaves it,
            // so the even blend is (0.5, 0.5, 0). Its length is 0.7071, which makes the expected
            // normal (0.7071, 0.7071, 0).
            for (int k = 3; k < 6; ++k)
                EXPECT_NEAR(g[k], e[k] / length, 1e-3f) << "normal of vertex " << v;
        }
        device->DeleteVBO(destination);
    }
    gGraphicsCaps.gles = savedCaps;
}

TEST_F(SkinningGLES30Test, AProgramThatFailsToBuildIsNotDrawn)
{
    // So many bones that the plain uniform array cannot exist: the program does not build.
    gGraphicsCaps.gles.maxVertexUniforms = 1 << 30;
    GLES3VBO* destination = MakeDestination();
    LogCapture log;
    GLCallTrace trace;
    float skinned[18];
    // The huge limit keeps the choice on kind 0, which is still reported after the failed build.
    // The output is not compared, as no draw is expected.
    EXPECT_EQ(SkinOnGPU(destination, skinned, 100000), 0);
    EXPECT_EQ(trace.Count("glBeginTransformFeedback"), 0);
    EXPECT_EQ(trace.Count("glDrawArrays"), 0);
    EXPECT_NE(log.Console().find("ERROR: Unable to"), std::string::npos);
    device->DeleteVBO(destination);
}

TEST_F(SkinningGLES30Test, BoneCountsRoundToEightAndTwoJobsOfOneObjectDrawOnce)
{
    GLES3VBO* destination = MakeDestination();
    TransformFeedbackSkinningInfo* info = static_cast<TransformFeedbackSkinningInfo*>(device->CreateGPUSkinningInfo());
    info->SetVertexCount(3);
    info->SetChannelMask(1);
    info->SetStride(12);
    info->SetBonesPerVertex(1);
    info->SetDestVBO(destination);
    // Three position floats plus one 32-bit bone index; with one bone per vertex no weight is
    // stored.
    EXPECT_EQ(info->GetSourceStrideFloats(), 4);
    const int32_t indices[3] = {0, 1, 0};
    const float positions[9] = {};
    device->UpdateSkinSourceData(info, positions, reinterpret_cast<const BoneInfluence*>(indices), true);
    std::vector<float> many(40 * 16, 0.0f);
    const struct
    {
        int bones, rounded;
    } kRounding[] = {{27, 32}, {32, 32}, {33, 40}};
    for (const auto& r : kRounding)
    {
        device->UpdateSkinBonePoses(info, r.bones, many.data());
        EXPECT_EQ(info->GetBoneCount(), r.rounded);
    }
    // The loop ended on 33 bones, rounded to 40, so the program for 35 bones exists already and
    // the count must not grow.
    const int programs = GetTransformFeedbackSkinningProgramCount();
    device->UpdateSkinBonePoses(info, 35, many.data()); // 40 again: the cached program
    EXPECT_EQ(GetTransformFeedbackSkinningProgramCount(), programs);
    // Opened after the pose updates, so it sees the two jobs alone. Both name the same object, and
    // one transform feedback pass is expected for the pair.
    GLCallTrace trace;
    device->SkinOnGPU(info, false);
    device->SkinOnGPU(info, true);
    EXPECT_EQ(trace.Count("glBeginTransformFeedback"), 1);
    device->DeleteGPUSkinningInfo(info);
    device->DeleteVBO(destination);
    device->InvalidateState();
}
