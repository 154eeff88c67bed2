/*
 * Gathers objects, raw bytes and destroyed markers as entries, then builds a complete serialized
 * file in memory. A write first serializes the live objects into their entries, with a temporary
 * provider answering pointer lookups from m_Mapping, then sorts the entries by local id and lays
 * out their data to fix the byte starts. Metadata and data follow in the order the version asks
 * for, and the header is filled in last because it holds the final sizes. Objects, mappings and
 * references must therefore be added before the write.
 */
#include "Runtime/AssetFiles/SerializedFileWriter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/AssetFiles/SerializedFileFormat.h"
#include "Foundation/Files/File.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/PersistentObjectProvider.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFlags.h"

using namespace SerializedFileFormat;

// While a file is written, answers the write stream's pointer translation from the writer's table and
// hands everything else to the provider it replaced.
class SerializedFileWriterProvider : public IPersistentObjectProvider
{
public:
    explicit SerializedFileWriterProvider(const SerializedFileWriter& writer)
        : m_Writer(writer), m_Previous(GetIPersistentObjectProvider())
    {
        // m_Previous was bound in the initializer list, before this call replaces the current
        // provider; the other way round the provider would forward to itself.
        SetIPersistentObjectProvider(this);
    }
    // Runs on every way out of the writer's scope, so a failed object also restores the previous
    // provider.
    ~SerializedFileWriterProvider() override { SetIPersistentObjectProvider(&m_Previous); }

    Object* LoadObject(InstanceID id) override { return m_Previous.LoadObject(id); }
    Object* ReadObjectThreaded(InstanceID id) override { return m_Previous.ReadObjectThreaded(id); }
    bool IsObjectAvailable(InstanceID id) override { return m_Previous.IsObjectAvailable(id); }
    void MakeObjectUnpersistent(InstanceID id, int mode) override { m_Previous.MakeObjectUnpersistent(id, mode); }
    LocalSerializedObjectIdentifier InstanceIDToFileAndPathID(InstanceID id) override
    {
        // Uses find because a lookup must not add entries to the writer's table.
        auto found = m_Writer.m_Mapping.find(id);
        if (found == m_Writer.m_Mapping.end())
            return {};
        return {found->second.fileID, found->second.pathID};
    }
    InstanceID FileAndPathIDToInstanceID(int32_t fileID, int32_t pathID) override
    {
        return m_Previous.FileAndPathIDToInstanceID(fileID, pathID);
    }

private:
    const SerializedFileWriter& m_Writer;
    IPersistentObjectProvider& m_Previous;
};

namespace
{
// Appends numbers in the metadata's byte order.
class MetadataWriter
{
public:
    MetadataWriter(DynamicArray<uint8_t>& out, bool bigEndian) : m_Out(out), m_BigEndian(bigEndian) {}

    template<class T>
    void Write(T value)
    {
        uint8_t bytes[sizeof(T)];
        // The copy has the host's byte order, little-endian here, so only big-endian output is
        // reversed: int32 9 is 09 00 00 00 as copied and 00 00 00 09 reversed.
        std::memcpy(bytes, &value, sizeof(T));
        if (m_BigEndian)
            std::reverse(bytes, bytes + sizeof(T));
        WriteBytes(bytes, sizeof(T));
    }
    // The + 1 stores the terminating zero, which is what ends the string in the file.
    void WriteString(const char* text) { WriteBytes(text, std::strlen(text) + 1); }
    void WriteBytes(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i)
            m_Out.push_back(bytes[i]);
    }

private:
    DynamicArray<uint8_t>& m_Out;
    bool m_BigEndian;
};

// Header numbers go through here and not through MetadataWriter, as they stay big-endian whatever
// order the metadata has: 20 becomes 00 00 00 14.
void PutBigEndian(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}

void Pad(DynamicArray<uint8_t>& out, size_t alignment)
{
    // Adds nothing when the size is already a multiple: 13 bytes padded to 8 become 16, and 16
    // stay 16.
    while (out.size() % alignment != 0)
        out.push_back(0);
}

