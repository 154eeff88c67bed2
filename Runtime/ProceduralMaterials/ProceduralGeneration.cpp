/*
 * Produces the textures of a procedural material. Generate tries the output cache first and
 * otherwise talks to the kit handle in two passes, one that pushes input values and one that
 * pushes hints, before it starts the computation and stores the result. In each pass ApplyInputs
 * turns input flags into pushes and a set of textures to compute, and PushOutputs narrows that set
 * and records it in the system's output map. ApplyTextureInput fills the image slots whose
 * descriptors the value pass hands to the kit. The slots are matched to the image inputs by order
 * alone.
 */
#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralOutputCache.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Ties a format code of the kit's request to the engine image that is filled for it.
struct RequestFormat
{
    uint8_t request;
    int image;
    int wideChannels; // 0: no 16-bit copy
};
// Requests 0 and 16 both fill an image of format 4. Request 0 hands that image over as it is,
// while 16 has its four channels widened into a separate 16-bit buffer.
constexpr RequestFormat kRequestFormats[] = {
    {0, 4, 0}, {1, 10, 0}, {8, 3, 0}, {9, 11, 0}, {12, 1, 0}, {16, 4, 4}, {17, 12, 0}, {24, 3, 3},
};
} // namespace

// Returns 1 when there is nothing left to do for this material: it is invalid, came from the
// cache, or was started, even if the start was refused and logged. Returns 0 when the system or
// handle is missing, or when no output needed computing.
int ProceduralMaterial::Generate(SubstanceOutputs& outputs)
{
    if (HasFlag(kFlagInvalid))
        return 1;
    // Holds the package UIDs of textures the cache has supplied. It still matters when the load as
    // a whole returns false, because PushOutputs leaves these textures out.
    std::set<uint32_t> cached;
    if (LoadOutputsFromCache(*this, cached))
    {
        // kInputModified stays set here, so a later run that misses the cache still pushes the
        // input to the kit.
        for (SubstanceInput& input : m_Inputs)
            input.flags &= ~uint32_t(kInputNeedsApply);
        return 1;
    }
    SubstanceSystem* system = GetSubstanceSystem();
    SubstanceHandle* handle = GetSubstanceHandle();
    // ApplyInputs and PushOutputs use both pointers without testing them again.
    if (system == nullptr || handle == nullptr)
        return 0;
    system->ApplyCurrentMemoryBudget();
    bool changed = false;
    std::set<uint32_t> toCompute;
    // The value pass must come first: it reads the modified flags and gathers toCompute, and the
    // hint pass then clears those flags. With the passes swapped, no changed value would reach the
    // kit.
    ApplyInputs(kValuePass, changed, toCompute);
    if (HasFlag(kFlagGenerateAllOutputs))
        for (ProceduralTexture* texture : m_ResolvedTextures)
            if (texture)
                toCompute.insert(texture->GetPackageUID());
    PushOutputs(kValuePass, changed, toCompute, cached);
    ApplyInputs(kHintPass, changed, toCompute);
    PushOutputs(kHintPass, changed, toCompute, cached);
    // An input that alters no texture ends here with changed false, since PushOutputs resets it
    // when its list is empty. The flag for all outputs forces a start regardless.
    if (HasFlag(kFlagGenerateAllOutputs) || changed)
    {
        if (substanceHandleStart(handle, 0) != 0)
            ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Failed to start substance computation");
        substanceHandleFlush(handle);
        SaveOutputsToCache(*this, outputs, cached);
        return 1;
    }
    substanceHandleFlush(handle);
    return 0;
}

