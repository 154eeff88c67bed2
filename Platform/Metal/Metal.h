/*
 * Declares abstract counterparts of Metal's objects, and descriptor classes that only hold values.
 * The device turns filled descriptors into textures, samplers and pipeline states and makes a
 * queue; the queue makes command buffers, and these make the encoders that take the commands. Work
 * is handed over by ending the encoder and committing its buffer. A layer gives out drawables,
 * whose textures are rendered to and which are presented through a command buffer. Descriptors
 * refer to their parts by shared pointer, so a change to a nested part shows through every
 * descriptor holding it.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Metal/MetalTypes.h"

// A Metal-shaped layer of our own: the objects the engine's Metal device and the shell's Metal surfaces
// call, with exactly the selectors they use (a selector's first part names the member, the others are its
// parameters). Strong references are shared pointers; nil is an empty one. The one implementation
// (MetalRecording.cpp) runs on host memory: clears, uploads, blits and readbacks are carried out, draws
// are recorded and checked, command buffers complete on a thread of their own.

template <class T>
using MTLRef = std::shared_ptr<T>;

// Common base that lets NSClass::newObject return any object. The virtual destructor also makes
// the classes polymorphic, which the dynamic cast in MTLNew requires.
class NSObject
{
public:
    virtual ~NSObject() = default;
};

// The text is fixed at construction, so one string can be shared between holders without a copy.
class NSString : public NSObject
{
public:
    explicit NSString(std::string text) : m_Text(std::move(text)) {}
    static MTLRef<NSString> stringWithUTF8String(const char* text)
    {
        // Null becomes the empty string, since a std::string may not be built from a null pointer.
        return std::make_shared<NSString>(text ? text : "");
    }
    // The pointer lives as long as this object; the caller must hold the reference while using it.
    const char* UTF8String() const { return m_Text.c_str(); }

private:
    std::string m_Text;
};

// Carries a failure out through the error arguments of the device's library and pipeline calls.
class NSError : public NSObject
{
public:
    // An empty reason is stored as nil, so a caller has to check localizedFailureReason before
    // reading its text. The description is there even when it is empty.
    NSError(std::string description, std::string reason)
        : m_Description(NSString::stringWithUTF8String(description.c_str())),
          m_Reason(reason.empty() ? nullptr : NSString::stringWithUTF8String(reason.c_str()))
    {
    }
    MTLRef<NSString> localizedDescription() const { return m_Description; }
    MTLRef<NSString> localizedFailureReason() const { return m_Reason; }

private:
    MTLRef<NSString> m_Description;
    MTLRef<NSString> m_Reason;
};

// A class object looked up by name: `new` (alloc + init) makes an instance.
class NSClass
{
public:
    virtual ~NSClass() = default;
    virtual const char* name() const = 0;
    // Typed as the base class; MTLNew brings the result back to the type wanted.
    virtual MTLRef<NSObject> newObject() const = 0;
};
// The framework bundle: classNamed: answers the descriptor classes by name, null for any other name.
class NSBundle
{
public:
    virtual ~NSBundle() = default;
    // The null for an unknown name can go straight into MTLNew, which hands it on as nil.
    virtual const NSClass* classNamed(const char* name) const = 0;
};
// An instance of a class object cast to the type the caller expects (nil when it is another type).
template <class T>
MTLRef<T> MTLNew(const NSClass* cls)
{
    // The object is made before its type is known. If the cast fails, the only reference to it
    // goes away here and it is destroyed.
    return cls ? std::dynamic_pointer_cast<T>(cls->newObject()) : nullptr;
}

// Declared ahead because the descriptors refer to textures and functions that are defined further
// down; a shared pointer may be held to a type that is still incomplete.
class MTLDevice;
class MTLTexture;
class MTLBuffer;
class MTLFunction;

// --- Descriptors (plain values; their classes are reached through classNamed:) ---

class MTLTextureDescriptor : public NSObject
{
public:
    // The class method of the shell's depth and stencil textures.
    static MTLRef<MTLTextureDescriptor> texture2DDescriptorWithPixelFormat(const NSClass* cls, MTLPixelFormat format,
                                                                           uint32_t width, uint32_t height,
                                                                           bool mipmapped);
    // The setters carry the selector names the callers use, while the public fields below are for
    // reading the values back. They store what they are given without a check.
    void setTextureType(MTLTextureType type) { textureType = type; }
    void setPixelFormat(MTLPixelFormat format) { pixelFormat = format; }
    void setWidth(uint32_t value) { width = value; }
    void setHeight(uint32_t value) { height = value; }
    void setDepth(uint32_t value) { depth = value; }
    void setMipmapLevelCount(uint32_t value) { mipmapLevelCount = value; }
    void setSampleCount(uint32_t value) { sampleCount = value; }
    void setArrayLength(uint32_t value) { arrayLength = value; }
    // All the fields are plain values, so the copy shares nothing with the original and either can
    // be changed alone.
    MTLRef<MTLTextureDescriptor> copy() const { return std::make_shared<MTLTextureDescriptor>(*this); }

    // Together the defaults describe a single-sampled 2D texture of one texel with one level, so a
    // caller sets only what differs.
    MTLTextureType textureType = MTLTextureType2D;
    MTLPixelFormat pixelFormat = MTLPixelFormatRGBA8Unorm;
    uint32_t width = 1, height = 1, depth = 1, mipmapLevelCount = 1, sampleCount = 1, arrayLength = 1;
};

// Describes how a texture is read; newSamplerStateWithDescriptor makes the state that an encoder
// binds.
class MTLSamplerDescriptor : public NSObject
{
public:
    void setMinFilter(MTLSamplerMinMagFilter value) { minFilter = value; }
    void setMagFilter(MTLSamplerMinMagFilter value) { magFilter = value; }
    void setMipFilter(MTLSamplerMipFilter value) { mipFilter = value; }
    void setMaxAnisotropy(uint32_t value) { maxAnisotropy = value; }
    void setSAddressMode(MTLSamplerAddressMode value) { sAddressMode = value; }
    void setTAddressMode(MTLSamplerAddressMode value) { tAddressMode = value; }
    void setRAddressMode(MTLSamplerAddressMode value) { rAddressMode = value; }
    void setLabel(MTLRef<NSString> value) { label = std::move(value); }

    MTLSamplerMinMagFilter minFilter = MTLSamplerMinMagFilterNearest, magFilter = MTLSamplerMinMagFilterNearest;
    // With this default only the base level is sampled, however many levels the texture has.
    MTLSamplerMipFilter mipFilter = MTLSamplerMipFilterNotMipmapped;
    // 1 means no anisotropic filtering.
    uint32_t maxAnisotropy = 1;
    // One mode for each texture axis; r matters only to textures with depth.
    MTLSamplerAddressMode sAddressMode = MTLSamplerAddressModeClampToEdge, tAddressMode = MTLSamplerAddressModeClampToEdge,
                          rAddressMode = MTLSamplerAddressModeClampToEdge;
    MTLRef<NSString> label;
};

// The stencil test of one face. As constructed it passes everywhere and changes nothing, so a
// caller sets only the parts it uses.
class MTLStencilDescriptor : public NSObject
{
public:
    void setStencilCompareFunction(MTLCompareFunction value) { stencilCompareFunction = value; }
    void setStencilFailureOperation(MTLStencilOperation value) { stencilFailureOperation = value; }
    void setDepthFailureOperation(MTLStencilOperation value) { depthFailureOperation = value; }
    void setDepthStencilPassOperation(MTLStencilOperation value) { depthStencilPassOperation = value; }
    void setReadMask(uint32_t value) { readMask = value; }
    void setWriteMask(uint32_t value) { writeMask = value; }

    MTLCompareFunction stencilCompareFunction = MTLCompareFunctionAlways;
    // Just one of the three applies to a sample: the stencil test failed, it passed but the depth
    // test failed, or both passed.
    MTLStencilOperation stencilFailureOperation = MTLStencilOperationKeep, depthFailureOperation = MTLStencilOperationKeep,
                        depthStencilPassOperation = MTLStencilOperationKeep;
    // The read mask is applied to both the reference and the stored value: under 0x0F, a stored
    // 0x12 equals a reference of 0x02. The write mask limits the bits an operation may change.
    uint32_t readMask = 0xFF, writeMask = 0xFF;
};

// As constructed, depth neither rejects nor records anything: every sample passes and writing is
// off.
class MTLDepthStencilDescriptor : public NSObject
{
public:
    void setDepthCompareFunction(MTLCompareFunction value) { depthCompareFunction = value; }
    void setDepthWriteEnabled(bool value) { depthWriteEnabled = value; }
    // The face is held by reference and not copied, so one stencil descriptor can serve both
    // faces, and a later change to it shows in both.
    void setFrontFaceStencil(MTLRef<MTLStencilDescriptor> value) { frontFaceStencil = std::move(value); }
    void setBackFaceStencil(MTLRef<MTLStencilDescriptor> value) { backFaceStencil = std::move(value); }
    void setLabel(MTLRef<NSString> value) { label = std::move(value); }

    MTLCompareFunction depthCompareFunction = MTLCompareFunctionAlways;
    bool depthWriteEnabled = false;
    // In Metal, a face left nil has no stencil test.
    MTLRef<MTLStencilDescriptor> frontFaceStencil, backFaceStencil;
    MTLRef<NSString> label;
};

// Says where one vertex input lies: bufferIndex picks the layout, and offset counts bytes from the
// start of a vertex. With a stride of 20 and an offset of 12, the input of vertex 2 begins at byte
// 2 * 20 + 12 = 52.
class MTLVertexAttributeDescriptor : public NSObject
{
public:
    void setFormat(MTLVertexFormat value) { format = value; }
    void setOffset(uint32_t value) { offset = value; }
    void setBufferIndex(uint32_t value) { bufferIndex = value; }

    MTLVertexFormat format = MTLVertexFormatInvalid;
    uint32_t offset = 0, bufferIndex = 0;
};
// Says how one vertex buffer is stepped through; several attributes can name the same layout when
// their data is interleaved.
class MTLVertexBufferLayoutDescriptor : public NSObject
{
public:
    void setStride(uint32_t value) { stride = value; }
    void setStepFunction(MTLVertexStepFunction value) { stepFunction = value; }
    void setStepRate(uint32_t value) { stepRate = value; }

    // Has no usable default: a caller sets the distance in bytes from one vertex to the next.
    uint32_t stride = 0;
    MTLVertexStepFunction stepFunction = MTLVertexStepFunctionPerVertex;
    // With a per-instance step function, this is how many instances share one element.
    uint32_t stepRate = 1;
};
// An indexed array of descriptors (attributes, layouts, colour attachments).
template <class T>
class MTLDescriptorArray
{
public:
    // Grows the array to reach the index: storing at 3 in an empty array makes four slots, with 0
    // to 2 nil. An object already in the slot is replaced, and storing nil empties the slot
    // without shrinking the array.
    void setObject(MTLRef<T> object, size_t index)
    {
        if (index >= m_Items.size())
            m_Items.resize(index + 1);
        m_Items[index] = std::move(object);
    }
    MTLRef<T> objectAtIndexedSubscript(size_t index) const
    {
        // Reading past the end yields nil and adds no slot, so an element has to be made and
        // stored with setObject before its fields can be set through the array.
        return index < m_Items.size() ? m_Items[index] : nullptr;
    }
    // One past the highest index stored, counting empty slots too; a loop over it must expect nil
    // elements.
    size_t size() const { return m_Items.size(); }

private:
    std::vector<MTLRef<T>> m_Items;
};
// Ties the two arrays together: an attribute's bufferIndex is the index of its layout in layouts.
class MTLVertexDescriptor : public NSObject
{
public:
    // Returned by reference, so setObject on the result changes this descriptor; the const
    // overloads below only allow reading.
    MTLDescriptorArray<MTLVertexAttributeDescriptor>& attributes() { return m_Attributes; }
    MTLDescriptorArray<MTLVertexBufferLayoutDescriptor>& layouts() { return m_Layouts; }
    const MTLDescriptorArray<MTLVertexAttributeDescriptor>& attributes() const { return m_Attributes; }
    const MTLDescriptorArray<MTLVertexBufferLayoutDescriptor>& layouts() const { return m_Layouts; }

private:
    MTLDescriptorArray<MTLVertexAttributeDescriptor> m_Attributes;
    MTLDescriptorArray<MTLVertexBufferLayoutDescriptor> m_Layouts;
};

// The format and blending of one colour target of a pipeline, stored in the array at that target's
// index.
class MTLRenderPipelineColorAttachmentDescriptor : public NSObject
{
public:
    void setPixelFormat(MTLPixelFormat value) { pixelFormat = value; }
    void setBlendingEnabled(bool value) { blendingEnabled = value; }
    void setRgbBlendOperation(MTLBlendOperation value) { rgbBlendOperation = value; }
    void setAlphaBlendOperation(MTLBlendOperation value) { alphaBlendOperation = value; }
    void setSourceRGBBlendFactor(MTLBlendFactor value) { sourceRGBBlendFactor = value; }
    void setSourceAlphaBlendFactor(MTLBlendFactor value) { sourceAlphaBlendFactor = value; }
    void setDestinationRGBBlendFactor(MTLBlendFactor value) { destinationRGBBlendFactor = value; }
    void setDestinationAlphaBlendFactor(MTLBlendFactor value) { destinationAlphaBlendFactor = value; }
    void setWriteMask(uint32_t value) { writeMask = value; }

    // Invalid marks a target that is not in use, so the format has to be set for a pipeline that
    // writes colour.
    MTLPixelFormat pixelFormat = MTLPixelFormatInvalid;
    bool blendingEnabled = false;
    MTLBlendOperation rgbBlendOperation = MTLBlendOperationAdd, alphaBlendOperation = MTLBlendOperationAdd;
    // With these factors and the add operation the result is source * 1 + destination * 0, so
    // switching blending on alone still gives plain overwriting.
    MTLBlendFactor sourceRGBBlendFactor = MTLBlendFactorOne, sourceAlphaBlendFactor = MTLBlendFactorOne,
                   destinationRGBBlendFactor = MTLBlendFactorZero, destinationAlphaBlendFactor = MTLBlendFactorZero;
    // One bit for each of the four channels: 0xF writes them all, and 0 leaves the target's colour
    // untouched.
    uint32_t writeMask = 0xF;
};

// Everything fixed when a pipeline is made. In Metal its formats and sample count must match those
// of the render pass it is used in.
class MTLRenderPipelineDescriptor : public NSObject
{
public:
    void setVertexFunction(MTLRef<MTLFunction> value) { vertexFunction = std::move(value); }
    void setFragmentFunction(MTLRef<MTLFunction> value) { fragmentFunction = std::move(value); }
    void setVertexDescriptor(MTLRef<MTLVertexDescriptor> value) { vertexDescriptor = std::move(value); }
    void setDepthAttachmentPixelFormat(MTLPixelFormat value) { depthAttachmentPixelFormat = value; }
    void setStencilAttachmentPixelFormat(MTLPixelFormat value) { stencilAttachmentPixelFormat = value; }
    void setSampleCount(uint32_t value) { sampleCount = value; }
    MTLDescriptorArray<MTLRenderPipelineColorAttachmentDescriptor>& colorAttachments() { return m_ColorAttachments; }
    const MTLDescriptorArray<MTLRenderPipelineColorAttachmentDescriptor>& colorAttachments() const
    {
        return m_ColorAttachments;
    }

    MTLRef<MTLFunction> vertexFunction, fragmentFunction;
    MTLRef<MTLVertexDescriptor> vertexDescriptor;
    // Invalid means that the pipeline is used without that attachment. A format combining depth
    // and stencil has to be set in both fields.
    MTLPixelFormat depthAttachmentPixelFormat = MTLPixelFormatInvalid, stencilAttachmentPixelFormat = MTLPixelFormatInvalid;
    uint32_t sampleCount = 1;

private:
    MTLDescriptorArray<MTLRenderPipelineColorAttachmentDescriptor> m_ColorAttachments;
};

// Names the image a pass draws to (texture, slice and level) and says what happens to its contents
// when the pass begins and ends.
class MTLRenderPassAttachmentDescriptor : public NSObject
{
public:
    void setTexture(MTLRef<MTLTexture> value) { texture = std::move(value); }
    void setResolveTexture(MTLRef<MTLTexture> value) { resolveTexture = std::move(value); }
    void setSlice(uint32_t value) { slice = value; }
    void setLevel(uint32_t value) { level = value; }
    void setLoadAction(MTLLoadAction value) { loadAction = value; }
    void setStoreAction(MTLStoreAction value) { storeAction = value; }

    // The resolve texture stays nil unless a multisampled texture is to be resolved into it at the
    // end of the pass.
    MTLRef<MTLTexture> texture, resolveTexture;
    uint32_t slice = 0, level = 0;
    // Don't-care leaves the earlier contents undefined: a pass that draws over an existing image
    // has to ask for load, and one that uses the clear value has to ask for clear.
    MTLLoadAction loadAction = MTLLoadActionDontCare;
    // Likewise, the result is kept after the pass only if storing is asked for.
    MTLStoreAction storeAction = MTLStoreActionDontCare;
};
class MTLRenderPassColorAttachmentDescriptor : public MTLRenderPassAttachmentDescriptor
{
public:
    void setClearColor(MTLClearColor value) { clearColor = value; }
    // Opaque black, used only when the load action is clear.
    MTLClearColor clearColor = {0, 0, 0, 1};
};
class MTLRenderPassDepthAttachmentDescriptor : public MTLRenderPassAttachmentDescriptor
{
public:
    void setClearDepth(double value) { clearDepth = value; }
    // The far end of the depth range, so that with a less-than comparison the first draw passes.
    double clearDepth = 1.0;
};
class MTLRenderPassStencilAttachmentDescriptor : public MTLRenderPassAttachmentDescriptor
{
public:
    void setClearStencil(uint32_t value) { clearStencil = value; }
    uint32_t clearStencil = 0;
};
// Gathers the targets of one pass, from which a command buffer makes a render encoder.
class MTLRenderPassDescriptor : public NSObject
{
public:
    MTLDescriptorArray<MTLRenderPassColorAttachmentDescriptor>& colorAttachments() { return m_ColorAttachments; }
    const MTLDescriptorArray<MTLRenderPassColorAttachmentDescriptor>& colorAttachments() const
    {
        return m_ColorAttachments;
    }
    void setDepthAttachment(MTLRef<MTLRenderPassDepthAttachmentDescriptor> value) { depthAttachment = std::move(value); }
    void setStencilAttachment(MTLRef<MTLRenderPassStencilAttachmentDescriptor> value)
    {
        stencilAttachment = std::move(value);
    }

    // Nil means that the pass has no such attachment. Depth and stencil are separate even for a
    // combined texture, which is then set in both.
    MTLRef<MTLRenderPassDepthAttachmentDescriptor> depthAttachment;
    MTLRef<MTLRenderPassStencilAttachmentDescriptor> stencilAttachment;

private:
    MTLDescriptorArray<MTLRenderPassColorAttachmentDescriptor> m_ColorAttachments;
};

// --- Objects ---

class MTLBuffer : public NSObject
{
public:
    // Gives direct access to length() bytes, and the pointer is good only while the buffer is
    // held. Command buffers complete on another thread, so results are read after
    // waitUntilCompleted or from a completed handler.
    virtual void* contents() = 0;
    virtual size_t length() const = 0;
    virtual void setLabel(MTLRef<NSString> label) = 0;
    virtual MTLRef<NSString> label() const = 0;
};

// Shared from itself, so a raw pointer handed through the engine can be retained again.
class MTLTexture : public NSObject, public std::enable_shared_from_this<MTLTexture>
{
public:
    // Apart from the label, the properties of a texture can only be read here; they come from its
    // descriptor. Retaining through shared_from_this works only for a texture already held by an
    // MTLRef, and throws std::bad_weak_ptr otherwise.
    virtual MTLTextureType textureType() const = 0;
    virtual MTLPixelFormat pixelFormat() const = 0;
    virtual uint32_t width() const = 0;
    virtual uint32_t height() const = 0;
    virtual uint32_t depth() const = 0;
    virtual uint32_t mipmapLevelCount() const = 0;
    virtual uint32_t sampleCount() const = 0;
    virtual void setLabel(MTLRef<NSString> label) = 0;
    virtual MTLRef<NSString> label() const = 0;
    // replaceRegion:mipmapLevel:slice:withBytes:bytesPerRow:bytesPerImage: (region.origin.z is the layer).
    virtual void replaceRegion(MTLRegion region, uint32_t level, uint32_t slice, const void* bytes,
                               size_t bytesPerRow, size_t bytesPerImage) = 0;
    // replaceRegion:mipmapLevel:withBytes:bytesPerRow:
    virtual void replaceRegion(MTLRegion region, uint32_t level, const void* bytes, size_t bytesPerRow) = 0;
    // getBytes:bytesPerRow:fromRegion:mipmapLevel:
    virtual void getBytes(void* bytes, size_t bytesPerRow, MTLRegion region, uint32_t level) const = 0;
};

// An entry point taken from a library, to be set in a pipeline descriptor.
class MTLFunction : public NSObject
{
public:
    virtual MTLRef<NSString> name() const = 0;
};
// The result of compiling source with newLibraryWithSource; the functions are then looked up by
// name.
class MTLLibrary : public NSObject
{
public:
    // nil when the library has no entry point of that name.
    virtual MTLRef<MTLFunction> newFunctionWithName(MTLRef<NSString> name) = 0;
};

// This and the two states after it have no members of their own: the device makes them from
// descriptors, an encoder binds them, and their settings cannot be read back.
class MTLRenderPipelineState : public NSObject
{
};
class MTLDepthStencilState : public NSObject
{
};
class MTLSamplerState : public NSObject
{
};

// In Metal, endEncoding must come before another encoder is made from the same command buffer and
// before that buffer is committed.
class MTLCommandEncoder : public NSObject
{
public:
    virtual void endEncoding() = 0;
};

// Settings stay in force until they are set again, and a draw uses those in force when it is
// called. They do not carry over to the next encoder.
class MTLRenderCommandEncoder : public MTLCommandEncoder
{
public:
    virtual void setRenderPipelineState(MTLRef<MTLRenderPipelineState> state) = 0;
    virtual void setDepthStencilState(MTLRef<MTLDepthStencilState> state) = 0;
    // Kept apart from the depth-stencil state, so one state object can serve draws that differ
    // only in their reference value.
    virtual void setStencilReferenceValue(uint32_t value) = 0;
    virtual void setCullMode(MTLCullMode mode) = 0;
    virtual void setFrontFacingWinding(MTLWinding winding) = 0;
    // setDepthBias:slopeScale:clamp:
    virtual void setDepthBias(float bias, float slopeScale, float clamp) = 0;
    virtual void setTriangleFillMode(MTLTriangleFillMode mode) = 0;
    virtual void setViewport(MTLViewport viewport) = 0;
    // Given in pixels of the render target; Metal requires the rectangle to lie inside it.
    virtual void setScissorRect(MTLScissorRect rect) = 0;
    // setVertexBuffer:offset:atIndex: and its fragment twin.
    virtual void setVertexBuffer(MTLRef<MTLBuffer> buffer, size_t offset, uint32_t index) = 0;
    // The offset is in bytes. Vertex and fragment stages have separate index tables, so binding
    // index 0 here leaves the vertex stage's buffer 0 in place.
    virtual void setFragmentBuffer(MTLRef<MTLBuffer> buffer, size_t offset, uint32_t index) = 0;
    // setVertexTexture:atIndex:, setFragmentTexture:atIndex: and the sampler twins.
    virtual void setVertexTexture(MTLRef<MTLTexture> texture, uint32_t index) = 0;
    virtual void setFragmentTexture(MTLRef<MTLTexture> texture, uint32_t index) = 0;
    // Samplers are numbered apart from textures, so texture 0 and sampler 0 can be bound together.
    virtual void setVertexSamplerState(MTLRef<MTLSamplerState> sampler, uint32_t index) = 0;
    virtual void setFragmentSamplerState(MTLRef<MTLSamplerState> sampler, uint32_t index) = 0;
    // drawPrimitives:vertexStart:vertexCount:
    virtual void drawPrimitives(MTLPrimitiveType type, uint32_t vertexStart, uint32_t vertexCount) = 0;
    // drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:
    virtual void drawIndexedPrimitives(MTLPrimitiveType type, uint32_t indexCount, MTLIndexType indexType,
                                       MTLRef<MTLBuffer> indexBuffer, size_t indexBufferOffset) = 0;
};

// Copies between textures outside a render pass, so a render encoder on the same command buffer
// has to be ended first.
class MTLBlitCommandEncoder : public MTLCommandEncoder
{
public:
    // copyFromTexture:sourceSlice:sourceLevel:sourceOrigin:sourceSize:toTexture:destinationSlice:
    // destinationLevel:destinationOrigin:
    virtual void copyFromTexture(MTLRef<MTLTexture> source, uint32_t sourceSlice, uint32_t sourceLevel,
                                 MTLOrigin sourceOrigin, MTLSize sourceSize, MTLRef<MTLTexture> destination,
                                 uint32_t destinationSlice, uint32_t destinationLevel, MTLOrigin destinationOrigin) = 0;
    // Fills the levels below the base from level 0, so the base level must be written before this
    // is encoded.
    virtual void generateMipmapsForTexture(MTLRef<MTLTexture> texture) = 0;
};

// Declared ahead for presentDrawable; the class itself comes with the layer at the end.
class CAMetalDrawable;
// Used once and in order: make an encoder, encode, end it, add the presentation and the handlers,
// then commit. Waiting makes sense only after the commit.
class MTLCommandBuffer : public NSObject
{
public:
    virtual MTLRef<MTLRenderCommandEncoder> renderCommandEncoderWithDescriptor(
        MTLRef<MTLRenderPassDescriptor> descriptor) = 0;
    virtual MTLRef<MTLBlitCommandEncoder> blitCommandEncoder() = 0;
    // Only schedules the presentation, which belongs to this buffer's work and therefore has to be
    // asked for before commit.
    virtual void presentDrawable(MTLRef<CAMetalDrawable> drawable) = 0;
    // The handler runs on the layer's completion thread once the buffer has completed.
    virtual void addCompletedHandler(std::function<void(MTLCommandBuffer&)> handler) = 0;
    // Hands the work over without waiting for it; the buffer takes no further commands afterwards.
    virtual void commit() = 0;
    // Blocks the calling thread until the buffer has completed, which a readback needs before it
    // touches the results.
    virtual void waitUntilCompleted() = 0;
    virtual MTLCommandBufferStatus status() const = 0;
};

class MTLCommandQueue : public NSObject
{
public:
    // A new buffer for each batch of work, because a committed one cannot be used again.
    virtual MTLRef<MTLCommandBuffer> commandBuffer() = 0;
};

// Source of the other objects apart from layers and drawables. What a caller gets is a strong
// reference, so the object lives until its last holder lets go.
class MTLDevice : public NSObject
{
public:
    virtual MTLRef<NSString> name() const = 0;
    virtual MTLRef<MTLCommandQueue> newCommandQueue() = 0;
    // newBufferWithBytes:length:options: and newBufferWithLength:options:
    virtual MTLRef<MTLBuffer> newBufferWithBytes(const void* bytes, size_t length, uint32_t options) = 0;
    // For contents that are written later through contents() or by a copy; newBufferWithBytes
    // above starts from existing data.
    virtual MTLRef<MTLBuffer> newBufferWithLength(size_t length, uint32_t options) = 0;
    virtual MTLRef<MTLTexture> newTextureWithDescriptor(MTLRef<MTLTextureDescriptor> descriptor) = 0;
    // newLibraryWithSource:options:error: (options are not used by the engine: always nil).
    virtual MTLRef<MTLLibrary> newLibraryWithSource(MTLRef<NSString> source, MTLRef<NSObject> options,
                                                   MTLRef<NSError>* error) = 0;
    // newRenderPipelineStateWithDescriptor:error:
    virtual MTLRef<MTLRenderPipelineState> newRenderPipelineStateWithDescriptor(
        MTLRef<MTLRenderPipelineDescriptor> descriptor, MTLRef<NSError>* error) = 0;
    // This and the sampler call below have no error argument, in contrast to the library and
    // pipeline calls above.
    virtual MTLRef<MTLDepthStencilState> newDepthStencilStateWithDescriptor(
        MTLRef<MTLDepthStencilDescriptor> descriptor) = 0;
    virtual MTLRef<MTLSamplerState> newSamplerStateWithDescriptor(MTLRef<MTLSamplerDescriptor> descriptor) = 0;
};

// --- The layer and drawable of a display ---

class CAMetalDrawable : public NSObject
{
public:
    // Used as the colour attachment of the pass that draws the frame; the drawable itself then
    // goes to presentDrawable.
    virtual MTLRef<MTLTexture> texture() const = 0;
};
// Device, pixel format and drawable size are set before the first nextDrawable, since they decide
// what textures the drawables have.
class CAMetalLayer : public NSObject
{
public:
    // In Metal, true ties the showing of a drawable to the current Core Animation transaction, so
    // that it appears together with other layer changes.
    virtual void setPresentsWithTransaction(bool value) = 0;
    virtual void setDrawsAsynchronously(bool value) = 0;
    // Four floats in the order red, green, blue, alpha. The array parameter is really a pointer,
    // so the compiler does not check the length.
    virtual void setBackgroundColor(const float rgba[4]) = 0;
    virtual void setDevice(MTLRef<MTLDevice> device) = 0;
    virtual void setPixelFormat(MTLPixelFormat format) = 0;
    // In Metal, true limits the drawable's texture to use as a render target, so false is needed
    // when it is also copied from or sampled.
    virtual void setFramebufferOnly(bool value) = 0;
    // In pixels and not in points, so on a scaled display the caller multiplies by the scale
    // first.
    virtual void setDrawableSize(uint32_t width, uint32_t height) = 0;
    // nil when no drawable comes free within a second (at most three are in flight).
    virtual MTLRef<CAMetalDrawable> nextDrawable() = 0;
};

// --- Entry points ---

// The system's default device: the host-memory device of this layer, made on first call, shared.
MTLRef<MTLDevice> MTLCreateSystemDefaultDevice();
// The framework bundle whose classNamed: answers the descriptor classes.
const NSBundle& MTLFrameworkBundle();
// A layer presenting into host textures of the device.
MTLRef<CAMetalLayer> CAMetalLayerCreate();
