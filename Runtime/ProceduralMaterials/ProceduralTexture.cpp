/*
 * Moves the pixels of one procedural texture to the graphics device and records what was sent.
 * AwakeFromLoad starts with either the kept pixels or a one-pixel placeholder, and
 * UploadSubstanceTexture later replaces them with generated output. The three uploads share a
 * device-texture flag, an upload state and, for the last two, a recorded size and format that
 * decides whether the next generated output can reuse the device texture. The material is held
 * twice: as a reference by id, which can be looked up at any time, and as a plain pointer, which
 * is valid only while the material lives.
 */
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

TextureFormat GetProceduralTextureFormat(int32_t format)
{
    if (format == 0)
        return TextureFormat(33); // PVRTC_RGBA4
    if (format == 2)
        return TextureFormat(32); // PVRTC_RGB4
    // Codes 1 and 3 end here too, since SetFormat and Transfer let 0 to 3 through.
    return TextureFormat(4);      // RGBA32
}

int ProceduralFullChainCount(int width, int height)
{
    // The larger side alone decides the count: 256 × 64 is halved eight times before it reaches 1,
    // which gives 9 levels.
    int levels = 1;
    for (int size = std::max(width, height); size > 1; size >>= 1)
        ++levels;
    return levels;
}

int64_t ProceduralChainBytes(int width, int height, TextureFormat format, int mipCount)
{
    // Capping the count at 32 keeps the shifts below at 31 or less; shifting a 32-bit int by its
    // full width is undefined.
    if (width <= 0 || height <= 0 || mipCount <= 0 || mipCount > 32)
        return -1;
    int64_t bytes = 0;
    // Each side stops at 1 on its own, so 4 × 2 with three levels is 4 × 2, 2 × 1 and 1 × 1: 11
    // pixels, or 44 bytes in RGBA32.
    for (int level = 0; level < mipCount; ++level)
    {
        // A level's size saturates for sizes and formats no device takes: such a chain has no size.
        const int64_t levelBytes = CalculateImageSize(std::max(1, width >> level), std::max(1, height >> level), format);
        constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
        // The room left is compared before adding, because a signed sum that overflows is
        // undefined.
        if (levelBytes < 0 || levelBytes == kMost || levelBytes > kMost - bytes)
            return -1;
        bytes += levelBytes;
    }
    return bytes;
}

void ProceduralTexture::RegisterClass() { RegisterObjectClass<ProceduralTexture>(false); }

ProceduralTexture::ProceduralTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

ProceduralTexture::~ProceduralTexture()
{
    // The material is found by its id, never through the cached pointer: a material destroyed first has
    // left the id map, and its pointer would dangle.
    if (SubstanceSystem* system = GetSubstanceSystem(); system && FindLiveMaterial())
    {
        // Removing may wait for the worker, which may need the object lock held by the destroyer.
        UnlockObjectCreation();
        system->RemoveTextureMaterial(this);
        LockObjectCreation();
    }
    // Released here because a virtual call made from the base destructor would no longer reach
    // this class's override.
    ReleaseDeviceTexture(true);
}

ProceduralMaterial* ProceduralTexture::FindLiveMaterial() const
{
    Object* object = Object::IDToPointerNoLock(m_SubstanceMaterial.GetInstanceID());
    // The type test covers an id that resolves to an object of another class, which counts as no
    // material.
    return object && object->IsDerivedFrom<ProceduralMaterial>() ? static_cast<ProceduralMaterial*>(object) : nullptr;
}

void ProceduralTexture::UpdateTextureFormat()
{
    // This value is derived and not stored. Transfer restores only m_Format, so both awake
    // callbacks and SetFormat have to run this before an upload reads it.
    m_TextureFormat = GetProceduralTextureFormat(m_Format);
    if (m_LightmapFormat == 3)
        m_LightmapFormat = 4;
}

