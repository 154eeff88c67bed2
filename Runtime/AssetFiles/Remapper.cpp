/*
 * Turns file identifiers into instance ids and back, by arithmetic for the one file that owns the
 * reserved block and through a pair of mirrored maps for the rest. Both maps change together, so
 * an entry in one has its counterpart in the other. Map ids and reserved blocks draw on the same
 * rising counter, which keeps their values apart.
 */
#include "Runtime/AssetFiles/Remapper.h"

Remapper::Remapper()
    : m_Pool("Remapper pool", kMapNodePoolBlockSize, 0x4000, kMemSerialization),
      m_IdentifierToID(std::less<SerializedObjectIdentifier>(), PoolNodeAllocator<IdentifierNode>(&m_Pool)),
      m_IDToIdentifier(std::less<InstanceID>(), PoolNodeAllocator<IDNode>(&m_Pool))
{
}

// The maps free their nodes into the pool before it is destroyed (members go in reverse order).
Remapper::~Remapper() = default;

bool Remapper::InstanceIDToSerializedObjectIdentifier(InstanceID id, SerializedObjectIdentifier& out) const
{
    if (IsReserved(id))
    {
        out.serializedFileIndex = m_ReservedOwner;
        out.localIdentifierInFile = (id - m_ReservedLowest) / 2;
        return true;
    }
    IDToIdentifierMap::const_iterator found = m_IDToIdentifier.find(id);
    if (found == m_IDToIdentifier.end())
    {
        out = SerializedObjectIdentifier();
        return false;
    }
    out = found->second;
    return true;
}

InstanceID Remapper::GetOrCreateInstanceID(const SerializedObjectIdentifier& identifier)
{
    if (identifier.serializedFileIndex == -1)
        return 0;
    if (m_ReservedOwner != -1 && identifier.serializedFileIndex == m_ReservedOwner)
        return m_ReservedLowest + 2 * identifier.localIdentifierInFile;
    // A placeholder 0 goes in first, so one tree walk both looks the identifier up and makes its
    // entry.
    std::pair<IdentifierToIDMap::iterator, bool> inserted = m_IdentifierToID.insert(IdentifierNode(identifier, 0));
    if (!inserted.second)
        return inserted.first->second;
    m_HighestInstanceID += 2;
    inserted.first->second = m_HighestInstanceID;
    m_IDToIdentifier.insert(IDNode(m_HighestInstanceID, identifier));
    return m_HighestInstanceID;
}

void Remapper::Remove(InstanceID id)
{
    IDToIdentifierMap::iterator found = m_IDToIdentifier.find(id);
    if (found == m_IDToIdentifier.end())
        return;
    // This erase comes first because it reads the identifier out of the node that the next line
    // frees.
    m_IdentifierToID.erase(found->second);
    m_IDToIdentifier.erase(found);
}

bool Remapper::ReserveInstanceIDRange(int32_t fileIndex, int32_t highestLocalID)
{
    // With 100 as the last id and 5 as the highest local id, the block runs from 102 to 112, and
    // local id 3 gets 108.
    int64_t lowest = int64_t(m_HighestInstanceID) + 2;
    int64_t highest = lowest + 2 * int64_t(highestLocalID);
    // Large local ids would wrap the block past the largest id: the caller falls back to single ids.
    if (highestLocalID < 0 || highest > INT32_MAX)
        return false;
    m_ReservedLowest = InstanceID(lowest);
    m_ReservedHighest = InstanceID(highest);
    m_ReservedOwner = fileIndex;
    m_HighestInstanceID = InstanceID(highest);
    return true;
}

void Remapper::ClearReservedInstanceIDRange()
{
    // The counter stays where it is, so ids of the old block do not come back.
    m_ReservedLowest = 0;
    m_ReservedHighest = 0;
    m_ReservedOwner = -1;
}

void Remapper::RaiseHighestInstanceID(InstanceID floor)
{
    if (m_HighestInstanceID < floor)
        m_HighestInstanceID = floor;
}
