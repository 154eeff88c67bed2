/*
 * Maps tags and layers between names and numbers in process-wide tables, and looks up sorting
 * layers in the tag manager object of the context. Reading a TagManager resets the tables to the
 * built-in entries and then registers the stored ones; as the first registration of a key stays,
 * built-ins win over stored duplicates. Writing takes tag and layer names from the tables, not
 * from the object being written, while sorting layers come from the object itself. The tag and
 * layer functions that use the maps create them on demand, so they can be called before start-up
 * has done so.
 */
#include "Runtime/ObjectModel/TagManager.h"

#include <cstdio>
#include <map>
#include <vector>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// The allocator's pair must have a const key, because std::map requires its allocator to match its
// value type exactly.
template<class K, class V>
using TagMap = std::map<K, V, std::less<K>, StlAllocator<std::pair<const K, V>, kMemBaseObject>>;

typedef TagMap<uint32_t, EngineString> TagToStringMap;
typedef TagMap<EngineString, uint32_t> StringToTagMap; // byte-wise, case-sensitive
typedef TagMap<EngineString, int> StringToLayerMap;

// The three maps are created and destroyed together, so testing gTagNames alone tells whether all
// of them exist.
TagToStringMap* gTagNames = nullptr;
StringToTagMap* gTagNumbers = nullptr;
StringToLayerMap* gLayerNumbers = nullptr;
EngineString gLayerNames[kNumLayers];
// Returned by reference for unknown tags and bad layer indices, so it must stay empty.
EngineString gEmptyName;

// The tables normally come from the start-up callback; a caller before it gets them made at once.
void EnsureTables()
{
    if (gTagNames == nullptr)
        CreateTagManagerTables();
}

int TagManagerContextID()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kTagManager);
    return manager != nullptr ? manager->GetInstanceID() : 0;
}

// Indexed by tag number; number 4 has no name, and a null entry must not be passed to RegisterTag.
const char* const kBuiltinTags[] = {"Untagged", "Respawn", "Finish", "EditorOnly", nullptr, "MainCamera", "Player",
                                    "GameController"};
} // namespace

void CreateTagManagerTables()
{
    // Maps already made by an early caller are kept, along with the names registered in them.
    if (gTagNames != nullptr)
        return;
    gTagNames = ZANTH_NEW(TagToStringMap, kMemBaseObject)();
    gTagNumbers = ZANTH_NEW(StringToTagMap, kMemBaseObject)();
    gLayerNumbers = ZANTH_NEW(StringToLayerMap, kMemBaseObject)();
}

void DestroyTagManagerTables()
{
    ZANTH_DELETE(gTagNames, kMemBaseObject);
    ZANTH_DELETE(gTagNumbers, kMemBaseObject);
    ZANTH_DELETE(gLayerNumbers, kMemBaseObject);
    gTagNames = nullptr;
    gTagNumbers = nullptr;
    gLayerNumbers = nullptr;
    // Swapping with a temporary hands each name's storage to an object that dies at once, while
    // clear() could keep the buffer.
    for (EngineString& name : gLayerNames)
        EngineString().swap(name);
}

void RegisterTag(uint32_t tag, const EngineString& name)
{
    EnsureTables();
    // The two inserts are independent. Registering 20001 as "Player" leaves "Player" mapped to 6
    // but still names 20001 "Player". An empty name is entered too, by the first tag that has one;
    // later empty names are dropped without a message.
    if (!gTagNumbers->insert(std::make_pair(name, tag)).second && !name.empty())
        ZANTH_LOG_INFO_FOR(TagManagerContextID(), "Default GameObject Tag: %s already registered", name.c_str());
    if (!gTagNames->insert(std::make_pair(tag, name)).second)
        ZANTH_LOG_INFO_FOR(TagManagerContextID(), "Default GameObject Tag for name: %s already registered", name.c_str());
}

