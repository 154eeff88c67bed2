#pragma once

#include <cstdint>

#include "Platform/PhysicsKit/PhysicsKit.h"

// The kit's byte stream over memory: reads a given block, or grows its own buffer as data is stored.
class MemoryStream final : public PhysicsKit::KitStream
{
public:
    // With data: reads that memory (not owned). Without: owns a buffer of length bytes to store into.
    MemoryStream(const uint8_t* data, uint32_t length);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    uint8_t ReadByte();
    uint16_t ReadWord();
    uint32_t ReadDword();
    float ReadFloat();
    double ReadDouble();
    bool ReadBuffer(void* destination, uint32_t size) override;

    void StoreByte(uint8_t value) { StoreBuffer(&value, 1); }
    void StoreWord(uint16_t value) { StoreBuffer(&value, 2); }
    void StoreDword(uint32_t value) { StoreBuffer(&value, 4); }
    void StoreFloat(float value) { StoreBuffer(&value, 4); }
    void StoreDouble(double value) { StoreBuffer(&value, 8); }
    void StoreBuffer(const void* source, uint32_t size) override;

    uint32_t GetSize() const { return m_Size; }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetReadPosition() const { return m_ReadPosition; }
    const uint8_t* GetData() const { return m_Buffer; }

private:
    bool m_OwnsBuffer;
    uint32_t m_ReadPosition = 0;
    uint32_t m_Size = 0;
    uint32_t m_Capacity = 0;
    uint8_t* m_Buffer = nullptr;
};
