/*
 * Keeps a terrain's texture layers and alpha maps, and blends them on the CPU into one base-map
 * texture. Stored data comes in through Transfer, which validates it on reading, and AfterLoad
 * then creates the alpha maps that are missing. AfterLoad and the setters raise m_BaseMapDirty,
 * which RegenerateBaseMapIfDirty turns into a rebuild. A rebuild prepares one sampler per layer,
 * reads the alpha maps into a weight table, blends row by row in 16.16 fixed point and finally
 * derives the mips. PrepareBaseMapForUse registers the result as an object, which also changes how
 * the destructor must free it.
 */
#include "Runtime/Terrain/SplatDatabase.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Strings/Format.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/Pixels/TextureFormat.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
constexpr int kHideAndDontSave = 13;

// Adding a half before the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5,
// cut to 255. The clamp comes first so that the cast stays inside a byte.
uint8_t ToByte(float channel)
{
    return uint8_t(std::clamp(channel, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// A 16.16 fixed-point value truncated toward zero; non-finite inputs (a zero tile size) give 0 so that
// the sampler stands still instead of converting infinity.
uint32_t ToFixed(float value)
{
    if (!std::isfinite(value))
        return 0;
    // The clamp keeps the float inside the int64_t range, where the cast is defined. Narrowing to
    // 32 bits keeps the low bits, so negative offsets wrap: -0.5 becomes 0xFFFF8000, and the mask
    // of a 4-texel axis, 0x3FFFF, turns that into 0x38000, position 3.5.
    return uint32_t(int64_t(std::clamp(value * 65536.0f, -4.0e18f, 4.0e18f)));
}

int FloatToInt(float value)
{
    if (!std::isfinite(value))
        return 0;
    return int(std::clamp(value, -2.0e9f, 2.0e9f));
}

// One layer's view of its texture while the base map is blended: 16.16 positions wrapped by masks.
struct SplatSampler
{
    DynamicArray<uint32_t> pixels{kMemTempAlloc};
    // The defaults describe a single texel: with zero masks and steps the position stays 0, so a
    // sampler given just one pixel returns it everywhere. RegenerateBaseMap uses this for layers
    // without a texture.
    int width = 1;
    uint32_t maskX = 0, maskY = 0;
    uint32_t stepX = 0, stepY = 0;
    uint32_t startX = 0, positionY = 0;
    uint32_t positionX = 0, rowOffset = 0;
};
} // namespace

SplatDatabase::SplatDatabase(TerrainData* owner) : m_Splats(kMemTerrain), m_AlphaTextures(kMemTerrain), m_Owner(owner) {}

SplatDatabase::~SplatDatabase()
{
    // The base map is in one of two states. Without an instance ID it is a plain allocation and is
    // deleted with the label it was made with; once PrepareBaseMapForUse has given it an ID, it
    // has to go through the object system.
    if (m_BaseMap != nullptr)
    {
        if (m_BaseMap->GetInstanceID() != 0)
            Object::DestroyObject(m_BaseMap);
        else
            ZANTH_DELETE(m_BaseMap, kMemTexture);
    }
}

template<class TransferFunction>
void SplatDatabase::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Splats, "m_Splats");
    transfer.Transfer(m_AlphaTextures, "m_AlphaTextures");
    transfer.Transfer(m_AlphamapResolution, "m_AlphamapResolution");
    transfer.Transfer(m_BaseMapResolution, "m_BaseMapResolution");
    if constexpr (TransferFunction::kIsReading)
        ValidateLoaded();
}

// The template's body is in this file, so a transfer type used elsewhere needs its own
// instantiation here or the link fails.
template void SplatDatabase::Transfer(BinaryWriteTransfer&);
template void SplatDatabase::Transfer(BinaryReadTransfer&);
template void SplatDatabase::Transfer(PPtrRemapTransfer&);
template void SplatDatabase::Transfer(TypeTreeGenerateTransfer&);

