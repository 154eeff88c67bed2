/*
 * Tests the path from a command stream to pixels: commands are written into a CommandStreamBuffer,
 * published, and run by a GfxDeviceWorker that owns a real OpenGL ES 3 device on a thread of its
 * own. The first tests look at the bytes in the stream, and the later ones at what the worker did
 * with them. Writer and reader share no description of the stream, so each value must be read with
 * the size, order and alignment it was written with. Commands become visible on submit, and the
 * main thread has to wait for a reply before it reads anything the worker writes through a
 * pointer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Threads/CommandStreamBuffer.h"
#include "Runtime/GfxDevice/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/GfxCommandStream.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"

namespace
{
uint32_t WriterOffset(const CommandStreamBuffer& stream)
{
    return stream.GetWriterPosition().position;
}

uint32_t WordAt(const CommandStreamBuffer& stream, uint32_t offset)
{
    uint32_t word;
    // Copied and not cast, so the offset need not be aligned.
    memcpy(&word, stream.GetBuffer() + offset, 4);
    return word;
}

TEST(GfxCommandStream, FlagBytesAndNamesAreUnalignedAndTheNextWordRoundsUp)
{
    CommandStreamBuffer stream;
    // The growable mode needs no reader, so the written bytes can be inspected directly.
    stream.Create(CommandStreamBuffer::kModeGrowable, 256);
    WriteGfxCommand(stream, kGfxCmd_SetTextureName);
    // The length word counts the terminating zero, so an empty name has length 1. The id is at 0,
    // the texture at 4, the length at 8 and the zero at 12, which puts the writer at 13.
    WriteGfxTextureName(stream, TextureID(42), "");
    // Id, texture, length 1, then one zero byte.
    EXPECT_EQ(WriterOffset(stream), 13u);
    EXPECT_EQ(WordAt(stream, 4), 42u);
    EXPECT_EQ(WordAt(stream, 8), 1u);
    EXPECT_EQ(stream.GetBuffer()[12], 0);
    WriteGfxFlag(stream, true);
    EXPECT_EQ(WriterOffset(stream), 14u);
    EXPECT_EQ(stream.GetBuffer()[13], 1);
    // The writer stands at 14, so the word is moved up to 16 and ends at 20, with bytes 14 and 15
    // as padding.
    WriteGfxValue<int32_t>(stream, 7);
    EXPECT_EQ(WriterOffset(stream), 20u);
    EXPECT_EQ(WordAt(stream, 16), 7u);
}

TEST(GfxCommandStream, DataOfHalfTheRingGoesInlineAndOneByteMoreIsStreamed)
{
    const uint32_t kRing = 1024;
    std::vector<uint8_t> data(kRing / 2 + 1);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    struct Case
    {
        uint32_t size;
        bool streamed;
    } cases[] = {{kRing / 2, false}, {kRing / 2 + 1, true}};
    for (const Case& c : cases)
    {
        CommandStreamBuffer stream;
        // Each case gets a fresh stream, so the expected offsets count from zero.
        stream.Create(CommandStreamBuffer::kModeThreaded, kRing);
        EXPECT_EQ(IsGfxBulkDataStreamed(stream, c.size), c.streamed) << c.size;
        WriteGfxBulkData(stream, data.data(), c.size);
        // Publishes what was written; without it the reader below would wait for data.
        stream.WriteSubmitData();
        // Inline: the bytes at once; streamed: a size word first, a marker after each chunk.
        if (c.streamed)
        {
            // Here 513 bytes follow the size word in one piece, so they can be compared from
            // offset 4. The 512 bytes of the other case have no size word at all.
            EXPECT_EQ(WordAt(stream, 0), c.size);
            EXPECT_EQ(memcmp(stream.GetBuffer() + 4, data.data(), c.size), 0);
        }
        else
        {
            EXPECT_EQ(WriterOffset(stream), c.size);
            EXPECT_EQ(memcmp(stream.GetBuffer(), data.data(), c.size), 0);
        }
        // The worker's reader picks the same form and gets the same bytes back.
        GfxDeviceWorker worker(GfxDeviceWorker::kMaxCallDepth, &stream);
        // The worker was not started, so the read runs on this thread. Writer and reader choose
        // the form from the size alone, and a different threshold on either side would take a size
        // word for data or data for a size.
        const uint8_t* read = worker.ReadBulkData(stream, c.size);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(memcmp(read, data.data(), c.size), 0) << c.size;
    }
}

TEST(GfxCommandStream, InsideADisplayListDataIsInlineExceptTheAlwaysStreamedRuns)
{
    CommandStreamBuffer list;
    list.Create(CommandStreamBuffer::kModeGrowable, 64);
    std::vector<uint8_t> data(600, 5);
    // The list starts with 64 bytes and grows, so 600 bytes count as inline although they exceed
    // the initial size.
    EXPECT_FALSE(IsGfxBulkDataStreamed(list, 600));
    WriteGfxBulkData(list, data.data(), 600);
    EXPECT_EQ(list.GetCurrentSize(), 600u);
    // This call streams whatever the size. The size word lands at 600, the 8 bytes at 604 and the
    // marker at 612.
    WriteGfxStreamedData(list, data.data(), 8);
    // The streamed form: its size word, the bytes, the chunk's marker.
    EXPECT_EQ(WordAt(list, 600), 8u);
    EXPECT_EQ(WordAt(list, 612), CommandStreamBuffer::kStreamingMarker);
}

// A real OpenGL ES 3 device run by the worker on its own thread, beside the test's direct device.
class GfxDeviceWorkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(UseGLESTestDevice(3), nullptr);
        // A ring of 64 KiB, which the wrap test below relies on when it fills the ring to two
        // words before its end.
        queue.Create(CommandStreamBuffer::kModeThreaded, 65536);
        worker = new GfxDeviceWorker(GfxDeviceWorker::kMaxCallDepth, &queue);
        LogCapture quiet;
        // Startup brings up the thread and its device; the capture around it takes in the messages
        // of that creation.
        ASSERT_NE(worker->Startup(kGfxRendererOpenGLES30, true), nullptr);
    }
    void TearDown() override
    {
        // Null when SetUp failed before the worker was made.
        if (worker)
        {
            WriteGfxCommand(queue, kGfxCmd_Quit);
            queue.WriteSubmitData();
            // The thread reads from the queue, so it has to answer the quit before the worker is
            // deleted and the queue member is destroyed.
            worker->WaitForReply();
            delete worker;
        }
        UseGLESTestDevice(3);
    }
    void Publish() { queue.WriteSubmitData(); }
    // Asks the worker for the whole screen and blocks until it has answered. It also publishes
    // whatever the caller had written but not submitted, so tests can call WriteScene and go
    // straight on to this.
    std::vector<uint8_t> Capture()
    {
        std::vector<uint8_t> pixels(kTestWidth * kTestHeight * 4);
        bool done = false;
        WriteGfxCommand(queue, kGfxCmd_CaptureScreenshot);
        // The command carries the addresses of two locals, which is why the wait must come before
        // this function returns.
        WriteGfxValue(queue, GfxCmdCaptureScreenshot{0, 0, kTestWidth, kTestHeight, pixels.data(), &done});
        Publish();
        worker->WaitForReply();
        EXPECT_TRUE(done);
        return pixels;
    }

    CommandStreamBuffer queue;
    GfxDeviceWorker* worker = nullptr;
};

// As projection, view and world matrix this makes vertex positions clip coordinates, so a quad
// from -1 to 1 covers the viewport.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The scene both ways: cleared, then a coloured quad through a scissor rectangle.
void DrawSceneDirect(GfxDevice& device)
{
    // The calls from here on match the commands of WriteScene one for one. A change to either
    // scene has to be made in both, or the byte comparison fails.
    device.InvalidateState();
    device.SetViewport(0, 0, kTestWidth, kTestHeight);
    device.SetProjectionMatrix(kIdentity);
    device.SetViewMatrix(kIdentity);
    device.SetWorldMatrix(kIdentity);
    device.DisableFog();
    GfxRasterState noCulling;
    noCulling.cullMode = kCullOff;
    device.SetRasterState(device.CreateRasterState(noCulling));
    device.SetBlendState(device.CreateBlendState(GfxBlendState()), 0.0f);
    const float clear[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // Comes before the scissor rectangle is set, so the clear colour reaches the whole screen.
    device.Clear(kGfxClearAll, clear, 1.0f, 0);
    // Limits the full-screen quad to x from 8 to 31 and y from 16 to 35.
    device.SetScissorRect(8, 16, 24, 20);
    const float color[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    device.SetColor(color);
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateVertex(-1, -1, 0);
    device.ImmediateVertex(-1, 1, 0);
    device.ImmediateVertex(1, 1, 0);
    device.ImmediateVertex(1, -1, 0);
    device.ImmediateEnd();
    // Scissoring also clips clears, so it is switched off before anything else uses the device.
    device.DisableScissor();
}

void WriteScene(CommandStreamBuffer& queue, ClientRasterState& raster, ClientBlendState& blend)
{
    // Writes without publishing. The two state records travel as addresses and are filled in by
    // the worker, so the caller must keep them alive until it has waited for a reply.
    WriteGfxCommand(queue, kGfxCmd_InvalidateState);
    WriteGfxCommand(queue, kGfxCmd_SetViewport);
    WriteGfxValue(queue, GfxCmdRect{0, 0, kTestWidth, kTestHeight});
    for (GfxCommand id : {kGfxCmd_SetProjectionMatrix, kGfxCmd_SetViewMatrix, kGfxCmd_SetWorldMatrix})
    {
        WriteGfxCommand(queue, id);
        WriteGfxValue(queue, *reinterpret_cast<const GfxMatrixBlock*>(kIdentity));
    }
    WriteGfxCommand(queue, kGfxCmd_DisableFog);
    raster.description.cullMode = kCullOff;
    WriteGfxCommand(queue, kGfxCmd_CreateRasterState);
    // Creating and setting name the same record. The set works although the real state does not
    // exist yet at this point, because the worker runs the create first.
    WriteGfxValue(queue, reinterpret_cast<uintptr_t>(&raster));
    WriteGfxCommand(queue, kGfxCmd_SetRasterState);
    WriteGfxValue(queue, reinterpret_cast<uintptr_t>(&raster));
    WriteGfxCommand(queue, kGfxCmd_CreateBlendState);
    WriteGfxValue(queue, reinterpret_cast<uintptr_t>(&blend));
    WriteGfxCommand(queue, kGfxCmd_SetBlendState);
    WriteGfxValue(queue, reinterpret_cast<uintptr_t>(&blend));
    // The second argument of the direct call follows the record as a value of its own; leaving it
    // out would shift every command after it.
    WriteGfxValue(queue, 0.0f);
    WriteGfxCommand(queue, kGfxCmd_Clear);
    WriteGfxValue(queue, GfxCmdClear{int32_t(kGfxClearAll), {0.25f, 0.5f, 0.75f, 1.0f}, 1.0f, 0});
    WriteGfxCommand(queue, kGfxCmd_SetScissorRect);
    WriteGfxValue(queue, GfxCmdRect{8, 16, 24, 20});
    WriteGfxCommand(queue, kGfxCmd_SetColor);
    WriteGfxValue(queue, GfxVectorBlock{{1.0f, 0.5f, 0.0f, 1.0f}});
    WriteGfxCommand(queue, kGfxCmd_ImmediateBegin);
    WriteGfxValue<int32_t>(queue, kPrimitiveQuads);
    const float corners[4][3] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    for (const auto& corner : corners)
    {
        WriteGfxCommand(queue, kGfxCmd_ImmediateVertex);
        WriteGfxValue(queue, GfxFloats<3>{{corner[0], corner[1], corner[2]}});
    }
    WriteGfxCommand(queue, kGfxCmd_ImmediateEnd);
    WriteGfxCommand(queue, kGfxCmd_DisableScissor);
}

std::vector<uint8_t> DrawDirectReference()
{
    GfxDeviceGLES* device = UseGLESTestDevice(3);
    DrawSceneDirect(*device);
    std::vector<uint8_t> pixels(kTestWidth * kTestHeight * 4);
    // Captured through the same entry the worker uses, so both images have the same row order and
    // pixel layout.
    EXPECT_TRUE(device->CaptureScreenshot(0, 0, kTestWidth, kTestHeight, pixels.data()));
    return pixels;
}

TEST_F(GfxDeviceWorkerTest, TheRenderThreadDrawsThePixelsTheDirectDeviceDraws)
{
    // The reference first, on this thread, while the worker's thread is idle without the context.
    WriteGfxCommand(queue, kGfxCmd_ReleaseThreadOwnership);
    Publish();
    worker->WaitForReply();
    // A GL context can be current on one thread at a time, so this thread takes it only after the
    // reply confirms that the worker has let go.
    worker->GetDevice()->AcquireThreadOwnership();
    const std::vector<uint8_t> direct = DrawDirectReference();
    // The handover back goes in the reverse order: release here first, then tell the worker to
    // acquire.
    worker->GetDevice()->ReleaseThreadOwnership();
    WriteGfxCommand(queue, kGfxCmd_AcquireThreadOwnership);
    Publish();
    worker->WaitForReply();

    ClientRasterState raster;
    ClientBlendState blend;
    WriteScene(queue, raster, blend);
    const std::vector<uint8_t> threaded = Capture();
    // The reply inside Capture has come, so the worker is done with both records and they can be
    // read here.
    EXPECT_NE(raster.real, nullptr);
    EXPECT_NE(blend.real, nullptr);
    ASSERT_EQ(threaded.size(), direct.size());
    EXPECT_EQ(memcmp(threaded.data(), direct.data(), direct.size()), 0);
    // The scene has both colours: the clear colour outside the scissor, the quad's inside.
    const uint8_t* corner = &threaded[0];
    // The pixel at (12, 20), which lies inside the scissor rectangle.
    const uint8_t* inside = &threaded[(20 * kTestWidth + 12) * 4];
    // The blue of 0.75 is 191.25 in eight bits, so either rounding is accepted.
    EXPECT_NEAR(corner[2], 191, 1);
    EXPECT_EQ(inside[0], 255);
    EXPECT_EQ(inside[2], 0);
}

TEST_F(GfxDeviceWorkerTest, ARecordThatMeetsTheRingsEndIsReadWhereItWasWritten)
{
    // Id-only commands up to two words before the end of the 64 KiB ring: the next id takes the first word, and
    // its two-word record, which does not fit in the last, is written at the ring's start.
    for (uint32_t at = 0; at < 65536 - 8; at += 4)
        WriteGfxCommand(queue, kGfxCmd_ResetFrameStats);
    // The loop wrote 16,382 ids of 4 bytes, which is 65,528 bytes and leaves 8.
    WriteGfxCommand(queue, kGfxCmd_SetConstantBufferInfo,
                    GfxCommandTraits<kGfxCmd_SetConstantBufferInfo>::Pack(3, 64));
    // Shows that the reader stayed in step: if it looked for the record in the wrong place, it
    // would take other words for command ids and not pass exactly one fence.
    WriteGfxCommand(queue, kGfxCmd_InsertCPUFence);
    WriteGfxCommand(queue, kGfxCmd_FinishRendering);
    Publish();
    worker->WaitForReply();
    EXPECT_FALSE(worker->IsStopped());
    EXPECT_EQ(worker->GetPassedFenceCount(), 1);
}

TEST_F(GfxDeviceWorkerTest, AnUnknownCommandIsLoggedAndStopsTheWorkerCleanly)
{
    LogCapture log;
    WriteGfxCommand(queue, kGfxCmd_Clear);
    WriteGfxValue(queue, GfxCmdClear{int32_t(kGfxClearAll), {0, 0, 0, 1}, 1.0f, 0});
    // Stands where the next command id is expected, so the worker takes it for one.
    WriteGfxValue<int32_t>(queue, 10002);
    // Words that would read as commands are never run.
    WriteGfxCommand(queue, kGfxCmd_InsertCPUFence);
    // A wait after the stop returns instead of hanging.
    WriteGfxCommand(queue, kGfxCmd_FinishRendering);
    Publish();
    worker->WaitForReply();
    // The first wait may return before the worker is seen as stopped, so the test goes on asking
    // until it is.
    while (!worker->IsStopped())
        worker->WaitForReply();
    EXPECT_TRUE(worker->IsStopped());
    EXPECT_EQ(worker->GetPassedFenceCount(), 0);
    // The second number is the id of the command before the unknown one, here the clear.
    EXPECT_TRUE(log.Contains("Gfx command not handled: 10002 (Last command: 10004)"));
    // The writer can go on filling the ring: the stopped reader discards what it gets.
    std::vector<uint8_t> data(60000, 1);
    // Four times 60,000 bytes is far more than the ring holds. The writer can get through only if
    // the stopped worker keeps taking data out.
    for (int i = 0; i < 4; ++i)
        WriteGfxBulkData(queue, data.data(), uint32_t(data.size()));
    Publish();
}

TEST_F(GfxDeviceWorkerTest, FencesPassInOrderAndAPassedFenceDoesNotWait)
{
    for (int i = 0; i < 3; ++i)
        WriteGfxCommand(queue, kGfxCmd_InsertCPUFence);
    Publish();
    // Returns once three fences have passed; no reply is needed for this.
    worker->WaitOnCPUFence(3);
    EXPECT_EQ(worker->GetPassedFenceCount(), 3);
    // Nothing is left in the queue, so a wait that did not see that fence 2 has already passed
    // would hang here.
    worker->WaitOnCPUFence(2);
    worker->WaitOnCPUFence(0);
    EXPECT_EQ(worker->GetPassedFenceCount(), 3);
}

TEST_F(GfxDeviceWorkerTest, APresentAsksForTheSignalOnlyWhenFlagged)
{
    // First present signals, the second (a present already outstanding) does not; one wait matches.
    WriteGfxCommand(queue, kGfxCmd_PresentFrame);
    WriteGfxValue(queue, GfxCmdPresentFrame{kGfxPresentSignal, 1});
    WriteGfxCommand(queue, kGfxCmd_PresentFrame);
    WriteGfxValue(queue, GfxCmdPresentFrame{0, 2});
    Publish();
    // One signal was asked for, so there is one wait. A second would have no signal to match it.
    worker->WaitForPresentDone();
    // Both ran before the next reply.
    WriteGfxCommand(queue, kGfxCmd_FinishRendering);
    Publish();
    worker->WaitForReply();
    EXPECT_FALSE(worker->IsStopped());
}

TEST_F(GfxDeviceWorkerTest, DisplayListsNestFourDeepAndDeeperNestingIsRefused)
{
    // A list that calls itself: levels one to four play, the fifth is refused, every level ends.
    CommandStreamBuffer recording;
    recording.Create(CommandStreamBuffer::kModeGrowable, 256);
    ThreadedDisplayList* list = nullptr;
    WriteGfxCommand(recording, kGfxCmd_InsertCPUFence);
    WriteGfxCommand(recording, kGfxCmd_CallDisplayList);
    // The value is written at the next multiple of 4, so its place is worked out the same way:
    // after two ids the writer is at 8, and (8 + 3) & ~3 is 8.
    const uint32_t pointerOffset = (recording.GetWriterPosition().position + 3) & ~3u;
    // A zero holds the place, since the address of the list is not known until the list has been
    // built from these bytes.
    WriteGfxValue<uintptr_t>(recording, 0);
    WriteGfxCommand(recording, kGfxCmd_DisplayListEnd);
    list = new ThreadedDisplayList(recording.GetBuffer(), recording.GetCurrentSize());
    const uintptr_t self = reinterpret_cast<uintptr_t>(list);
    // Writes the list's own address into its data, which turns the call into one to itself.
    memcpy(const_cast<uint8_t*>(list->GetData()) + pointerOffset, &self, sizeof(self));

    LogCapture log;
    // The queued call uses up a reference, so it gets one of its own beside the one the test holds
    // until the end.
    list->AddRef();
    WriteGfxCommand(queue, kGfxCmd_CallDisplayList);
    WriteGfxValue<uintptr_t>(queue, self);
    WriteGfxCommand(queue, kGfxCmd_InsertCPUFence);
    WriteGfxCommand(queue, kGfxCmd_FinishRendering);
    Publish();
    worker->WaitForReply();
    EXPECT_FALSE(worker->IsStopped());
    // Each of the four levels passes its fence before it calls the next, and the fence in the
    // queue makes five. A fifth level would make six.
    EXPECT_EQ(worker->GetPassedFenceCount(), 5);
    EXPECT_EQ(log.CountContaining("lists nest at most 4 levels"), 1u);
    EXPECT_EQ(list->GetRefCount(), 1);
    list->Release();
}

TEST_F(GfxDeviceWorkerTest, StatisticsReachTheMainThreadThroughSynchronize)
{
    ClientRasterState raster;
    ClientBlendState blend;
    // Resets on the worker's side first, so the counts cover this scene alone.
    WriteGfxCommand(queue, kGfxCmd_ResetFrameStats);
    WriteScene(queue, raster, blend);
    // Written after the scene, because the statistics are handed over as they stand when the
    // command runs.
    WriteGfxCommand(queue, kGfxCmd_SynchronizeStats);
    WriteGfxCommand(queue, kGfxCmd_FinishRendering);
    Publish();
    worker->WaitForReply();
    GfxDeviceStats stats;
    worker->GetLastFrameStats(stats);
    // The clear is not counted as a draw, so the quad is the one call, with its four vertices.
    EXPECT_EQ(stats.GetDraw().calls, 1);
    EXPECT_EQ(stats.GetDraw().vertices, 4);
}
} // namespace

namespace
{
TEST_F(GfxDeviceWorkerTest, ARenderTextureMadeAndDrawnOnTheRenderThreadHoldsItsPixels)
{
    // On the heap and not deleted here, because the destroy commands at the end dispose of the
    // records along with the surfaces.
    auto* color = new ClientRenderSurface();
    auto* depth = new ClientRenderSurface();
    WriteGfxCommand(queue, kGfxCmd_CreateRenderColorSurface);
    WriteGfxValue(queue, reinterpret_cast<uintptr_t>(color));
    // The texture id is drawn on this thread; the native texture behind it is made later, when the
    // worker runs the command.
    WriteGfxValue(queue, GfxCmdCreateColorSurface{int32_t(GfxDevice::CreateTextureID().m_ID), 8, 8, 1, kTexDim2D, 0, 0, 0});
    WriteGfxCommand(queue, kGfxCmd_CreateRenderDepthSurface);
    WriteGfxValue(queue, reinterpret_cast<uintptr_t>(depth));
    WriteGfxValue(queue, GfxCmdCreateDepthSurface{0, 8, 8, 1, kTexDim2D, 2, 0});
    // Names the client records and not the real surfaces, which do not exist yet when this is
    // written. The order of the queue sees to it that they do when it is run.
    GfxCmdSetRenderTargets targets{{color, nullptr, nullptr, nullptr}, depth, 1, 0, -1};
    WriteGfxCommand(queue, kGfxCmd_SetRenderTargets);
    WriteGfxValue(queue, targets);
    WriteGfxCommand(queue, kGfxCmd_SetViewport);
    WriteGfxValue(queue, GfxCmdRect{0, 0, 8, 8});
    WriteGfxCommand(queue, kGfxCmd_Clear);
    WriteGfxValue(queue, GfxCmdClear{int32_t(kGfxClearAll), {0.0f, 1.0f, 0.0f, 1.0f}, 1.0f, 0});
    std::vector<uint8_t> pixels(8 * 8 * 4);
    bool done = false;
    WriteGfxCommand(queue, kGfxCmd_CaptureScreenshot);
    WriteGfxValue(queue, GfxCmdCaptureScreenshot{0, 0, 8, 8, pixels.data(), &done});
    Publish();
    worker->WaitForReply();
    EXPECT_TRUE(done);
    EXPECT_NE(color->real, nullptr);
    EXPECT_NE(depth->real, nullptr);
    // Pixel 27 is 3 * 8 + 3, the one at (3, 3) of the 8 by 8 target.
    EXPECT_EQ(pixels[4 * 27 + 0], 0);
    EXPECT_EQ(pixels[4 * 27 + 1], 255);

    // Back to the back buffer (no records), then both surfaces go with their records.
    GfxCmdSetRenderTargets backBuffer{{nullptr, nullptr, nullptr, nullptr}, nullptr, 1, 0, -1};
    // Comes before the destroy commands, so neither surface is still bound when it goes.
    WriteGfxCommand(queue, kGfxCmd_SetRenderTargets);
    WriteGfxValue(queue, backBuffer);
    for (ClientRenderSurface* record : {color, depth})
    {
        WriteGfxCommand(queue, kGfxCmd_DestroyRenderSurface);
        WriteGfxValue(queue, reinterpret_cast<uintptr_t>(record));
    }
    WriteGfxCommand(queue, kGfxCmd_FinishRendering);
    Publish();
    worker->WaitForReply();
    EXPECT_FALSE(worker->IsStopped());
}

TEST_F(GfxDeviceWorkerTest, ComputeTablesRefuseMoreThanSixteenEntriesAndTheStreamStaysInStep)
{
    LogCapture log;
    ComputeConstantBufferHandle cell = nullptr;
    WriteGfxCommand(queue, kGfxCmd_UpdateComputeConstantBuffers);
    // One more than the sixteen a call may carry. All seventeen entries are still written, and the
    // worker has to read every one of them before it can refuse the call.
    WriteGfxValue<int32_t>(queue, 17);
    WriteGfxValue<int32_t>(queue, 1);
    for (int i = 0; i < 17; ++i)
    {
        WriteGfxValue(queue, reinterpret_cast<uintptr_t>(&cell));
        WriteGfxValue(queue, GfxWords<3>{{16, 0, i}});
    }
    const uint8_t data[16] = {};
    WriteGfxValue<int32_t>(queue, 16);
    // The data follows its size in the streamed form whatever its length, so it too must be
    // consumed for a refused call.
    WriteGfxStreamedData(queue, data, 16);
    WriteGfxCommand(queue, kGfxCmd_UpdateComputeResources);
    WriteGfxValue<int32_t>(queue, 20); // textures
    for (int i = 0; i < 20; ++i)
        WriteGfxValue(queue, GfxWords<2>{{11, i}});
    for (int list = 0; list < 3; ++list)
        WriteGfxValue<int32_t>(queue, 0);
    WriteGfxCommand(queue, kGfxCmd_InsertCPUFence);
    WriteGfxCommand(queue, kGfxCmd_FinishRendering);
    Publish();
    worker->WaitForReply();
    EXPECT_FALSE(worker->IsStopped());
    // The fence comes after both refused calls, so passing it shows that neither left unread words
    // behind.
    EXPECT_EQ(worker->GetPassedFenceCount(), 1);
    EXPECT_TRUE(log.Contains("Compute constant buffers not updated: 17 buffers, at most 16 a call"));
    EXPECT_TRUE(log.Contains("Compute resources not bound: more than 16 entries in a list"));
}
} // namespace

namespace
{
TEST(GfxDeviceWorkerRing, ATextureLargerThanTheRingReachesTheRenderThreadInChunks)
{
    ASSERT_NE(UseGLESTestDevice(3), nullptr);
    CommandStreamBuffer queue;
    // A ring of 1,024 bytes against the 4,096 of the texture below, which makes the streamed form
    // unavoidable.
    queue.Create(CommandStreamBuffer::kModeThreaded, 1024);
    auto* worker = new GfxDeviceWorker(GfxDeviceWorker::kMaxCallDepth, &queue);
    {
        LogCapture quiet;
        ASSERT_NE(worker->Startup(kGfxRendererOpenGLES30, true), nullptr);
    }
    std::vector<uint8_t> pixels(32 * 32 * 4, 200);
    const TextureID texture = GfxDevice::CreateTextureID();
    ASSERT_TRUE(IsGfxBulkDataStreamed(queue, uint32_t(pixels.size())));
    WriteGfxCommand(queue, kGfxCmd_UploadTexture2D);
    WriteGfxValue(queue, GfxCmdUploadTexture2D{int32_t(texture.m_ID), kTexDim2D, int32_t(pixels.size()), 32, 32, 4, 1,
                                               0, 0, 0, 0});
    // The data is four times the size of the ring, so this returns only after the running worker
    // has taken at least 3,072 bytes out.
    WriteGfxBulkData(queue, pixels.data(), uint32_t(pixels.size()));
    int32_t alignment[2] = {1, 1};
    WriteGfxCommand(queue, kGfxCmd_GetTextureSizeAlignment);
    // The answer is written through the address of the local array, so it may be read only after
    // the reply.
    WriteGfxValue(queue, GfxCmdTextureSizeAlignment{{32, 32, 4, 1, 0, 0}, alignment});
    queue.WriteSubmitData();
    worker->WaitForReply();
    EXPECT_FALSE(worker->IsStopped());
    EXPECT_EQ(alignment[0], 1);
    EXPECT_EQ(alignment[1], 1);

    // The main thread takes the device to look at the texture the render thread made.
    WriteGfxCommand(queue, kGfxCmd_ReleaseThreadOwnership);
    queue.WriteSubmitData();
    // The context changes threads as in the pixel comparison: the worker releases it and replies,
    // and then this thread acquires it.
    worker->WaitForReply();
    worker->GetDevice()->AcquireThreadOwnership();
    EXPECT_NE(worker->GetDevice()->GetNativeTextureID(texture), 0);
    // Deleted while this thread owns the context, since the call reaches GL directly and not
    // through the queue.
    worker->GetDevice()->DeleteTexture(texture);
    worker->GetDevice()->ReleaseThreadOwnership();
    WriteGfxCommand(queue, kGfxCmd_AcquireThreadOwnership);
    queue.WriteSubmitData();
    worker->WaitForReply();

    WriteGfxCommand(queue, kGfxCmd_Quit);
    queue.WriteSubmitData();
    // The queue is a local of this test and the worker's thread reads from it, so the quit must be
    // answered before either goes away.
    worker->WaitForReply();
    delete worker;
    UseGLESTestDevice(3);
}
} // namespace
