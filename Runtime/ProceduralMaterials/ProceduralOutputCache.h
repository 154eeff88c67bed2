#pragma once

#include <cstdint>
#include <set>

#include "Foundation/Strings/EngineString.h"
#include "Runtime/Pixels/TextureFormat.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"

class ProceduralTexture;

// Generated outputs of cached materials (loading behaviours 4 and 5) kept on disk in the download
// cache: one folder per material hash with an "__info" index and one "%u.cache" file per output.
//
// A cache file is: "ZPOC", the file version, the output record (a zero word where memory holds the
// buffer pointer, width and height as 16-bit, two kit bytes, the mip count, a spare byte), the pixel byte
// count and the pixels of the whole chain, little-endian. A file of another version, or whose byte count
// is not the chain its record describes, is refused and deleted, never misread.
inline constexpr uint32_t kOutputCacheMagic = 0x434F505A; // "ZPOC"
inline constexpr uint32_t kOutputCacheVersion = 1;

// True when every output was restored: the restored ones reach the system's current request and their
// package UIDs fill restored.
bool LoadOutputsFromCache(ProceduralMaterial& material, std::set<uint32_t>& restored);
// Writes what was generated and not restored.
void SaveOutputsToCache(ProceduralMaterial& material, SubstanceOutputs& outputs, const std::set<uint32_t>& restored);

// The material's folder (made when missing); empty without a download cache or when it cannot be made.
EngineString GetOutputCacheFolder(const ProceduralMaterial& material);
EngineString GetOutputCacheFileName(const ProceduralTexture& texture);
bool ReadOutputCacheFile(const ProceduralTexture& texture, const EngineString& folder, SubstanceOutput& output, EngineString& path);
bool WriteOutputCacheFile(const ProceduralTexture& texture, const EngineString& folder, const SubstanceOutput& output, EngineString& path);
// Reads a cache file's bytes for a texture format into output (buffer from the kit allocator).
bool ParseOutputCacheBytes(const uint8_t* data, size_t size, TextureFormat format, SubstanceOutput& output);
