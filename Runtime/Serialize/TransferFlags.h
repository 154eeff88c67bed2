#pragma once

#include <cstdint>

// Flags carried by every transfer stream; bits not named here pass through unchanged.
enum TransferInstructionFlags : uint32_t
{
    kNoTransferInstructionFlags = 0,
    kReadWriteFromSerializedFile = 0x1,  // persistent pointers are stored as {m_FileID, m_PathID}
    kIgnoreDebugPropertiesForIndex = 0x20, // debug-only fields get no index in a generated type tree
    kSerializeGameRelease = 0x100,
    kSwapEndianess = 0x200,
    kIsCloningObject = 0x4000,           // classes leave out what the cloning sets up itself
    kLoadAndUnloadAssetsDuringBuild = 0x800000, // the read runs with produce mode 1 (a background read)
    kIsBuiltinResourcesFile = 0x1000000,
};

// Flags of one field; a type-tree node inherits its father's.
typedef uint32_t TransferMetaFlags;
enum : uint32_t
{
    kNoTransferMetaFlags = 0,
    kStrongPPtrMask = 0x40,           // the collector follows pointers carrying it
    kDebugPropertyMask = 0x1000,
    kAlignBytesFlag = 0x4000,          // the transfer aligns to 4 bytes after this field
    kAnyChildUsesAlignBytesFlag = 0x8000,
};