void SplatDatabase::ValidateLoaded()
{
    const InstanceID owner = m_Owner ? m_Owner->GetInstanceID() : 0;
    if (m_Splats.size() > size_t(kMaxLayers))
    {
        EngineString message = Format("Terrain has %d splat layers; only the first %d are kept.", int(m_Splats.size()),
                                      kMaxLayers);
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, owner);
        m_Splats.resize(size_t(kMaxLayers));
    }
    // Rounds up to whole textures of four channels: 4 layers need 1, 5 need (5 + 3) / 4 = 2. The
    // layers were cut to the limit before this, so the count fits those that remain.
    const size_t needed = (m_Splats.size() + 3) / 4;
    if (m_AlphaTextures.size() < needed)
    {
        EngineString message = Format("Terrain has %d alpha maps for %d splat layers; the missing ones are made anew.",
                                      int(m_AlphaTextures.size()), int(m_Splats.size()));
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, owner);
        m_AlphaTextures.resize(needed);
    }
    // The lower bound matters because the base-map size is a divisor in the blend; the upper one
    // keeps the alpha size shifted left by 16 at 2^25 or less, inside 32 bits.
    m_AlphamapResolution = std::clamp(m_AlphamapResolution, 1, kMaxResolution);
    m_BaseMapResolution = std::clamp(m_BaseMapResolution, 1, kMaxResolution);
}

void SplatDatabase::SetSplatPrototypes(const SplatPrototype* prototypes, int count)
{
    m_Splats.assign(prototypes, prototypes + std::clamp(count, 0, kMaxLayers));
    m_BaseMapDirty = true;
}

void SplatDatabase::SetAlphaTextures(const PPtr<Texture2D>* textures, int count)
{
    m_AlphaTextures.assign(textures, textures + std::max(count, 0));
    m_BaseMapDirty = true;
}

// Existing alpha textures are not resized. If the first one has another width, ReadAlphamaps
// writes that width back into m_AlphamapResolution. The base map takes its new size at the next
// rebuild.
void SplatDatabase::SetResolutions(int alphamapResolution, int baseMapResolution)
{
    m_AlphamapResolution = std::clamp(alphamapResolution, 1, kMaxResolution);
    m_BaseMapResolution = std::clamp(baseMapResolution, 1, kMaxResolution);
    m_BaseMapDirty = true;
}

Texture2D* SplatDatabase::GetAlphaTexture(int index) const
{
    if (index < 0 || size_t(index) >= m_AlphaTextures.size())
        return nullptr;
    return m_AlphaTextures[size_t(index)];
}

void SplatDatabase::AfterLoad(int awakeMode)
{
    if (awakeMode & 2)
        return;
    const size_t needed = (m_Splats.size() + 3) / 4;
    if (m_AlphaTextures.size() < needed)
        m_AlphaTextures.resize(needed);
    for (size_t k = 0; k < needed; ++k)
        if (static_cast<Texture2D*>(m_AlphaTextures[k]) == nullptr)
        {
            // Red holds the weight of a map's first layer, so the first map lets layer 0 cover the
            // terrain. Later maps start at zero; otherwise a texel's weights would add up to more
            // than one full layer.
            Texture2D* texture = CreateAlphaTexture(k == 0 ? ColorRGBAf(1, 0, 0, 0) : ColorRGBAf(0, 0, 0, 0));
            m_AlphaTextures[k] = PPtr<Texture2D>(texture);
        }
    m_BaseMapDirty = true;
}

Texture2D* SplatDatabase::CreateAlphaTexture(const ColorRGBAf& colour)
{
    Texture2D* texture = NewTexture2DObject(kAwakeFromLoadManagerFromCode);
    texture->ResizeWithFormat(m_AlphamapResolution, m_AlphamapResolution, ARGB32, true);
    texture->SetWrapMode(1);
    ImageReference image;
    if (!texture->GetImageReference(&image, 0, 0))
        LogMessage("Unable to retrieve image reference", 0, __FILE__, __LINE__, kLogModeError, 0);
    else
    {
        const uint8_t argb[4] = {ToByte(colour.a), ToByte(colour.r), ToByte(colour.g), ToByte(colour.b)};
        for (int y = 0; y < image.GetHeight(); ++y)
        {
            uint8_t* row = image.GetRowPtr(y);
            for (int x = 0; x < image.GetWidth(); ++x)
                std::copy(argb, argb + 4, row + 4 * x);
        }
        texture->ApplyWithMips();
    }
    EngineString name = Format("SplatAlpha %u", unsigned(m_AlphaTextures.size()));
    texture->SetName(name.c_str());
    return texture;
}

