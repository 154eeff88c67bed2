// The class registry half of Object: class records, names, callbacks and the derivation matrix.

#include <cstring>
#include <map>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Memory/StlAllocator.h"
#include "Foundation/Strings/Format.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/ClassTable.h"
#include "Runtime/ObjectModel/Object.h"

// The inline Object::IsDerivedFrom reads both of these statics. A limit of 0 makes it return
// before it reads the bits, so the null pointer is not touched until InitializeAllClasses has set
// both.
const uint32_t* Object::s_DerivationBits = nullptr;
uint32_t Object::s_ClassIDLimit = 0;

namespace
{
struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// A std::map keeps its nodes in place as it grows, which ClassRecord::base and byID rely on: both
// hold plain pointers to records in this map.
typedef std::map<int, ClassRecord, std::less<int>, StlAllocator<std::pair<const int, ClassRecord>, kMemBaseObject>> ClassMap;
typedef std::map<const char*, int, CStringLess, StlAllocator<std::pair<const char* const, int>, kMemBaseObject>> NameMap;
typedef DynamicArray<uint32_t> BitVector;

struct ClassRegistry
{
    ClassMap classes;
    NameMap names;
    BitVector registered{kMemBaseObject};
    BitVector derivation{kMemBaseObject};
    BitVector tableRecords{kMemBaseObject}; // ids whose record is the class table's entry
    // Records of the ids below the class list's limit, found without the map on every object made.
    DynamicArray<const ClassRecord*> byID{kMemBaseObject};
};

// A class's callbacks, and whether they are the class table's entry (which any other set replaces).
struct CallbackEntry
{
    ClassCallbacks callbacks;
    bool fromTable;
};

ClassRegistry* gRegistry = nullptr;
DynamicArray<CallbackEntry>* gCallbacks = nullptr;

ClassRegistry& Registry()
{
    if (gRegistry == nullptr)
        gRegistry = ZANTH_NEW(ClassRegistry, kMemBaseObject)();
    return *gRegistry;
}

// A bit past the end reads as 0, so a vector not sized yet, or a negative id turned into a huge
// size_t, needs no test at the call. SetBit has no such check: its caller sizes the vector first.
bool TestBit(const BitVector& bits, size_t bit) { return bit / 32 < bits.size() && ((bits[bit / 32] >> (bit % 32)) & 1); }
void SetBit(BitVector& bits, size_t bit, bool value)
{
    if (value)
        bits[bit / 32] |= 1u << (bit % 32);
    else
        bits[bit / 32] &= ~(1u << (bit % 32));
}
// Rounds up to whole words: 33 bits give (33 + 31) / 32 = 2 words, 32 bits give 1. Words added are
// 0.
void ResizeBits(BitVector& bits, size_t bitCount) { bits.resize((bitCount + 31) / 32, 0u); }
} // namespace

void ObjectRegistryCreate() { Registry(); }

void ObjectRegistryDestroy()
{
    ZANTH_DELETE(gRegistry, kMemBaseObject);
    gRegistry = nullptr;
}