void RegisterLayer(uint32_t index, const EngineString& name)
{
    EnsureTables();
    if (index >= uint32_t(kNumLayers))
        return;
    // The name is entered even if the index is already named: registering 5 as "HUD" after "UI"
    // makes NameToLayer("HUD") give 5 while LayerToName(5) still gives "UI".
    if (!gLayerNumbers->insert(std::make_pair(name, int(index))).second && !name.empty())
        ZANTH_LOG_INFO_FOR(TagManagerContextID(), "Default GameObject BitMask: %s already registered", name.c_str());
    if (!gLayerNames[index].empty())
        ZANTH_LOG_INFO_FOR(TagManagerContextID(), "Default GameObject BitMask for name: %s already registered", name.c_str());
    else
        gLayerNames[index] = name;
}

uint32_t StringToTag(const EngineString& name)
{
    EnsureTables();
    StringToTagMap::const_iterator found = gTagNumbers->find(name);
    return found != gTagNumbers->end() ? found->second : uint32_t(-1);
}

const EngineString& TagToString(uint32_t tag)
{
    EnsureTables();
    TagToStringMap::const_iterator found = gTagNames->find(tag);
    // The reference points into the map and is valid only until the tables are cleared or
    // destroyed, which reading a TagManager also does.
    return found != gTagNames->end() ? found->second : gEmptyName;
}

int NameToLayer(const EngineString& name)
{
    EnsureTables();
    StringToLayerMap::const_iterator found = gLayerNumbers->find(name);
    return found != gLayerNumbers->end() ? found->second : -1;
}

const EngineString& LayerToName(int index)
{
    // The unsigned cast turns negative indices into huge values, so one comparison covers both
    // ends of the range.
    if (uint32_t(index) >= uint32_t(kNumLayers))
    {
        LogErrorAt(171, "Layer index out of bounds");
        return gEmptyName;
    }
    return gLayerNames[index];
}

void RegisterDefaultTagsAndLayers()
{
    EnsureTables();
    gTagNames->clear();
    gTagNumbers->clear();
    gLayerNumbers->clear();
    for (EngineString& name : gLayerNames)
        name.clear();

    // Without a manager in the context only the tables are reset. The new entry keeps its zero
    // ids, which make it the default layer.
    if (TagManager* manager = GetTagManagerPtr())
    {
        manager->m_SortingLayers.clear();
        SortingLayerEntry entry;
        entry.name = "Default";
        manager->m_SortingLayers.push_back(entry);
        manager->m_DefaultSortingLayer = 0;
    }

    for (uint32_t tag : {0u, 1u, 2u, 3u, 5u, 7u, 6u})
        RegisterTag(tag, kBuiltinTags[tag]);
    RegisterLayer(0, "Default");
    RegisterLayer(1, "TransparentFX");
    RegisterLayer(2, "Ignore Raycast");
    RegisterLayer(4, "Water");
    RegisterLayer(5, "UI");
}

void AddDefaultSortingLayerIfMissing(TagManager& manager)
{
    // When a default layer exists, m_DefaultSortingLayer is left alone, so a caller that has
    // replaced the list must find the position itself.
    for (const SortingLayerEntry& entry : manager.m_SortingLayers)
        if (entry.userID == 0)
            return;
    SortingLayerEntry entry;
    entry.name = "Default";
    manager.m_SortingLayers.insert(manager.m_SortingLayers.begin(), entry);
    manager.m_DefaultSortingLayer = 0;
}

TagManager* GetTagManagerPtr()
{
    // The cast is unchecked: slot kTagManager must hold a TagManager or null.
    return static_cast<TagManager*>(GetManagerPtrFromContext(ManagerContext::kTagManager));
}

int GetSortingLayerValueFromUniqueID(uint32_t uniqueID)
{
    TagManager* manager = GetTagManagerPtr();
    if (uniqueID == 0 || manager == nullptr)
        return 0;
    // Values are relative to the default layer: with the default at position 2, the layer at
    // position 0 has value -2 and the one at 3 has value 1. An unknown id gives 0, the same as the
    // default layer.
    for (size_t i = 0; i < manager->m_SortingLayers.size(); ++i)
        if (manager->m_SortingLayers[i].uniqueID == uniqueID)
            return int(i) - manager->m_DefaultSortingLayer;
    return 0;
}

uint32_t GetSortingLayerUserIDFromValue(int value)
{
    TagManager* manager = GetTagManagerPtr();
    if (manager == nullptr)
        return 0;
    // Reverses the subtraction above: value -2 with the default at position 2 gives position 0.
    // Positions outside the list fall back to 0, the default layer's id.
    int position = value + manager->m_DefaultSortingLayer;
    if (position < 0 || size_t(position) >= manager->m_SortingLayers.size())
        return 0;
    return manager->m_SortingLayers[position].userID;
}

