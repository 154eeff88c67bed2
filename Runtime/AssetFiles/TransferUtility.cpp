/*
 * Runs an object through the transfer streams: to describe its type, write it, read it, or visit
 * its object references. Each helper builds a short-lived transfer, sets it up, and lets the
 * object's own transfer method drive it. Collecting references builds on the remap helper, which
 * calls back into the collector for each reference. The name conversion table is separate,
 * process-wide state, created by the first registration and freed by the clean-up.
 */
#include "Runtime/AssetFiles/TransferUtility.h"

#include <map>

#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialize/ObjectTransfer.h"

void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t transferFlags)
{
    tree.Reset();
    const ClassRecord* record = Object::FindClassRecord(object.GetClassID());
    // Without a class record the size is 0, so no address falls inside the object and no field is
    // given a byte offset.
    TypeTreeGenerateTransfer transfer(tree, transferFlags, &object, record ? record->size : 0);
    object.TransferTypeTree(transfer);
}

size_t WriteObjectToCache(Object& object, CacheWriterBase& cacher, uint32_t transferFlags)
{
    BinaryWriteTransfer transfer(transferFlags);
    transfer.SetCacheWriter(cacher);
    object.TransferWrite(transfer);
    // Read before CompleteWriting, so the result is the position right after the object's fields.
    size_t size = transfer.GetCachedWriter().GetPosition();
    transfer.CompleteWriting();
    return size;
}

size_t ReadObjectFromCache(Object& object, CacheReaderBase& cacher, size_t position, size_t size, uint32_t transferFlags)
{
    BinaryReadTransfer transfer(transferFlags);
    transfer.GetCachedReader().InitRead(cacher, position, size);
    object.TransferRead(transfer);
    return transfer.GetCachedReader().EndReadGetPosition();
}

void RemapObjectPPtrs(Object& object, GenerateIDFunctor& functor, bool writeBack, uint32_t transferFlags)
{
    PPtrRemapTransfer transfer(transferFlags, writeBack);
    transfer.SetGenerateIDFunctor(&functor);
    object.TransferRemapPPtrs(transfer);
}

InstanceID IDCollectorFunctor::GenerateInstanceID(InstanceID id, TransferMetaFlags metaFlags)
{
    // Weak references are neither recorded nor followed.
    if ((metaFlags & kStrongPPtrMask) == 0)
        return id;
    Object* object = PPtr<Object>(id);
    // The id goes into the set before the recursion, which ends cycles: with A -> B -> A, the
    // second visit to A fails to insert and returns.
    if (object == nullptr || !m_IDs.insert(id).second)
        return id;
    RemapObjectPPtrs(*object, *this, false);
    return id;
}

void CollectPPtrs(Object& object, InstanceIDSet& ids)
{
    IDCollectorFunctor collector(ids);
    // Passing the strong flag gets the starting object past the collector's test, so it is
    // collected too. If its id is already in the set, nothing is followed.
    collector.GenerateInstanceID(object.GetInstanceID(), kStrongPPtrMask);
}

namespace
{
typedef std::set<TypeTreeString, std::less<TypeTreeString>, StlAllocator<TypeTreeString, kMemTypeTree>> NameSet;
typedef std::pair<TypeTreeString, TypeTreeString> NameKey; // type name, then old name
typedef std::map<NameKey, NameSet, std::less<NameKey>, StlAllocator<std::pair<const NameKey, NameSet>, kMemTypeTree>>
    NameConversionMap;
NameConversionMap* gNameConversions = nullptr;
} // namespace

void RegisterNameConversion(const char* typeName, const char* oldName, const char* newName)
{
    if (gNameConversions == nullptr)
        gNameConversions = ZANTH_NEW(NameConversionMap, kMemTypeTree)();
    (*gNameConversions)[NameKey(typeName, oldName)].insert(newName);
}

// The set stays owned by the table, and the pointer is valid until CleanupNameConversions; later
// registrations may add names to it.
const NameSet* FindNameConversion(const char* typeName, const char* oldName)
{
    if (gNameConversions == nullptr)
        return nullptr;
    NameConversionMap::const_iterator it = gNameConversions->find(NameKey(typeName, oldName));
    return it == gNameConversions->end() ? nullptr : &it->second;
}

void CleanupNameConversions()
{
    ZANTH_DELETE(gNameConversions, kMemTypeTree);
    // Null again makes lookups find nothing and lets a later registration start a new table.
    gNameConversions = nullptr;
}
