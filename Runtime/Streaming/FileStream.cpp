/*
 * Reads the directory at the start of a container's body, keeps the resulting file entries and
 * checks their bytes against a supplied CRC. ReadDirectoryFromBlocks can be called while data
 * still arrives; it passes the first block to ReadDirectory, which validates the complete
 * directory before handing each file to the subclass through AddFile. Entries and error text share
 * one lock, and these methods call each other while holding it, so it must be re-entrant. An
 * atomic flag mirrors whether the error text is set.
 */
#include "Runtime/Streaming/FileStream.h"

#include <algorithm>

#include "Foundation/Strings/Format.h"
#include "Foundation/Strings/PathUtility.h"
#include "Foundation/Strings/StringUtility.h"
#include "Runtime/Streaming/WebStreamFormat.h"

namespace
{
// The smallest directory entry: an empty name's zero byte, offset and size.
constexpr size_t kMinDirectoryEntrySize = 9;

// A directory entry that passed its own checks, waiting until the whole directory is accepted. Its
// bytes are [begin, end) of the body.
struct PendingEntry
{
    EngineString name;
    uint32_t begin;
    uint32_t end;
};
}

EngineString NormalizeContainedFileName(const EngineString& name)
{
    // Names are relative to the container's root whatever volume or leading slash they carry, but a ".."
    // that climbs above that root (which survives the plain normalisation) names nothing inside it.
    EngineString kept = NormalizePathName(name, false);
    std::string_view relative(kept);
    if (!relative.empty() && relative.front() == '/')
        relative.remove_prefix(1);
    // "a/../../b" reduces to "../b" and is refused. A trailing slash would name a folder, which
    // cannot hold a file's bytes.
    if (relative.empty() || relative == ".." || relative.starts_with("../") || relative.back() == '/')
        return EngineString();
    return NormalizePathName(name, true);
}

FileStream::FileStream() = default;
FileStream::~FileStream() = default;

EngineString FileStream::GetError() const
{
    MutexLock lock(m_Lock);
    return m_Error;
}

// Lets callers poll without the lock. The acquire pairs with the release in SetError, and GetError
// then takes the lock to copy the text.
bool FileStream::HasError() const { return m_HasError.load(std::memory_order_acquire); }

void FileStream::SetError(const char* text)
{
    MutexLock lock(m_Lock);
    m_Error = text;
    // Set after the text; an empty text lowers the flag, which is how ClearError works.
    m_HasError.store(!m_Error.empty(), std::memory_order_release);
}

void FileStream::ClearError() { SetError(""); }

DynamicArray<FileStreamEntry> FileStream::GetEntries() const
{
    MutexLock lock(m_Lock);
    // A copy, since the loader thread may change the list once the lock is released. The block
    // pointers in it still refer to the stream's own table.
    return m_Entries;
}

void FileStream::AddEntry(const EngineString& name, uint32_t begin, uint32_t end, uint8_t* const* blocks)
{
    MutexLock lock(m_Lock);
    FileStreamEntry& entry = m_Entries.emplace_back();
    entry.name = name;
    entry.begin = begin;
    entry.end = end;
    entry.blocks = blocks;
}

