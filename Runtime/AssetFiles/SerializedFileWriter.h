#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "Runtime/AssetFiles/SerializedFile.h"
#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/Object.h"

// Writes serialized asset files in exactly the layout SerializedFile reads: the 20-byte big-endian
// header, the metadata (type count 0, object table, external references) and the objects' bytes, each
// object written by its transfer function through the binary write stream. Every layout version the
// reader accepts can be written, in either metadata byte order, with 32- or 64-bit local ids.
//
// Persistent pointers inside the objects are written as {m_FileID, m_PathID}: an object added to the
// file is {0, its local id}, other objects are mapped with MapInstanceID, anything else is {0, 0}.
// Writing installs the writer's own mapping for the duration of Write*, so write from one thread while
// no other thread loads objects (tools and tests).
class SerializedFileWriter
{
public:
    explicit SerializedFileWriter(uint32_t version = 9);
    ~SerializedFileWriter();
    SerializedFileWriter(const SerializedFileWriter&) = delete;
    SerializedFileWriter& operator=(const SerializedFileWriter&) = delete;

    uint32_t GetVersion() const { return m_Version; }
    // Metadata in big-endian byte order (the reader then produces objects without reading them).
    void SetBigEndianMetadata(bool bigEndian) { m_BigEndian = bigEndian; }
    // Local ids stored as 64 bits (versions 7 and later).
    void SetBigIDs(bool bigIDs) { m_BigIDs = bigIDs; }
    // The engine version string stored from version 7 (the engine's own by default).
    void SetEngineVersion(const char* version) { m_EngineVersion = version; }
    // The build target stored from version 8 (this player's by default).
    void SetTargetPlatform(int32_t platform) { m_TargetPlatform = platform; }
    // The stored type count; files for this player carry 0 and no type trees are ever written.
    void SetTypeCount(int32_t count) { m_TypeCount = count; }

    // Adds a referenced file; returns its m_FileID (1 for the first).
    int32_t AddExternalReference(const char* pathName, int32_t type = 0, const uint32_t* guid = nullptr);
    // Persistent pointers holding the instance id are written as {fileID, pathID}.
    void MapInstanceID(InstanceID instanceID, int32_t fileID, int32_t pathID);

    // Adds an object under a local id, serialized when the file is written; its class id is the
    // object's. The object must live until then.
    void AddObject(int32_t localID, Object& object);
    // Adds an object's bytes as they are.
    void AddObjectData(int32_t localID, int classID, const void* data, size_t size);
    // Adds a table entry marked destroyed, without data.
    void AddDestroyedEntry(int32_t localID, int classID);
    // Stores the given byte start and size in the table entry of a local id in place of the real ones
    // (for files that must be wrong on purpose).
    void OverrideObjectRange(int32_t localID, int32_t byteStart, int32_t byteSize);

    // The whole file; false when an object could not be written.
    bool WriteToMemory(DynamicArray<uint8_t>& out);
    // Writes the file at path.
    bool WriteToFile(const char* path);

private:
    struct Entry
    {
        int32_t localID;
        int32_t classID;
        Object* object;
        DynamicArray<uint8_t> data{kMemSerialization};
        bool destroyed = false;
        bool overridden = false;
        int32_t byteStart = 0;
        int32_t byteSize = 0;
    };
    struct PathAndFile
    {
        int32_t fileID;
        int32_t pathID;
    };
    friend class SerializedFileWriterProvider;

    Entry& NewEntry(int32_t localID, int classID);
    void WriteMetadata(DynamicArray<uint8_t>& out, const DynamicArray<Entry*>& sorted) const;

    uint32_t m_Version;
    bool m_BigEndian = false;
    bool m_BigIDs = false;
    int32_t m_TargetPlatform;
    int32_t m_TypeCount = 0;
    EngineString m_EngineVersion;
    DynamicArray<Entry*> m_Entries{kMemSerialization};
    FileIdentifierList m_Externals;
    std::map<InstanceID, PathAndFile, std::less<InstanceID>,
             StlAllocator<std::pair<const InstanceID, PathAndFile>, kMemSerialization>>
        m_Mapping;
};