// Here k counts the image inputs passed so far and is the index into m_TextureInputs. For an
// image, a scalar and another image, the images use slots 0 and 1.
void ProceduralMaterial::ApplyInputs(InputPass pass, bool& changed, std::set<uint32_t>& toCompute)
{
    SubstanceHandle* handle = GetSubstanceHandle();
    const bool sizeAndSeedLinked = HasFlag(kFlagSizeAndSeedLinked);
    size_t k = 0;
    for (SubstanceInput& input : m_Inputs)
    {
        const bool image = input.internalType == kInternalImage;
        // Linked size and seed inputs were set as constants when the material was packed, so they
        // are not pushed. An image among them would still have to advance k, or later images would
        // take the wrong slot.
        if (sizeAndSeedLinked && input.IsSizeOrSeed())
        {
            k += image ? 1 : 0;
            continue;
        }
        if (pass == kHintPass)
        {
            if (input.flags & (kInputModified | kInputHint))
            {
                // A hint carries no value, hence the null pointers. An input with kInputNoHint
                // skips the push but still counts as a change.
                if ((input.flags & kInputNoHint) == 0 &&
                    substanceHandlePushSetInput(handle, kSubstancePushHint, input.internalIndex, unsigned(input.internalType), nullptr, nullptr) != 0)
                    ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Failed to apply substance input as hint");
                changed = true;
                input.flags &= ~uint32_t(kInputModified);
            }
            if (input.flags & kInputNeedsApply)
            {
                changed = true;
                input.flags &= ~uint32_t(kInputNeedsApply);
            }
        }
        else if (input.flags & (kInputModified | kInputNeedsApply))
        {
            int result = 0;
            bool pushed = true;
            // Types 0 to 3 are passed as the stored floats, unconverted.
            if (input.internalType >= 0 && input.internalType <= 3)
                result = substanceHandlePushSetInput(handle, 0, input.internalIndex, unsigned(input.internalType), input.value.scalar, nullptr);
            else if (IsIntegerInputType(input.internalType))
            {
                int32_t values[4];
                // Values are stored as floats whatever the type, so integer inputs are converted
                // just before the push: 3.0 goes out as 3. The array is local and lives only for
                // the call.
                for (int c = 0; c < 4; ++c)
                    values[c] = TruncateToInt32(input.value.scalar[c]);
                result = substanceHandlePushSetInput(handle, 0, input.internalIndex, unsigned(input.internalType), values, nullptr);
            }
            else if (image)
            {
                if (k < m_TextureInputs.size())
                    result = substanceHandlePushSetInput(handle, 0, input.internalIndex, kInternalImage, m_TextureInputs[k].descriptor, nullptr);
                else
                {
                    ZANTH_LOG_ERROR_FOR(GetInstanceID(), "failed to apply substance input image");
                    pushed = false;
                }
            }
            else
            {
                ZANTH_LOG_ERROR_FOR(GetInstanceID(), "unsupported substance input type");
                pushed = false;
            }
            if (pushed && result != 0)
                ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Failed to apply substance input");
            // These are package UIDs, the same numbers PushOutputs compares with each texture's
            // GetPackageUID.
            toCompute.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
        }
        if (image)
            ++k;
    }
}

void ProceduralMaterial::PushOutputs(InputPass pass, bool& changed, std::set<uint32_t>& toCompute, const std::set<uint32_t>& cached)
{
    SubstanceSystem* system = GetSubstanceSystem();
    if (pass == kValuePass)
        for (ProceduralTexture* texture : m_ResolvedTextures)
            if (texture && texture->GetWidth() == 0)
            {
                toCompute.insert(texture->GetPackageUID());
                changed = true;
            }
    // The map is rebuilt in both passes. Its key is the linked UID, the one the kit is given,
    // while toCompute and cached hold package UIDs; the two differ once linking has renamed or
    // composed an output.
    system->m_OutputTextures.clear();
    std::vector<uint32_t> list;
    for (ProceduralTexture* texture : m_ResolvedTextures)
        if (texture && toCompute.count(texture->GetPackageUID()) && !cached.count(texture->GetPackageUID()))
        {
            system->m_OutputTextures[texture->GetLinkedUID()] = texture;
            list.push_back(texture->GetLinkedUID());
        }
    if (list.empty())
    {
        // Clearing toCompute in the value pass makes the hint pass find an empty list as well, and
        // so changed ends up false even if ApplyInputs has set it in between.
        toCompute.clear();
        changed = false;
        return;
    }
    if (substanceHandlePushOutputs(GetSubstanceHandle(), pass == kValuePass ? 2 : 0x802, list.data(), unsigned(list.size()), nullptr) != 0)
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Failed to apply substance texture outputs");
}

