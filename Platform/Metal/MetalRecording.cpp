#include "Platform/Metal/MetalRecording.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "Foundation/Logging/LogAssert.h"
#include "Platform/Metal/MetalHostSupport.h"

// The host-memory implementation. Everything but the completion thread runs on the caller's thread; the
// device's lock guards only its call log, fault list and completion queue.

namespace
{
class HostDevice;

// --- Objects ---

class HostBuffer final : public MTLBuffer
{
public:
    explicit HostBuffer(size_t length) : m_Bytes(length ? length : 1, 0), m_Length(length) {}
    void* contents() override { return m_Bytes.data(); }
    size_t length() const override { return m_Length; }
    void setLabel(MTLRef<NSString> label) override { m_Label = std::move(label); }
    MTLRef<NSString> label() const override { return m_Label; }

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_Length;
    MTLRef<NSString> m_Label;
};

class HostTexture final : public MTLTexture
{
public:
    HostTexture(HostDevice* device, const MTLTextureDescriptor& d) : m_Device(device), m_Desc(d)
    {
        m_Desc.width = std::max(1u, d.width), m_Desc.height = std::max(1u, d.height);
        m_Desc.depth = std::max(1u, d.depth), m_Desc.mipmapLevelCount = std::max(1u, d.mipmapLevelCount);
        const uint32_t slices = d.textureType == MTLTextureTypeCube ? 6 : std::max(1u, d.arrayLength);
        m_Levels.resize(size_t(slices) * m_Desc.mipmapLevelCount);
        for (uint32_t s = 0; s < slices; ++s)
            for (uint32_t l = 0; l < m_Desc.mipmapLevelCount; ++l)
                Level(s, l).assign(LevelBytes(l) * LevelDepth(l), 0);
    }

    MTLTextureType textureType() const override { return m_Desc.textureType; }
    MTLPixelFormat pixelFormat() const override { return m_Desc.pixelFormat; }
    uint32_t width() const override { return m_Desc.width; }
    uint32_t height() const override { return m_Desc.height; }
    uint32_t depth() const override { return m_Desc.depth; }
    uint32_t mipmapLevelCount() const override { return m_Desc.mipmapLevelCount; }
    uint32_t sampleCount() const override { return m_Desc.sampleCount; }
    void setLabel(MTLRef<NSString> label) override { m_Label = std::move(label); }
    MTLRef<NSString> label() const override { return m_Label; }

    void replaceRegion(MTLRegion region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow,
                       size_t bytesPerImage) override;
    void replaceRegion(MTLRegion region, uint32_t level, const void* bytes, size_t bytesPerRow) override
    {
        replaceRegion(region, level, 0, bytes, bytesPerRow, 0);
    }
    void getBytes(void* bytes, size_t bytesPerRow, MTLRegion region, uint32_t level) const override;

    uint32_t LevelWidth(uint32_t level) const { return std::max(1u, m_Desc.width >> level); }
    uint32_t LevelHeight(uint32_t level) const { return std::max(1u, m_Desc.height >> level); }
    uint32_t LevelDepth(uint32_t level) const
    {
        return m_Desc.textureType == MTLTextureType3D ? std::max(1u, m_Desc.depth >> level) : 1;
    }
    size_t LevelBytes(uint32_t level) const
    {
        return MTLPixelFormatImageBytes(m_Desc.pixelFormat, LevelWidth(level), LevelHeight(level));
    }
    uint32_t SliceCount() const { return uint32_t(m_Levels.size() / m_Desc.mipmapLevelCount); }
    std::vector<uint8_t>& Level(uint32_t slice, uint32_t level)
    {
        return m_Levels[size_t(slice) * m_Desc.mipmapLevelCount + level];
    }
    const std::vector<uint8_t>& Level(uint32_t slice, uint32_t level) const
    {
        return m_Levels[size_t(slice) * m_Desc.mipmapLevelCount + level];
    }
    bool RegionFits(const MTLRegion& r, uint32_t level, uint32_t slice) const
    {
        return level < m_Desc.mipmapLevelCount && slice < SliceCount() && r.size.depth == 1 &&
               uint64_t(r.origin.x) + r.size.width <= LevelWidth(level) &&
               uint64_t(r.origin.y) + r.size.height <= LevelHeight(level) && r.origin.z < LevelDepth(level);
    }
    void Fill(uint32_t slice, uint32_t level, const uint8_t* pixel, uint32_t bytes)
    {
        std::vector<uint8_t>& data = Level(slice, level);
        for (size_t i = 0; i + bytes <= data.size(); i += bytes)
            std::memcpy(&data[i], pixel, bytes);
    }

