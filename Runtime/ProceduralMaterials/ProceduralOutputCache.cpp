/*
 * Saves generated textures to disk and restores them, so that a material with a cached loading
 * behavior need not generate them again. Each material has a folder in the current download cache,
 * named from its hash, and each texture a file there: a header, then the pixels of its mip chain.
 * Loading reports the package UIDs it restored, and saving takes that set to write only the rest.
 * Both keep the entry's name list in step with the files and delete the folder when the list runs
 * empty. Changed inputs bypass the cache, as the folder name does not reflect them.
 */
#include "Runtime/ProceduralMaterials/ProceduralOutputCache.h"

#include <algorithm>
#include <cstring>

#include "Foundation/Files/File.h"
#include "Foundation/Strings/PathUtility.h"
#include "Foundation/Strings/Format.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/Streaming/DownloadCache.h"
#include "Runtime/Streaming/DownloadCacheFiles.h"
#include "Runtime/Streaming/StreamingPlatform.h"

namespace
{
// 24 bytes: magic and version (8), the output record (12) and the pixel byte count (4). Pixels
// start at offset 24.
constexpr size_t kHeaderSize = 8 + 12 + 4;

bool UsesCache(const ProceduralMaterial& material)
{
    const int32_t behavior = material.GetLoadingBehavior();
    return behavior == ProceduralMaterial::kLoadLinkEarlyCached || behavior == ProceduralMaterial::kLoadOnDemandCached;
}

void PutRecord(uint8_t* out, const SubstanceOutput& output)
{
    // Zeroed first so that bytes 0 to 3 and 11, which no field fills, do not carry stack garbage
    // into the file. The record starts at file offset 8, so width at 4 here is read back at 12.
    std::memset(out, 0, 12);
    std::memcpy(out + 4, &output.width, 2);
    std::memcpy(out + 6, &output.height, 2);
    std::memcpy(out + 8, output.kitBytes, 2);
    out[10] = output.mipCount;
}

void RemoveName(CacheFileNames& names, const EngineString& path)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == path)
        {
            names.erase(names.begin() + i);
            return;
        }
}
} // namespace

EngineString GetOutputCacheFolder(const ProceduralMaterial& material)
{
    DownloadCacheFolder* current = GetDownloadCache().GetCurrent();
    // An empty name tells callers that there is no cache at present.
    if (current == nullptr)
        return EngineString();
    EngineString name;
    // Each byte is written in decimal without padding: 10, 255, 0 give "102550". Another format
    // would leave existing folders unfound.
    for (uint8_t byte : material.GetHash().bytes)
        name += Format("%d", int(byte));
    return current->GetEntryPath(name, true);
}

EngineString GetOutputCacheFileName(const ProceduralTexture& texture) { return Format("%u.cache", texture.GetPackageUID()); }

bool ParseOutputCacheBytes(const uint8_t* data, size_t size, TextureFormat format, SubstanceOutput& output)
{
    // Emptied first and assigned only at the end, so a failed parse hands out no half-filled
    // record.
    output = SubstanceOutput{};
    if (size < kHeaderSize)
        return false;
    uint32_t magic = 0, version = 0, bytes = 0;
    std::memcpy(&magic, data, 4);
    std::memcpy(&version, data + 4, 4);
    if (magic != kOutputCacheMagic || version != kOutputCacheVersion)
        return false;
    SubstanceOutput record{};
    std::memcpy(&record.width, data + 12, 2);
    std::memcpy(&record.height, data + 14, 2);
    std::memcpy(record.kitBytes, data + 16, 2);
    record.mipCount = data[18];
    std::memcpy(&bytes, data + 20, 4);
    // A stored mip count of 0 stands for the full chain down from the given size.
    const int mips = record.mipCount ? record.mipCount : ProceduralFullChainCount(record.width, record.height);
    const int64_t expected = ProceduralChainBytes(record.width, record.height, format, mips);
    // The announced size must equal what dimensions, format and mips require. If that is 84 bytes,
    // the data must say 84 and be at least 108 long; anything beyond is ignored. The subtraction
    // cannot wrap, because shorter data was turned away above.
    if (expected <= 0 || expected > kMaxTextureDataSize || int64_t(bytes) != expected || size - kHeaderSize < bytes)
        return false;
    // Pixels go into 16-byte aligned memory from the system's own allocation hook, and the caller
    // receives the buffer through output.
    record.buffer = SubstanceSystem::OnMalloc(bytes, 16);
    if (record.buffer == nullptr)
        return false;
    std::memcpy(record.buffer, data + kHeaderSize, bytes);
    output = record;
    return true;
}

