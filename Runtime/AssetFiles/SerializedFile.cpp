/*
 * Opens a serialized asset file, from a path or from memory blocks, and fills objects from its
 * bytes. Both ways of opening create the cacher and end in ReadHeader, which bounds the metadata
 * and has ParseMetadata build the object table and the list of external files. ReadObject then
 * looks an entry up by local id, produces the object if the caller brought none, and reads its
 * fields through one transfer kept for the whole file, or a temporary one when that is busy.
 * Lookups use binary search, so the table has to stay in ascending order of local id.
 */
#include "Runtime/AssetFiles/SerializedFile.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Runtime/AssetFiles/DataFileFault.h"
#include "Runtime/AssetFiles/SerializedFileFormat.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Strings/Format.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFlags.h"

using namespace SerializedFileFormat;

// ----- external references -----

FileIdentifierList::~FileIdentifierList()
{
    resize(0);
}

void FileIdentifierList::push_back(const FileIdentifier& identifier)
{
    // Growth adds blocks and moves no existing entry, so the argument may itself be an element of
    // this list.
    resize(m_Size + 1);
    (*this)[m_Size - 1] = identifier;
}

void FileIdentifierList::resize(size_t count)
{
    // Rounds up to whole blocks: a count of kBlockEntries + 1 needs two, and a count of 0 needs
    // none.
    size_t blocks = (count + kBlockEntries - 1) / kBlockEntries;
    while (m_Blocks.size() < blocks)
    {
        FileIdentifier* block = static_cast<FileIdentifier*>(
            ZANTH_MALLOC(kMemSerialization, sizeof(FileIdentifier) * kBlockEntries));
        // The memory comes raw, so all entries of a block are constructed at once. They stay
        // constructed until the block is freed, including those past m_Size, which is why
        // shrinking resets entries by assignment.
        for (size_t i = 0; i < kBlockEntries; ++i)
            new (block + i) FileIdentifier();
        m_Blocks.push_back(block);
    }
    // Entries past the new end are reset so that a later growth sees empty ones.
    for (size_t i = count; i < m_Size; ++i)
        (*this)[i] = FileIdentifier();
    // Blocks go only after the reset loop above, which still writes to entries in them. Each entry
    // is destroyed by hand because the block was not made with new[].
    while (m_Blocks.size() > blocks)
    {
        FileIdentifier* block = m_Blocks[m_Blocks.size() - 1];
        for (size_t i = 0; i < kBlockEntries; ++i)
            block[i].~FileIdentifier();
        ZANTH_FREE(kMemSerialization, block);
        m_Blocks.pop_back();
    }
    // Stored last, since the reset loop needs the old size to know where to stop.
    m_Size = count;
}

// ----- metadata parsing -----

namespace
{
// Reads numbers and strings inside the metadata block only; the first read past its end fails the parse.
class MetadataReader
{
public:
    MetadataReader(const uint8_t* data, size_t size, bool swap) : m_Current(data), m_End(data + size), m_Swap(swap) {}

