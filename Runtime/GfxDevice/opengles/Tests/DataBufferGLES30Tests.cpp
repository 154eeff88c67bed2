/*
 * Checks the buffer pool and the buffers it hands out. A released buffer waits in flight while the
 * GPU may still read it, then becomes free, and is reused for a request of similar size or deleted
 * after a number of idle frames. AdvanceFrame drives all of this, so the tests step frames by hand
 * and watch the counts. The upload tests look at the GL calls and at the access flags used for
 * mapping.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/EGL/GLCallTrace.h"
#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"

namespace
{
class BufferPool : public GLContextTest
{
protected:
    // Makes the pool forget its buffers without GL deletes, so it is empty when it is destroyed.
    void TearDown() override { pool.InvalidateAll(); }
    BufferManagerGLES30 pool;
};

TEST_F(BufferPool, ReleasedInTheFrameOfUseReturnsAtTheSecondStep)
{
    // Used and released in the same frame, the buffer stays in flight over the first step and is
    // free after the second. A request between the two steps must get another buffer, even though
    // the size matches.
    DataBufferGLES30* buffer = pool.AcquireBuffer(1000, kDataBufferDynamicVertex);
    buffer->RecordUse();
    buffer->Release();
    EXPECT_EQ(pool.GetInFlightCount(), 1);
    pool.AdvanceFrame();
    EXPECT_EQ(pool.GetInFlightCount(), 1);
    DataBufferGLES30* other = pool.AcquireBuffer(1000, kDataBufferDynamicVertex);
    EXPECT_NE(other, buffer) << "handed out while in flight";
    pool.AdvanceFrame();
    EXPECT_EQ(pool.GetInFlightCount(), 0);
    DataBufferGLES30* again = pool.AcquireBuffer(1000, kDataBufferDynamicVertex);
    EXPECT_EQ(again, buffer);
    other->Release();
    again->Release();
}

TEST_F(BufferPool, ReuseTakesSizesBelowTwiceTheRequest)
{
    // A request for 1000 bytes may take a free buffer of less than 2000, so 1999 qualifies and
    // 2000 does not.
    DataBufferGLES30* a = pool.AcquireBuffer(1999, kDataBufferStaticVertex);
    DataBufferGLES30* b = pool.AcquireBuffer(2000, kDataBufferStaticVertex);
    // Two steps before the release leave no recent use to wait for, so both buffers become free at
    // once.
    pool.AdvanceFrame();
    pool.AdvanceFrame();
    a->Release();
    b->Release();
    EXPECT_EQ(pool.GetInFlightCount(), 0);
    DataBufferGLES30* reused = pool.AcquireBuffer(1000, kDataBufferStaticVertex);
    EXPECT_EQ(reused, a);
    // Only the 2000-byte buffer is free now. It is too large, so a new one of exactly 1000 bytes
    // is made.
    DataBufferGLES30* fresh = pool.AcquireBuffer(1000, kDataBufferStaticVertex);
    EXPECT_NE(fresh, b);
    EXPECT_EQ(fresh->GetSize(), 1000);
    DataBufferGLES30* index = pool.AcquireBuffer(1000, kDataBufferStaticIndex);
    EXPECT_EQ(index->GetTarget(), unsigned(GL_ELEMENT_ARRAY_BUFFER));
    for (DataBufferGLES30* held : {reused, fresh, index})
        held->Release();
}

TEST_F(BufferPool, IdleLargeBuffersAgeOutSooner)
{
    DataBufferGLES30* large = pool.AcquireBuffer(600000, kDataBufferDynamicVertex);
    DataBufferGLES30* small = pool.AcquireBuffer(600, kDataBufferDynamicVertex);
    pool.AdvanceFrame();
    // Both buffers get the same last use, so size is the only thing that can make one age out
    // before the other.
    large->RecordUse();
    small->RecordUse();
    pool.AdvanceFrame();
    pool.AdvanceFrame();
    large->Release();
    small->Release();
    GLCallTrace trace;
    while (pool.GetFrame() < 10)
        pool.AdvanceFrame();
    // By frame 10 one of the two has been deleted. The acquire below returns the small one, so it
    // was the large one that went.
    EXPECT_EQ(trace.Count("glDeleteBuffers"), 1);
    EXPECT_EQ(pool.GetFreeCount(), 1);
    DataBufferGLES30* again = pool.AcquireBuffer(600, kDataBufferDynamicVertex);
    EXPECT_EQ(again, small);
    again->Release();
}

TEST_F(BufferPool, LostContextForgetsWithoutDeleting)
{
    // One buffer is released without a use and the other right after one, so the pool has to
    // forget both kinds.
    pool.AcquireBuffer(64, kDataBufferDynamicVertex)->Release();
    DataBufferGLES30* used = pool.AcquireBuffer(4096, kDataBufferDynamicIndex);
    used->RecordUse();
    used->Release();
    GLCallTrace trace;
    pool.InvalidateAll();
    // The names died with the context; deleting them later could hit buffers of a new context that
    // got the same names.
    EXPECT_EQ(trace.Count("glDeleteBuffers"), 0);
    EXPECT_EQ(pool.GetFreeCount() + pool.GetInFlightCount(), 0);
}

TEST_F(BufferPool, FirstWholeUploadIsOneBufferData)
{
    DataBufferGLES30* buffer = pool.AcquireBuffer(256, kDataBufferStaticVertex);
    std::vector<uint8_t> data(256, 7);
    GLCallTrace trace;
    // A first upload that covers the whole buffer can create the storage and fill it in one call,
    // so no glBufferSubData should follow.
    buffer->Upload(0, 256, data.data());
    EXPECT_EQ(trace.Count("glBufferData"), 1);
    EXPECT_EQ(trace.Count("glBufferSubData"), 0);
    EXPECT_TRUE(buffer->IsCreated());
    delete buffer;
}

TEST_F(BufferPool, InvalidUsageWarnsAndStillWorks)
{
    LogCapture log;
    // Usage 9 is not a known one. Binding and usage are each reported, and the target falls back
    // to GL_COPY_WRITE_BUFFER.
    DataBufferGLES30 buffer(pool, 16, 9);
    EXPECT_NE(log.Console().find("ERROR: Invalid DataBufferGLES30 binding: 9"), std::string::npos);
    EXPECT_NE(log.Console().find("ERROR: Invalid DataBufferGLES30 usage: 9"), std::string::npos);
    EXPECT_EQ(buffer.GetTarget(), unsigned(GL_COPY_WRITE_BUFFER));
}

// Copies the buffer's content out of GL. If the map fails the bytes stay zero, which the caller's
// comparisons then show as a mismatch.
std::vector<uint8_t> ReadBack(DataBufferGLES30& buffer)
{
    std::vector<uint8_t> bytes(size_t(buffer.GetSize()));
    gGL.glBindBuffer(buffer.GetTarget(), buffer.GetName());
    const void* mapped = gGL.glMapBufferRange(buffer.GetTarget(), 0, buffer.GetSize(), GL_MAP_READ_BIT);
    if (mapped)
        std::memcpy(bytes.data(), mapped, bytes.size());
    gGL.glUnmapBuffer(buffer.GetTarget());
    gGL.glBindBuffer(buffer.GetTarget(), 0);
    return bytes;
}

GLbitfield gLastMapAccess = 0;
void* (*gRealMapBufferRange)(GLenum, GLintptr, GLsizeiptr, GLbitfield) = nullptr;
// Stands in for glMapBufferRange, notes the access flags and passes the call on, so the upload
// really happens.
void* RecordMapAccess(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    gLastMapAccess = access;
    return gRealMapBufferRange(target, offset, length, access);
}

TEST_F(BufferPool, PartialMappedUploadKeepsTheRestOfTheBuffer)
{
    gRealMapBufferRange = gGL.glMapBufferRange;
    gGL.glMapBufferRange = &RecordMapAccess;
    DataBufferGLES30 buffer(pool, 1024, kDataBufferDynamicVertex);
    std::vector<uint8_t> whole(1024, 0xAB);
    buffer.Upload(0, 1024, whole.data());

    // Mapping is switched on only after the storage has been filled. The flag and the table entry
    // are global, so both are put back before ReadBack maps the buffer itself.
    gGraphicsCaps.gles.preferBufferMapping = true;
    const std::vector<uint8_t> part(100, 0x11);
    buffer.Upload(200, 100, part.data());
    // Copied at once, because the next upload overwrites gLastMapAccess.
    const GLbitfield partialAccess = gLastMapAccess;
    buffer.Upload(0, 1024, whole.data());
    const GLbitfield wholeAccess = gLastMapAccess;
    // The whole upload has just replaced bytes 200 to 299, so the part is written again for the
    // check of the content.
    buffer.Upload(200, 100, part.data());
    gGraphicsCaps.gles.preferBufferMapping = false;
    gGL.glMapBufferRange = gRealMapBufferRange;

    // Invalidating the buffer would let the driver drop all 1024 bytes, and the 924 outside the
    // part would be undefined.
    EXPECT_EQ(partialAccess & GL_MAP_INVALIDATE_BUFFER_BIT, 0u) << "a partial write must not drop the buffer";
    EXPECT_NE(partialAccess & GL_MAP_INVALIDATE_RANGE_BIT, 0u);
    EXPECT_NE(wholeAccess & GL_MAP_INVALIDATE_BUFFER_BIT, 0u);

    const std::vector<uint8_t> bytes = ReadBack(buffer);
    // Looks at both edges of the part: 199 and 300 must keep the old value, 200 and 299 must have
    // the new one.
    EXPECT_EQ(bytes[0], 0xAB);
    EXPECT_EQ(bytes[199], 0xAB);
    EXPECT_EQ(bytes[200], 0x11);
    EXPECT_EQ(bytes[299], 0x11);
    EXPECT_EQ(bytes[300], 0xAB);
    EXPECT_EQ(bytes[1023], 0xAB);
}
} // namespace