// An object's fields through the binary write stream, as a serialized file stores them.
bool SerializeObject(Object& object, DynamicArray<uint8_t>& out)
{
    BlockMemoryCacheWriter sink(kMemSerialization);
    BinaryWriteTransfer transfer(kReadWriteFromSerializedFile | kSerializeGameRelease, kTargetPlatform);
    transfer.SetCacheWriter(sink);
    object.TransferWrite(transfer);
    // Writing has to be completed before the sink's length and blocks are read.
    if (!transfer.CompleteWriting())
        return false;
    size_t size = sink.GetFileLength();
    out.resize_uninitialized(size);
    // The sink holds its bytes in separate blocks, so they are joined one block at a time. The
    // minimum cuts the last copy to the bytes in use; with 10 bytes past one full block, the
    // second copy takes 10.
    for (size_t offset = 0; offset < size; offset += BlockMemoryCacheWriter::kBlockSize)
        std::memcpy(out.data() + offset, sink.GetBlocks()[offset / BlockMemoryCacheWriter::kBlockSize],
                    std::min(BlockMemoryCacheWriter::kBlockSize, size - offset));
    return true;
}
} // namespace

SerializedFileWriter::SerializedFileWriter(uint32_t version)
    : m_Version(version), m_TargetPlatform(kTargetPlatform), m_EngineVersion(kEngineVersionString)
{
}

SerializedFileWriter::~SerializedFileWriter()
{
    // The writer owns its entries, but not the objects they point to.
    for (Entry* entry : m_Entries)
        ZANTH_DELETE(entry, kMemSerialization);
}

int32_t SerializedFileWriter::AddExternalReference(const char* pathName, int32_t type, const uint32_t* guid)
{
    FileIdentifier identifier;
    identifier.pathName = pathName;
    identifier.type = type;
    if (guid)
        std::memcpy(identifier.guid, guid, sizeof(identifier.guid));
    m_Externals.push_back(identifier);
    // The size after appending is the one-based id: the first reference gets 1, leaving 0 for the
    // file itself.
    return int32_t(m_Externals.size());
}

void SerializedFileWriter::MapInstanceID(InstanceID instanceID, int32_t fileID, int32_t pathID)
{
    // Mapping the same instance id again replaces the earlier target.
    m_Mapping[instanceID] = PathAndFile{fileID, pathID};
}

SerializedFileWriter::Entry& SerializedFileWriter::NewEntry(int32_t localID, int classID)
{
    // Each entry is its own allocation, so the returned reference stays valid while m_Entries
    // grows.
    Entry* entry = ZANTH_NEW(Entry, kMemSerialization)();
    entry->localID = localID;
    entry->classID = classID;
    entry->object = nullptr;
    m_Entries.push_back(entry);
    return *entry;
}

void SerializedFileWriter::AddObject(int32_t localID, Object& object)
{
    NewEntry(localID, object.GetClassID()).object = &object;
    // An object without an instance id is not mapped, as an entry for 0 would make a lookup of 0
    // answer with this object.
    if (object.GetInstanceID() != 0)
        MapInstanceID(object.GetInstanceID(), 0, localID);
}

void SerializedFileWriter::AddObjectData(int32_t localID, int classID, const void* data, size_t size)
{
    Entry& entry = NewEntry(localID, classID);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    entry.data.assign(bytes, bytes + size);
}

void SerializedFileWriter::AddDestroyedEntry(int32_t localID, int classID)
{
    NewEntry(localID, classID).destroyed = true;
}

void SerializedFileWriter::OverrideObjectRange(int32_t localID, int32_t byteStart, int32_t byteSize)
{
    // Changes entries already added and does nothing for an unknown id. The entry's real bytes are
    // still written; only its table record differs.
    for (Entry* entry : m_Entries)
        if (entry->localID == localID)
        {
            entry->overridden = true;
            entry->byteStart = byteStart;
            entry->byteSize = byteSize;
        }
}