    HostDevice* m_Device;

private:
    MTLTextureDescriptor m_Desc;
    std::vector<std::vector<uint8_t>> m_Levels;
    MTLRef<NSString> m_Label;
};

class HostFunction final : public MTLFunction
{
public:
    HostFunction(std::string name, int kind) : m_Name(NSString::stringWithUTF8String(name.c_str())), m_Kind(kind) {}
    MTLRef<NSString> name() const override { return m_Name; }
    int Kind() const { return m_Kind; }

private:
    MTLRef<NSString> m_Name;
    int m_Kind;
};

class HostLibrary final : public MTLLibrary
{
public:
    std::vector<std::pair<std::string, int>> entries;
    MTLRef<MTLFunction> newFunctionWithName(MTLRef<NSString> name) override
    {
        if (!name)
            return nullptr;
        for (const auto& entry : entries)
            if (entry.first == name->UTF8String())
                return std::make_shared<HostFunction>(entry.first, entry.second);
        return nullptr;
    }
};

class HostPipelineState final : public MTLRenderPipelineState
{
public:
    explicit HostPipelineState(const MTLRenderPipelineDescriptor& d, uint32_t s) : descriptor(d), serial(s) {}
    MTLRenderPipelineDescriptor descriptor;
    uint32_t serial;
};
class HostDepthStencilState final : public MTLDepthStencilState
{
public:
    explicit HostDepthStencilState(const MTLDepthStencilDescriptor& d, uint32_t s) : descriptor(d), serial(s) {}
    MTLDepthStencilDescriptor descriptor;
    uint32_t serial;
};
class HostSamplerState final : public MTLSamplerState
{
public:
    explicit HostSamplerState(const MTLSamplerDescriptor& d) : descriptor(d) {}
    MTLSamplerDescriptor descriptor;
};

class HostCommandBuffer;

class HostDevice final : public MTLDevice, public std::enable_shared_from_this<HostDevice>
{
public:
    HostDevice() : m_Thread([this] { CompletionLoop(); }) {}
    ~HostDevice() override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stop = true;
            m_Held = false;
        }
        m_Wake.notify_all();
        m_Thread.join();
    }

    MTLRef<NSString> name() const override { return NSString::stringWithUTF8String("Zanth Host Metal Device"); }
    MTLRef<MTLCommandQueue> newCommandQueue() override;
    MTLRef<MTLBuffer> newBufferWithBytes(const void* bytes, size_t length, uint32_t) override
    {
        auto buffer = std::make_shared<HostBuffer>(length);
        if (bytes && length)
            std::memcpy(buffer->contents(), bytes, length);
        return buffer;
    }
    MTLRef<MTLBuffer> newBufferWithLength(size_t length, uint32_t) override
    {
        return std::make_shared<HostBuffer>(length);
    }
    MTLRef<MTLTexture> newTextureWithDescriptor(MTLRef<MTLTextureDescriptor> d) override
    {
        if (!d || d->width == 0 || d->height == 0 || d->width > 16384 || d->height > 16384 || d->depth > 2048 ||
            d->pixelFormat == MTLPixelFormatInvalid || d->mipmapLevelCount > 15)
        {
            Fault("newTextureWithDescriptor: invalid descriptor");
            return nullptr;
        }
        return std::make_shared<HostTexture>(this, *d);
    }
    MTLRef<MTLLibrary> newLibraryWithSource(MTLRef<NSString> source, MTLRef<NSObject>, MTLRef<NSError>* error) override;
    MTLRef<MTLRenderPipelineState> newRenderPipelineStateWithDescriptor(MTLRef<MTLRenderPipelineDescriptor> d,
                                                                        MTLRef<NSError>* error) override;
    MTLRef<MTLDepthStencilState> newDepthStencilStateWithDescriptor(MTLRef<MTLDepthStencilDescriptor> d) override
    {
        if (!d)
            return nullptr;
        return std::make_shared<HostDepthStencilState>(*d, ++m_StateSerial);
    }
    MTLRef<MTLSamplerState> newSamplerStateWithDescriptor(MTLRef<MTLSamplerDescriptor> d) override
    {
        if (!d)
            return nullptr;
        return std::make_shared<HostSamplerState>(*d);
    }

    void Fault(const std::string& text)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Faults.push_back(text);
        }
        ZANTH_LOG_ERROR("Metal: %s", text.c_str());
    }
    bool Recording() const { return m_Recording.load(std::memory_order_relaxed); }
    void Record(std::string line)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Calls.push_back(std::move(line));
    }

    // The completion queue.
    void Commit(MTLRef<HostCommandBuffer> buffer);
    void WaitFor(const HostCommandBuffer& buffer);
    void Drain()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_ReleaseUpTo = m_CommitSerial;
        m_Wake.notify_all();
        m_Done.wait(lock, [&] { return m_CompletedSerial >= m_CommitSerial; });
    }
    void Hold(bool hold)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Held = hold;
        m_Wake.notify_all();
    }

    std::atomic<bool> m_Recording{false};
    std::atomic<uint64_t> m_Draws{0};
    std::atomic<uint64_t> m_Libraries{0};
    uint32_t m_StateSerial = 0;
    std::vector<std::string> m_Calls;
    std::vector<std::string> m_Faults;

private:
    void CompletionLoop();

    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake, m_Done;
    std::deque<MTLRef<HostCommandBuffer>> m_Queue;
    uint64_t m_CommitSerial = 0, m_CompletedSerial = 0, m_ReleaseUpTo = 0;
    bool m_Held = false, m_Stop = false;
    std::thread m_Thread;
};