    template<class T>
    bool Read(T& value)
    {
        // Comparing against the bytes left avoids forming a pointer past the end. A failed read
        // changes neither the value nor the cursor, and ReadExternals relies on that.
        if (size_t(m_End - m_Current) < sizeof(T))
            return false;
        uint8_t bytes[sizeof(T)];
        // Metadata numbers follow strings of any length and so may be unaligned; copying bytes
        // avoids a misaligned load and gives the swap a place to work.
        std::memcpy(bytes, m_Current, sizeof(T));
        if (m_Swap)
            std::reverse(bytes, bytes + sizeof(T));
        std::memcpy(&value, bytes, sizeof(T));
        m_Current += sizeof(T);
        return true;
    }
    // Bytes up to the NUL; the cursor steps over it. A NUL at or beyond the end fails.
    bool ReadString(EngineString* out)
    {
        // The search is limited to the bytes left, so an unterminated string fails here and the
        // scan does not run on.
        const void* nul = std::memchr(m_Current, 0, size_t(m_End - m_Current));
        if (nul == nullptr)
            return false;
        const uint8_t* end = static_cast<const uint8_t*>(nul);
        // A null out skips a string whose text is not needed while still checking that it is
        // complete.
        if (out)
            out->assign(reinterpret_cast<const char*>(m_Current), size_t(end - m_Current));
        m_Current = end + 1;
        return true;
    }
    size_t Remaining() const { return size_t(m_End - m_Current); }
    // The address of the next size bytes, stepped over; null (the cursor stays) when fewer are left.
    const uint8_t* Take(size_t size)
    {
        if (Remaining() < size)
            return nullptr;
        const uint8_t* at = m_Current;
        m_Current += size;
        return at;
    }
    bool Swaps() const { return m_Swap; }

private:
    const uint8_t* m_Current;
    const uint8_t* m_End;
    bool m_Swap;
};

// A number of a fixed-size record, in the file's byte order.
template<class T>
T LoadNumber(const uint8_t* at, bool swap)
{
    T value;
    // Records can start at any address inside the metadata, so the value is copied out and not
    // read through a cast pointer.
    std::memcpy(&value, at, sizeof(T));
    if (swap)
    {
        if constexpr (sizeof(T) == 2)
            value = T(__builtin_bswap16(uint16_t(value)));
        else if constexpr (sizeof(T) == 4)
            value = T(__builtin_bswap32(uint32_t(value)));
        else
            value = T(__builtin_bswap64(uint64_t(value)));
    }
    return value;
}

// Maps one class id to its replacement and passes the others through. The in-place loop of
// ReadRecords makes the same substitution by hand, so the two must agree.
int32_t ReadLegacyClass(int32_t id)
{
    return id == kLegacyClassID ? kLegacyClassIDReplacement : id;
}

// The version check: a string with a line feed passes when the text after the first one is "1".
bool IsCompatibleVersion(const EngineString& version)
{
    // The text before the feed is not looked at. "abc\n1" passes, while "abc\n10" fails because
    // the comparison runs to the end of the string.
    size_t feed = version.find('\n');
    if (feed != EngineString::npos)
        return version.compare(feed + 1, EngineString::npos, "1") == 0;
    // Without a line feed the whole string has to equal the player's own version.
    return version == kEngineVersionString;
}
} // namespace

// ----- the reader -----

SerializedFile::SerializedFile() = default;

SerializedFile::~SerializedFile()
{
    if (m_Run != nullptr)
    {
        // The run's reader was handed the cacher by NextRange, so the run is ended and deleted
        // before the cacher goes.
        m_Run->GetCachedReader().EndRun();
        ZANTH_DELETE(m_Run, kMemSerialization);
    }
    if (m_Cacher != nullptr)
        ZANTH_DELETE(m_Cacher, kMemFile);
}

const char* SerializedFile::GetPathName() const
{
    // Before either initialize call there is no cacher, and the name is empty.
    return m_Cacher ? m_Cacher->GetPathName() : "";
}

bool SerializedFile::InitializeRead(const char* path, const ResourceImageGroup& resourceImages, size_t cacheBlockSize,
                                    size_t maxCachedBlocks, uint32_t options, uint32_t baseOffset)
{
    m_Cacher = ZANTH_NEW(FileCacherRead, kMemFile)(path, cacheBlockSize, maxCachedBlocks);
    m_ResourceImages = resourceImages;
    // The release flag is added whatever the caller passes, and these options become the base
    // flags of each later object read.
    m_Options = options | kSerializeGameRelease;
    m_BaseOffset = baseOffset;
    return ReadHeader();
}

bool SerializedFile::InitializeMemoryBlocks(const char* path, uint8_t* const* blocks, size_t size, uint32_t baseOffset,
                                            uint32_t options)
{
    (void)path;
    // The path is not handed on, so messages about this file show whatever name the memory cacher
    // gives.
    m_Cacher = ZANTH_NEW(MemoryCacherReadBlocks, kMemFile)(blocks, size, kMemoryBlockSize);
    m_Options = options | kSerializeGameRelease;
    m_BaseOffset = baseOffset;
    m_IsMemory = 1;
    return ReadHeader();
}