void ProceduralTexture::SetFormat(int32_t format)
{
    // The unsigned cast catches negative codes as well: -1 becomes 4294967295, is above 3 and
    // falls back to 0.
    m_Format = uint32_t(format) > 3 ? 0 : format;
    UpdateTextureFormat();
}

void ProceduralTexture::AwakeFromLoadThreaded() { UpdateTextureFormat(); }

void ProceduralTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & 0x2) == 0)
        (void)static_cast<ProceduralMaterial*>(m_SubstanceMaterial);
    UpdateTextureFormat();
    if (m_BakedParameters.width != 0 && !m_BakedData.empty())
    {
        // Generated pixels are newer than the kept ones, so another awake leaves them on the
        // device.
        if (m_UploadState == kUploadNothing || m_UploadState == kUploadPlaceholder)
            UploadBaked();
    }
    else if (m_UploadState == kUploadNothing)
        UploadPlaceholder();
}

void ProceduralTexture::UploadPlaceholder()
{
    ReleaseDeviceTexture(true);
    static const uint8_t kPixel[4] = {0xFF, 0x00, 0x00, 0xFF};
    GetGfxDevice().UploadTexture2D(m_TexID, kTexDim2D, kPixel, 4, 1, 1, TextureFormat(5), 1, 1, 0, m_LightmapFormat, 0);
    EnterTextureID(m_TexID, this);
    m_RuntimeFlags |= kFlagHasDeviceTexture;
    // The uploaded size is left alone: on a new texture the width stays 0, which tells the worker
    // that no real pixels have arrived.
    m_UploadState = kUploadPlaceholder;
    m_TextureSettings.Apply(m_TexID, kTexDim2D, false, 0);
    NoteContentChange();
}

void ProceduralTexture::UploadBaked()
{
    const TextureParameters& p = m_BakedParameters;
    // An impossible chain comes back as -1 and is refused below together with 0.
    const int64_t bytes = ProceduralChainBytes(p.width, p.height, TextureFormat(p.textureFormat), p.mipLevels);
    // Kept pixels that do not hold what their parameters describe are never read past their end.
    if (!IsValidTextureFormat(TextureFormat(p.textureFormat)) || bytes <= 0 || bytes > kMaxTextureDataSize ||
        bytes > int64_t(m_BakedData.size()))
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "ProceduralTexture baked data does not match its size and format");
        // Dropping the pixels keeps a later awake from trying them again. Whatever is already on
        // the device stays, and the placeholder fills in only when there is nothing.
        m_BakedData.clear();
        if (m_UploadState == kUploadNothing)
            UploadPlaceholder();
        return;
    }
    ReleaseDeviceTexture(true);
    const int colorSpace = GetUploadColorSpace();
    GetGfxDevice().UploadTexture2D(m_TexID, kTexDim2D, m_BakedData.data(), int(bytes), p.width, p.height,
                                   TextureFormat(p.textureFormat), p.mipLevels, 1, 0, m_LightmapFormat, colorSpace);
    EnterTextureID(m_TexID, this);
    m_RuntimeFlags |= kFlagHasDeviceTexture;
    m_UploadState = kUploadBaked;
    m_TextureSettings.Apply(m_TexID, kTexDim2D, p.mipLevels != 1, colorSpace);
    // With these recorded, a first generated output of the same size, level count and format
    // updates this device texture instead of creating another.
    m_UploadedWidth = p.width;
    m_UploadedHeight = p.height;
    m_UploadedMipCount = p.mipLevels;
    m_UploadedFormat = p.textureFormat;
    // The parameters stay although the pixels go; a nonzero width with no data is what sends
    // RecreateDeviceTexture to the disk.
    m_BakedData.clear();
    NoteContentChange();
}