namespace
{
void EnterClass(int classID, int baseClassID, const char* name, int size, ObjectFactory* factory, bool isAbstract,
                bool fromTable)
{
    ClassRegistry& registry = Registry();
    bool isTableRecord = TestBit(registry.tableRecords, size_t(classID));
    // A known id passes only when the class's own registration meets a table entry. A second
    // registration of its own, or a table entry for a known id, changes nothing.
    if (registry.classes.count(classID) != 0 && (fromTable || !isTableRecord))
        return;
    const ClassRecord* base = nullptr;
    // The base is looked up now and stored as a pointer, so it has to be entered first; otherwise
    // the base is null and the class counts as deriving from itself alone.
    if (baseClassID != -1)
        base = Object::FindClassRecord(baseClassID);
    // A table entry is replaced in place, so the records that name it as their base stay valid.
    ClassRecord& record = registry.classes[classID];
    // Must come before the record is overwritten: the old name is the key to remove, and the
    // class's own registration may bring a different one.
    if (isTableRecord)
        registry.names.erase(record.name);
    record = {base, factory, classID, name, size, isAbstract};
    registry.names[record.name] = classID;
    if (classID >= 0 && classID < kClassIDLimit)
    {
        // Sized once to the full limit. From then on a null slot means unregistered, as
        // FindClassRecord does not go on to the map for these ids.
        if (registry.byID.size() < size_t(kClassIDLimit))
            registry.byID.resize(size_t(kClassIDLimit), nullptr);
        registry.byID[size_t(classID)] = &record;
    }
    if (fromTable && classID < kClassIDLimit)
    {
        if (registry.tableRecords.size() < size_t(kClassIDLimit + 31) / 32)
            ResizeBits(registry.tableRecords, size_t(kClassIDLimit));
        SetBit(registry.tableRecords, size_t(classID), true);
    }
    else if (isTableRecord)
        SetBit(registry.tableRecords, size_t(classID), false);
}

bool HasAnyCallback(const ClassCallbacks& callbacks)
{
    return callbacks.registerClass || callbacks.initialize || callbacks.postInitialize || callbacks.cleanup;
}

void StoreCallbacks(int classID, const ClassCallbacks& callbacks, bool fromTable)
{
    if (classID < 0)
        return;
    if (gCallbacks == nullptr)
        gCallbacks = ZANTH_NEW(DynamicArray<CallbackEntry>, kMemBaseObject)(kMemBaseObject);
    // Slots are indexed by class id: id 5 in an empty table makes six. The filler has four null
    // callbacks, which HasAnyCallback takes for a free slot.
    if (gCallbacks->size() < size_t(classID) + 1)
        gCallbacks->resize(size_t(classID) + 1, CallbackEntry{});
    CallbackEntry& entry = (*gCallbacks)[classID];
    if (HasAnyCallback(entry.callbacks))
    {
        if (fromTable)
            return;
        if (!entry.fromTable)
        {
            EngineString message = Format("ClassID: %d is already registered. ClassID's have to be unique", classID);
            LogAtSite(ZANTH_LOG_SITE, kLogModeFatalErrorNoStackTrace, "%s", message.c_str());
        }
    }
    entry = {callbacks, fromTable};
}
} // namespace

void Object::RegisterClass(int classID, int baseClassID, const char* name, int size, ObjectFactory* factory,
                           bool isAbstract)
{
    EnterClass(classID, baseClassID, name, size, factory, isAbstract, false);
}

void Object::RegisterTableClass(int classID, int baseClassID, const char* name, bool isAbstract)
{
    EnterClass(classID, baseClassID, name, 0, nullptr, isAbstract, true);
}

void Object::RegisterClassCallbacks(int classID, ClassCallback* registerClass, ClassCallback* initialize,
                                    ClassCallback* postInitialize, ClassCallback* cleanup)
{
    StoreCallbacks(classID, {registerClass, initialize, postInitialize, cleanup}, false);
}

void Object::RegisterTableClassCallbacks(int classID, ClassCallback* registerClass)
{
    StoreCallbacks(classID, {registerClass, nullptr, nullptr, nullptr}, true);
}

bool Object::HasClassCallbacks(int classID)
{
    if (gCallbacks == nullptr || classID < 0 || size_t(classID) >= gCallbacks->size())
        return false;
    return HasAnyCallback((*gCallbacks)[classID].callbacks);
}

void Object::EnsureClassRegistered(int classID)
{
    if (FindClassRecord(classID) != nullptr)
        return;
    if (gCallbacks != nullptr && size_t(classID) < gCallbacks->size() && (*gCallbacks)[classID].callbacks.registerClass)
        (*gCallbacks)[classID].callbacks.registerClass();
    else
        RegisterClassFromTable(classID);
}