// Checks the fixed header, finds the metadata in one of two layouts and parses it. Failures before
// the parse return false without a log line; a failed parse is logged here, even when
// ParseMetadata has already logged a more exact reason.
bool SerializedFile::ReadHeader()
{
    size_t length = m_Cacher->GetFileLength();
    uint64_t base = m_BaseOffset;
    // The length is tested first so that the subtraction cannot wrap for a file shorter than the
    // header.
    if (length < kHeaderSize || base > length - kHeaderSize)
        return false;

    uint8_t header[kHeaderSize];
    m_Cacher->Read(header, size_t(base), kHeaderSize);
    // Header numbers are big-endian in every file; the endianness byte governs only what follows.
    // Bytes 0, 0, 1, 16 give 272.
    auto bigEndian = [&](size_t at) {
        return uint32_t(header[at]) << 24 | uint32_t(header[at + 1]) << 16 | uint32_t(header[at + 2]) << 8 |
               uint32_t(header[at + 3]);
    };
    uint32_t metadataSize = bigEndian(0);
    uint32_t fileSize = bigEndian(4);
    uint32_t version = bigEndian(8);
    uint32_t dataOffset = bigEndian(12);
    if (metadataSize == 0xFFFFFFFFu || version == kRefusedVersion || version > kCurrentVersion)
        return false;

    // All arithmetic in 64 bits: no header value can wrap a bound below.
    uint64_t metadataStart;
    uint64_t metadataLength;
    uint8_t endianness;
    // In this layout the metadata sits right behind the header, and object starts are counted from
    // dataOffset.
    if (version >= kVersionWithMetadataFirst)
    {
        if (base + fileSize > length || dataOffset > fileSize)
            return false;
        // The metadata must lie inside the file before its buffer is allocated.
        if (uint64_t(kHeaderSize) + metadataSize > fileSize)
            return false;
        metadataStart = base + kHeaderSize;
        metadataLength = metadataSize;
        endianness = header[16];
    }
    else
    {
        // In the older layout the metadata closes the file and its first byte is the endianness. A
        // size of 0 would leave no room for that byte and would wrap the length computed below.
        if (metadataSize == 0 || base + fileSize > length || metadataSize > fileSize)
            return false;
        // With base 0, a file size of 1000 and a metadata size of 200, the endianness is at 800
        // and the remaining 199 bytes start at 801.
        uint64_t at = base + fileSize - metadataSize;
        m_Cacher->Read(&endianness, size_t(at), 1);
        metadataStart = at + 1;
        metadataLength = metadataSize - 1;
        // Object starts in this layout already count from the start of the file, so nothing is
        // added to them.
        dataOffset = 0;
    }
    // Kept after parsing because ReadFields measures alignment from this point.
    m_DataOffset = dataOffset;
    if (endianness > 1)
        return false;
    // 1 means that metadata and objects are in the opposite byte order to this player; other
    // non-zero values were refused above.
    m_SwapEndian = endianness;

    // The extra byte keeps the request above zero when the metadata is empty. The buffer is freed
    // straight after the parse, so the parser must copy whatever it keeps.
    uint8_t* metadata = static_cast<uint8_t*>(ZANTH_MALLOC(kMemTempAlloc, size_t(metadataLength) + 1));
    if (metadataLength > 0)
        m_Cacher->Read(metadata, size_t(metadataStart), size_t(metadataLength));
    bool parsed = ParseMetadata(metadata, size_t(metadataLength), version, dataOffset, fileSize);
    ZANTH_FREE(kMemTempAlloc, metadata);
    if (!parsed)
    {
        LogErrorFormatAt(1055, "Failed to read file '%s' because it is corrupted.", m_Cacher->GetPathName());
        return false;
    }
    return true;
}