class HostRenderEncoder final : public MTLRenderCommandEncoder
{
public:
    HostRenderEncoder(HostDevice* device, MTLRef<MTLRenderPassDescriptor> pass) : m_Device(device), m_Pass(std::move(pass))
    {
    }

    void setRenderPipelineState(MTLRef<MTLRenderPipelineState> state) override
    {
        if (!Open("setRenderPipelineState"))
            return;
        m_Pipeline = std::static_pointer_cast<HostPipelineState>(state);
        if (m_Device->Recording())
            m_Device->Record("setRenderPipelineState #" + std::to_string(m_Pipeline ? m_Pipeline->serial : 0));
    }
    void setDepthStencilState(MTLRef<MTLDepthStencilState> state) override
    {
        if (!Open("setDepthStencilState"))
            return;
        auto host = std::static_pointer_cast<HostDepthStencilState>(state);
        if (m_Device->Recording())
            m_Device->Record(std::string("setDepthStencilState ") +
                             (host && host->descriptor.label ? host->descriptor.label->UTF8String() : "nil"));
    }
    void setStencilReferenceValue(uint32_t value) override { Simple("setStencilReferenceValue", value); }
    void setCullMode(MTLCullMode mode) override { Simple("setCullMode", mode); }
    void setFrontFacingWinding(MTLWinding winding) override { Simple("setFrontFacingWinding", winding); }
    void setDepthBias(float bias, float slopeScale, float clamp) override
    {
        if (Open("setDepthBias") && m_Device->Recording())
            m_Device->Record("setDepthBias " + Number(bias) + " " + Number(slopeScale) + " " + Number(clamp));
    }
    void setTriangleFillMode(MTLTriangleFillMode mode) override { Simple("setTriangleFillMode", mode); }
    void setViewport(MTLViewport v) override
    {
        if (Open("setViewport") && m_Device->Recording())
            m_Device->Record("setViewport " + Number(v.originX) + " " + Number(v.originY) + " " + Number(v.width) + " " +
                             Number(v.height));
    }
    void setScissorRect(MTLScissorRect r) override
    {
        if (Open("setScissorRect") && m_Device->Recording())
            m_Device->Record("setScissorRect " + std::to_string(r.x) + " " + std::to_string(r.y) + " " +
                             std::to_string(r.width) + " " + std::to_string(r.height));
    }
    void setVertexBuffer(MTLRef<MTLBuffer> buffer, size_t offset, uint32_t index) override
    {
        if (!Open("setVertexBuffer"))
            return;
        if (index < kBufferSlots)
            m_VertexBuffers[index] = buffer;
        if (m_Device->Recording())
            m_Device->Record("setVertexBuffer " + std::to_string(index) + " +" + std::to_string(offset));
    }
    void setFragmentBuffer(MTLRef<MTLBuffer>, size_t offset, uint32_t index) override
    {
        if (Open("setFragmentBuffer") && m_Device->Recording())
            m_Device->Record("setFragmentBuffer " + std::to_string(index) + " +" + std::to_string(offset));
    }
    void setVertexTexture(MTLRef<MTLTexture> texture, uint32_t index) override
    {
        Simple("setVertexTexture", index, !texture);
    }
    void setFragmentTexture(MTLRef<MTLTexture> texture, uint32_t index) override
    {
        Simple("setFragmentTexture", index, !texture);
    }
    void setVertexSamplerState(MTLRef<MTLSamplerState>, uint32_t index) override { Simple("setVertexSamplerState", index); }
    void setFragmentSamplerState(MTLRef<MTLSamplerState>, uint32_t index) override
    {
        Simple("setFragmentSamplerState", index);
    }
    void drawPrimitives(MTLPrimitiveType type, uint32_t start, uint32_t count) override
    {
        if (!Open("drawPrimitives") || !CheckDraw("drawPrimitives"))
            return;
        m_Device->m_Draws.fetch_add(1, std::memory_order_relaxed);
        if (m_Device->Recording())
            m_Device->Record("drawPrimitives " + std::string(TypeName(type)) + " " + std::to_string(start) + " " +
                             std::to_string(count));
    }
    void drawIndexedPrimitives(MTLPrimitiveType type, uint32_t indexCount, MTLIndexType indexType,
                               MTLRef<MTLBuffer> indexBuffer, size_t offset) override
    {
        if (!Open("drawIndexedPrimitives") || !CheckDraw("drawIndexedPrimitives"))
            return;
        const size_t bytes = size_t(indexCount) * (indexType == MTLIndexTypeUInt16 ? 2 : 4);
        if (!indexBuffer || offset + bytes > indexBuffer->length())
        {
            m_Device->Fault("drawIndexedPrimitives: " + std::to_string(indexCount) + " indices at offset " +
                            std::to_string(offset) + " pass the end of a buffer of " +
                            std::to_string(indexBuffer ? indexBuffer->length() : 0) + " bytes");
            return;
        }
        m_Device->m_Draws.fetch_add(1, std::memory_order_relaxed);
        if (m_Device->Recording())
            m_Device->Record("drawIndexedPrimitives " + std::string(TypeName(type)) + " " + std::to_string(indexCount) +
                             (indexType == MTLIndexTypeUInt16 ? " u16 +" : " u32 +") + std::to_string(offset));
    }
    void endEncoding() override;

private:
    static constexpr uint32_t kBufferSlots = 31;
    static const char* TypeName(MTLPrimitiveType type)
    {
        static const char* const kNames[] = {"point", "line", "lineStrip", "triangle", "triangleStrip"};
        return type <= MTLPrimitiveTypeTriangleStrip ? kNames[type] : "?";
    }
    static std::string Number(double v)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", v);
        return text;
    }
    bool Open(const char* call)
    {
        if (!m_Ended)
            return true;
        m_Device->Fault(std::string(call) + " after endEncoding");
        return false;
    }
    void Simple(const char* call, uint32_t value, bool nil = false)
    {
        if (Open(call) && m_Device->Recording())
            m_Device->Record(std::string(call) + " " + std::to_string(value) + (nil ? " nil" : ""));
    }
    bool CheckDraw(const char* call)
    {
        if (!m_Pipeline)
        {
            m_Device->Fault(std::string(call) + " without a render pipeline state");
            return false;
        }
        const MTLRef<MTLVertexDescriptor>& vd = m_Pipeline->descriptor.vertexDescriptor;
        if (vd)
            for (size_t i = 0; i < vd->layouts().size(); ++i)
                if (vd->layouts().objectAtIndexedSubscript(i) && (i >= kBufferSlots || !m_VertexBuffers[i]))
                {
                    m_Device->Fault(std::string(call) + ": no vertex buffer at index " + std::to_string(i));
                    return false;
                }
        return true;
    }

    HostDevice* m_Device;
    MTLRef<MTLRenderPassDescriptor> m_Pass;
    MTLRef<HostPipelineState> m_Pipeline;
    MTLRef<MTLBuffer> m_VertexBuffers[kBufferSlots];
    bool m_Ended = false;
};