// Prepares the pixels for one image input in the size and format the kit asks for. Storage is kept
// between calls while the request stays the same, but the pixels are copied afresh each time.
void ProceduralMaterial::ApplyTextureInput(unsigned inputIndex, const SubstanceTextureRequest& request)
{
    // Counts the image inputs in front of the wanted one, which gives the same slot number that
    // ApplyInputs reaches with its own count.
    size_t k = 0;
    const SubstanceInput* found = nullptr;
    for (const SubstanceInput& input : m_Inputs)
    {
        if (input.internalIndex == inputIndex)
        {
            found = &input;
            break;
        }
        if (input.internalType == kInternalImage)
            ++k;
    }
    if (found == nullptr || k >= m_TextureInputs.size())
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Failed to push Substance texture input");
        return;
    }
    const RequestFormat* format = nullptr;
    for (const RequestFormat& f : kRequestFormats)
        if (f.request == request.format)
            format = &f;
    if (format == nullptr)
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Failed to push Substance texture input : unsupported format");
        return;
    }
    // Sides from 1 to 8192 fit the descriptor's 16-bit fields and bound the buffer at 8192 * 8192
    // * 4 * 2 bytes, which is 512 MiB.
    if (request.width <= 0 || request.height <= 0 || request.width > 8192 || request.height > 8192)
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Failed to push Substance texture input");
        return;
    }
    TextureInputSlot& slot = m_TextureInputs[k];
    SubstanceTextureInputDesc& desc = *slot.descriptor;
    // The descriptor keeps part of the last request: width at byte 0, height at byte 4 and format
    // at byte 8. They are the key that decides whether the slot's storage can be reused.
    int32_t keptWidth = 0, keptHeight = 0;
    std::memcpy(&keptWidth, desc.request, 4);
    std::memcpy(&keptHeight, desc.request + 4, 4);
    const bool reuse = slot.image && keptWidth == request.width && keptHeight == request.height && desc.request[8] == request.format;
    if (!reuse)
    {
        std::memcpy(desc.request, reinterpret_cast<const uint8_t*>(&request) + 12, 12);
        desc.width = uint16_t(request.width);
        desc.height = uint16_t(request.height);
        desc.format = request.format;
        desc.zero = 0;
        desc.mipCount = request.mipCount;
        if (slot.image == nullptr)
            slot.image = new Image;
        slot.image->Reallocate(request.width, request.height, TextureFormat(format->image), true);
        if (slot.buffer)
            ZANTH_FREE(kMemSubstance, slot.buffer);
        // Cleared at once, as a request without a wide copy leaves the slot with no buffer and a
        // failed allocation must not leave a freed pointer.
        slot.buffer = nullptr;
        if (format->wideChannels)
        {
            // Two bytes a channel: 256 x 128 pixels with four channels take 262144 bytes.
            slot.buffer = static_cast<uint16_t*>(AllocateWithLabel(size_t(request.width) * size_t(request.height) * size_t(format->wideChannels) * 2,
                                                                   16, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
            if (slot.buffer == nullptr)
            {
                ZANTH_LOG_ERROR("Could not allocate memory for textureInput.buffer (ApplyTextureInput)");
                // The slot starts over: kept, its image and header would let the next request write
                // through a null buffer.
                delete slot.image;
                slot.image = nullptr;
                std::memset(&desc, 0, sizeof(desc));
                return;
            }
            desc.pixels = slot.buffer;
        }
        else
            desc.pixels = slot.image->GetImageData();
    }
    Image& image = *slot.image;
    // A slot without a texture gives transparent black, so the kit still receives defined pixels.
    if (slot.texture == nullptr)
        image.FillImage(ColorRGBA32(0, 0, 0, 0), 3);
    else if (slot.texture->CopyToImage(image, 0))
        image.FlipImageY();
    else
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Incorrect ProceduralMaterial input");
        // The presence of raw data tells the two causes apart: pixels that exist but could not be
        // converted, or no pixels in memory. Either way the input becomes solid red.
        if (slot.texture->GetRawImageData() != nullptr)
            ZANTH_LOG_ERROR_FOR(slot.texture->GetInstanceID(), "ProceduralMaterial: Texture input is compressed in undecompressable format, you should switch it to RAW, then reimport the material");
        else
            ZANTH_LOG_ERROR_FOR(slot.texture->GetInstanceID(), "ProceduralMaterial: Unexpected error (Texture input is not in RAM), try a reimport");
        image.FillImage(ColorRGBA32(255, 0, 0, 255), 3);
    }
    if (format->wideChannels && slot.buffer && image.GetImageData())
    {
        const size_t count = size_t(image.GetWidth()) * size_t(image.GetHeight()) * size_t(format->wideChannels);
        const uint8_t* bytes = image.GetImageData();
        // Multiplying by 257 spreads 8 bits over the full 16-bit range: 0 stays 0, 128 becomes
        // 32896 and 255 becomes 65535.
        for (size_t i = 0; i < count; ++i)
            slot.buffer[i] = uint16_t(bytes[i] * 257);
    }
}

// Drops the images but not the 16-bit buffers. A null image rules out reuse in ApplyTextureInput,
// so the next request rebuilds the slot and frees the old buffer there.
void ProceduralMaterial::FreeTextureInputs()
{
    for (TextureInputSlot& slot : m_TextureInputs)
    {
        delete slot.image;
        slot.image = nullptr;
    }
}