bool FileStream::ReadDirectory(const uint8_t* data, size_t length)
{
    MutexLock lock(m_Lock);
    // Each attempt starts from an empty list, so reading again as more data arrives does not
    // repeat entries.
    m_Entries.clear();

    const uint8_t* cursor = data;
    const uint8_t* end = data + length;
    uint32_t count = 0;
    // Bounds the count before memory is reserved for it: with 100 bytes left at most 11 entries of
    // 9 bytes fit, so a count of 12 is refused.
    if (!ReadBigEndianUInt32(cursor, end, count) || count > size_t(end - cursor) / kMinDirectoryEntrySize)
    {
        SetError(kErrorCantReadDirectory);
        return false;
    }

    // Everything is checked before the first entry is added, so a refused directory adds nothing.
    const uint64_t bodySize = GetExpectedSize();
    DynamicArray<PendingEntry> pending(kMemFile);
    pending.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        EngineString raw;
        uint32_t offset = 0, size = 0;
        if (!ReadNullTerminatedString(cursor, end, raw) || !ReadBigEndianUInt32(cursor, end, offset) ||
            !ReadBigEndianUInt32(cursor, end, size))
        {
            SetError(kErrorCantReadDirectory);
            return false;
        }
        EngineString name = NormalizeContainedFileName(raw);
        // Added in 64 bits so the sum cannot wrap: offset 0xFFFFFFF0 with size 0x20 gives
        // 0x100000010, not 0x10. Passing this check also means the 32-bit sum below fits.
        if (name.empty() || uint64_t(offset) + size > bodySize)
        {
            SetError(kErrorCantReadDirectory);
            return false;
        }
        pending.push_back(PendingEntry{name, offset, offset + size});
    }

    // Contained files never share bytes or names: each becomes a file of its own in the disk cache.
    DynamicArray<const PendingEntry*> order(kMemFile);
    // Holds pointers into pending, which must not grow from here on. Sorting the pointers leaves
    // pending in directory order for AddFile.
    order.reserve(count);
    for (const PendingEntry& entry : pending)
        order.push_back(&entry);
    std::sort(order.begin(), order.end(), [](const PendingEntry* a, const PendingEntry* b) {
        return a->begin != b->begin ? a->begin < b->begin : a->end < b->end;
    });
    uint32_t reached = 0;
    for (const PendingEntry* entry : order)
    {
        // Empty files cover no bytes and may lie anywhere. For the others, [0, 10) followed by
        // [10, 20) passes, while [0, 10) followed by [5, 8) is refused.
        if (entry->end > entry->begin)
        {
            if (entry->begin < reached)
            {
                SetError(kErrorCantReadDirectory);
                return false;
            }
            reached = entry->end;
        }
    }
    // Sorting by name puts equal names side by side, so comparing neighbours finds each duplicate.
    std::sort(order.begin(), order.end(), [](const PendingEntry* a, const PendingEntry* b) { return a->name < b->name; });
    for (size_t i = 1; i < order.size(); ++i)
    {
        if (order[i]->name == order[i - 1]->name)
        {
            SetError(kErrorCantReadDirectory);
            return false;
        }
    }

    for (const PendingEntry& entry : pending)
    {
        if (!AddFile(entry.name, entry.begin, entry.end))
        {
            // Drops what earlier AddFile calls may have added, so a refusal midway leaves no
            // partial directory.
            m_Entries.clear();
            SetError(kErrorCantReadDirectory);
            return false;
        }
    }
    return true;
}

bool FileStream::ReadDirectoryFromBlocks(bool clearNewError)
{
    // Held throughout, so an error the loader thread sets meanwhile is never the one cleared.
    MutexLock lock(m_Lock);
    // The available count is published after the blocks it covers, so it is read first.
    const size_t length = std::min<uint32_t>(GetAvailableSize(), kWebStreamBlockSize);
    uint8_t* const* blocks = length > 0 ? GetBlocks() : nullptr;
    // Having no data yet is not an error.
    if (blocks == nullptr || blocks[0] == nullptr)
        return true;
    // Remembered so that an older error survives; only one raised by this attempt is cleared. The
    // result is still false, telling the caller that the directory could not be read.
    const bool hadError = HasError();
    bool ok = ReadDirectory(blocks[0], length);
    if (!ok && clearNewError && !hadError)
        ClearError();
    return ok;
}

bool FileStream::CheckCRC()
{
    // Zero stands for no CRC supplied.
    if (m_SuppliedCRC == 0)
        return true;
    ComputeCRC32 crc;
    {
        MutexLock lock(m_Lock);
        // File bytes are fed in entry order, so that order affects the result. Body bytes outside
        // the entries, such as the directory itself, are not covered.
        for (const FileStreamEntry& entry : m_Entries)
        {
            if (entry.blocks == nullptr)
                continue;
            for (uint32_t at = entry.begin; at < entry.end;)
            {
                const uint32_t inBlock = at % kWebStreamBlockSize;
                // Takes the rest of the file or of the block, whichever is shorter. If blocks were
                // 100 bytes, the range [250, 420) would be read as pieces of 50, 100 and 20.
                const uint32_t piece = std::min(entry.end - at, kWebStreamBlockSize - inBlock);
                const uint8_t* block = entry.blocks[at / kWebStreamBlockSize];
                if (block == nullptr)
                    break;
                crc.Update(block + inBlock, piece);
                at += piece;
            }
        }
    }
    const uint32_t computed = crc.Final();
    if (computed == m_SuppliedCRC)
        return true;
    // The formatted string lives until the end of this statement, which is enough because SetError
    // copies it.
    SetError(Format("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle",
                    m_SuppliedCRC, computed).c_str());
    return false;
}
