#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"

// Files and folders of the asset-bundle download cache. The root is "ZanthCache" inside the
// application's Library folder; entries, their "__info" files and the "Temp" folders of downloads in
// progress live below it.

inline constexpr const char* kCacheRootFolderName = "ZanthCache";
inline constexpr const char* kCacheInfoFileName = "__info";
inline constexpr const char* kCacheLockFileName = "__lock";
inline constexpr const char* kCacheTempFolderName = "Temp";

typedef DynamicArray<EngineString> CacheFileNames;

// Seconds since 1970.
int32_t GetCacheTimeNow();

// The root folder (empty when no Library folder is known).
EngineString GetCacheRootFolder();
// root/relativePath (the root itself for an empty path), created with its parents when asked; empty
// when there is no root or creation fails.
EngineString GetCachePath(std::string_view relativePath, bool create);

// Writes folder/__info: "-1", the last-use time, the name count and the names, one a line. The byte
// count written, 0 on failure.
size_t WriteCacheEntryInfo(std::string_view folder, const CacheFileNames& names, int32_t time);
size_t WriteCacheEntryInfo(std::string_view folder, const CacheFileNames& names);
// Reads folder/__info; time and names may be null. False when the info is missing or malformed.
bool ReadCacheEntryInfo(std::string_view folder, int32_t* time, CacheFileNames* names);

// Path of a new empty folder root/Temp/{32 hex digits}; empty when it cannot be made.
EngineString CreateCacheTempFolder();
// Deletes every folder of root/Temp except those whose "__lock" another download holds.
void CleanCacheTempFolders();

// Bytes of every file below path (0 when it is no folder).
uint64_t GetFolderSizeRecursive(std::string_view path);
// Two lower-case hexadecimal digits per byte.
EngineString SHA1ToHexString(const void* bytes, size_t length);

// The form of a URL that keys the cache: the scheme and host lowered, the fragment dropped; path and
// query kept as they are, so two URLs only share an entry when they name the same resource.
EngineString NormalizeCacheURL(std::string_view url);
