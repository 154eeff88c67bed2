/*
 * Keeps the Metal textures behind engine texture ids, and uploads, binds, renders into and reads
 * back those textures. An id leads through TextureIdMap to a pooled entry, which holds a strong
 * texture reference plus the sampler settings that SetTexture turns into a sampler state. Uploads
 * pass through TextureFor, which reuses or remakes the texture, and then UploadLevel, which
 * converts and copies one image. Render surfaces own their textures separately and may also
 * register them under an id. Readback ends the render pass and drops the shared command buffer, so
 * callers start a new buffer and invalidate cached state before drawing continues.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalStateCaches.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/Pixels/TextureFormat.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

// --- The entry pool: blocks of 255 entries with a one-byte free list ---

namespace
{
// A block hands out fixed slots whose addresses stay put, which matters because TextureIdMap
// stores entry pointers as integers. The free list lives inside the unused slots, so it costs no
// extra memory, but a slot's first byte is a link only while the slot is free.
struct EntryBlock
{
    EntryBlock* next = nullptr;
    // Index of the first free slot, or kMetalTextureEntriesPerBlock when none is left. That end
    // value must fit in a byte together with the slot indices, which limits a block to 255
    // entries.
    uint8_t freeHead = 0;
    uint8_t freeCount = kMetalTextureEntriesPerBlock;
    // Raw bytes, so constructing a block constructs no entries; the alignment makes placement new
    // valid in the slots.
    alignas(MetalTextureEntry) unsigned char storage[kMetalTextureEntriesPerBlock][sizeof(MetalTextureEntry)];

    EntryBlock()
    {
        // A free entry's first byte names the next free one.
        for (int i = 0; i < kMetalTextureEntriesPerBlock; ++i)
            storage[i][0] = uint8_t(i + 1);
    }
    MetalTextureEntry* At(int i) { return reinterpret_cast<MetalTextureEntry*>(storage[i]); }
    // A range check over the block's storage. It does not tell whether the slot is in use or
    // whether the pointer is at the start of one.
    bool Owns(const MetalTextureEntry* e) const
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(e);
        return p >= storage[0] && p < storage[0] + sizeof(storage);
    }
};
EntryBlock* gFirstBlock = nullptr;

// Returns null for an id the map holds nothing for. The map's value is a MetalTextureEntry
// address, not an MTLTexture address.
MetalTextureEntry* Entry(TextureID id)
{
    return reinterpret_cast<MetalTextureEntry*>(TextureIdMap::QueryNativeTexture(id));
}

// The upload field is the engine format the bytes must have when they reach Metal. When it differs
// from the source format, UploadLevel converts first.
struct FormatMapping
{
    int upload;
    MTLPixelFormat linear;
    MTLPixelFormat srgb;
};
// Several engine formats can share one Metal layout: format 3 yields upload format 4 with
// RGBA8Unorm, so its data is converted on the way in. Where both columns repeat the same value,
// asking for sRGB changes nothing. An unlisted format keeps its own number and gets the invalid
// pixel format.
FormatMapping TextureFormatMapping(int format)
{
    switch (format)
    {
    case 1: return {1, MTLPixelFormatA8Unorm, MTLPixelFormatA8Unorm};
    case 2:
    case 13: return {13, MTLPixelFormatABGR4Unorm, MTLPixelFormatABGR4Unorm};
    case 3:
    case 4:
    case 5:
    case 8: return {4, MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB};
    case 6: return {6, MTLPixelFormatRGBA32Float, MTLPixelFormatRGBA32Float};
    case 7: return {7, MTLPixelFormatB5G6R5Unorm, MTLPixelFormatB5G6R5Unorm};
    case 9: return {9, MTLPixelFormatR16Unorm, MTLPixelFormatR16Unorm};
    case 14: return {14, MTLPixelFormatBGRA8Unorm, MTLPixelFormatBGRA8Unorm_sRGB};
    case 17: return {17, MTLPixelFormatRGBA16Float, MTLPixelFormatRGBA16Float};
    case 30: return {30, MTLPixelFormatPVRTC_RGB_2BPP, MTLPixelFormatPVRTC_RGB_2BPP_sRGB};
    case 31: return {31, MTLPixelFormatPVRTC_RGBA_2BPP, MTLPixelFormatPVRTC_RGBA_2BPP_sRGB};
    case 32: return {32, MTLPixelFormatPVRTC_RGB_4BPP, MTLPixelFormatPVRTC_RGB_4BPP_sRGB};
    case 33: return {33, MTLPixelFormatPVRTC_RGBA_4BPP, MTLPixelFormatPVRTC_RGBA_4BPP_sRGB};
    case 41: return {41, MTLPixelFormatEAC_R11Unorm, MTLPixelFormatEAC_R11Unorm};
    case 42: return {42, MTLPixelFormatEAC_R11Snorm, MTLPixelFormatEAC_R11Snorm};
    case 43: return {43, MTLPixelFormatEAC_RG11Unorm, MTLPixelFormatEAC_RG11Unorm};
    case 44: return {44, MTLPixelFormatEAC_RG11Snorm, MTLPixelFormatEAC_RG11Snorm};
    case 45: return {45, MTLPixelFormatETC2_RGB8, MTLPixelFormatETC2_RGB8_sRGB};
    case 46: return {46, MTLPixelFormatETC2_RGB8A1, MTLPixelFormatETC2_RGB8A1_sRGB};
    case 47: return {47, MTLPixelFormatEAC_RGBA8, MTLPixelFormatEAC_RGBA8_sRGB};
    default: return {format, MTLPixelFormatInvalid, MTLPixelFormatInvalid};
    }
}

// Array length is fixed at 1, also for cubes, whose six faces Metal counts separately. Returns
// null when no descriptor could be made, which the surface creators test before using it.
MTLRef<MTLTextureDescriptor> NewTextureDescriptor(MTLTextureType type, uint32_t width, uint32_t height, uint32_t depth,
                                                  MTLPixelFormat format, uint32_t levels, uint32_t samples = 1)
{
    auto d = NewMetalDescriptor<MTLTextureDescriptor>(kMTLTextureDescriptor);
    if (!d)
        return nullptr;
    d->setTextureType(type), d->setWidth(width), d->setHeight(height), d->setDepth(depth), d->setPixelFormat(format);
    d->setArrayLength(1), d->setMipmapLevelCount(levels), d->setSampleCount(samples);
    return d;
}

size_t LevelSize(int width, int height, int format)
{
    // Clamped before the cast, since a negative size turned into size_t would become an enormous
    // allocation or pointer step.
    return size_t(std::max<int64_t>(0, CalculateImageSize(width, height, TextureFormat(format))));
}

// One level, converted through the image blitter when the upload format differs.
void UploadLevel(const uint8_t* data, int format, int width, int height, MTLTexture& texture, int uploadFormat,
                 int level, int slice, int layer)
{
    // Lives to the end of the function because data may point into it when replaceRegion copies
    // the pixels.
    std::vector<uint8_t> converted;
    // Both formats must be ones the blitter handles; otherwise the bytes are passed on unconverted
    // under their own format.
    if (uploadFormat != format && IsImageFormat(TextureFormat(format)) && IsImageFormat(TextureFormat(uploadFormat)))
    {
        converted.resize(LevelSize(width, height, uploadFormat));
        ImageReference destination(width, height, int(GetRowBytesFromWidthAndFormat(width, TextureFormat(uploadFormat))),
                                   TextureFormat(uploadFormat), converted.data());
        ImageReference source(width, height, int(GetRowBytesFromWidthAndFormat(width, TextureFormat(format))),
                              TextureFormat(format), const_cast<uint8_t*>(data));
        destination.BlitImage(source);
        data = converted.data();
        // From here on the strides must describe the converted pixels, so format follows data.
        format = uploadFormat;
    }
    // Metal requires a row stride of 0 for PVRTC data, whose blocks are not laid out in rows.
    const bool pvrtc = format >= 30 && format <= 33;
    const size_t rowBytes = pvrtc ? 0 : size_t(GetRowBytesFromWidthAndFormat(width, TextureFormat(format)));
    const size_t imageBytes = pvrtc ? 0 : LevelSize(width, height, format);
    // The slice picks a cube face while the layer becomes the z origin of a 3D texture. The region
    // is one layer deep, so a volume needs one call per depth layer.
    texture.replaceRegion(MTLRegion{{0, 0, uint32_t(layer)}, {uint32_t(width), uint32_t(height), 1}}, uint32_t(level),
                          uint32_t(slice), data, rowBytes, imageBytes);
}

// Picks the engine format that read pixels are labelled with. The value 14 is also the fallback
// for formats not tested here, so a caller that needs an exact match has to check the pixel format
// itself, as GrabIntoRenderTexture does.
int ReadbackFormat(MTLPixelFormat format)
{
    if (format == MTLPixelFormatRGBA8Unorm || format == MTLPixelFormatRGBA8Unorm_sRGB)
        return 4;
    if (format == MTLPixelFormatRGBA16Float)
        return 17;
    return 14;
}

// Render texture formats are numbered separately from texture formats: 4 is B5G6R5 here but RGBA8
// in TextureFormatMapping. The srgb flag matters for 0, 20, 7 and 16; the other formats ignore it.
MTLPixelFormat RenderTextureFormatMapping(int format, bool srgb)
{
    switch (format)
    {
    case 0:
    case 20: return srgb ? MTLPixelFormatBGRA8Unorm_sRGB : MTLPixelFormatBGRA8Unorm;
    case 2: return MTLPixelFormatRGBA16Float;
    case 4: return MTLPixelFormatB5G6R5Unorm;
    case 5: return MTLPixelFormatABGR4Unorm;
    case 6: return MTLPixelFormatA1BGR5Unorm;
    case 7: return srgb ? MTLPixelFormatRGBA8Unorm_sRGB : MTLPixelFormatRGBA8Unorm;
    case 8: return MTLPixelFormatRGB10A2Unorm;
    case 9: return MTLPixelFormatRG11B10Float;
    case 11: return MTLPixelFormatRGBA32Float;
    case 12: return MTLPixelFormatRG32Float;
    case 13: return MTLPixelFormatRG16Float;
    case 14: return MTLPixelFormatR32Float;
    case 15: return MTLPixelFormatR16Float;
    case 16: return srgb ? MTLPixelFormatR8Unorm_sRGB : MTLPixelFormatR8Unorm;
    case 17: return MTLPixelFormatRGBA32Sint;
    case 18: return MTLPixelFormatRG32Sint;
    case 19: return MTLPixelFormatR32Sint;
    default: return MTLPixelFormatInvalid;
    }
}

// Counts levels down to 1x1 by the larger edge. For 64x32, 64 >> 6 is still 1 and 64 >> 7 is 0,
// giving 7 levels. A zero size still gives 1.
int MipChain(int width, int height)
{
    int levels = 1;
    while ((std::max(width, height) >> levels) > 0)
        ++levels;
    return levels;
}
} // namespace

// Takes the first block with a free slot and appends a block when they are all full. Freed slots
// are reused last in, first out: after slots 0 and 1 are taken and 0 is freed, the next call
// returns slot 0 again. The caller owns the entry and gives it back through FreeMetalTextureEntry.
MetalTextureEntry* NewMetalTextureEntry(MTLRef<MTLTexture> texture)
{
    // Walking the address of the link lets the same pointer append a new block at the tail or
    // start the list when it is empty.
    EntryBlock** link = &gFirstBlock;
    while (*link && (*link)->freeCount == 0)
        link = &(*link)->next;
    if (!*link)
        *link = new EntryBlock();
    EntryBlock* block = *link;
    const int index = block->freeHead;
    // The link has to be read before the placement new below, which overwrites that byte.
    block->freeHead = block->storage[index][0];
    --block->freeCount;
    MetalTextureEntry* entry = new (block->storage[index]) MetalTextureEntry();
    entry->texture = std::move(texture);
    return entry;
}

// Finds the owning block by address, so the cost grows with the number of blocks. A pointer that
// no block owns, null included, is ignored. Emptied blocks stay in the list for reuse until the
// pool is released.
void FreeMetalTextureEntry(MetalTextureEntry* entry)
{
    for (EntryBlock* block = gFirstBlock; block; block = block->next)
        if (block->Owns(entry))
        {
            // The destructor drops the texture reference and must run before the slot's first byte
            // becomes a free-list link.
            entry->~MetalTextureEntry();
            const int index = int((reinterpret_cast<unsigned char*>(entry) - block->storage[0]) / sizeof(MetalTextureEntry));
            block->storage[index][0] = block->freeHead;
            block->freeHead = uint8_t(index);
            ++block->freeCount;
            return;
        }
}

int MetalTextureEntryBlockCount()
{
    int count = 0;
    for (EntryBlock* block = gFirstBlock; block; block = block->next)
        ++count;
    return count;
}

// Frees the blocks whether or not their entries are still in use. TextureIdMap is not updated, so
// an id still mapped to an entry must not be looked up afterwards.
void ReleaseMetalTextureEntryPool()
{
    while (gFirstBlock)
    {
        EntryBlock* next = gFirstBlock->next;
        for (int i = 0; i < kMetalTextureEntriesPerBlock; ++i)
        {
            // Entries still in use are released with the block.
            bool isFree = false;
            // There is no in-use flag, so a slot is known to be free only by finding it on the
            // chain. Destroying a free slot would run a destructor on an entry that no longer
            // exists. The n bound ends the walk even if the chain were to loop.
            for (int f = gFirstBlock->freeHead, n = 0; f < kMetalTextureEntriesPerBlock && n < 256;
                 f = gFirstBlock->storage[f][0], ++n)
                if (f == i)
                {
                    isFree = true;
                    break;
                }
            if (!isFree)
                gFirstBlock->At(i)->~MetalTextureEntry();
        }
        delete gFirstBlock;
        gFirstBlock = next;
    }
}

// Makes the id refer to the texture, creating an entry when there is none. With an existing entry
// only the texture is swapped: its address, sampler settings and flags stay, and renderTarget is
// not consulted.
void RegisterMetalTexture(TextureID id, MTLRef<MTLTexture> texture, bool renderTarget)
{
    if (MetalTextureEntry* entry = Entry(id))
    {
        entry->texture = std::move(texture);
        return;
    }
    MetalTextureEntry* entry = NewMetalTextureEntry(std::move(texture));
    // Bit 1 marks a render target; bit 0 is the mipmap flag that SetTextureParams maintains.
    entry->flags = renderTarget ? 2 : 0;
    TextureIdMap::UpdateTexture(id, intptr_t(entry));
}

// Drops the entry and the mapping but leaves memory accounting alone; DeleteTexture is the one
// that also unregisters the external allocation.
void UnregisterMetalTexture(TextureID id)
{
    if (MetalTextureEntry* entry = Entry(id))
    {
        FreeMetalTextureEntry(entry);
        TextureIdMap::RemoveTexture(id);
    }
}

// The result is a strong reference, so the texture outlives a later unregistering of the id. It is
// null both for an unknown id and for an entry without a texture.
MTLRef<MTLTexture> GetMetalNativeTexture(TextureID id)
{
    MetalTextureEntry* entry = Entry(id);
    return entry ? entry->texture : nullptr;
}

MTLPixelFormat MetalPixelFormatForTexture(int format, bool srgb, int& uploadFormat)
{
    const FormatMapping m = TextureFormatMapping(format);
    uploadFormat = m.upload;
    return srgb ? m.srgb : m.linear;
}

MTLPixelFormat MetalPixelFormatForRenderTexture(int format, bool srgb)
{
    return RenderTextureFormatMapping(format, srgb);
}

int MetalReadbackTextureFormat(MTLPixelFormat format)
{
    return ReadbackFormat(format);
}

// --- Device operations ---

intptr_t GfxDeviceMetal::GetNativeTexturePointer(intptr_t nativeTexture)
{
    // The argument is an MTLTexture address, but the result is the address of a pool entry. Both
    // travel as intptr_t, so the compiler cannot catch a mix-up; UpdateNativeTexture expects the
    // entry form.
    auto* texture = reinterpret_cast<MTLTexture*>(nativeTexture);
    if (!texture)
        return 0;
    // Retained: the entry holds a strong reference of its own.
    return intptr_t(NewMetalTextureEntry(texture->shared_from_this()));
}

void GfxDeviceMetal::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    UpdateNativeTexture(texture, nativeTexture);
}

// Here nativeTexture is an entry address as returned by GetNativeTexturePointer, not an MTLTexture
// address. The id shares that entry's texture but gets an entry of its own. Zero registers the id
// with no texture, which SetTexture then skips.
int GfxDeviceMetal::UpdateNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    auto* entry = reinterpret_cast<MetalTextureEntry*>(nativeTexture);
    RegisterMetalTexture(texture, entry ? entry->texture : nullptr, false);
    return 0;
}

void GfxDeviceMetal::UnregisterNativeTexture(TextureID texture)
{
    UnregisterMetalTexture(texture);
}

// Returns the bare MTLTexture address without adding a reference, so it is valid only while
// something else keeps the texture alive.
intptr_t GfxDeviceMetal::GetNativeTextureID(TextureID texture)
{
    return intptr_t(GetMetalNativeTexture(texture).get());
}

void GfxDeviceMetal::SetTextureName(TextureID texture, const char* name)
{
    if (MetalTextureEntry* entry = Entry(texture))
        if (entry->texture)
            entry->texture->setLabel(MetalString(name ? name : ""));
}

// Stores the settings for SetTexture to build a sampler key from; no Metal object is touched here.
// An id without an entry is ignored, so the texture must be registered first.
void GfxDeviceMetal::SetTextureParams(TextureID texture, TextureDimension, TextureFilterMode filter, TextureWrapMode wrap,
                                      int anisoLevel, bool hasMipMap, int)
{
    MetalTextureEntry* entry = Entry(texture);
    if (!entry)
        return;
    entry->filter = uint8_t(filter);
    entry->wrap = uint8_t(wrap);
    // Clamped to fit the byte: 300 becomes 255 where a plain cast would give 44.
    entry->aniso = uint8_t(std::clamp(anisoLevel, 0, 255));
    // Replaces bit 0 and keeps the rest, so a render target with flags 2 becomes 3 with mipmaps
    // and 2 again without.
    entry->flags = uint8_t((entry->flags & ~1u) | (hasMipMap ? 1u : 0u));
}

// Binds a texture and its sampler on the current encoder, opening a render pass if needed. The
// sampler has its own slot number, so it need not match the texture unit.
void GfxDeviceMetal::SetTexture(ShaderType shaderType, int unit, int samplerUnit, TextureID texture, TextureDimension,
                                float)
{
    if (shaderType < 0 || shaderType >= kShaderTypeCount || unit < 0 || unit >= 32)
        return;
    // A unit that already holds this id costs nothing. The test relies on m_BoundTextures matching
    // the live encoder, which is why code that ends a pass calls InvalidateState.
    if (m_BoundTextures[shaderType][unit] == int32_t(texture.m_ID))
        return;
    MetalTextureEntry* entry = Entry(texture);
    if (!entry || !entry->texture)
        return;
    EnsureRenderPass();
    MTLRenderCommandEncoder* encoder = Encoder();
    if (!encoder)
        return;
    // These four bytes are the whole lookup key for the sampler cache, so textures with equal
    // settings ask for the same sampler state.
    const uint8_t settings[4] = {entry->filter, entry->wrap, entry->aniso, entry->flags};
    MTLRef<MTLSamplerState> sampler = m_Caches->GetSamplerState(settings);
    if (shaderType == kShaderFragment)
    {
        encoder->setFragmentTexture(entry->texture, uint32_t(unit));
        encoder->setFragmentSamplerState(sampler, uint32_t(samplerUnit));
    }
    else if (shaderType == kShaderVertex)
    {
        encoder->setVertexTexture(entry->texture, uint32_t(unit));
        encoder->setVertexSamplerState(sampler, uint32_t(samplerUnit));
    }
    // Recorded after the encoder has been obtained, so a call that returned early is tried again
    // next time.
    m_BoundTextures[shaderType][unit] = int32_t(texture.m_ID);
}

void GfxDeviceMetal::DeleteTexture(TextureID texture)
{
    if (MetalTextureEntry* entry = Entry(texture))
    {
        // The id's value cast to a pointer serves as the accounting key. It is not an address and
        // has to match the key TextureFor registers with.
        UnregisterExternalAllocation(reinterpret_cast<void*>(uintptr_t(texture.m_ID)));
        FreeMetalTextureEntry(entry);
    }
    // Runs without an entry too, so the mapping is cleared in either case.
    TextureIdMap::RemoveTexture(texture);
}

namespace
{
// An existing texture of another shape cannot take the upload: it is made again.
MTLRef<MTLTexture> TextureFor(TextureID id, MTLTextureType type, int width, int height, int depth,
                              MTLPixelFormat format, int levels, size_t registeredBytes, bool& created)
{
    // The existing texture is reused only if type, size, depth, pixel format and level count all
    // match, which keeps its entry and settings. Otherwise it is deleted and a new one registered,
    // whose entry starts with default sampler settings until SetTextureParams runs again.
    created = false;
    if (MetalTextureEntry* entry = Entry(id))
    {
        const MTLRef<MTLTexture>& t = entry->texture;
        if (t && t->textureType() == type && int(t->width()) == width && int(t->height()) == height &&
            int(t->depth()) == depth && t->pixelFormat() == format && int(t->mipmapLevelCount()) == levels)
            return t;
        // Also removes the old accounting record, so the registration below does not count the id
        // twice. The entry pointer and the reference t are dead after this call.
        GetRealGfxDevice().DeleteTexture(id);
    }
    MTLRef<MTLTexture> texture = GetMetalGlobals().device->newTextureWithDescriptor(
        NewTextureDescriptor(type, uint32_t(width), uint32_t(height), uint32_t(depth), format, uint32_t(levels)));
    if (!texture)
        return nullptr;
    RegisterMetalTexture(id, texture, false);
    RegisterExternalAllocation(reinterpret_cast<void*>(uintptr_t(id.m_ID)), registeredBytes, nullptr, __FILE__, __LINE__);
    created = true;
    return texture;
}
} // namespace

// Drops leading levels first, by request and then to meet the size limit, and uploads the rest.
// The data must hold the levels tightly packed from largest to smallest, because positions are
// computed from the source format and never read from the input.
void GfxDeviceMetal::UploadTexture2D(TextureID texture, TextureDimension, const uint8_t* data, int srcSize, int width,
                                     int height, TextureFormat format, int mipCount, uint32_t, int skipMipLevels, int,
                                     int colorSpace)
{
    mipCount = std::max(1, mipCount);
    auto skipLevel = [&] {
        // The pointer moves by the current level's size, so it must advance before the dimensions
        // are halved.
        data += LevelSize(width, height, format);
        width = std::max(1, width / 2), height = std::max(1, height / 2);
        --mipCount;
    };
    // Leaves at least one level to upload, however many the caller asks to skip.
    int skip = std::min(skipMipLevels, mipCount - 1);
    // Lowers the skip until both edges stay at 8 or more. For 64x16 with 7 levels and 3 requested,
    // 16 >> 3 is 2 and 16 >> 2 is 4, so it settles on 1 and the upload starts at 32x8.
    while (skip >= 1 && ((width >> skip) < 8 || (height >> skip) < 8))
        --skip;
    for (int i = 0; i < skip; ++i)
        skipLevel();
    const int maximum = gGraphicsCaps.maxTextureSize > 0 ? gGraphicsCaps.maxTextureSize : 4096;
    // Needs spare levels to work with: with a limit of 4096, an 8192x8192 chain starts at its
    // second level, while a single-level image of that size falls through to the placeholder.
    while (mipCount > 1 && (width > maximum || height > maximum))
        skipLevel();
    static const uint8_t kPlaceholder[4] = {0xFF, 0x80, 0x80, 0xFF};
    if (width > maximum || height > maximum)
    {
        // The image cannot be created at this size, so a single pixel takes its place and the id
        // still gets a valid texture. Format and level count change with it, because the creation
        // and upload below read them.
        data = kPlaceholder, width = height = 1, format = TextureFormat(5), mipCount = 1;
        srcSize = 4;
    }
    if (width == 0 || height == 0 || !data)
        return;
    (void)srcSize;
    int uploadFormat = 0;
    const MTLPixelFormat pixelFormat = MetalPixelFormatForTexture(format, colorSpace == 1, uploadFormat);
    // A full mip chain adds about 1/4 + 1/16 + ... of the base size, close to a third. The figure
    // feeds memory accounting, not an allocation.
    const double factor = mipCount > 1 ? 1.33 : 1.0;
    bool created = false;
    MTLRef<MTLTexture> target = TextureFor(texture, MTLTextureType2D, width, height, 1, pixelFormat, mipCount,
                                           size_t(double(CalculateUploadImageSize(width, height, format)) * factor),
                                           created);
    if (!target)
        return;
    for (int level = 0; level < mipCount; ++level)
    {
        UploadLevel(data, format, width, height, *target, uploadFormat, level, 0, 0);
        // Steps by the source format's size even when UploadLevel converted the pixels, since data
        // still points at the caller's bytes.
        data += LevelSize(width, height, format);
        width = std::max(1, width / 2), height = std::max(1, height / 2);
    }
}

// Updates a rectangle of an existing texture and creates nothing. Unlike the full uploads it does
// not convert, so the data must already have the layout the texture was created with; format is
// used for the row stride.
void GfxDeviceMetal::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int, int mipLevel, int x, int y,
                                            int width, int height, TextureFormat format, int)
{
    MetalTextureEntry* entry = Entry(texture);
    if (!entry || !entry->texture || !data)
        return;
    entry->texture->replaceRegion(MTLRegionMake2D(uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)),
                                  uint32_t(mipLevel), data,
                                  size_t(GetRowBytesFromWidthAndFormat(width, format)));
}

// The data holds six faces, faceDataSize bytes apart, with the mip levels of a face packed
// together. Faces are uploaded in stored order as slices 0 to 5.
void GfxDeviceMetal::UploadTextureCube(TextureID texture, const uint8_t* data, int, int faceDataSize, int size,
                                       TextureFormat format, int mipCount, uint32_t, int colorSpace)
{
    if (!data || size <= 0)
        return;
    const int minimum = (format == 32 || format == 33) ? 16 : std::max(1, GetMinimumTextureMipSize(format));
    const int minimumChain = MipChain(minimum, minimum);
    // Leaves out levels smaller than the format's minimum edge. For a 256 cube of format 32 with 9
    // levels, the minimum 16 has a chain of 5, so 9 - 5 + 1 = 5 levels remain: 256, 128, 64, 32
    // and 16.
    const int levels = mipCount >= minimumChain ? mipCount - minimumChain + 1 : 1;
    int uploadFormat = 0;
    const MTLPixelFormat pixelFormat = MetalPixelFormatForTexture(format, colorSpace == 1, uploadFormat);
    bool created = false;
    MTLRef<MTLTexture> target =
        TextureFor(texture, MTLTextureTypeCube, size, size, 1, pixelFormat, levels,
                   size_t(6.0 * double(CalculateUploadImageSize(size, size, format)) * (levels > 1 ? 1.33 : 1.0)),
                   created);
    if (!target)
        return;
    for (int face = 0; face < 6; ++face)
    {
        // Located by the face stride rather than by continuing from the previous face, because the
        // levels left out above still occupy space in the data.
        const uint8_t* level = data + size_t(face) * size_t(faceDataSize);
        int edge = size;
        for (int l = 0; l < levels; ++l)
        {
            UploadLevel(level, format, edge, edge, *target, uploadFormat, l, face, 0);
            level += LevelSize(edge, edge, format);
            edge = std::max(1, edge / 2);
        }
    }
}

// Levels are stored one after another, each as a run of depth layers. There is no color space
// argument, so the linear pixel format is used.
void GfxDeviceMetal::UploadTexture3D(TextureID texture, const uint8_t* data, int, int width, int height, int depth,
                                     TextureFormat format, int mipCount, uint32_t)
{
    if (!data || width <= 0 || height <= 0 || depth <= 0)
        return;
    mipCount = std::max(1, mipCount);
    int uploadFormat = 0;
    const MTLPixelFormat pixelFormat = MetalPixelFormatForTexture(format, false, uploadFormat);
    bool created = false;
    MTLRef<MTLTexture> target =
        TextureFor(texture, MTLTextureType3D, width, height, depth, pixelFormat, mipCount,
                   size_t(double(depth) * double(CalculateUploadImageSize(width, height, format)) *
                          (mipCount > 1 ? 1.33 : 1.0)),
                   created);
    if (!target)
        return;
    for (int l = 0; l < mipCount; ++l)
    {
        for (int z = 0; z < depth; ++z)
        {
            UploadLevel(data, format, width, height, *target, uploadFormat, l, 0, z);
            data += LevelSize(width, height, format);
        }
        // Depth halves along with the edges, so a volume 8 layers deep uploads 8, 4, 2 and then 1
        // layers.
        width = std::max(1, width / 2), height = std::max(1, height / 2), depth = std::max(1, depth / 2);
    }
}

// --- Render surfaces ---

RenderSurfaceHandle GfxDeviceMetal::CreateRenderColorSurface(TextureID textureID, int width, int height, int samples,
                                                             int, TextureDimension dim, RenderTextureFormat format,
                                                             uint32_t createFlags)
{
    auto* surface = new RenderSurfaceMetal();
    surface->colorSurface = 1;
    surface->width = width, surface->height = height;
    // A size-only surface carries dimensions but no texture, and its textureID is not set from the
    // argument.
    if (createFlags & kMetalSurfaceSizeOnly)
    {
        surface->samples = 1;
        surface->flags = kMetalSurfaceSizeOnly;
        return surface;
    }
    // Requests outside 1 to 4 are pulled in: 0 becomes 1 and 8 becomes 4.
    surface->samples = std::clamp(samples, 1, 4);
    surface->flags = createFlags;
    surface->textureID = textureID;
    const MTLPixelFormat pixelFormat = MetalPixelFormatForRenderTexture(format, (createFlags & kMetalSurfaceSRGB) != 0);
    // The cube test comes first, so a cube surface gets the cube type whatever its sample count.
    const MTLTextureType type = dim == kTexDimCUBE       ? MTLTextureTypeCube
                                : surface->samples < 2   ? MTLTextureType2D
                                                         : MTLTextureType2DMultisample;
    auto d = NewTextureDescriptor(type, uint32_t(width), uint32_t(height), 1, pixelFormat,
                                  (createFlags & kMetalSurfaceMipMaps) ? uint32_t(MipChain(width, height)) : 1u,
                                  uint32_t(surface->samples));
    surface->texture = d ? GetMetalGlobals().device->newTextureWithDescriptor(d) : nullptr;
    if (surface->texture && textureID.IsValid())
        RegisterMetalTexture(textureID, surface->texture, false);
    // For a color surface, second is the single-sample texture that a multisampled one resolves
    // into. Copying the descriptor keeps size and pixel format the same. ResolveColorSurface and
    // the readback code look for the result there.
    if (surface->samples > 1 && d)
    {
        auto resolve = d->copy();
        resolve->setSampleCount(1);
        resolve->setTextureType(MTLTextureType2D);
        surface->second = GetMetalGlobals().device->newTextureWithDescriptor(resolve);
    }
    return surface;
}

RenderSurfaceHandle GfxDeviceMetal::CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples,
                                                             TextureDimension dim, DepthBufferFormat depthFormat,
                                                             uint32_t createFlags)
{
    auto* surface = new RenderSurfaceMetal();
    surface->width = width, surface->height = height;
    if (createFlags & kMetalSurfaceSizeOnly)
    {
        surface->samples = 1;
        surface->flags = kMetalSurfaceSizeOnly;
        return surface;
    }
    surface->samples = std::clamp(samples, 1, 4);
    surface->flags = createFlags;
    surface->textureID = textureID;
    // A depth format of 0 still yields a surface with size and samples, just without textures.
    if (depthFormat == 0)
        return surface;
    const MTLTextureType type = dim == kTexDimCUBE       ? MTLTextureTypeCube
                                : surface->samples < 2   ? MTLTextureType2D
                                                         : MTLTextureType2DMultisample;
    auto d = NewTextureDescriptor(type, uint32_t(width), uint32_t(height), 1, MTLPixelFormatDepth32Float, 1,
                                  uint32_t(surface->samples));
    surface->texture = d ? GetMetalGlobals().device->newTextureWithDescriptor(d) : nullptr;
    if (surface->texture && textureID.IsValid())
        RegisterMetalTexture(textureID, surface->texture, false);
    // For a depth surface, second holds the stencil plane, unlike the resolve texture a color
    // surface keeps there. Code reading second therefore has to know which kind of surface it has.
    if (depthFormat == 2 && d)
    {
        auto stencil = d->copy();
        stencil->setPixelFormat(MTLPixelFormatStencil8);
        surface->second = GetMetalGlobals().device->newTextureWithDescriptor(stencil);
    }
    return surface;
}

// Deletes a surface made by the two creators above and clears the caller's handle. Back buffer
// surfaces are left as they are, handle included; DestroyShellSurface deletes those.
void GfxDeviceMetal::DestroyRenderSurface(RenderSurfaceHandle& rs)
{
    auto* surface = static_cast<RenderSurfaceMetal*>(rs);
    if (!surface || surface->backBuffer)
        return;
    if (surface->textureID.IsValid())
    {
        GetRealGfxDevice().DeleteTexture(surface->textureID);
        UnregisterMetalTexture(surface->textureID);
    }
    // The current targets are raw pointers, so they must be cleared before the delete or the next
    // pass would use freed memory.
    for (RenderSurfaceMetal*& target : m_Targets.color)
        if (target == surface)
            target = nullptr;
    if (m_Targets.depth == surface)
        m_Targets.depth = nullptr;
    delete surface;
    rs = nullptr;
}

void GfxDeviceMetal::ResolveColorSurface(RenderSurfaceHandle srcHandle, RenderSurfaceHandle dstHandle)
{
    auto* source = static_cast<RenderSurfaceMetal*>(srcHandle);
    auto* destination = static_cast<RenderSurfaceMetal*>(dstHandle);
    if (!source || !destination || !source->second)
        return;
    // No pixels are copied: the destination takes a shared reference to the source's resolve
    // texture, and its id is pointed at the same one. Later rendering that resolves into that
    // texture shows through both surfaces.
    destination->texture = source->second;
    if (destination->textureID.IsValid())
        RegisterMetalTexture(destination->textureID, destination->texture, false);
}

void GfxDeviceMetal::DiscardContents(RenderSurfaceHandle& rs)
{
    if (rs)
        rs->loadAction = 2;
}

// Reuses the previous object when given one, so pointers to the surface stay valid while its
// contents are replaced.
RenderSurfaceMetal* GfxDeviceMetal::CreateSizeOnlySurface(RenderSurfaceMetal* previous, bool color, int width,
                                                          int height, int samples)
{
    RenderSurfaceMetal* surface = previous ? previous : new RenderSurfaceMetal();
    // Assigning through the base class resets just the base part, so the two texture references
    // are released by hand. The fields below must be set after this line.
    static_cast<RenderSurfaceBase&>(*surface) = RenderSurfaceBase();
    surface->texture.reset();
    surface->second.reset();
    surface->width = width, surface->height = height, surface->samples = std::max(1, samples);
    surface->colorSurface = color ? 1 : 0;
    surface->backBuffer = 1;
    surface->flags = kMetalSurfaceSizeOnly;
    return surface;
}

// Turns textures supplied by the caller into a back buffer surface. Passing the earlier surface
// back keeps both its address and its texture id, so holders of either see the new textures.
RenderSurfaceMetal* GfxDeviceMetal::WrapSurfaceTextures(RenderSurfaceMetal* previous, bool color,
                                                        MTLRef<MTLTexture> texture, MTLRef<MTLTexture> second,
                                                        int width, int height, int samples)
{
    RenderSurfaceMetal* surface = previous ? previous : new RenderSurfaceMetal();
    // Saved first because resetting the base part would lose it. A surface without a valid id gets
    // a new one.
    const TextureID id = surface->textureID;
    static_cast<RenderSurfaceBase&>(*surface) = RenderSurfaceBase();
    surface->textureID = id.IsValid() ? id : CreateTextureID();
    surface->width = width, surface->height = height, surface->samples = std::max(1, samples);
    surface->colorSurface = color ? 1 : 0;
    surface->backBuffer = 1;
    surface->texture = std::move(texture);
    surface->second = std::move(second);
    if (surface->texture)
        RegisterMetalTexture(surface->textureID, surface->texture, true);
    return surface;
}

// Deletes without the backBuffer check of DestroyRenderSurface and accepts null. It takes the
// pointer by value, so the caller's copy must not be used afterwards.
void GfxDeviceMetal::DestroyShellSurface(RenderSurfaceMetal* surface)
{
    if (!surface)
        return;
    if (surface->textureID.IsValid())
        UnregisterMetalTexture(surface->textureID);
    for (RenderSurfaceMetal*& target : m_Targets.color)
        if (target == surface)
            target = nullptr;
    if (m_Targets.depth == surface)
        m_Targets.depth = nullptr;
    delete surface;
}

// --- Combiners ---

namespace
{
// The stages of a pass: their bindings, and a generation mode a stage (15: the binding's own).
struct TextureCombinersMetal
{
    int count = 0;
    TextureStageBinding stages[8];
    // Four bits per stage, stage 0 lowest. The initial value puts 15 in all eight stages.
    uint32_t texGens = 0xFFFFFFFFu;
};
const TextureCombinersMetal& Combiners(TextureCombinersHandle handle)
{
    return *reinterpret_cast<const TextureCombinersMetal*>(handle);
}
} // namespace

// Copies the bindings, so texEnvs need not outlive the call. Stages past the eighth are dropped.
// The record belongs to the caller until DeleteTextureCombiners.
TextureCombinersHandle GfxDeviceMetal::CreateTextureCombiners(int count, const TextureStageBinding* texEnvs,
                                                              const Prismol::PropertySheet*, bool, bool)
{
    if (count < 0)
        return nullptr;
    auto* record = new TextureCombinersMetal();
    record->count = std::min(count, 8);
    for (int i = 0; i < record->count; ++i)
        record->stages[i] = texEnvs[i];
    return reinterpret_cast<TextureCombinersHandle>(record);
}

void GfxDeviceMetal::DeleteTextureCombiners(TextureCombinersHandle& textureCombiners)
{
    delete reinterpret_cast<TextureCombinersMetal*>(textureCombiners);
    textureCombiners = nullptr;
}

// Resolves property lookups into plain arrays and hands them to SetTextureCombinersThreadable,
// which needs no property sheet.
void GfxDeviceMetal::SetTextureCombiners(TextureCombinersHandle handle, const Prismol::PropertySheet* props)
{
    if (!handle)
        return;
    const TextureCombinersMetal& record = Combiners(handle);
    TexEnvData data[8] = {};
    float colors[8][4] = {};
    for (int i = 0; i < std::min(record.count, 8); ++i)
    {
        const TextureStageBinding& stage = record.stages[i];
        if (stage.textureProperty != -1)
            Prismol::PropertySheet::FindTexEnv(props, stage.textureProperty, kTexDimAny, nullptr)
                ->PrepareData(stage.textureProperty, stage.matrixProperty, props, data[i]);
        // With texGens 0xFFFFFF2F, stage 1 reads 2 and has its generation bits replaced, while
        // stage 0 reads 15 and keeps what PrepareData wrote.
        const uint32_t mode = (record.texGens >> (4 * i)) & 0xF;
        if (mode != 15)
            data[i].flags = uint16_t((data[i].flags & ~kTexEnvFlagTexGenMask) | (mode << kTexEnvFlagTexGenShift));
        // A vector property supplies the whole color; without one, each channel is a literal or
        // its own float property, with -1 meaning no property.
        if (stage.constantColorID != -1)
        {
            const Vector4f& v = *Prismol::PropertySheet::FindVector(props, stage.constantColorID, nullptr);
            colors[i][0] = v.x, colors[i][1] = v.y, colors[i][2] = v.z, colors[i][3] = v.w;
        }
        else
            for (int c = 0; c < 4; ++c)
                colors[i][c] = stage.constantColor[c].propertyID == -1
                                   ? stage.constantColor[c].value
                                   : *Prismol::PropertySheet::FindFloat(props, stage.constantColor[c].propertyID, nullptr);
    }
    SetTextureCombinersThreadable(handle, data, colors);
}

// Both arrays must hold an element for each stage in the record, up to eight. Stage j is applied
// to texture unit j and sampler j.
void GfxDeviceMetal::SetTextureCombinersThreadable(TextureCombinersHandle handle, const TexEnvData* texEnvData,
                                                   const float (*texColors)[4])
{
    if (!handle)
        return;
    const TextureCombinersMetal& record = Combiners(handle);
    const int n = std::min(record.count, 8);
    m_UnitsInUse = n;
    for (int j = 0; j < n; ++j)
    {
        ApplyTextureBinding(j, j, texEnvData[j]);
        MetalTextureUnit& unit = m_Units[j];
        std::memcpy(unit.color, texColors[j], sizeof(unit.color));
        unit.colorCombiner = int32_t(record.stages[j].colorCombiner);
        unit.alphaCombiner = int32_t(record.stages[j].alphaCombiner);
        unit.dimension = uint8_t(texEnvData[j].flags & kTexEnvFlagDimensionMask);
    }
    // Clears the mask bits of the unused units, so stages of an earlier, longer set do not linger.
    // With n = 2, bits 2 to 7 are cleared in both masks.
    for (int j = n; j < 8; ++j)
    {
        m_MaskA &= ~(1u << j);
        m_MaskB &= ~(1u << j);
    }
}

// --- Readback ---

std::vector<uint8_t> GfxDeviceMetal::ReadbackMetalSurface(RenderSurfaceMetal* surface, int x, int y, int width,
                                                          int height, int& outFormat)
{
    // Set before the early returns, so the caller has a usable format even when the result is
    // empty.
    outFormat = 14;
    std::vector<uint8_t> pixels;
    if (!surface)
        return pixels;
    if (m_Targets.depth)
        m_Targets.depth->loadAction = m_Targets.depth->storeAction = 0;
    surface->loadAction = surface->storeAction = 0;
    // The targets are put back after EndRenderPass so that the same ones are current when drawing
    // resumes.
    RenderSurfaceMetal* keepColor = m_Targets.color[0];
    RenderSurfaceMetal* keepDepth = m_Targets.depth;
    EndRenderPass();
    m_Targets.color[0] = keepColor, m_Targets.depth = keepDepth;
    MetalGlobals& globals = GetMetalGlobals();
    if (globals.commandBuffer)
    {
        globals.commandBuffer->commit();
        // getBytes reads on the CPU, so the GPU work that draws the surface must have finished.
        // The committed buffer cannot be encoded into again, so it is dropped and the caller has
        // to call StartCommandBuffer.
        globals.commandBuffer->waitUntilCompleted();
        globals.commandBuffer.reset();
    }
    // The colorSurface test matters because second is a stencil texture on a depth surface. A
    // multisampled color surface is read through its resolve texture.
    MTLRef<MTLTexture> texture = surface->second && surface->colorSurface ? surface->second : surface->texture;
    if (!texture)
        return pixels;
    outFormat = ReadbackFormat(texture->pixelFormat());
    const int surfaceHeight = int(texture->height());
    x = std::clamp(x, 0, int(texture->width())), width = std::clamp(width, 0, int(texture->width()) - x);
    // Callers count y from the bottom, Metal from the top. In a 32-row texture, y 4 with height 8
    // gives 32 - 4 - 8 = 20, so rows 20 to 27 are read.
    const int top = std::clamp(surfaceHeight - y - height, 0, surfaceHeight);
    height = std::clamp(height, 0, surfaceHeight - top);
    const size_t rowBytes = size_t(GetRowBytesFromWidthAndFormat(width, TextureFormat(outFormat)));
    pixels.resize(rowBytes * size_t(height));
    if (width > 0 && height > 0)
    {
        texture->getBytes(pixels.data(), rowBytes,
                          MTLRegionMake2D(uint32_t(x), uint32_t(top), uint32_t(width), uint32_t(height)), 0);
        // Engine images are stored bottom row first.
        ImageReference(width, height, int(rowBytes), TextureFormat(outFormat), pixels.data()).FlipImageY();
    }
    return pixels;
}

// Reads the back buffer into rgba32, which must have room for 4 * width * height bytes, 8192 for
// 64x32. If nothing could be read, the buffer is left untouched and the result is still true.
bool GfxDeviceMetal::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    int format = 14;
    std::vector<uint8_t> pixels = ReadbackMetalSurface(&m_BackColor, left, bottom, width, height, format);
    if (!pixels.empty())
    {
        ImageReference source(width, height, int(GetRowBytesFromWidthAndFormat(width, TextureFormat(format))),
                              TextureFormat(format), pixels.data());
        ImageReference(width, height, 4 * width, TextureFormat(4), rgba32).BlitImage(source);
    }
    // The readback dropped the command buffer and ended the encoder, so a new buffer is started
    // and the cached bindings, which belonged to the old encoder, are discarded.
    StartCommandBuffer();
    m_EncoderState = 0;
    InvalidateState();
    return true;
}

// Works like CaptureScreenshot, but reads the first color target and lets the blit convert into
// the image's format at destX, destY.
bool GfxDeviceMetal::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                                   int destY)
{
    int format = 14;
    std::vector<uint8_t> pixels = ReadbackMetalSurface(m_Targets.color[0], left, bottom, width, height, format);
    if (!pixels.empty())
    {
        ImageReference source(width, height, int(GetRowBytesFromWidthAndFormat(width, TextureFormat(format))),
                              TextureFormat(format), pixels.data());
        image.BlitImageAt(destX, destY, source);
    }
    m_EncoderState = 0;
    StartCommandBuffer();
    InvalidateState();
    return true;
}

// Copies part of the current color target into another surface's texture. It needs an open encoder
// and otherwise does nothing. Equal pixel formats take a GPU copy; differing ones go through the
// CPU for conversion.
void GfxDeviceMetal::GrabIntoRenderTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle, int x, int y,
                                           int width, int height)
{
    MetalGlobals& globals = GetMetalGlobals();
    auto* destinationSurface = static_cast<RenderSurfaceMetal*>(colorHandle);
    RenderSurfaceMetal* current = m_Targets.color[0];
    if (!globals.encoder || !current || !destinationSurface || !destinationSurface->texture)
        return;
    MTLRef<MTLTexture> source = current->second ? current->second : current->texture;
    MTLRef<MTLTexture> destination = destinationSurface->texture;
    if (!source)
        return;
    // Clipped to the destination, since Metal rejects writes outside a texture.
    width = std::min(width, int(destination->width())), height = std::min(height, int(destination->height()));
    if (source->pixelFormat() == destination->pixelFormat())
    {
        current->loadAction = current->storeAction = 0;
        if (m_Targets.depth)
            m_Targets.depth->loadAction = m_Targets.depth->storeAction = 0;
        RenderSurfaceMetal* keepColor = m_Targets.color[0];
        RenderSurfaceMetal* keepDepth = m_Targets.depth;
        // Metal allows one open encoder per command buffer, so the render pass must end before the
        // blit encoder is made. The buffer itself continues, which is why this branch does not
        // start a new one.
        EndRenderPass();
        m_Targets.color[0] = keepColor, m_Targets.depth = keepDepth;
        MTLRef<MTLBlitCommandEncoder> blit = globals.commandBuffer->blitCommandEncoder();
        blit->copyFromTexture(source, 0, 0, MTLOrigin{uint32_t(x), uint32_t(y), 0},
                              MTLSize{uint32_t(width), uint32_t(height), 1}, destination, 0, 0, MTLOrigin{0, 0, 0});
        blit->endEncoding();
    }
    else
    {
        int format = 14;
        std::vector<uint8_t> pixels = ReadbackMetalSurface(current, x, y, width, height, format);
        // Converted into the destination's own format (written as half floats, it would overrun an 8-bit
        // texture).
        int destinationFormat = ReadbackFormat(destination->pixelFormat());
        // ReadbackFormat answers 14 for formats it does not list, so its result is trusted only
        // for these five. An R32Float destination, for example, would also get 14 and ends in the
        // error below.
        const bool known = destination->pixelFormat() == MTLPixelFormatRGBA8Unorm ||
                           destination->pixelFormat() == MTLPixelFormatRGBA8Unorm_sRGB ||
                           destination->pixelFormat() == MTLPixelFormatRGBA16Float ||
                           destination->pixelFormat() == MTLPixelFormatBGRA8Unorm ||
                           destination->pixelFormat() == MTLPixelFormatBGRA8Unorm_sRGB;
        if (!pixels.empty() && known)
        {
            Image converted(width, height, TextureFormat(destinationFormat));
            converted.BlitImage(ImageReference(width, height,
                                               int(GetRowBytesFromWidthAndFormat(width, TextureFormat(format))),
                                               TextureFormat(format), pixels.data()));
            destination->replaceRegion(MTLRegionMake2D(0, 0, uint32_t(width), uint32_t(height)), 0, 0,
                                       converted.GetImageData(), size_t(converted.GetRowBytes()), 0);
        }
        else if (!known)
            ZANTH_LOG_ERROR("Metal: cannot grab into a render texture of pixel format %u", destination->pixelFormat());
        // Needed in this branch because ReadbackMetalSurface committed and dropped the command
        // buffer.
        StartCommandBuffer();
    }
    // Both branches ended the render encoder, so the state cached for it no longer applies.
    m_EncoderState = 0;
    InvalidateState();
}