void ProceduralTexture::UploadSubstanceTexture(SubstanceOutput& output)
{
    if (output.buffer == nullptr || output.width == 0 || output.height == 0)
        return;
    // The count is written back into the caller's output, so the caller sees the full chain
    // afterwards.
    if (output.mipCount == 0)
        output.mipCount = uint8_t(ProceduralFullChainCount(output.width, output.height));
    const TextureFormat format = m_TextureFormat;
    const int width = output.width, height = output.height, mips = output.mipCount;
    int create = 0;
    // After the placeholder or ResetUploadedSize the recorded width is 0, which no accepted output
    // matches, so the device texture is created anew.
    if (width != m_UploadedWidth || height != m_UploadedHeight || mips != m_UploadedMipCount || format != m_UploadedFormat)
    {
        ReleaseDeviceTexture(true);
        create = 1;
    }
    const int64_t size = ProceduralChainBytes(width, height, format, mips);
    if (size <= 0)
        return;
    const int colorSpace = GetUploadColorSpace();
    // At least the smallest level is kept: a limit of 2 skips two levels of a ten-level chain but
    // none of a single-level one.
    const int skip = std::min(GetMasterTextureLimit(), mips - 1);
    GetGfxDevice().UploadTexture2D(m_TexID, kTexDim2D, static_cast<const uint8_t*>(output.buffer), int(size), width, height,
                                   format, mips, uint32_t(create), std::max(0, skip), m_LightmapFormat, colorSpace);
    EnterTextureID(m_TexID, this);
    m_RuntimeFlags |= kFlagHasDeviceTexture;
    m_UploadedWidth = width;
    m_UploadedHeight = height;
    m_UploadedMipCount = mips;
    m_UploadedFormat = format;
    // Both accepted formats take four bytes per pixel, which the size below relies on: 64 × 32
    // keeps 8192 bytes from the start of the buffer.
    if (m_CachedMaterial && m_CachedMaterial->HasFlag(ProceduralMaterial::kFlagGenerateAllOutputs) &&
        (format == 4 || format == 5))
    {
        // Only the base level is kept, so only one level is recorded.
        const uint8_t* base = static_cast<const uint8_t*>(output.buffer);
        m_BakedData.assign(base, base + size_t(width) * size_t(height) * 4);
        m_BakedParameters = {width, height, 1, int32_t(format)};
    }
    // Binding waits until the pixels are uploaded, so the material goes on showing the source
    // texture until the clone has something to show.
    if (m_RuntimeFlags & kFlagBindOnUpload)
        BindToMaterial();
    m_TextureSettings.Apply(m_TexID, kTexDim2D, mips != 1, colorSpace);
    m_UploadState = kUploadGenerated;
    NoteContentChange();
}

void ProceduralTexture::BindToMaterial()
{
    m_RuntimeFlags &= ~uint32_t(kFlagBindOnUpload);
    ProceduralMaterial* material = m_CachedMaterial;
    if (material == nullptr)
        return;
    Prismol::PropertySheet* sheet = material->GetProperties();
    if (sheet == nullptr)
    {
        material->BuildProperties();
        sheet = material->GetProperties();
    }
    if (sheet == nullptr)
        return;
    // The ids are collected first so that the map is not being walked while SetTexture changes
    // properties.
    std::vector<int> ids;
    // The material's properties still name the source's device texture, so entries are matched by
    // the id that Clone recorded.
    for (const auto& [id, entry] : sheet->GetTexEnvsMap())
        if (entry.texEnv && entry.texEnv->m_TextureID == int(m_SourceTextureID.m_ID))
            ids.push_back(id);
    for (int id : ids)
        material->SetTexture(id, this);
}

void ProceduralTexture::SetOwnerMaterial(ProceduralMaterial* material)
{
    // The first owner wins and later calls change nothing; SetMaterialReference is the one that
    // replaces both the pointer and the stored reference.
    if (m_CachedMaterial == nullptr)
        m_CachedMaterial = material;
}