bool ReadOutputCacheFile(const ProceduralTexture& texture, const EngineString& folder, SubstanceOutput& output, EngineString& path)
{
    // Set before anything can fail, because the caller uses the path to delete a bad file.
    path = AppendPathName(folder, GetOutputCacheFileName(texture));
    File file;
    if (!file.Open(path, kReadPermission, kSilentReturnOnOpenFail))
        return false;
    // Header first, then exactly the pixels it announces: a short or oversized file fails here.
    uint8_t header[kHeaderSize];
    bool ok = file.Read(header, kHeaderSize) == kHeaderSize;
    uint32_t bytes = 0;
    if (ok)
        std::memcpy(&bytes, header + 20, 4);
    std::vector<uint8_t> data;
    if (ok)
    {
        // Validates the header before anything of its size is allocated.
        const uint16_t width = uint16_t(header[12] | header[13] << 8), height = uint16_t(header[14] | header[15] << 8);
        // Width and height are joined low byte first: 0x00, 0x02 give 512. The size check matches
        // the one in ParseOutputCacheBytes but has to come first here, since the count sizes the
        // buffer.
        const int mips = header[18] ? header[18] : ProceduralFullChainCount(width, height);
        const int64_t expected = ProceduralChainBytes(width, height, texture.GetTextureFormat(), mips);
        ok = expected > 0 && expected <= kMaxTextureDataSize && int64_t(bytes) == expected;
    }
    if (ok)
    {
        data.resize(kHeaderSize + bytes);
        // The header is put back in front of the pixels because the parser expects the whole file;
        // magic and version are checked only there.
        std::memcpy(data.data(), header, kHeaderSize);
        ok = file.Read(data.data() + kHeaderSize, bytes) == bytes;
    }
    file.Close();
    return ok && ParseOutputCacheBytes(data.data(), data.size(), texture.GetTextureFormat(), output);
}

bool WriteOutputCacheFile(const ProceduralTexture& texture, const EngineString& folder, const SubstanceOutput& output, EngineString& path)
{
    path = AppendPathName(folder, GetOutputCacheFileName(texture));
    // An existing file of a texture already uploaded is kept and counts as written, even if output
    // has no buffer.
    if (IsFileCreated(path) && (texture.GetUploadState() == ProceduralTexture::kUploadBaked ||
                                texture.GetUploadState() == ProceduralTexture::kUploadGenerated))
        return true;
    if (output.buffer == nullptr)
        return false;
    const int mips = output.mipCount ? output.mipCount : ProceduralFullChainCount(output.width, output.height);
    const int64_t size = ProceduralChainBytes(output.width, output.height, texture.GetTextureFormat(), mips);
    if (size <= 0 || size > kMaxTextureDataSize)
        return false;
    DownloadCacheFolder* current = GetDownloadCache().GetCurrent();
    // Space is requested before the file is opened, so a refusal creates no file.
    if (current == nullptr || !current->FreeSpace(uint64_t(size) + 16))
        return false;
    uint8_t header[kHeaderSize];
    std::memcpy(header, &kOutputCacheMagic, 4);
    std::memcpy(header + 4, &kOutputCacheVersion, 4);
    PutRecord(header + 8, output);
    const uint32_t bytes = uint32_t(size);
    std::memcpy(header + 20, &bytes, 4);
    File file;
    if (!file.Open(path, kWritePermission, kSilentReturnOnOpenFail))
        return false;
    // A failed header write skips the pixels. The incomplete file stays behind until the caller,
    // seeing false, deletes it.
    const bool ok = file.Write(header, kHeaderSize) && file.Write(output.buffer, bytes);
    file.Close();
    ExcludeFromBackup(path);
    return ok;
}

