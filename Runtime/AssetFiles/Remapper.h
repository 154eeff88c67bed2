#pragma once

#include <cstdint>
#include <map>

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Utilities/PoolAllocator.h"
#include "Runtime/ObjectModel/Object.h"

// An object's identity in files: the persistent manager's file index (-1 for none) and its local id.
struct SerializedObjectIdentifier
{
    int32_t serializedFileIndex = -1;
    int32_t localIdentifierInFile = 0;

    bool operator<(const SerializedObjectIdentifier& other) const
    {
        return serializedFileIndex != other.serializedFileIndex ? serializedFileIndex < other.serializedFileIndex
                                                                : localIdentifierInFile < other.localIdentifierInFile;
    }
    bool operator==(const SerializedObjectIdentifier& other) const
    {
        return serializedFileIndex == other.serializedFileIndex && localIdentifierInFile == other.localIdentifierInFile;
    }
};

// Standard-library allocator whose single-node allocations come from a fixed-size block pool (the map
// nodes of the remapper and of the threaded-loading tables); anything larger goes to the memory manager.
template<class T>
class PoolNodeAllocator
{
public:
    typedef T value_type;
    template<class U> struct rebind { typedef PoolNodeAllocator<U> other; };

    explicit PoolNodeAllocator(PoolAllocator* pool) noexcept : m_Pool(pool) {}
    template<class U> PoolNodeAllocator(const PoolNodeAllocator<U>& other) noexcept : m_Pool(other.m_Pool) {}

    T* allocate(size_t n)
    {
        if (n == 1 && sizeof(T) <= size_t(m_Pool->GetBlockSize()))
            if (void* block = m_Pool->Allocate())
                return static_cast<T*>(block);
        return static_cast<T*>(ZANTH_MALLOC(kMemSerialization, n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept
    {
        if (n == 1 && sizeof(T) <= size_t(m_Pool->GetBlockSize()))
            m_Pool->Deallocate(p);
        else
            ZANTH_FREE(kMemSerialization, p);
    }
    template<class U> bool operator==(const PoolNodeAllocator<U>& other) const noexcept { return m_Pool == other.m_Pool; }
    template<class U> bool operator!=(const PoolNodeAllocator<U>& other) const noexcept { return m_Pool != other.m_Pool; }

    PoolAllocator* m_Pool;
};

// The block size of pools holding one ordered-map node of up to 16 bytes of key and value.
inline constexpr int kMapNodePoolBlockSize = int(4 * sizeof(void*) + 16);

// The persistent manager's two-way table between {file index, local id} and instance ids. Hands out
// positive even ids in order of first request, and can reserve one contiguous block of ids for a whole
// file, whose ids are then computed (lowest + 2 x local id) instead of stored. No lock of its own: the
// persistent manager calls it under its main lock.
class Remapper
{
public:
    Remapper();
    ~Remapper();
    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

    // True and the identifier when the id is known; false and {-1, 0} otherwise.
    bool InstanceIDToSerializedObjectIdentifier(InstanceID id, SerializedObjectIdentifier& out) const;
    // The id of the identifier, made when new; 0 for file index -1.
    InstanceID GetOrCreateInstanceID(const SerializedObjectIdentifier& identifier);
    // Forgets the id and its identifier; unknown ids are ignored. Ids are never handed out again.
    void Remove(InstanceID id);

    // Reserves ids for a file whose largest local id is highestLocalID; false (nothing reserved) when
    // the block would not fit in positive 32-bit ids.
    bool ReserveInstanceIDRange(int32_t fileIndex, int32_t highestLocalID);
    // Clears the reserved block.
    void ClearReservedInstanceIDRange();
    bool IsReserved(InstanceID id) const { return m_ReservedOwner != -1 && id >= m_ReservedLowest && id <= m_ReservedHighest; }
    InstanceID GetReservedLowest() const { return m_ReservedLowest; }

    // Raises the last id handed out to at least floor.
    void RaiseHighestInstanceID(InstanceID floor);
    InstanceID GetHighestInstanceID() const { return m_HighestInstanceID; }
    size_t size() const { return m_IDToIdentifier.size(); }

private:
    typedef std::pair<const SerializedObjectIdentifier, InstanceID> IdentifierNode;
    typedef std::pair<const InstanceID, SerializedObjectIdentifier> IDNode;
    typedef std::map<SerializedObjectIdentifier, InstanceID, std::less<SerializedObjectIdentifier>,
                     PoolNodeAllocator<IdentifierNode>>
        IdentifierToIDMap;
    typedef std::map<InstanceID, SerializedObjectIdentifier, std::less<InstanceID>, PoolNodeAllocator<IDNode>> IDToIdentifierMap;

    PoolAllocator m_Pool;
    IdentifierToIDMap m_IdentifierToID;
    IDToIdentifierMap m_IDToIdentifier;
    InstanceID m_HighestInstanceID = 0;
    InstanceID m_ReservedLowest = 0;
    InstanceID m_ReservedHighest = 0;
    int32_t m_ReservedOwner = -1;
};