void ResolveInto(const MTLRef<MTLTexture>& from, const MTLRef<MTLTexture>& to, uint32_t level, uint32_t slice)
{
    auto source = std::static_pointer_cast<HostTexture>(from);
    auto target = std::static_pointer_cast<HostTexture>(to);
    if (!source || !target || source->pixelFormat() != target->pixelFormat() || level >= target->mipmapLevelCount() ||
        slice >= target->SliceCount() || source->LevelBytes(0) != target->LevelBytes(level))
    {
        if (source && source->m_Device)
            source->m_Device->Fault("multisample resolve into a texture of another size or format");
        return;
    }
    target->Level(slice, level) = source->Level(0, 0);
}

void HostRenderEncoder::endEncoding()
{
    if (!Open("endEncoding"))
        return;
    m_Ended = true;
    // Multisampled textures hold one sample a pixel, so a resolve is a copy.
    for (size_t i = 0; i < m_Pass->colorAttachments().size(); ++i)
    {
        auto a = m_Pass->colorAttachments().objectAtIndexedSubscript(i);
        if (a && a->texture && a->storeAction == MTLStoreActionMultisampleResolve)
            ResolveInto(a->texture, a->resolveTexture, 0, 0);
    }
    if (m_Device->Recording())
        m_Device->Record("endEncoding");
}