namespace
{
// The object table's records in place, one loop for each byte order and id size; a record whose bytes
// leave the file ends the table there (false).
template<bool kSwap, bool kBigIDs>
bool ReadRecords(const uint8_t* record, int32_t objectCount, uint32_t dataOffset, uint32_t fileSize,
                 DynamicArray<ObjectInfo>& objects, uint8_t& hasDestroyed)
{
    constexpr size_t idSize = kBigIDs ? 8 : 4;
    // A record is the id followed by 16 bytes: start, size and type of 4 bytes each, then class
    // and destroyed mark of 2 each. That makes 20 bytes, or 24 with big ids.
    constexpr size_t recordSize = idSize + 16;
    ObjectInfo* out = objects.data();
    // A start must lie in the file and fit the table's 32 bits; as unsigned numbers a negative start
    // or size is past any bound.
    const uint64_t startLimit = std::min<uint64_t>(fileSize, INT32_MAX);
    // Destroyed marks are gathered with OR and folded into hasDestroyed on each way out, including
    // the early ones.
    uint16_t anyDestroyed = 0;
    // In the file's own byte order with 32-bit ids a record has the entry's layout: copied whole, then
    // its start and classes mended.
    constexpr bool kSameLayout = !kSwap && !kBigIDs && sizeof(ObjectInfo) == recordSize &&
                                 offsetof(ObjectInfo, byteStart) == 4 && offsetof(ObjectInfo, byteSize) == 8 &&
                                 offsetof(ObjectInfo, typeID) == 12 && offsetof(ObjectInfo, classID) == 16 &&
                                 offsetof(ObjectInfo, isDestroyed) == 18;
    if constexpr (kSameLayout)
    {
        for (int32_t i = 0; i < objectCount; ++i, record += recordSize)
        {
            ObjectInfo& info = out[i];
            std::memcpy(&info, record, recordSize);
            // The stored start is relative to the data; the table keeps it relative to the file. A
            // start of 100 with a data offset of 4096 becomes 4196.
            const uint64_t start = uint64_t(int64_t(info.byteStart) + int64_t(dataOffset));
            // The order of the two tests matters: once start is known to be within the file, the
            // subtraction cannot wrap. In a file of 5000 bytes an object starting at 4196 may have
            // at most 804, and a size of -1 turns into a huge number and fails.
            if (start > startLimit || uint64_t(int64_t(info.byteSize)) > uint64_t(fileSize) - start)
            {
                // Entries from i on are unchecked or were never written, so they are cut off
                // before anyone can read them.
                objects.resize_uninitialized(size_t(i));
                hasDestroyed |= anyDestroyed != 0;
                return false;
            }
            info.byteStart = int32_t(start);
            if (info.typeID == kLegacyClassID)
                info.typeID = kLegacyClassIDReplacement;
            if (info.classID == kLegacyClassID)
                info.classID = int16_t(kLegacyClassIDReplacement);
            anyDestroyed |= uint16_t(info.isDestroyed);
        }
        hasDestroyed |= anyDestroyed != 0;
        return true;
    }
    for (int32_t i = 0; i < objectCount; ++i, record += recordSize)
    {
        // Table entries hold 32-bit ids, so only the low half of a 64-bit id is kept.
        const int32_t localID =
            kBigIDs ? int32_t(uint32_t(LoadNumber<uint64_t>(record, kSwap))) : LoadNumber<int32_t>(record, kSwap);
        const uint8_t* fields = record + idSize;
        const int32_t byteStart = LoadNumber<int32_t>(fields, kSwap);
        const int32_t byteSize = LoadNumber<int32_t>(fields + 4, kSwap);
        const int32_t typeID = LoadNumber<int32_t>(fields + 8, kSwap);
        const int16_t classID = LoadNumber<int16_t>(fields + 12, kSwap);
        const int16_t destroyed = LoadNumber<int16_t>(fields + 14, kSwap);
        const uint64_t start = uint64_t(int64_t(byteStart) + int64_t(dataOffset));
        // The same bounds as in the copying loop, tested before the entry is written.
        if (start > startLimit || uint64_t(int64_t(byteSize)) > uint64_t(fileSize) - start)
        {
            objects.resize_uninitialized(size_t(i));
            hasDestroyed |= anyDestroyed != 0;
            return false;
        }
        ObjectInfo& info = out[i];
        info.localIdentifierInFile = localID;
        info.byteStart = int32_t(start);
        info.byteSize = byteSize;
        info.typeID = ReadLegacyClass(typeID);
        // The 16-bit class is widened for the lookup and narrowed again; it is replaced separately
        // from the type, as the two fields can differ.
        info.classID = int16_t(ReadLegacyClass(classID));
        info.isDestroyed = destroyed;
        anyDestroyed |= uint16_t(destroyed);
    }
    hasDestroyed |= anyDestroyed != 0;
    return true;
}

// The object table: each object's id, its bytes (bounded by the file) and its class.
bool ReadObjectTable(MetadataReader& reader, bool bigIDs, uint32_t dataOffset, uint32_t fileSize,
                     DynamicArray<ObjectInfo>& objects, uint8_t& hasDestroyed)
{
    // A negative count is refused before the conversion to size_t would make it enormous.
    int32_t objectCount = 0;
    if (!reader.Read(objectCount) || objectCount < 0)
        return false;
    size_t recordSize = (bigIDs ? 8 : 4) + 16;
    // The count is bounded by the bytes present before anything is reserved.
    if (size_t(objectCount) > reader.Remaining() / recordSize)
        return false;
    // The records have one size, and all of them are present: each is read in place.
    const uint8_t* record = reader.Take(size_t(objectCount) * recordSize);
    if (record == nullptr)
        return false;
    objects.clear();
    // The new entries hold no values yet. ReadRecords either fills all of them or shortens the
    // table to the part it filled.
    objects.resize_uninitialized(size_t(objectCount));
    const bool swap = reader.Swaps();
    // Byte order and id size are the same for the whole table, so they are chosen once here and
    // not tested for each record.
    if (bigIDs)
        return swap ? ReadRecords<true, true>(record, objectCount, dataOffset, fileSize, objects, hasDestroyed)
                    : ReadRecords<false, true>(record, objectCount, dataOffset, fileSize, objects, hasDestroyed);
    return swap ? ReadRecords<true, false>(record, objectCount, dataOffset, fileSize, objects, hasDestroyed)
                : ReadRecords<false, false>(record, objectCount, dataOffset, fileSize, objects, hasDestroyed);
}

// The files the objects refer into, their count bounded by the bytes present.
bool ReadExternals(MetadataReader& reader, uint32_t version, FileIdentifierList& externals)
{
    int32_t externalCount = 0;
    if (!reader.Read(externalCount) || externalCount < 0)
        return false;
    // The smallest possible entry: 1 byte for the path's NUL, 20 for guid and type, 1 for the NUL
    // of the extra text. With all three present that is 22, so 100 remaining bytes allow at most 4
    // entries.
    size_t minimumExternal = 1 + (version >= kVersionWithExternalGuid ? 20 : 0) + (version >= kVersionWithExternalText ? 1 : 0);
    if (size_t(externalCount) > reader.Remaining() / minimumExternal)
        return false;
    externals.resize(size_t(externalCount));
    for (int32_t i = 0; i < externalCount; ++i)
    {
        FileIdentifier& external = externals[size_t(i)];
        // The extra text is stepped over, not stored, but it has to be consumed for the following
        // fields to line up.
        if (version >= kVersionWithExternalText && !reader.ReadString(nullptr))
            return false;
        if (version >= kVersionWithExternalGuid)
        {
            // These results need no check: a word that does not fit leaves the cursor in place,
            // and the read of the type then fails for the same lack of bytes.
            for (uint32_t& word : external.guid)
                reader.Read(word);
            if (!reader.Read(external.type))
                return false;
        }
        if (!reader.ReadString(&external.pathName))
            return false;
    }
    return true;
}
} // namespace

