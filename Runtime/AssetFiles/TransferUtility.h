#pragma once

#include <set>

#include "Foundation/Memory/StlAllocator.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/TypeTree.h"

class CacheWriterBase;
class CacheReaderBase;

// Resets the tree and describes the object's class through its type-tree operation, with byte
// offsets relative to the object and the class's registered size.
void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t transferFlags);

// Writes the object's fields into the sink and completes it; the bytes written.
size_t WriteObjectToCache(Object& object, CacheWriterBase& cacher, uint32_t transferFlags);
// Reads the object's fields from [position, position + size) of the source; the position at the end.
size_t ReadObjectFromCache(Object& object, CacheReaderBase& cacher, size_t position, size_t size, uint32_t transferFlags);
// Runs the remap stream over the object with a functor, writing the answers back when asked.
void RemapObjectPPtrs(Object& object, GenerateIDFunctor& functor, bool writeBack, uint32_t transferFlags = 0);

typedef std::set<InstanceID, std::less<InstanceID>, StlAllocator<InstanceID, kMemTempAlloc>> InstanceIDSet;

// Follows strong references (meta flag 0x40), loading objects as needed, and collects every reached id.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(InstanceIDSet& ids) : m_IDs(ids) {}
    InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags metaFlags) override;

private:
    InstanceIDSet& m_IDs;
};

// The object and everything reachable from it through strong references end up in the set.
void CollectPPtrs(Object& object, InstanceIDSet& ids);

// Records that a field of the type once stored under the old name is the field of the new name.
void RegisterNameConversion(const char* typeName, const char* oldName, const char* newName);
// The new names recorded for (type, old name), or null.
const std::set<TypeTreeString, std::less<TypeTreeString>, StlAllocator<TypeTreeString, kMemTypeTree>>*
FindNameConversion(const char* typeName, const char* oldName);
// Frees the table (shut-down).
void CleanupNameConversions();