// The first loop reports problems and may replace m_AlphamapResolution; the second fills the
// table, so the sizes are computed between the two. A map that cannot be read counts as zero
// weight, which leaves the table complete for the blend.
void SplatDatabase::ReadAlphamaps(DynamicArray<uint8_t>& weights)
{
    const InstanceID owner = m_Owner ? m_Owner->GetInstanceID() : 0;
    for (size_t k = 0; k < m_AlphaTextures.size(); ++k)
    {
        Texture2D* texture = m_AlphaTextures[k];
        if (texture == nullptr)
        {
            EngineString message = Format("splatdatabase alphamap %d is null", int(k));
            LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, owner);
        }
        else if (texture->GetWidth() != m_AlphamapResolution)
        {
            if (k == 0)
            {
                EngineString message = Format("splatdatabase alphamap %d texture size doesn't match alphamap "
                                              "resolution setting: please resave the terrain asset.",
                                              int(k));
                LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeScriptWarning, owner);
                // The first map sets the resolution that the later ones are compared with. A width
                // above 512 is clamped, so such a map still fails the size test in the second
                // loop.
                m_AlphamapResolution = std::clamp(texture->GetWidth(), 1, kMaxResolution);
            }
            else
            {
                EngineString message =
                    Format("splatdatabase alphamap %d texture size doesn't match to other alphamap textures.", int(k));
                LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, owner);
            }
        }
    }
    const size_t layers = m_Splats.size();
    const size_t texels = size_t(m_AlphamapResolution) * size_t(m_AlphamapResolution);
    weights.clear();
    weights.resize(texels * layers, uint8_t(0));
    DynamicArray<uint8_t> pixels(kMemTempAlloc);
    for (size_t k = 0; 4 * k < layers; ++k)
    {
        const size_t channels = std::min<size_t>(4, layers - 4 * k);
        Texture2D* texture = GetAlphaTexture(int(k));
        pixels.clear();
        pixels.resize(texels * 4, uint8_t(0));
        // The size tests must stand before the copy: the buffer has room for exactly texels * 4
        // bytes.
        if (texture == nullptr || texture->GetWidth() != m_AlphamapResolution ||
            texture->GetHeight() != m_AlphamapResolution || !texture->CopyLevelToRGBA32(0, pixels.data()))
        {
            EngineString message = Format("splatdatabase alphamap %d is invalid", int(k));
            LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, owner);
            std::fill(pixels.begin(), pixels.end(), uint8_t(0));
        }
        // Reorders from one texture per four layers to all layers side by side. With 5 layers,
        // texel 10 of map 1 puts its red byte, pixels[40], at weights[10 * 5 + 4] = weights[54].
        for (size_t p = 0; p < texels; ++p)
            for (size_t j = 0; j < channels; ++j)
                weights[p * layers + 4 * k + j] = pixels[p * 4 + j];
    }
}