// Reads the metadata front to back. Sections carry no offsets, so each must be consumed exactly,
// in this order, for the next one to be found; the version decides which sections exist. Members
// filled before a failure keep their values, so a file that returned false must not be used.
bool SerializedFile::ParseMetadata(const uint8_t* metadata, size_t size, uint32_t version, uint32_t dataOffset,
                                   uint32_t fileSize)
{
    MetadataReader reader(metadata, size, m_SwapEndian != 0);
    if (version >= kVersionWithEngineVersion && !reader.ReadString(&m_VersionString))
        return false;
    if (version >= kVersionWithTargetPlatform)
    {
        int32_t platform = 0;
        if (!reader.Read(platform))
            return false;
        // Stored before the comparison, so the file's own platform can still be read after a
        // refusal.
        m_TargetPlatform = platform;
        if (platform != kTargetPlatform)
        {
            LogErrorFormatAt(1061,
                             "The file can not be loaded because it was created for another build target that is not "
                             "compatible with this platform.\nPlease make sure to build asset bundles using the build "
                             "target platform that it is used by.\nFile's Build target is: %d\n",
                             platform);
            return false;
        }
    }

    int32_t typeCount = 0;
    if (!reader.Read(typeCount))
        return false;
    if (typeCount != 0)
    {
        // Stored type trees sit before the object table and their encoding is not known to this player,
        // so the table cannot be found behind them: the file is passed over.
        LogErrorAt(1074, "Serialized file contains typetrees but the target can't use them. Will ignore typetrees.");
        return false;
    }

    // Files too old to carry this flag keep 0 and are read with 32-bit ids.
    int32_t bigIDs = 0;
    if (version >= kVersionWithEngineVersion && !reader.Read(bigIDs))
        return false;
    if (!ReadObjectTable(reader, bigIDs != 0, dataOffset, fileSize, m_Objects, m_HasDestroyed))
        return false;
    // This test waits until the table is read because a file without objects is accepted whatever
    // its version, as are builtin resource files.
    if (typeCount == 0 && !m_Objects.empty() && (m_Options & kIsBuiltinResourcesFile) == 0 &&
        !IsCompatibleVersion(m_VersionString))
    {
        EngineString message = EngineString("Invalid serialized file version. File: \"") + m_Cacher->GetPathName() +
                               "\". Expected version: " + kEngineVersionString + ". Actual version: " +
                               m_VersionString.c_str() + ".";
        LogErrorAt(1117, message.c_str());
        return false;
    }
    if (!ReadExternals(reader, version, m_Externals))
        return false;
    // The closing string is not used, but a file that lacks it is cut short and fails.
    if (version >= kVersionWithExternalGuid && !reader.ReadString(nullptr))
        return false;
    return true;
}