class HostBlitEncoder final : public MTLBlitCommandEncoder
{
public:
    explicit HostBlitEncoder(HostDevice* device) : m_Device(device) {}
    void copyFromTexture(MTLRef<MTLTexture> source, uint32_t sourceSlice, uint32_t sourceLevel, MTLOrigin sourceOrigin,
                         MTLSize size, MTLRef<MTLTexture> destination, uint32_t destinationSlice,
                         uint32_t destinationLevel, MTLOrigin destinationOrigin) override
    {
        auto s = std::static_pointer_cast<HostTexture>(source);
        auto d = std::static_pointer_cast<HostTexture>(destination);
        const MTLRegion from{sourceOrigin, size}, to{destinationOrigin, size};
        if (m_Ended || !s || !d || s->pixelFormat() != d->pixelFormat() || MTLPixelFormatIsCompressed(s->pixelFormat()) ||
            !s->RegionFits(from, sourceLevel, sourceSlice) || !d->RegionFits(to, destinationLevel, destinationSlice))
        {
            m_Device->Fault("copyFromTexture: textures of other formats, or a region past a texture");
            return;
        }
        const uint32_t bpp = MTLPixelFormatBytesPerPixel(s->pixelFormat());
        const auto& src = s->Level(sourceSlice, sourceLevel);
        auto& dst = d->Level(destinationSlice, destinationLevel);
        const size_t srcRow = size_t(s->LevelWidth(sourceLevel)) * bpp, dstRow = size_t(d->LevelWidth(destinationLevel)) * bpp;
        std::vector<uint8_t> rows(size_t(size.width) * bpp * size.height);
        for (uint32_t y = 0; y < size.height; ++y)
            std::memcpy(&rows[size_t(y) * size.width * bpp], &src[(sourceOrigin.y + y) * srcRow + size_t(sourceOrigin.x) * bpp],
                        size_t(size.width) * bpp);
        for (uint32_t y = 0; y < size.height; ++y)
            std::memcpy(&dst[(destinationOrigin.y + y) * dstRow + size_t(destinationOrigin.x) * bpp],
                        &rows[size_t(y) * size.width * bpp], size_t(size.width) * bpp);
        if (m_Device->Recording())
            m_Device->Record("copyFromTexture " + std::to_string(size.width) + "x" + std::to_string(size.height));
    }
    void generateMipmapsForTexture(MTLRef<MTLTexture> texture) override
    {
        auto t = std::static_pointer_cast<HostTexture>(texture);
        if (m_Ended || !t)
            return;
        // A box filter over 8-bit channels; other formats keep their levels.
        const MTLPixelFormat f = t->pixelFormat();
        const bool bytes = f == MTLPixelFormatRGBA8Unorm || f == MTLPixelFormatBGRA8Unorm ||
                           f == MTLPixelFormatRGBA8Unorm_sRGB || f == MTLPixelFormatBGRA8Unorm_sRGB;
        for (uint32_t s = 0; bytes && s < t->SliceCount(); ++s)
            for (uint32_t l = 1; l < t->mipmapLevelCount(); ++l)
            {
                const auto& up = t->Level(s, l - 1);
                auto& down = t->Level(s, l);
                const uint32_t uw = t->LevelWidth(l - 1), uh = t->LevelHeight(l - 1);
                for (uint32_t y = 0; y < t->LevelHeight(l); ++y)
                    for (uint32_t x = 0; x < t->LevelWidth(l); ++x)
                        for (uint32_t c = 0; c < 4; ++c)
                        {
                            uint32_t sum = 0;
                            for (uint32_t k = 0; k < 4; ++k)
                            {
                                const uint32_t sx = std::min(uw - 1, 2 * x + (k & 1)), sy = std::min(uh - 1, 2 * y + (k >> 1));
                                sum += up[(size_t(sy) * uw + sx) * 4 + c];
                            }
                            down[(size_t(y) * t->LevelWidth(l) + x) * 4 + c] = uint8_t((sum + 2) / 4);
                        }
            }
        if (m_Device->Recording())
            m_Device->Record("generateMipmapsForTexture");
    }
    void endEncoding() override
    {
        if (m_Ended)
            m_Device->Fault("blit endEncoding twice");
        m_Ended = true;
    }

private:
    HostDevice* m_Device;
    bool m_Ended = false;
};

class HostDrawable final : public CAMetalDrawable
{
public:
    HostDrawable(MTLRef<MTLTexture> texture, std::weak_ptr<class HostLayer> owner)
        : m_Texture(std::move(texture)), layer(std::move(owner))
    {
    }
    ~HostDrawable() override;
    MTLRef<MTLTexture> texture() const override { return m_Texture; }
    MTLRef<MTLTexture> m_Texture;
    std::weak_ptr<class HostLayer> layer;
};

class HostLayer final : public CAMetalLayer, public std::enable_shared_from_this<HostLayer>
{
public:
    void setPresentsWithTransaction(bool) override {}
    void setDrawsAsynchronously(bool) override {}
    void setBackgroundColor(const float*) override {}
    void setDevice(MTLRef<MTLDevice> device) override { m_Device = std::move(device); }
    void setPixelFormat(MTLPixelFormat format) override { m_Format = format; }
    void setFramebufferOnly(bool) override {}
    void setDrawableSize(uint32_t width, uint32_t height) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Width = width, m_Height = height;
    }
    MTLRef<CAMetalDrawable> nextDrawable() override
    {
        uint32_t width, height;
        {
            // As a display's layer does, it waits up to a second for one of the three drawables to come
            // back (from a frame that completed, or one its holder let go).
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Returned.wait_for(lock, std::chrono::seconds(1), [this] { return m_InFlight < 3; });
            if (!m_Device || m_InFlight >= 3 || m_Width == 0 || m_Height == 0)
                return nullptr;
            ++m_InFlight;
            width = m_Width, height = m_Height;
        }
        auto d = std::make_shared<MTLTextureDescriptor>();
        d->setPixelFormat(m_Format), d->setWidth(width), d->setHeight(height);
        return std::make_shared<HostDrawable>(m_Device->newTextureWithDescriptor(d), weak_from_this());
    }
    void Presented(MTLRef<MTLTexture> texture)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_LastPresented = std::move(texture);
        ++m_Presents;
    }
    void Returned()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            --m_InFlight;
        }
        m_Returned.notify_all();
    }
    MTLRef<MTLTexture> LastPresented() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_LastPresented;
    }
    uint64_t Presents() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Presents;
    }

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Returned;
    MTLRef<MTLDevice> m_Device;
    MTLPixelFormat m_Format = MTLPixelFormatBGRA8Unorm;
    uint32_t m_Width = 0, m_Height = 0;
    int m_InFlight = 0;
    MTLRef<MTLTexture> m_LastPresented;
    uint64_t m_Presents = 0;
};

