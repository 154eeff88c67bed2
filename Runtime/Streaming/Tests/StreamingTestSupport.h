#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/Testing/TemporaryFolder.h"
#include "Foundation/Utilities/DynamicArray.h"

class FileStream;

// Makes a temporary folder the application folder root, so the download cache lives inside it; the
// cache is released before and after.
class CacheRootScope
{
public:
    CacheRootScope();
    ~CacheRootScope();
    const TemporaryFolder& Root() const { return m_Root; }
    // root/Library/ZanthCache
    std::string CacheRoot() const;

private:
    TemporaryFolder m_Root;
};

struct TestFile
{
    std::string name;
    std::vector<uint8_t> bytes;
};

// Pseudo-random bytes of a given size from a seed (compressible when repetitive is set).
std::vector<uint8_t> MakeBytes(size_t size, uint32_t seed, bool repetitive = true);
// The two-file fixture: "level0.assets" of 150000 bytes and "level0.resS" of 70000 bytes.
std::vector<TestFile> TwoFiles();
// A container of the files made by the module's writer.
std::vector<uint8_t> MakeContainer(const std::vector<TestFile>& files, bool compressed, uint32_t formatVersion = 3);
// A container whose body data is given as it is (for hostile directories).
std::vector<uint8_t> MakeContainerFromBodyData(const std::vector<uint8_t>& bodyData, bool compressed);

// Body bytes of a container (after its header) and its header's sizes.
struct ContainerBody
{
    std::vector<uint8_t> bytes;
    uint32_t expectedStoredSize = 0; // complete file size minus header size
    bool compressed = false;
};
ContainerBody SplitContainer(const std::vector<uint8_t>& container);

// Writes the body into the stream in pieces of pieceSize bytes (0: at once), running the progressive
// directory read after every readDirectoryEvery-th piece (0: never); returns the available sizes seen after each piece.
std::vector<uint32_t> FeedBody(FileStream& stream, const std::vector<uint8_t>& body, size_t pieceSize,
                               size_t readDirectoryEvery = 0);

// The bytes of a directory entry read out of a memory stream's blocks.
std::vector<uint8_t> ReadEntryBytes(const FileStream& stream, size_t entryIndex);

// Big-endian word and text helpers for hand-made directories.
void PutWord(std::vector<uint8_t>& out, uint32_t value);
void PutText(std::vector<uint8_t>& out, const std::string& text);

// Every file below a folder, relative to it, sorted.
std::vector<std::string> ListFilesRecursive(const std::string& folder);
std::vector<uint8_t> ReadWholeFile(const std::string& path);