// Returns the entry of a local id, or null. Destroyed entries are returned too, so callers test
// isDestroyed themselves.
inline const ObjectInfo* SerializedFile::Find(int32_t localID) const
{
    const ObjectInfo* begin = m_Objects.begin();
    const size_t count = m_Objects.size();
    // Most files number their objects densely from the first id: try the place that id would have.
    if (count != 0)
    {
        // If the first id is 1, id 5 is tried at index 4. An id below the first gives a negative
        // difference, which as an unsigned number fails the bound. The entry's own id is compared
        // as well, so gaps in the numbering only cost the fall through to Search.
        const uint64_t guess = uint64_t(int64_t(localID) - int64_t(begin->localIdentifierInFile));
        if (guess < count && begin[guess].localIdentifierInFile == localID)
            return begin + guess;
    }
    return Search(localID);
}

const ObjectInfo* SerializedFile::Search(int32_t localID) const
{
    const ObjectInfo* begin = m_Objects.begin();
    const ObjectInfo* end = m_Objects.end();
    // Gives the first entry whose id is not below localID, which may be a larger id or the end;
    // hence both tests on the return line.
    const ObjectInfo* found = std::lower_bound(
        begin, end, localID, [](const ObjectInfo& info, int32_t id) { return info.localIdentifierInFile < id; });
    return found != end && found->localIdentifierInFile == localID ? found : nullptr;
}