namespace
{
// The sampler of one splat at the mip level nearest the base map's footprint, stepping in 16.16 fixed
// point across its tiles.
void FillSplatSampler(SplatSampler& sampler, const SplatPrototype& layer, Texture2D& texture, const Vector3f& size, int R,
                      InstanceID owner)
{
    const int W = texture.GetWidth(), H = texture.GetHeight();
    const float tx = size.x / layer.tileSize.x, tz = size.z / layer.tileSize.y;
    // Base-map pixels covered by one tile. A terrain 500 wide with tiles of 15 has 33.3 tiles, and
    // at R = 512 each gets 15 pixels. The minimum of 1 keeps the division below from dividing by
    // zero.
    const int bx = std::max(1, FloatToInt(float(R) / tx)), bz = std::max(1, FloatToInt(float(R) / tz));
    const int64_t ratio = (int64_t(W) * H) / (int64_t(bx) * bz);
    // The ratio compares areas and each level quarters the area, hence half the logarithm. A 512 x
    // 512 texture over 15 x 15 pixels gives 1165, half its log2 is 5.09, and level 5 is 16 texels
    // wide. A ratio of 0 means the tile is magnified, so level 0 is used and log2(0) avoided.
    int m = ratio > 0 ? int(0.5f * std::log2(float(ratio))) : 0;
    m = std::clamp(m, 0, std::max(0, texture.GetMipCount() - 1));
    const int minimum = GetMinimumTextureMipSize(texture.GetTextureFormat());
    // On an oblong texture the short side can shift down to 0, as 4 >> 5 does; the format's
    // minimum takes over then.
    const int w = std::max(W >> m, minimum), h = std::max(H >> m, minimum);
    sampler.pixels.resize(size_t(w) * size_t(h), 0u);
    if (!texture.CopyLevelToRGBA32(m, reinterpret_cast<uint8_t*>(sampler.pixels.data())))
    {
        std::fill(sampler.pixels.begin(), sampler.pixels.end(), 0u);
        LogMessage("Failed to get pixels of splat texture", 0, __FILE__, __LINE__, kLogModeError, owner);
    }
    sampler.width = w;
    // A masked position can't exceed the mask, so shifted right by 16 it stays below the width,
    // whatever was added to it. For a power-of-two size the mask is also an exact wrap around the
    // tile.
    sampler.maskX = uint32_t(w) * 65536u - 1u;
    sampler.maskY = uint32_t(h) * 65536u - 1u;
    sampler.stepX = ToFixed(tx * float(w) / float(R));
    sampler.stepY = ToFixed(tz * float(h) / float(R));
    sampler.startX = ToFixed(layer.tileOffset.x / layer.tileSize.x * float(w));
    // Half a step moves the first sample to the centre of its base-map pixel. X gets the same
    // shift at the start of each row.
    sampler.positionY =
        (ToFixed(layer.tileOffset.y / layer.tileSize.y * float(h)) + sampler.stepY / 2) & sampler.maskY;
}

// Each base-map pixel: the splats' texels weighted by the alpha maps, the weights' grid stretched to R.
void BlendBaseMap(uint32_t* out, int R, int A, const DynamicArray<uint8_t>& weights, DynamicArray<SplatSampler>& samplers)
{
    const size_t n = samplers.size();
    // Alpha texels per base-map pixel in 16.16, rounded down, so that even the last pixel's index
    // stays below A. With A = 256 and R = 512 the step is 32768, and each weight serves two pixels
    // in a row.
    const uint32_t alphaStep = (uint32_t(A) << 16) / uint32_t(R);
    uint32_t ay = 0;
    for (int y = 0; y < R; ++y)
    {
        for (SplatSampler& sampler : samplers)
        {
            sampler.positionX = (sampler.startX + sampler.stepX / 2) & sampler.maskX;
            sampler.rowOffset = uint32_t(sampler.width) * (sampler.positionY >> 16);
        }
        uint32_t ax = 0;
        const size_t weightRow = size_t(A) * size_t(ay >> 16);
        for (int x = 0; x < R; ++x)
        {
            uint32_t pixel = 0;
            const uint8_t* texelWeights = weights.data() + (weightRow + (ax >> 16)) * n;
            for (size_t i = 0; i < n; ++i)
            {
                SplatSampler& sampler = samplers[i];
                const uint32_t c = sampler.pixels[sampler.rowOffset + (sampler.positionX >> 16)];
                const uint32_t v = texelWeights[i];
                // Each colour byte is scaled by weight / 256 and put back in its place, so full
                // weight 255 turns 200 into 199. The packed sums have no saturation: a channel
                // stays within its byte as long as the texel's weights total at most 256. The
                // fourth byte gets no contribution.
                pixel += ((c & 0xFF) * v) >> 8 | ((((c >> 8) & 0xFF) * v) >> 8) << 8 |
                         ((((c >> 16) & 0xFF) * v) >> 8) << 16;
                sampler.positionX = (sampler.positionX + sampler.stepX) & sampler.maskX;
            }
            out[size_t(y) * size_t(R) + size_t(x)] = pixel;
            ax += alphaStep;
        }
        for (SplatSampler& sampler : samplers)
            sampler.positionY = (sampler.positionY + sampler.stepY) & sampler.maskY;
        ay += alphaStep;
    }
}
} // namespace