HostDrawable::~HostDrawable()
{
    if (auto owner = layer.lock())
        owner->Returned();
}

class HostCommandBuffer final : public MTLCommandBuffer, public std::enable_shared_from_this<HostCommandBuffer>
{
public:
    explicit HostCommandBuffer(HostDevice* device) : m_Device(device) {}

    MTLRef<MTLRenderCommandEncoder> renderCommandEncoderWithDescriptor(MTLRef<MTLRenderPassDescriptor> pass) override;
    MTLRef<MTLBlitCommandEncoder> blitCommandEncoder() override
    {
        if (!Writable("blitCommandEncoder"))
            return nullptr;
        return std::make_shared<HostBlitEncoder>(m_Device);
    }
    void presentDrawable(MTLRef<CAMetalDrawable> drawable) override
    {
        if (!Writable("presentDrawable") || !drawable)
            return;
        m_Presents.push_back(std::static_pointer_cast<HostDrawable>(drawable));
        if (m_Device->Recording())
            m_Device->Record("presentDrawable");
    }
    void addCompletedHandler(std::function<void(MTLCommandBuffer&)> handler) override
    {
        if (Writable("addCompletedHandler"))
            m_Handlers.push_back(std::move(handler));
    }
    void commit() override
    {
        if (!Writable("commit"))
            return;
        m_Status.store(MTLCommandBufferStatusCommitted);
        m_Device->Commit(shared_from_this());
    }
    void waitUntilCompleted() override
    {
        if (m_Status.load() == MTLCommandBufferStatusNotEnqueued)
        {
            m_Device->Fault("waitUntilCompleted before commit");
            return;
        }
        m_Device->WaitFor(*this);
    }
    MTLCommandBufferStatus status() const override { return m_Status.load(); }

    // On the completion thread: the drawables reach their layers, then the handlers run.
    void Complete()
    {
        for (auto& drawable : m_Presents)
            if (auto layer = drawable->layer.lock())
                layer->Presented(drawable->texture());
        m_Presents.clear();
        m_Status.store(MTLCommandBufferStatusCompleted);
        for (auto& handler : m_Handlers)
            handler(*this);
        m_Handlers.clear();
    }
    uint64_t serial = 0;

private:
    bool Writable(const char* call)
    {
        if (m_Status.load() == MTLCommandBufferStatusNotEnqueued)
            return true;
        m_Device->Fault(std::string(call) + " on a committed command buffer");
        return false;
    }

    HostDevice* m_Device;
    std::atomic<MTLCommandBufferStatus> m_Status{MTLCommandBufferStatusNotEnqueued};
    std::vector<std::function<void(MTLCommandBuffer&)>> m_Handlers;
    std::vector<MTLRef<HostDrawable>> m_Presents;
};

MTLRef<MTLRenderCommandEncoder> HostCommandBuffer::renderCommandEncoderWithDescriptor(MTLRef<MTLRenderPassDescriptor> pass)
{
    if (!Writable("renderCommandEncoderWithDescriptor") || !pass)
        return nullptr;
    // Load actions run now: a clear fills the attachment's level on host memory.
    std::string line = "renderCommandEncoderWithDescriptor";
    const bool recording = m_Device->Recording();
    for (size_t i = 0; i < pass->colorAttachments().size(); ++i)
    {
        auto a = pass->colorAttachments().objectAtIndexedSubscript(i);
        if (!a || !a->texture)
            continue;
        auto t = std::static_pointer_cast<HostTexture>(a->texture);
        if (a->loadAction == MTLLoadActionClear && a->level < t->mipmapLevelCount() && a->slice < t->SliceCount())
        {
            uint8_t pixel[16] = {};
            if (MetalEncodeClearColor(t->pixelFormat(), a->clearColor, pixel))
                t->Fill(a->slice, a->level, pixel, MTLPixelFormatBytesPerPixel(t->pixelFormat()));
        }
        if (recording)
        {
            static const char* const kLoad[] = {"dontCare", "load", "clear"};
            static const char* const kStore[] = {"dontCare", "store", "resolve"};
            line += " color" + std::to_string(i) + "=" + kLoad[a->loadAction % 3] + "/" + kStore[a->storeAction % 3];
        }
    }
    auto depthOrStencil = [&](const MTLRef<MTLRenderPassAttachmentDescriptor>& a, const char* name, const uint8_t* pixel,
                              uint32_t bytes) {
        if (!a || !a->texture)
            return;
        auto t = std::static_pointer_cast<HostTexture>(a->texture);
        if (a->loadAction == MTLLoadActionClear && a->level < t->mipmapLevelCount() && a->slice < t->SliceCount() &&
            MTLPixelFormatBytesPerPixel(t->pixelFormat()) == bytes)
            t->Fill(a->slice, a->level, pixel, bytes);
        if (recording)
        {
            static const char* const kLoad[] = {"dontCare", "load", "clear"};
            static const char* const kStore[] = {"dontCare", "store", "resolve"};
            line += std::string(" ") + name + "=" + kLoad[a->loadAction % 3] + "/" + kStore[a->storeAction % 3];
        }
    };
    if (pass->depthAttachment)
    {
        const float depth = float(pass->depthAttachment->clearDepth);
        uint8_t pixel[4];
        std::memcpy(pixel, &depth, 4);
        depthOrStencil(pass->depthAttachment, "depth", pixel, 4);
    }
    if (pass->stencilAttachment)
    {
        const uint8_t pixel = uint8_t(pass->stencilAttachment->clearStencil);
        depthOrStencil(pass->stencilAttachment, "stencil", &pixel, 1);
    }
    if (recording)
        m_Device->Record(line);
    return std::make_shared<HostRenderEncoder>(m_Device, pass);
}

