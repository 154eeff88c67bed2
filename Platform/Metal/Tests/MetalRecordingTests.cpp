/*
 * Drives the Metal interface end to end through one fixture and judges the outcome by texture
 * bytes read back, by the validation errors gathered on the device and by the list of recorded
 * calls. The fixture supplies a device and a queue, with helpers for textures, clear passes and a
 * small pipeline; a test then encodes work on a command buffer and checks it. Errors and calls
 * pile up on the device, so they are cleared before each test and the exact counts hold. Tests
 * that provoke an error keep a LogCapture alive around the bad calls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "Foundation/Testing/LogCapture.h"
#include "Platform/Metal/MetalRecording.h"

namespace
{
class MetalLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = MTLCreateSystemDefaultDevice();
        queue = device->newCommandQueue();
        // Tests assert exact error counts, such as 2 or 4, so anything gathered earlier on the
        // device has to go first.
        MetalClearValidationErrors(*device);
        MetalClearRecordedCalls(*device);
    }
    void TearDown() override
    {
        // This runs after the test body has returned, when its locals are gone. A test whose
        // completion handlers capture locals by reference must therefore drain by itself before it
        // ends.
        MetalDrainCompletions(*device);
        MetalSetRecording(*device, false);
        MetalHoldCompletions(*device, false);
    }
    template <class T>
    MTLRef<T> New(const char* name)
    {
        return MTLNew<T>(MTLFrameworkBundle().classNamed(name));
    }
    MTLRef<MTLTexture> Texture(MTLPixelFormat format, uint32_t w, uint32_t h, MTLTextureType type = MTLTextureType2D,
                               uint32_t samples = 1)
    {
        auto d = New<MTLTextureDescriptor>("MTLTextureDescriptor");
        d->setTextureType(type), d->setPixelFormat(format), d->setWidth(w), d->setHeight(h), d->setSampleCount(samples);
        return device->newTextureWithDescriptor(d);
    }
    // Builds a pass with one colour attachment, at index 0, that is cleared on load. Ending an
    // encoder made from it, with no draw at all, is enough to fill the target with the colour.
    MTLRef<MTLRenderPassDescriptor> ClearPass(MTLRef<MTLTexture> target, MTLClearColor color,
                                              MTLRef<MTLTexture> resolve = nullptr)
    {
        auto pass = New<MTLRenderPassDescriptor>("MTLRenderPassDescriptor");
        auto a = New<MTLRenderPassColorAttachmentDescriptor>("MTLRenderPassColorAttachmentDescriptor");
        a->setTexture(target), a->setLoadAction(MTLLoadActionClear), a->setClearColor(color);
        // A resolve texture changes the store action: the samples are resolved into it rather than
        // stored. Without one the attachment is stored and the resolve texture is set to null.
        a->setStoreAction(resolve ? MTLStoreActionMultisampleResolve : MTLStoreActionStore);
        a->setResolveTexture(resolve);
        pass->colorAttachments().setObject(a, 0);
        return pass;
    }
    // Compiles a two-function library and makes a pipeline state from it. With withLayout the
    // pipeline declares that it reads vertex buffer 1, which is what lets a draw be refused for
    // lacking that buffer.
    MTLRef<MTLRenderPipelineState> Pipeline(bool withLayout)
    {
        MTLRef<NSError> error;
        auto library = device->newLibraryWithSource(
            NSString::stringWithUTF8String("vertex float4 v(uint i [[vertex_id]]) { return float4(0); }\n"
                                           "fragment half4 f() { return half4(1); }\n"),
            nullptr, &error);
        auto d = New<MTLRenderPipelineDescriptor>("MTLRenderPipelineDescriptor");
        d->setVertexFunction(library->newFunctionWithName(NSString::stringWithUTF8String("v")));
        d->setFragmentFunction(library->newFunctionWithName(NSString::stringWithUTF8String("f")));
        if (withLayout)
        {
            auto vd = MTLNew<MTLVertexDescriptor>(MTLFrameworkBundle().classNamed("MTLVertexDescriptor"));
            auto attribute = New<MTLVertexAttributeDescriptor>("MTLVertexAttributeDescriptor");
            attribute->setFormat(MTLVertexFormatFloat3), attribute->setBufferIndex(1);
            vd->attributes().setObject(attribute, 0);
            auto layout = New<MTLVertexBufferLayoutDescriptor>("MTLVertexBufferLayoutDescriptor");
            // Three floats of 4 bytes make 12 bytes a vertex, so the 36-byte buffer bound in the
            // draw test holds exactly the three vertices of a triangle.
            layout->setStride(12);
            vd->layouts().setObject(layout, 1);
            d->setVertexDescriptor(vd);
        }
        return device->newRenderPipelineStateWithDescriptor(d, &error);
    }

    MTLRef<MTLDevice> device;
    MTLRef<MTLCommandQueue> queue;
};

TEST_F(MetalLayerTest, TheBundleNamesTheFourteenDescriptorClassesAndNothingElse)
{
    const char* const names[] = {
        "MTLDepthStencilDescriptor", "MTLStencilDescriptor", "MTLRenderPipelineDescriptor",
        "MTLRenderPipelineColorAttachmentDescriptor", "MTLRenderPassDescriptor", "MTLRenderPassAttachmentDescriptor",
        "MTLRenderPassColorAttachmentDescriptor", "MTLRenderPassDepthAttachmentDescriptor",
        "MTLRenderPassStencilAttachmentDescriptor", "MTLSamplerDescriptor", "MTLVertexDescriptor",
        "MTLVertexAttributeDescriptor", "MTLVertexBufferLayoutDescriptor", "MTLTextureDescriptor"};
    for (const char* name : names)
    {
        const NSClass* cls = MTLFrameworkBundle().classNamed(name);
        // Has to stop the test on null, since the next check calls through the pointer.
        ASSERT_NE(cls, nullptr) << name;
        EXPECT_STREQ(cls->name(), name);
        EXPECT_NE(cls->newObject(), nullptr) << name;
    }
    // A real Metal name that is not a descriptor class is not found, and a null name is answered
    // with null as well.
    EXPECT_EQ(MTLFrameworkBundle().classNamed("MTLDevice"), nullptr);
    EXPECT_EQ(MTLFrameworkBundle().classNamed(nullptr), nullptr);
    // A class object cast to another descriptor type gives nil.
    EXPECT_EQ(New<MTLSamplerDescriptor>("MTLTextureDescriptor"), nullptr);
}

TEST_F(MetalLayerTest, AClearLoadActionFillsTheAttachmentAndAResolveCopiesIt)
{
    // The expected bytes are in memory order, so the same orange reads 0, 128, 255 in BGRA and
    // 255, 128, 0 in RGBA. One half becomes 0.5 * 255 = 127.5, rounded to 128. In the sRGB format
    // the colour channels are encoded first, which turns 0.5 into 188, while alpha stays linear at
    // 128.
    struct Case
    {
        MTLPixelFormat format;
        MTLClearColor color;
        uint8_t expected[4];
    };
    const Case cases[] = {
        {MTLPixelFormatBGRA8Unorm, {1.0, 0.5, 0.0, 1.0}, {0, 128, 255, 255}},
        {MTLPixelFormatRGBA8Unorm, {1.0, 0.5, 0.0, 1.0}, {255, 128, 0, 255}},
        {MTLPixelFormatRGBA8Unorm_sRGB, {0.5, 0.0, 1.0, 0.5}, {188, 0, 255, 128}},
    };
    for (const Case& c : cases)
    {
        auto target = Texture(c.format, 4, 2);
        auto buffer = queue->commandBuffer();
        // No draw is encoded, so the load action alone must produce the pixels. They are read
        // before the commit below, which means that the clear has to take effect during encoding.
        buffer->renderCommandEncoderWithDescriptor(ClearPass(target, c.color))->endEncoding();
        // Four bytes a pixel, 4 columns and 2 rows: 32 bytes, read with 16 bytes to a row.
        uint8_t pixels[4 * 4 * 2];
        target->getBytes(pixels, 16, MTLRegionMake2D(0, 0, 4, 2), 0);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(0, std::memcmp(pixels + 4 * i, c.expected, 4)) << c.format << " pixel " << i;
        buffer->commit();
    }
    // All four samples of a pixel hold the clear colour, so their average is that colour too and
    // the resolved pixel can be compared exactly.
    auto multisampled = Texture(MTLPixelFormatBGRA8Unorm, 2, 2, MTLTextureType2DMultisample, 4);
    auto resolve = Texture(MTLPixelFormatBGRA8Unorm, 2, 2);
    auto buffer = queue->commandBuffer();
    buffer->renderCommandEncoderWithDescriptor(ClearPass(multisampled, {0, 0, 1, 1}, resolve))->endEncoding();
    uint8_t pixel[4];
    resolve->getBytes(pixel, 4, MTLRegionMake2D(1, 1, 1, 1), 0);
    // In BGRA order byte 0 is blue, cleared to 1, and byte 2 is red, cleared to 0.
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_TRUE(MetalValidationErrors(*device).empty());
}

TEST_F(MetalLayerTest, UploadsReadBackAndRegionsPastTheTextureAreRefused)
{
    auto texture = Texture(MTLPixelFormatRGBA8Unorm, 4, 4);
    uint8_t rows[2 * 8];
    // The values 1 to 16 are all nonzero, so they cannot be confused with the zeroed buffer they
    // are read back into.
    for (int i = 0; i < 16; ++i)
        rows[i] = uint8_t(i + 1);
    // Covers columns 1 and 2 of rows 2 and 3, touching the bottom edge of the 4 by 4 texture
    // without crossing it. Each row of the region is two pixels, hence 8 bytes a row.
    texture->replaceRegion(MTLRegionMake2D(1, 2, 2, 2), 0, rows, 8);
    uint8_t back[16] = {};
    texture->getBytes(back, 8, MTLRegionMake2D(1, 2, 2, 2), 0);
    EXPECT_EQ(0, std::memcmp(rows, back, 16));

    LogCapture log;
    texture->replaceRegion(MTLRegionMake2D(3, 0, 2, 1), 0, rows, 8);    // one column past the edge
    texture->replaceRegion(MTLRegionMake2D(0, 0, 1, 1), 1, rows, 4);    // a level the texture lacks
    // One error for each refused upload; the count also shows that the upload that reached the
    // bottom edge raised none.
    EXPECT_EQ(MetalValidationErrors(*device).size(), 2u);
    EXPECT_TRUE(log.Contains("replaceRegion"));
}

TEST_F(MetalLayerTest, DrawsAreRecordedAndCheckedAgainstTheirState)
{
    // Recording must be on before the pass begins, as the test expects the encoder's creation to
    // be the first call in the list.
    MetalSetRecording(*device, true);
    LogCapture log;
    auto target = Texture(MTLPixelFormatBGRA8Unorm, 2, 2);
    auto buffer = queue->commandBuffer();
    auto encoder = buffer->renderCommandEncoderWithDescriptor(ClearPass(target, {0, 0, 0, 1}));
    // Six 16-bit indices need 12 bytes, so a draw at offset 0 uses the buffer to its last byte.
    // The same draw at offset 2 needs 14.
    auto indices = device->newBufferWithLength(12, 0);

    encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3); // no pipeline state
    encoder->setRenderPipelineState(Pipeline(true));
    encoder->drawIndexedPrimitives(MTLPrimitiveTypeTriangle, 6, MTLIndexTypeUInt16, indices, 0); // no vertex buffer 1
    encoder->setVertexBuffer(device->newBufferWithLength(36, 0), 0, 1);
    encoder->drawIndexedPrimitives(MTLPrimitiveTypeTriangle, 6, MTLIndexTypeUInt16, indices, 0);
    encoder->drawIndexedPrimitives(MTLPrimitiveTypeTriangle, 6, MTLIndexTypeUInt16, indices, 2); // 2 bytes past
    encoder->endEncoding();
    encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);

    const auto& faults = MetalValidationErrors(*device);
    // The four faults are expected in the order of the bad draws: no pipeline, no vertex buffer,
    // indices too far, encoder already ended. The one valid draw adds nothing.
    ASSERT_EQ(faults.size(), 4u);
    EXPECT_NE(faults[0].find("without a render pipeline state"), std::string::npos);
    EXPECT_NE(faults[1].find("no vertex buffer at index 1"), std::string::npos);
    EXPECT_NE(faults[2].find("pass the end"), std::string::npos);
    EXPECT_NE(faults[3].find("after endEncoding"), std::string::npos);
    const auto& calls = MetalRecordedCalls(*device);
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], "renderCommandEncoderWithDescriptor color0=clear/store");
    // Index 3 shows that refused draws are not recorded: pass creation is 0, the pipeline 1, the
    // vertex buffer 2 and the valid draw 3. For the same reason endEncoding is last, although two
    // bad draws follow the valid one.
    EXPECT_EQ(calls[3], "drawIndexedPrimitives triangle 6 u16 +0");
    EXPECT_EQ(calls.back(), "endEncoding");
    buffer->commit();
}

TEST_F(MetalLayerTest, LibrariesFindTheirEntryPointsByNameAndRefuseBrokenText)
{
    MTLRef<NSError> error;
    // The comment in the source text holds something that looks like a vertex function named
    // hidden. The search for entry points must skip it, and must cope with a return type that is a
    // struct.
    auto library = device->newLibraryWithSource(
        NSString::stringWithUTF8String("#include <metal_stdlib>\nstruct A { float4 p [[position]]; };\n"
                                       "/* vertex A hidden( */\nvertex A vs(uint i [[vertex_id]]) { A a; return a; }\n"
                                       "fragment half4 fs(A a [[stage_in]]) { return half4(1); }\n"),
        nullptr, &error);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(error, nullptr);
    auto vs = library->newFunctionWithName(NSString::stringWithUTF8String("vs"));
    auto fs = library->newFunctionWithName(NSString::stringWithUTF8String("fs"));
    ASSERT_TRUE(vs && fs);
    // A vertex function reports 1 and a fragment function 2.
    EXPECT_EQ(MetalFunctionKind(*vs), 1);
    EXPECT_EQ(MetalFunctionKind(*fs), 2);
    EXPECT_EQ(library->newFunctionWithName(NSString::stringWithUTF8String("hidden")), nullptr);
    EXPECT_EQ(library->newFunctionWithName(NSString::stringWithUTF8String("main")), nullptr);

    // The first text never closes its brace, and the second is well formed but has no entry point.
    for (const char* broken : {"vertex float4 v() { return float4(0); ", "struct A {};", ""})
    {
        // Reset on every round, so that an error left by the previous text cannot satisfy the
        // check for this one.
        error = nullptr;
        EXPECT_EQ(device->newLibraryWithSource(NSString::stringWithUTF8String(broken), nullptr, &error), nullptr);
        ASSERT_NE(error, nullptr) << broken;
        EXPECT_NE(error->localizedFailureReason(), nullptr);
    }

    // A pipeline whose vertex function is a fragment function is refused with an error.
    auto d = New<MTLRenderPipelineDescriptor>("MTLRenderPipelineDescriptor");
    d->setVertexFunction(fs);
    error = nullptr;
    EXPECT_EQ(device->newRenderPipelineStateWithDescriptor(d, &error), nullptr);
    EXPECT_NE(error, nullptr);
}