// Points the transfer at the object's bytes, lets the object read itself and checks that it used
// exactly those bytes. With inRun the transfer is the file's shared one, whose reader already has
// the resource images; otherwise they are set here.
void SerializedFile::ReadFields(const ObjectInfo& info, Object& object, BinaryReadTransfer& transfer, bool inRun)
{
    CachedBlockReader& reader = transfer.GetCachedReader();
    // byteStart already includes the data offset, so only the file's place inside its container is
    // added. The alignment origin needs both.
    const size_t start = size_t(m_BaseOffset) + size_t(info.byteStart);
    const size_t alignOrigin = size_t(m_BaseOffset) + m_DataOffset;
    if (inRun)
        reader.NextRange(*m_Cacher, start, size_t(info.byteSize), alignOrigin);
    else
    {
        reader.InitRead(*m_Cacher, start, size_t(info.byteSize), alignOrigin);
        reader.SetResourceImageGroup(m_ResourceImages);
    }
    object.TransferRead(transfer);
    // The usual case in a run: the object stopped exactly at its end, and no position has to be
    // worked out.
    if (inRun && reader.EndedAtRangeEnd())
        return;
    // Positions count from the start of the cacher's data, so start is taken off to get the bytes
    // this object used.
    const size_t bytesRead = (inRun ? reader.EndRangeGetPosition() : reader.EndReadGetPosition()) - start;
    // A reader error is reported even when the byte count happens to match.
    if (bytesRead != size_t(info.byteSize) || reader.HasError())
        ReportReadFault(info, bytesRead, reader.HasError());
}

// Tells apart two kinds of fault. A wrong byte count is logged with both sizes and the file's
// name; a right count means the reader had an error, and only the data file report is made.
void SerializedFile::ReportReadFault(const ObjectInfo& info, size_t bytesRead, bool damaged) const
{
    if (bytesRead != size_t(info.byteSize))
    {
        EngineString message;
        if (info.classID == ClassID(ScriptBehaviour))
            message = Format("A script behaviour has a different serialization layout when loading. (Read %d "
                             "bytes but expected %d bytes)\nDid you #ifdef ZANTH_EDITOR a section of your "
                             "serialized properties in any of your scripts?",
                             int(bytesRead), int(info.byteSize));
        else
            message = Format("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected "
                             "%d bytes)",
                             Object::ClassIDToString(info.classID), int(bytesRead), int(info.byteSize));
        // The line that names the file: the data and the player's classes were built apart.
        message += Format("\nIt was read from %s.", GetPathName());
        LogErrorAt(1185, message.c_str());
        // The reader's error flag picks the reason: damaged data if it is set, otherwise a layout
        // that differs from the player's class.
        ReportIfDataFileFault(GetPathName(), damaged ? kDataFileDamaged : "does not match this player's classes");
    }
    else
        ReportIfDataFileFault(GetPathName(), kDataFileDamaged);
}