void SplatDatabase::RegenerateBaseMap(bool finish)
{
    const int R = m_BaseMapResolution;
    const InstanceID owner = m_Owner ? m_Owner->GetInstanceID() : 0;
    if (m_BaseMap != nullptr)
    {
        if (m_BaseMap->GetWidth() != R || m_BaseMap->GetHeight() != R || m_BaseMap->GetTextureFormat() != RGBA32 ||
            !m_BaseMap->HasMipMaps())
            m_BaseMap->ResizeWithFormat(R, R, RGBA32, true);
    }
    else
    {
        // Created without an instance ID; registration is left to PrepareBaseMapForUse, so a
        // rebuild with finish off yields a texture the object system doesn't know yet.
        m_BaseMap = ZANTH_NEW(Texture2D, kMemTexture)(kMemTexture, kCreateObjectDefault);
        m_BaseMap->Reset();
        m_BaseMap->InitTexture(R, R, RGBA32, Texture2D::kMipMapFlag | Texture2D::kKeepStorageFlag, 1);
    }
    const Vector3f size = m_Owner ? m_Owner->GetHeightmap().GetSize() : Vector3f(1, 1, 1);
    const size_t n = m_Splats.size();
    DynamicArray<SplatSampler> samplers(kMemTempAlloc);
    samplers.resize(n);
    int colorSpace = 0;
    for (size_t i = 0; i < n; ++i)
    {
        SplatSampler& sampler = samplers[i];
        const SplatPrototype& layer = m_Splats[i];
        Texture2D* texture = layer.texture;
        if (texture == nullptr)
        {
            EngineString message = Format("Terrain splat %d is null.", int(i));
            LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, owner);
            // One white texel stands in, and the layer keeps its place so that sampler i still
            // matches weight column i.
            sampler.pixels.resize(1, 0xFFFFFFFFu);
            continue;
        }
        if (texture->GetColorSpace() != 0)
            colorSpace = 1;
        FillSplatSampler(sampler, layer, *texture, size, R, owner);
    }
    m_BaseMap->SetStoredColorSpace(colorSpace);

    DynamicArray<uint8_t> weights(kMemTempAlloc);
    ReadAlphamaps(weights);
    // The resolution is read after the alpha maps: reading them may have shrunk it.
    const int A = m_AlphamapResolution;
    uint32_t* out = reinterpret_cast<uint32_t*>(m_BaseMap->GetRawImageData());
    // With no layers the blend would sum nothing and leave black, so the map is filled with white
    // instead.
    if (n == 0)
        std::fill(out, out + size_t(R) * size_t(R), 0xFFFFFFFFu);
    else
    {
        BlendBaseMap(out, R, A, weights, samplers);
    }
    m_BaseMap->RebuildMipMap();
    if (finish)
        PrepareBaseMapForUse();
    // Cleared even when finish is false. RegenerateBaseMapIfDirty will then do nothing, and the
    // caller has to call PrepareBaseMapForUse itself.
    m_BaseMapDirty = false;
}

bool SplatDatabase::RegenerateBaseMapIfDirty()
{
    if (!m_BaseMapDirty)
        return false;
    RegenerateBaseMap(true);
    return true;
}

void SplatDatabase::PrepareBaseMapForUse()
{
    if (m_BaseMap == nullptr)
        return;
    // Registration happens once in the texture's life, while the awake call below runs after each
    // finished rebuild to bring the new pixels into use.
    if (m_BaseMap->GetInstanceID() == 0)
    {
        Object::AllocateAndAssignInstanceID(m_BaseMap);
        m_BaseMap->SetHideFlags(kHideAndDontSave);
        m_BaseMap->SetWrapMode(1);
    }
    m_BaseMap->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
}