void SerializedFileWriter::WriteMetadata(DynamicArray<uint8_t>& out, const DynamicArray<Entry*>& sorted) const
{
    MetadataWriter writer(out, m_BigEndian);
    if (m_Version >= kVersionWithEngineVersion)
        writer.WriteString(m_EngineVersion.c_str());
    if (m_Version >= kVersionWithTargetPlatform)
        writer.Write(int32_t(m_TargetPlatform));
    writer.Write(int32_t(m_TypeCount));
    // Before version 7 there is no flag to announce 64-bit ids, so the setting is ignored there.
    bool bigIDs = m_BigIDs && m_Version >= kVersionWithEngineVersion;
    if (m_Version >= kVersionWithEngineVersion)
        writer.Write(int32_t(bigIDs ? 1 : 0));
    writer.Write(int32_t(sorted.size()));
    for (const Entry* entry : sorted)
    {
        if (bigIDs)
            writer.Write(int64_t(entry->localID));
        else
            writer.Write(int32_t(entry->localID));
        writer.Write(int32_t(entry->byteStart));
        writer.Write(int32_t(entry->byteSize));
        // The class id fills both the 32-bit type field and the 16-bit class field of the record.
        writer.Write(int32_t(entry->classID));
        writer.Write(int16_t(entry->classID));
        writer.Write(int16_t(entry->destroyed ? 1 : 0));
    }
    writer.Write(int32_t(m_Externals.size()));
    for (size_t i = 0; i < m_Externals.size(); ++i)
    {
        const FileIdentifier& external = m_Externals[i];
        if (m_Version >= kVersionWithExternalText)
            writer.WriteString("");
        if (m_Version >= kVersionWithExternalGuid)
        {
            for (uint32_t word : external.guid)
                writer.Write(word);
            writer.Write(int32_t(external.type));
        }
        writer.WriteString(external.pathName.c_str());
    }
    if (m_Version >= kVersionWithExternalGuid)
        writer.WriteString("");
}

bool SerializedFileWriter::WriteToMemory(DynamicArray<uint8_t>& out)
{
    {
        // Lives only for this block, while objects are serialized. A failure returns before out is
        // touched.
        SerializedFileWriterProvider provider(*this);
        for (Entry* entry : m_Entries)
            if (entry->object != nullptr && !SerializeObject(*entry->object, entry->data))
                return false;
    }

    DynamicArray<Entry*> sorted(m_Entries);
    // The reader finds ids by binary search and takes the last entry as the highest id, so the
    // table must be in ascending order. Only pointers are sorted; the starts set below land in the
    // shared entries.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) { return a->localID < b->localID; });

    // Object data is laid out first to know the table's starts; starts are 8-byte aligned.
    DynamicArray<uint8_t> data(kMemSerialization);
    for (Entry* entry : sorted)
    {
        if (entry->destroyed)
            continue;
        Pad(data, 8);
        int32_t start = int32_t(data.size());
        for (uint8_t byte : entry->data)
            data.push_back(byte);
        // Objects of 13 and 5 bytes start at 0 and 16. An overridden entry keeps its given range,
        // yet its data still takes up space, so the others do not shift.
        if (!entry->overridden)
        {
            entry->byteStart = start;
            entry->byteSize = int32_t(entry->data.size());
        }
    }

    out.clear();
    // Reserves the header, so metadata or data appended next begins at byte 20.
    out.resize(kHeaderSize, 0);
    uint32_t metadataSize;
    uint32_t dataOffset = 0;
    if (m_Version >= kVersionWithMetadataFirst)
    {
        WriteMetadata(out, sorted);
        // Measured before padding, so the padding is not counted: 50 metadata bytes end at 70, the
        // data offset becomes 80 and the stored size stays 50.
        metadataSize = uint32_t(out.size() - kHeaderSize);
        Pad(out, 16);
        dataOffset = uint32_t(out.size());
        for (uint8_t byte : data)
            out.push_back(byte);
    }
    else
    {
        // Starts are relative to the file's base: the data follows the header directly.
        for (Entry* entry : sorted)
            if (!entry->overridden)
                entry->byteStart += int32_t(kHeaderSize);
        for (uint8_t byte : data)
            out.push_back(byte);
        // Taken before the endianness byte, which counts as metadata here. In a 200-byte file with
        // 60 metadata bytes, the metadata starts at 140.
        size_t metadataStart = out.size();
        out.push_back(m_BigEndian ? 1 : 0);
        WriteMetadata(out, sorted);
        metadataSize = uint32_t(out.size() - metadataStart);
    }
    PutBigEndian(&out[0], metadataSize);
    // The file size is the total length, so this has to follow the last append.
    PutBigEndian(&out[4], uint32_t(out.size()));
    PutBigEndian(&out[8], m_Version);
    PutBigEndian(&out[12], dataOffset);
    out[16] = m_BigEndian ? 1 : 0;
    return true;
}

bool SerializedFileWriter::WriteToFile(const char* path)
{
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    // The path is not written when an object fails to serialize.
    return WriteToMemory(bytes) && WriteBytesToFile(bytes.data(), bytes.size(), path);
}