// Reads one object of the file, into the caller's object or, when that is null, into a new one
// returned through the reference. For an absent or destroyed id nothing is touched, so the caller
// sees its own object and changed values again.
void SerializedFile::ReadObject(int32_t localID, InstanceID instanceID, ObjectCreationMode mode, bool isPersistent,
                                bool* changed, Object*& object)
{
    const ObjectInfo* info = Find(localID);
    if (info == nullptr || info->isDestroyed)
        return;

    if (object == nullptr)
    {
        // Objects of a file come in long runs of one class: its record is looked up once a run.
        if (info->classID != m_ProducedClassID)
        {
            m_ProducedClass = Object::FindClassRecord(info->classID);
            m_ProducedClassID = info->classID;
        }
        // The scope ends with this block, so it covers producing the object but not the reading of
        // its fields.
        AllocationRunScope blocks(m_ObjectBlocks);
        object = Object::Produce(m_ProducedClass, instanceID, kMemBaseObject, mode);
        if (object == nullptr)
        {
            EngineString message = Format("Could not produce class with ID %d", int(info->classID));
            LogErrorAt(1160, message.c_str());
            return;
        }
    }
    // Set before the fields are read, and also on an object that the caller supplied.
    object->SetIsPersistent(isPersistent);

    // Objects of a big-endian file are made but not read: this player has no swapping reader.
    if (!m_SwapEndian)
    {
        uint32_t flags = m_Options | kReadWriteFromSerializedFile;
        if (mode == kCreateObjectFromNonMainThread)
            flags |= kLoadAndUnloadAssetsDuringBuild;
        // Reading an object can lead to another ReadObject on this file. The shared reader is then
        // in the middle of the outer object's range, so the inner read gets a transfer of its own.
        if (m_RunBusy)
        {
            BinaryReadTransfer transfer(flags);
            ReadFields(*info, *object, transfer, false);
        }
        else
        {
            // Made at the first read that needs it and kept until the destructor, so later objects
            // continue with the same reader.
            if (m_Run == nullptr)
            {
                // The run's reader keeps the file's resource images for all its objects.
                m_Run = ZANTH_NEW(BinaryReadTransfer, kMemSerialization)(flags);
                m_Run->GetCachedReader().SetResourceImageGroup(m_ResourceImages);
            }
            // Flags depend on the creation mode of each call, so a transfer left from an earlier
            // object has to be given the current ones.
            m_Run->SetFlags(flags);
            // Marks the shared transfer as in use for the length of ReadFields and releases it
            // when the scope is left, by whatever route.
            struct Busy
            {
                bool& busy;
                explicit Busy(bool& flag) : busy(flag) { busy = true; }
                ~Busy() { busy = false; }
            } busy(m_RunBusy);
            ReadFields(*info, *object, *m_Run, true);
        }
        // Written only after a read, so for a file in the other byte order the caller's value
        // stays.
        if (changed)
            *changed = false;
    }

    if (m_Options & kIsBuiltinResourcesFile)
        object->SetHideFlags(0xF);
}


bool SerializedFile::IsAvailable(int32_t localID) const
{
    const ObjectInfo* info = Find(localID);
    return info != nullptr && !info->isDestroyed;
}

int SerializedFile::GetClassID(int32_t localID) const
{
    const ObjectInfo* info = Find(localID);
    // An unknown id gives 0. A destroyed entry still reports its stored class, which is 0 for one
    // that MarkDestroyed inserted.
    return info ? info->classID : 0;
}

// Appends to out without clearing it, in table order. Destroyed objects and those whose class has
// no record or no factory are left out.
void SerializedFile::GetAllFileIDs(DynamicArray<int32_t>& out) const
{
    for (const ObjectInfo& info : m_Objects)
    {
        if (info.isDestroyed)
            continue;
        const ClassRecord* record = Object::FindClassRecord(info.classID);
        if (record != nullptr && record->factory != nullptr)
            out.push_back(info.localIdentifierInFile);
    }
}

int32_t SerializedFile::GetHighestID() const
{
    // The last entry has the largest id because the table is sorted. Destroyed entries count too,
    // so marking an id beyond the end raises the result.
    return m_Objects.empty() ? 0 : m_Objects[m_Objects.size() - 1].localIdentifierInFile;
}

// Marks an id as destroyed and tells whether the table already had it, destroyed or not.
bool SerializedFile::MarkDestroyed(int32_t localID)
{
    // Set on both paths, since either way the table ends up with a destroyed entry.
    m_HasDestroyed = 1;
    ObjectInfo* begin = m_Objects.begin();
    ObjectInfo* end = m_Objects.end();
    // The search is done here and not through Find because an absent id also needs its insertion
    // point.
    ObjectInfo* found = std::lower_bound(
        begin, end, localID, [](const ObjectInfo& info, int32_t id) { return info.localIdentifierInFile < id; });
    if (found != end && found->localIdentifierInFile == localID)
    {
        found->isDestroyed = 1;
        return true;
    }
    // An unknown id gets an empty entry that is destroyed from the start, placed where the order
    // by id is kept. With ids 1 and 5 present, marking 3 puts it between them.
    m_Objects.insert(found, ObjectInfo{localID, 0, 0, 0, 0, 1});
    return false;
}
