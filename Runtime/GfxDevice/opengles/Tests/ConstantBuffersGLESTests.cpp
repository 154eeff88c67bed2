/*
 * Checks ConstantBuffersGLES by counting the GL calls it makes. Constants go into a buffer with
 * SetCBConstant, FindAndBindCB picks a buffer for a binding point, and UpdateBuffers issues the
 * uploads and binds that are really needed.
 */
#include <gtest/gtest.h>

#include "Platform/EGL/GLCallTrace.h"
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"

namespace
{
class ConstantBuffers : public GLContextTest
{
protected:
    ConstantBuffersGLES buffers;
};

TEST_F(ConstantBuffers, OneBufferPerIdAndSize)
{
    buffers.SetCBInfo(5, 64);
    buffers.SetCBInfo(5, 64);
    EXPECT_EQ(buffers.GetCount(), 1);
    buffers.SetCBInfo(5, 128);
    EXPECT_EQ(buffers.GetCount(), 2);
    // The result is an index in order of creation: size 128 came second, so 1. An id without a
    // buffer gives -1.
    EXPECT_EQ(buffers.FindAndBindCB(5, -1, 128), 1);
    EXPECT_EQ(buffers.FindAndBindCB(6, -1, 64), -1);
}

TEST_F(ConstantBuffers, EqualBytesLeaveTheBufferClean)
{
    buffers.SetCBInfo(1, 32);
    const int index = buffers.FindAndBindCB(1, 0, 32);
    buffers.UpdateBuffers();
    {
        // The trace starts after the first update, so the initial upload is not counted. A new
        // buffer's constants count as zero, so writing zeros must cause no call.
        GLCallTrace trace;
        const float zeros[4] = {};
        buffers.SetCBConstant(index, 0, zeros, 16);
        const int word = 0;
        buffers.SetCBConstant(index, 16, &word, 4);
        buffers.UpdateBuffers();
        EXPECT_EQ(trace.Total(), 0) << trace.Describe();
    }
    GLCallTrace trace;
    const float one[4] = {1, 0, 0, 0};
    buffers.SetCBConstant(index, 0, one, 16);
    buffers.UpdateBuffers();
    EXPECT_EQ(trace.Count("glBufferData"), 1);
    EXPECT_EQ(trace.Count("glBindBufferRange"), 0) << "already bound at point 0";
}

TEST_F(ConstantBuffers, BindsOnlyWhereAnotherBufferIs)
{
    buffers.SetCBInfo(1, 16);
    buffers.SetCBInfo(2, 16);
    buffers.FindAndBindCB(1, 0, 16);
    GLCallTrace trace;
    buffers.UpdateBuffers();
    EXPECT_EQ(trace.Count("glBindBufferRange"), 1);
    buffers.ResetBinds();
    buffers.FindAndBindCB(2, 0, 16);
    buffers.UpdateBuffers();
    // The trace runs on from the first update, so 2 is the total: one bind for each buffer.
    EXPECT_EQ(trace.Count("glBindBufferRange"), 2);
    buffers.Clear();
    EXPECT_EQ(buffers.GetCount(), 0);
}
} // namespace