class HostCommandQueue final : public MTLCommandQueue
{
public:
    explicit HostCommandQueue(std::shared_ptr<HostDevice> device) : m_Device(std::move(device)) {}
    MTLRef<MTLCommandBuffer> commandBuffer() override { return std::make_shared<HostCommandBuffer>(m_Device.get()); }

private:
    std::shared_ptr<HostDevice> m_Device;
};

MTLRef<MTLCommandQueue> HostDevice::newCommandQueue()
{
    return std::make_shared<HostCommandQueue>(shared_from_this());
}

void HostDevice::Commit(MTLRef<HostCommandBuffer> buffer)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    buffer->serial = ++m_CommitSerial;
    m_Queue.push_back(std::move(buffer));
    m_Wake.notify_all();
}

void HostDevice::WaitFor(const HostCommandBuffer& buffer)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_ReleaseUpTo = std::max(m_ReleaseUpTo, buffer.serial);
    m_Wake.notify_all();
    m_Done.wait(lock, [&] { return m_CompletedSerial >= buffer.serial; });
}

void HostDevice::CompletionLoop()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_Wake.wait(lock, [&] {
            return m_Stop || (!m_Queue.empty() && (!m_Held || m_Queue.front()->serial <= m_ReleaseUpTo));
        });
        if (m_Queue.empty())
        {
            if (m_Stop)
                return;
            continue;
        }
        MTLRef<HostCommandBuffer> buffer = std::move(m_Queue.front());
        m_Queue.pop_front();
        lock.unlock();
        buffer->Complete();
        buffer.reset();
        lock.lock();
        ++m_CompletedSerial;
        m_Done.notify_all();
    }
}

void HostTexture::replaceRegion(MTLRegion r, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow,
                                size_t)
{
    if (!bytes || !RegionFits(r, level, slice))
    {
        m_Device->Fault("replaceRegion: region " + std::to_string(r.origin.x) + "," + std::to_string(r.origin.y) + " " +
                        std::to_string(r.size.width) + "x" + std::to_string(r.size.height) + " of level " +
                        std::to_string(level) + " passes a texture of " + std::to_string(width()) + "x" +
                        std::to_string(height()) + " with " + std::to_string(mipmapLevelCount()) + " levels");
        return;
    }
    std::vector<uint8_t>& data = Level(slice, level);
    const size_t levelBytes = LevelBytes(level);
    uint8_t* layer = data.data() + levelBytes * r.origin.z;
    const uint32_t bpp = MTLPixelFormatBytesPerPixel(pixelFormat());
    if (bpp == 0)
    {
        // Compressed levels are replaced whole.
        std::memcpy(layer, bytes, levelBytes);
        return;
    }
    const size_t rowBytes = size_t(r.size.width) * bpp, pitch = bytesPerRow ? bytesPerRow : rowBytes;
    const size_t levelRow = size_t(LevelWidth(level)) * bpp;
    for (uint32_t y = 0; y < r.size.height; ++y)
        std::memcpy(layer + (r.origin.y + y) * levelRow + size_t(r.origin.x) * bpp,
                    static_cast<const uint8_t*>(bytes) + y * pitch, rowBytes);
}

void HostTexture::getBytes(void* bytes, size_t bytesPerRow, MTLRegion r, uint32_t level) const
{
    const uint32_t bpp = MTLPixelFormatBytesPerPixel(pixelFormat());
    if (!bytes || bpp == 0 || !RegionFits(r, level, 0))
    {
        m_Device->Fault("getBytes: region past the texture, or a compressed texture");
        return;
    }
    const std::vector<uint8_t>& data = Level(0, level);
    const size_t rowBytes = size_t(r.size.width) * bpp, pitch = bytesPerRow ? bytesPerRow : rowBytes;
    const size_t levelRow = size_t(LevelWidth(level)) * bpp;
    const uint8_t* layer = data.data() + LevelBytes(level) * r.origin.z;
    for (uint32_t y = 0; y < r.size.height; ++y)
        std::memcpy(static_cast<uint8_t*>(bytes) + y * pitch, layer + (r.origin.y + y) * levelRow + size_t(r.origin.x) * bpp,
                    rowBytes);
}

