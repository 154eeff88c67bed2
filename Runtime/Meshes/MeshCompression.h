#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Mesh;

// A mesh addresses at most this many vertices with 16-bit indices.
inline constexpr uint32_t kMaxMeshVertices = 65535;

// Values of a fixed number of bits each, packed without gaps from bit 0 of byte 0; floats are
// quantised over the range of the values packed.
struct PackedBitVector
{
    uint32_t m_NumItems = 0;
    float m_Range = 0;
    float m_Start = 0;
    std::vector<uint8_t> m_Data;
    uint8_t m_BitSize = 0;

    // valuesPerChunk floats at the start of each of chunkCount chunks chunkStride bytes apart.
    void PackFloats(const float* values, int valuesPerChunk, size_t chunkStride, int chunkCount, int bitSize,
                    bool adjustBitSize);
    // Writes valuesPerChunk floats per chunk from item firstItem on; chunkCount -1 means all.
    void UnpackFloats(float* destination, int valuesPerChunk, size_t destinationStride, int firstItem = 0,
                      int chunkCount = -1) const;
    void PackInts(const uint32_t* values, size_t count);
    void PackInts(const uint16_t* values, size_t count);
    // m_NumItems values; a packed stream shorter than it reads as zeros.
    void UnpackInts(uint32_t* destination) const;
    void UnpackInts(uint16_t* destination) const;
    // The first min(count, m_NumItems) values.
    void UnpackInts(uint32_t* destination, uint32_t count) const;
    // The items whose bits m_Data holds.
    uint32_t GetCoveredItemCount() const;

    // Bits m_NumItems x m_BitSize fit in m_Data.
    bool IsConsistent() const;
};

// File forms of the packed vector: the float form (with range and start) and the integer form.
struct PackedFloatField
{
    PackedBitVector& v;
    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v.m_NumItems, "m_NumItems");
        transfer.Transfer(v.m_Range, "m_Range");
        transfer.Transfer(v.m_Start, "m_Start");
        transfer.Transfer(v.m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(v.m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

struct PackedIntField
{
    PackedBitVector& v;
    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v.m_NumItems, "m_NumItems");
        transfer.Transfer(v.m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(v.m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

// The quantised form of a mesh's vertices, indices and skin.
struct CompressedMesh
{
    PackedBitVector m_Vertices;
    PackedBitVector m_UV;
    PackedBitVector m_BindPoses;
    PackedBitVector m_Normals;
    PackedBitVector m_Tangents;
    PackedBitVector m_Weights;
    PackedBitVector m_NormalSigns;
    PackedBitVector m_TangentSigns;
    PackedBitVector m_BoneIndices;
    PackedBitVector m_Triangles;
    PackedBitVector m_Colors;

    void Compress(Mesh& mesh, int level);
    void Decompress(Mesh& mesh) const&;
    // As above; 16-bit triangle items, the index buffer's bytes as they lie, are handed over, not copied.
    void Decompress(Mesh& mesh) &&;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "CompressedMesh"; }

private:
    // indexBytes, when not null, holds the triangle stream's bytes to take as the index buffer.
    void DecompressInto(Mesh& mesh, std::vector<uint8_t>* indexBytes) const;
};