void ProceduralTexture::SetMaterialReference(ProceduralMaterial* material)
{
    m_SubstanceMaterial = PPtr<ProceduralMaterial>(material);
    m_CachedMaterial = material;
}

void ProceduralTexture::ResetUploadedSize()
{
    m_UploadedWidth = m_UploadedHeight = m_UploadedMipCount = 0;
    m_UploadedFormat = kNoFormat;
}

void ProceduralTexture::SetBakedPixels(std::vector<uint8_t> data, const TextureParameters& parameters)
{
    // Nothing is uploaded here; the pixels wait for AwakeFromLoad or RecreateDeviceTexture.
    m_BakedData = std::move(data);
    m_BakedParameters = parameters;
}

ProceduralTexture* ProceduralTexture::Clone(const ProceduralTexture& source, ProceduralMaterial* material)
{
    auto* clone = static_cast<ProceduralTexture*>(Object::Produce(kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    clone->Reset();
    // Awakening before the fields are copied finds no kept pixels and uploads the placeholder, so
    // the clone has a device texture of its own from the start.
    clone->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    clone->m_SubstanceMaterial = PPtr<ProceduralMaterial>(material);
    clone->m_CachedMaterial = material;
    clone->m_SubstanceTextureUID = source.m_SubstanceTextureUID;
    clone->m_Type = source.m_Type;
    clone->m_AlphaSource = source.m_AlphaSource;
    clone->m_AlphaSourceUID = source.m_AlphaSourceUID;
    clone->m_AlphaSourceIsGrayscale = source.m_AlphaSourceIsGrayscale;
    clone->m_Mipmaps = source.m_Mipmaps;
    clone->m_Format = source.m_Format;
    // Copied as well as the code, because the awake above derived it from the default m_Format.
    clone->m_TextureFormat = source.m_TextureFormat;
    clone->m_SourceTextureID = source.GetTextureID();
    clone->SetName(source.GetName());
    clone->m_RuntimeFlags |= kFlagBindOnUpload;
    clone->SetLightmapFormat(source.GetLightmapFormat());
    clone->SetColorSpace(source.GetColorSpace());
    return clone;
}

void ProceduralTexture::ReleaseDeviceTexture(bool)
{
    if ((m_RuntimeFlags & kFlagHasDeviceTexture) == 0)
        return;
    GetGfxDevice().DeleteTexture(m_TexID);
    EraseTextureID(m_TexID);
    m_RuntimeFlags &= ~uint32_t(kFlagHasDeviceTexture);
    // Back to nothing, so that the next AwakeFromLoad uploads again. The recorded size is not
    // cleared here.
    m_UploadState = kUploadNothing;
}

void ProceduralTexture::RecreateDeviceTexture()
{
    if (m_BakedParameters.width == 0)
        return;
    if (!m_BakedData.empty())
        UploadBaked();
    else if (IsPersistent())
        GetPersistentManager().ReloadFromDisk(this);
}

template<class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_SubstanceMaterial);
    TRANSFER(m_SubstanceTextureUID);
    transfer.Transfer(m_Type, "Type");
    transfer.Transfer(m_AlphaSource, "AlphaSource");
    TRANSFER(m_AlphaSourceUID);
    transfer.Transfer(m_AlphaSourceIsGrayscale, "AlphaSourceIsGrayscale");
    // The single-byte bool before this leaves the stream unaligned for the next field, as the byte
    // array does further down.
    transfer.Align();
    TRANSFER(m_Mipmaps);
    transfer.Transfer(m_Format, "Format");
    // A stored code outside 0 to 3 is treated as SetFormat treats it.
    if (uint32_t(m_Format) > 3)
        m_Format = 0;
    TRANSFER(m_TextureSettings);
    TRANSFER(m_BakedData);
    transfer.Align();
    TRANSFER(m_BakedParameters);
    TRANSFER(m_LightmapFormat);
    TRANSFER(m_ColorSpace);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(ProceduralTexture)