void Object::InitializeAllClasses()
{
    // The table may grow while register callbacks run, so it is re-read after each call.
    for (size_t i = 0; gCallbacks != nullptr && i < gCallbacks->size(); ++i)
        if (ClassCallback* callback = (*gCallbacks)[i].callbacks.registerClass)
            callback();

    ClassRegistry& registry = Registry();
    s_ClassIDLimit = 0;
    ResizeBits(registry.derivation, size_t(kClassIDLimit) * kClassIDLimit);
    ResizeBits(registry.registered, kClassIDLimit);
    for (int k = 0; k < kClassIDLimit; ++k)
    {
        const ClassRecord* derived = FindClassRecord(k);
        SetBit(registry.registered, size_t(k), derived != nullptr);
        if (derived == nullptr)
            continue;
        for (int l = 0; l < kClassIDLimit; ++l)
        {
            const ClassRecord* base = FindClassRecord(l);
            if (base == nullptr)
                continue;
            bool isAncestor = false;
            // The walk starts at the class itself, so each class derives from itself. For C with
            // base B and B with base A, row C gets the bits of C, B and A.
            for (const ClassRecord* walk = derived; walk != nullptr; walk = walk->base)
                if (walk == base)
                {
                    isAncestor = true;
                    break;
                }
            // One row of kClassIDLimit bits for each derived class, the same index IsDerivedFrom
            // computes. False is written too, so a second run clears bits left by the first.
            SetBit(registry.derivation, size_t(l) + size_t(kClassIDLimit) * size_t(k), isAncestor);
        }
    }
    // Taken after the resize, which may move the words. The limit is raised last because it is
    // what opens the matrix to IsDerivedFrom.
    s_DerivationBits = registry.derivation.data();
    s_ClassIDLimit = kClassIDLimit;
}

namespace
{
template<class Member>
void CallEach(Member member)
{
    // Size and entry are read anew on each pass, so a callback may record others: those with a
    // higher id still run in this round, those with a lower one do not.
    for (size_t i = 0; gCallbacks != nullptr && i < gCallbacks->size(); ++i)
        if (ClassCallback* callback = (*gCallbacks)[i].callbacks.*member)
            callback();
}
} // namespace

void Object::CallInitializeCallbacks() { CallEach(&ClassCallbacks::initialize); }
void Object::CallPostInitializeCallbacks() { CallEach(&ClassCallbacks::postInitialize); }

void Object::CallCleanupCallbacks()
{
    CallEach(&ClassCallbacks::cleanup);
    ZANTH_DELETE(gCallbacks, kMemBaseObject);
    gCallbacks = nullptr;
}

const ClassRecord* Object::FindClassRecord(int classID)
{
    if (gRegistry == nullptr)
        return nullptr;
    // A negative id turns into a huge size_t and falls through to the map, as do ids at or above
    // the limit and all look-ups made before byID is sized.
    if (size_t(classID) < gRegistry->byID.size())
        return gRegistry->byID[size_t(classID)];
    ClassMap::const_iterator it = gRegistry->classes.find(classID);
    return it == gRegistry->classes.end() ? nullptr : &it->second;
}

const char* Object::ClassIDToString(int classID)
{
    const ClassRecord* record = FindClassRecord(classID);
    return record ? record->name : "";
}

int Object::StringToClassID(const char* name)
{
    if (gRegistry == nullptr || name == nullptr)
        return -1;
    NameMap::const_iterator it = gRegistry->names.find(name);
    return it == gRegistry->names.end() ? -1 : it->second;
}

int Object::GetSuperClassID(int classID)
{
    const ClassRecord* record = FindClassRecord(classID);
    return record && record->base ? record->base->classID : 0;
}

bool Object::IsClassRegistered(int classID)
{
    // The limit is 0 until InitializeAllClasses has filled the matrix, so this gives false even
    // for a class that FindClassRecord already finds.
    return gRegistry != nullptr && classID >= 0 && classID < int(s_ClassIDLimit) &&
           TestBit(gRegistry->registered, size_t(classID));
}

void Object::FindAllDerivedClasses(int baseClassID, DynamicArray<int, alignof(int)>& out, bool onlyNonAbstract)
{
    if (gRegistry == nullptr)
        return;
    // The map's key order makes the result increasing. Before the matrix is built IsDerivedFrom is
    // false throughout, and nothing is appended.
    for (const auto& [classID, record] : gRegistry->classes)
    {
        if (!IsDerivedFrom(classID, baseClassID))
            continue;
        if (onlyNonAbstract && record.isAbstract)
            continue;
        out.push_back(classID);
    }
}