TEST_F(MetalLayerTest, CompletionHandlersRunOnTheirOwnThreadAfterCommitAndCanBeHeld)
{
    const std::thread::id caller = std::this_thread::get_id();
    // The handlers write these from another thread while the test reads them, hence the atomics.
    std::atomic<int> ran{0};
    std::atomic<bool> otherThread{false};
    // Held before the first commit; otherwise a handler could run before the check that nothing
    // has completed.
    MetalHoldCompletions(*device, true);
    auto first = queue->commandBuffer();
    first->addCompletedHandler([&](MTLCommandBuffer&) {
        // The flag is stored before the counter goes up, so whoever sees the count of 1 also sees
        // the flag.
        otherThread = std::this_thread::get_id() != caller;
        ++ran;
    });
    first->commit();
    auto second = queue->commandBuffer();
    // Adds 10 where the first handler adds 1, so the sum tells which ones ran: 1 is the first
    // alone, 11 is both, once each.
    second->addCompletedHandler([&](MTLCommandBuffer&) { ran += 10; });
    second->commit();
    EXPECT_EQ(ran.load(), 0); // held: nothing completed yet
    EXPECT_EQ(first->status(), MTLCommandBufferStatusCommitted);

    first->waitUntilCompleted(); // lets the first through, not the second
    EXPECT_EQ(ran.load(), 1);
    EXPECT_TRUE(otherThread.load());
    EXPECT_EQ(first->status(), MTLCommandBufferStatusCompleted);
    EXPECT_EQ(second->status(), MTLCommandBufferStatusCommitted);

    // The hold is lifted before draining, so that the second buffer is free to complete and the
    // drain can wait for its handler.
    MetalHoldCompletions(*device, false);
    MetalDrainCompletions(*device);
    EXPECT_EQ(ran.load(), 11);

    LogCapture log;
    second->commit(); // twice
    EXPECT_EQ(MetalValidationErrors(*device).size(), 1u);
}

