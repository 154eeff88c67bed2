#pragma once

#include <cstddef>
#include <cstdint>

// Constants of the serialized asset file layout shared by the reader and the writer.
//
// A file starts with a 20-byte big-endian header {metadata size, file size, format version, data offset,
// endianness byte, 3 reserved bytes}. Version 9 keeps the metadata right after the header and object data
// relative to the data offset; older versions keep the metadata (led by the endianness byte) at the end
// of the file and object data relative to the file's start.
namespace SerializedFileFormat
{
inline constexpr size_t kHeaderSize = 20;
// The newest layout; every older one is read except version 1.
inline constexpr uint32_t kCurrentVersion = 9;
inline constexpr uint32_t kRefusedVersion = 1;
// The first versions carrying each metadata field.
inline constexpr uint32_t kVersionWithEngineVersion = 7; // engine version string, big-id flag
inline constexpr uint32_t kVersionWithTargetPlatform = 8;
inline constexpr uint32_t kVersionWithMetadataFirst = 9; // metadata after the header, data offset used
inline constexpr uint32_t kVersionWithExternalGuid = 5;  // external guid and type, trailing string
inline constexpr uint32_t kVersionWithExternalText = 6;  // a string before each external

// The build target of this player's files.
inline constexpr int32_t kTargetPlatform = 9;
// Object records of type or class 1012 are read as 1011.
inline constexpr int32_t kLegacyClassID = 1012;
inline constexpr int32_t kLegacyClassIDReplacement = 1011;
} // namespace SerializedFileFormat

// The engine's own version string, stored in every file and checked when a file is opened.
inline constexpr const char* kEngineVersionString = "1.0.0f1";