MTLRef<MTLLibrary> HostDevice::newLibraryWithSource(MTLRef<NSString> source, MTLRef<NSObject>, MTLRef<NSError>* error)
{
    m_Libraries.fetch_add(1, std::memory_order_relaxed);
    auto library = std::make_shared<HostLibrary>();
    const std::string problem = MetalCheckLibrarySource(source ? source->UTF8String() : "", library->entries);
    if (problem.empty())
        return library;
    if (error)
        *error = std::make_shared<NSError>("Compilation failed: ", problem);
    return nullptr;
}

MTLRef<MTLRenderPipelineState> HostDevice::newRenderPipelineStateWithDescriptor(MTLRef<MTLRenderPipelineDescriptor> d,
                                                                                MTLRef<NSError>* error)
{
    std::string problem;
    auto kind = [](const MTLRef<MTLFunction>& f) { return f ? static_cast<const HostFunction&>(*f).Kind() : 0; };
    if (!d)
        problem = "no descriptor";
    else if (kind(d->vertexFunction) != 1)
        problem = "vertex function is not a vertex function";
    else if (d->fragmentFunction && kind(d->fragmentFunction) != 2)
        problem = "fragment function is not a fragment function";
    else if (d->sampleCount < 1 || d->sampleCount > 4)
        problem = "sample count " + std::to_string(d->sampleCount) + " not supported";
    else if (d->vertexDescriptor)
        for (size_t i = 0; i < d->vertexDescriptor->attributes().size() && problem.empty(); ++i)
        {
            auto a = d->vertexDescriptor->attributes().objectAtIndexedSubscript(i);
            if (!a)
                continue;
            if (a->format == MTLVertexFormatInvalid)
                problem = "vertex attribute " + std::to_string(i) + " has an invalid format";
            else if (!d->vertexDescriptor->layouts().objectAtIndexedSubscript(a->bufferIndex))
                problem = "vertex attribute " + std::to_string(i) + " reads buffer " + std::to_string(a->bufferIndex) +
                          ", which has no layout";
        }
    if (problem.empty())
        return std::make_shared<HostPipelineState>(*d, ++m_StateSerial);
    if (error)
        *error = std::make_shared<NSError>("Render pipeline state creation failed", problem);
    return nullptr;
}

HostDevice& Host(const MTLDevice& device)
{
    return const_cast<HostDevice&>(static_cast<const HostDevice&>(device));
}
} // namespace

MTLRef<MTLDevice> MTLCreateSystemDefaultDevice()
{
    static std::mutex mutex;
    static std::weak_ptr<HostDevice> shared;
    std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<HostDevice> device = shared.lock();
    if (!device)
    {
        device = std::make_shared<HostDevice>();
        shared = device;
    }
    return device;
}

MTLRef<CAMetalLayer> CAMetalLayerCreate()
{
    return std::make_shared<HostLayer>();
}

// --- Inspection ---

void MetalSetRecording(MTLDevice& device, bool on)
{
    Host(device).m_Recording.store(on);
}
const std::vector<std::string>& MetalRecordedCalls(const MTLDevice& device)
{
    return Host(device).m_Calls;
}
void MetalClearRecordedCalls(MTLDevice& device)
{
    Host(device).m_Calls.clear();
}
const std::vector<std::string>& MetalValidationErrors(const MTLDevice& device)
{
    return Host(device).m_Faults;
}
void MetalClearValidationErrors(MTLDevice& device)
{
    Host(device).m_Faults.clear();
}
void MetalHoldCompletions(MTLDevice& device, bool hold)
{
    Host(device).Hold(hold);
}
void MetalDrainCompletions(MTLDevice& device)
{
    Host(device).Drain();
}
uint64_t MetalDrawCount(const MTLDevice& device)
{
    return Host(device).m_Draws.load();
}
uint64_t MetalLibraryCompileCount(const MTLDevice& device)
{
    return Host(device).m_Libraries.load();
}
const MTLRenderPipelineDescriptor& MetalPipelineDescriptor(const MTLRenderPipelineState& state)
{
    return static_cast<const HostPipelineState&>(state).descriptor;
}
const MTLDepthStencilDescriptor& MetalDepthStencilDescriptor(const MTLDepthStencilState& state)
{
    return static_cast<const HostDepthStencilState&>(state).descriptor;
}
const MTLSamplerDescriptor& MetalSamplerDescriptor(const MTLSamplerState& state)
{
    return static_cast<const HostSamplerState&>(state).descriptor;
}
int MetalFunctionKind(const MTLFunction& function)
{
    return static_cast<const HostFunction&>(function).Kind();
}
MTLRef<MTLTexture> MetalLastPresentedTexture(const CAMetalLayer& layer)
{
    return static_cast<const HostLayer&>(layer).LastPresented();
}
uint64_t MetalPresentCount(const CAMetalLayer& layer)
{
    return static_cast<const HostLayer&>(layer).Presents();
}