TEST_F(MetalLayerTest, BlitsCopyBetweenTexturesOfOneFormatAndPresentsReachTheLayer)
{
    auto source = Texture(MTLPixelFormatRGBA8Unorm, 4, 4);
    uint8_t pixels[64];
    // Every byte holds its own index, so a copied byte reveals the place it came from.
    for (int i = 0; i < 64; ++i)
        pixels[i] = uint8_t(i);
    source->replaceRegion(MTLRegionMake2D(0, 0, 4, 4), 0, pixels, 16);
    auto destination = Texture(MTLPixelFormatRGBA8Unorm, 2, 2);
    auto buffer = queue->commandBuffer();
    auto blit = buffer->blitCommandEncoder();
    // Takes the lower right 2 by 2 pixels of the source and puts them at the destination's origin.
    blit->copyFromTexture(source, 0, 0, {2, 2, 0}, {2, 2, 1}, destination, 0, 0, {0, 0, 0});
    {
        LogCapture log;
        // The source is RGBA and this destination BGRA. The copy is refused although both have 4
        // bytes a pixel, and the encoder remains usable.
        blit->copyFromTexture(source, 0, 0, {0, 0, 0}, {2, 2, 1}, Texture(MTLPixelFormatBGRA8Unorm, 2, 2), 0, 0,
                              {0, 0, 0});
        EXPECT_EQ(MetalValidationErrors(*device).size(), 1u);
    }
    blit->endEncoding();
    uint8_t back[16];
    destination->getBytes(back, 8, MTLRegionMake2D(0, 0, 2, 2), 0);
    // Destination pixel (0, 0) came from source (2, 2), which is pixel 10 and byte 40. Byte 12 is
    // destination pixel (1, 1), from source (3, 3), which is pixel 15 and byte 60.
    EXPECT_EQ(back[0], pixels[(2 * 4 + 2) * 4]);
    EXPECT_EQ(back[12], pixels[(3 * 4 + 3) * 4]);

    auto layer = CAMetalLayerCreate();
    layer->setDevice(device);
    EXPECT_EQ(layer->nextDrawable(), nullptr); // no size yet
    layer->setDrawableSize(8, 4);
    auto drawable = layer->nextDrawable();
    ASSERT_NE(drawable, nullptr);
    // The blit encoder has been ended by now; a command buffer has only one open encoder at a
    // time.
    buffer->renderCommandEncoderWithDescriptor(ClearPass(drawable->texture(), {0, 1, 0, 1}))->endEncoding();
    buffer->presentDrawable(drawable);
    buffer->commit();
    // The present is counted only after the drain, when the committed buffer has run its course.
    MetalDrainCompletions(*device);
    ASSERT_EQ(MetalPresentCount(*layer), 1u);
    uint8_t pixel[4];
    // Column 7 of row 3 is the last pixel of the 8 by 4 drawable. Green is byte 1 in both RGBA and
    // BGRA order, so the check does not depend on the layer's format.
    MetalLastPresentedTexture(*layer)->getBytes(pixel, 4, MTLRegionMake2D(7, 3, 1, 1), 0);
    EXPECT_EQ(pixel[1], 255);
}
} // namespace
