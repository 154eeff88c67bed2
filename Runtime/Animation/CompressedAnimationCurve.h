#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/MeshCompression.h"

struct QuaternionCurve;

// Quaternions packed into 32 bits each: the index of the largest component (2 bits), its sign (1 bit),
// then the other three in ascending index order, the first of them in 9 bits and the others in 10.
struct PackedBitVectorQuat
{
    uint32_t m_NumItems = 0;
    std::vector<uint8_t> m_Data;

    void Pack(const Quaternionf* values, size_t count);
    // The first count items (at most those the data holds).
    void Unpack(Quaternionf* destination, uint32_t count) const;
    uint32_t GetCoveredItemCount() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
    }
};

// The stored form of a rotation curve in a compressed clip: times in delta-coded ticks of 0.01 s,
// packed rotations and 6-bit slopes.
struct CompressedAnimationCurve
{
    PackedBitVector m_Times;
    PackedBitVectorQuat m_Values;
    PackedBitVector m_Slopes;
    int32_t m_PreInfinity = 2;
    int32_t m_PostInfinity = 2;
    std::string m_Path;

    // Times before 0 are shifted so the earliest is 0.
    void CompressQuatCurve(const QuaternionCurve& source);
    // Rebuilds the keys that all three vectors cover.
    void DecompressQuatCurve(QuaternionCurve& destination) const;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        PackedIntField times{m_Times};
        transfer.Transfer(times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        PackedFloatField slopes{m_Slopes};
        transfer.Transfer(slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
};