// Returns true only if each non-null texture was restored. A partial hit still counts: with one of
// three files unreadable, two outputs reach the system and two UIDs go into restored, but the
// result is false so that the third can be generated.
bool LoadOutputsFromCache(ProceduralMaterial& material, std::set<uint32_t>& restored)
{
    if (!UsesCache(material) || material.HasFlag(ProceduralMaterial::kFlagInputsChanged))
        return false;
    const EngineString folder = GetOutputCacheFolder(material);
    if (folder.empty())
        return false;
    CacheFileNames names;
    if (!ReadCacheEntryInfo(folder, nullptr, &names) || names.empty())
        return false;
    bool result = true;
    SubstanceOutputs outputs;
    for (ProceduralTexture* texture : material.GetResolvedTextures())
    {
        if (texture == nullptr)
            continue;
        SubstanceOutput output{};
        EngineString path;
        if (ReadOutputCacheFile(*texture, folder, output, path))
        {
            outputs[texture] = output;
            restored.insert(texture->GetPackageUID());
        }
        else
        {
            // A bad file is deleted and unlisted together, so the name list does not point at a
            // missing file and a later save can write it afresh.
            DeleteFileOrDirectory(path);
            RemoveName(names, path);
            result = false;
        }
    }
    // Handed over before the empty-folder return below, so the map may be empty here.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->SetCurrentOutputs(outputs);
    if (names.empty())
    {
        DeleteFileOrDirectory(folder);
        return false;
    }
    const int32_t now = GetCacheTimeNow();
    WriteCacheEntryInfo(folder, names, now);
    // The current folder is not null here, since GetOutputCacheFolder returned a name. The same
    // time goes into the entry and the cache, so both agree on the last use.
    GetDownloadCache().GetCurrent()->TouchEntry(folder, now);
    return result;
}

void SaveOutputsToCache(ProceduralMaterial& material, SubstanceOutputs& outputs, const std::set<uint32_t>& restored)
{
    // Once a save has set kFlagOutputsCached, later calls end here.
    if (!UsesCache(material) || material.HasFlag(ProceduralMaterial::kFlagInputsChanged) ||
        material.HasFlag(ProceduralMaterial::kFlagOutputsCached))
        return;
    const EngineString folder = GetOutputCacheFolder(material);
    if (folder.empty())
        return;
    CacheFileNames names;
    // The result is ignored on purpose: a folder without entry info simply starts with an empty
    // list.
    ReadCacheEntryInfo(folder, nullptr, &names);
    for (auto& [texture, output] : outputs)
    {
        // Restored textures already have their file, and its name is in the list just read.
        if (texture == nullptr || restored.count(texture->GetPackageUID()))
            continue;
        EngineString path;
        if (WriteOutputCacheFile(*texture, folder, output, path))
        {
            // A file that was kept or rewritten may already be listed; RemoveName drops only the
            // first match, so a name must not appear twice.
            if (std::find(names.begin(), names.end(), path) == names.end())
                names.push_back(path);
        }
        else
        {
            DeleteFileOrDirectory(path);
            RemoveName(names, path);
        }
    }
    if (names.empty())
    {
        DeleteFileOrDirectory(folder);
        return;
    }
    WriteCacheEntryInfo(folder, names, GetCacheTimeNow());
    // Reached only with at least one file listed, after the entry info is written.
    material.SetFlag(ProceduralMaterial::kFlagOutputsCached);
}