uint32_t GetSortingLayerUniqueIDFromUserID(uint32_t userID)
{
    TagManager* manager = GetTagManagerPtr();
    if (manager == nullptr)
        return 0;
    for (const SortingLayerEntry& entry : manager->m_SortingLayers)
        if (entry.userID == userID)
            return entry.uniqueID;
    return 0;
}

void TagManager::RegisterClass() { RegisterObjectClass<TagManager>(kConcreteClass); }

TagManager::TagManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_SortingLayers(label)
{
}

namespace
{
// "Builtin Layer %d" for layers 0 to 7, "User Layer %d" for 8 to 31.
void LayerFieldName(int index, char (&name)[32])
{
    // The number is not rebased, so the first user layer is "User Layer 8". The longest name has
    // 15 characters and fits the buffer.
    std::snprintf(name, sizeof(name), index < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", index);
}
} // namespace

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    typedef std::vector<EngineString, StlAllocator<EngineString, kMemTempAlloc>> NameList;
    char fieldName[32];

    if constexpr (TransferFunction::kIsReading)
    {
        // Has to run before any stored name is registered, otherwise a stored tag called "Player"
        // would take that name from built-in tag 6.
        RegisterDefaultTagsAndLayers();
        NameList tags;
        transfer.Transfer(tags, "tags", 0x800);
        // A tag's number comes from its position: entry 0 becomes 20000, entry 1 becomes 20001.
        for (size_t i = 0; i < tags.size(); ++i)
            RegisterTag(uint32_t(kFirstUserTag + i), tags[i]);
        for (int layer = 0; layer < kNumLayers; ++layer)
        {
            EngineString name;
            LayerFieldName(layer, fieldName);
            // Built-in layers are read as well, though their value is dropped, so that the stream
            // moves past the field.
            transfer.Transfer(name, fieldName, layer < kFirstUserLayer ? 0x10 : 0);
            // The built-in names stay whatever the data says.
            if (layer >= kFirstUserLayer)
                RegisterLayer(uint32_t(layer), name);
        }
        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
        AddDefaultSortingLayerIfMissing(*this);
        // The stored list may have its default layer anywhere, so the position is searched for
        // again; it is not stored itself.
        m_DefaultSortingLayer = 0;
        for (size_t i = 0; i < m_SortingLayers.size(); ++i)
            if (m_SortingLayers[i].userID == 0)
            {
                m_DefaultSortingLayer = int32_t(i);
                break;
            }
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        EnsureTables();
        NameList tags;
        // Only names are stored, so a gap in the numbers closes on the next read: 20000 and 20002
        // come back as 20000 and 20001.
        for (TagToStringMap::const_iterator it = gTagNames->lower_bound(kFirstUserTag);
             it != gTagNames->end() && it->first <= uint32_t(kLastUserTag); ++it)
            tags.push_back(it->second);
        // The written list always ends with an empty name.
        if (tags.empty() || !tags.back().empty())
            tags.push_back(EngineString());
        // The empty tail does not grow with each round trip: {"A", ""} is read as tags 20000 and
        // 20001, and the next write finds its last name already empty.
        transfer.Transfer(tags, "tags", 0x800);
        for (int layer = 0; layer < kNumLayers; ++layer)
        {
            EngineString name = LayerToName(layer);
            LayerFieldName(layer, fieldName);
            transfer.Transfer(name, fieldName, layer < kFirstUserLayer ? 0x10 : 0);
        }
        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    }
    else if constexpr (TransferFunction::kIsTypeTreeTransfer)
    {
        // Empty values are enough to describe the layout, but field order, names and flags must
        // match the reading and writing branches.
        NameList tags;
        transfer.Transfer(tags, "tags", 0x800);
        for (int layer = 0; layer < kNumLayers; ++layer)
        {
            EngineString name;
            LayerFieldName(layer, fieldName);
            transfer.Transfer(name, fieldName, layer < kFirstUserLayer ? 0x10 : 0);
        }
        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    }
    // No object references: the remap pass visits nothing.
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(TagManager)
