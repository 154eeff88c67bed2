#pragma once

#include <cstdint>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/GameManager.h"

// Names of tags, of the 32 layers and of the sorting layers. The name tables are process-wide (they exist
// before any TagManager is loaded); the sorting layers live in the TagManager of context slot kTagManager.

enum
{
    kUntagged = 0,
    kFirstUserTag = 20000,
    kLastUserTag = 30000,
    kNumLayers = 32,
    kFirstUserLayer = 8,
};

// One sorting layer: its display name, the id scripts see (0 is the default layer) and the id that
// renderers and canvases store (0 also stands for the default).
struct SortingLayerEntry
{
    EngineString name;
    uint32_t userID = 0;
    uint32_t uniqueID = 0;

    static const char* GetTypeString() { return "SortingLayerEntry"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(userID, "userID");
        transfer.Transfer(uniqueID, "uniqueID");
        transfer.Align();
    }
};

class TagManager : public GlobalGameManager
{
    ZANTH_DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit TagManager(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~TagManager() override = default;

    bool HasOwnUnloadRule() const override { return true; }
    // Nothing; the one operation the tag manager adds.
    virtual void TagManagerChanged() {}

    // The sorting layers in drawing order, first drawn first.
    DynamicArray<SortingLayerEntry> m_SortingLayers;
    // Position in m_SortingLayers of the layer with userID 0; values are counted from it.
    int32_t m_DefaultSortingLayer = 0;
};

// Creates the three ordered tables and destroys them, emptying the layer names (the object model's
// start-up and shut-down).
void CreateTagManagerTables();
void DestroyTagManagerTables();

// Enters tag number and name in both tag tables; the first registration of a name or number stays.
void RegisterTag(uint32_t tag, const EngineString& name);
// Names a layer (0..31); the first registration of a name or an index stays.
void RegisterLayer(uint32_t index, const EngineString& name);
// The tag number of a name, or -1 (as uint32) when unknown; the name of a number, or empty.
uint32_t StringToTag(const EngineString& name);
const EngineString& TagToString(uint32_t tag);
// The layer of a name, -1 when unknown.
int NameToLayer(const EngineString& name);
// The name of a layer, empty when unnamed; an index of 32 or more (or negative) logs an error.
const EngineString& LayerToName(int index);
// Back to the built-in tags and layers, and the context's tag manager to the single default sorting layer.
void RegisterDefaultTagsAndLayers();
// Puts {"Default", 0, 0} at the front when no layer has userID 0.
void AddDefaultSortingLayerIfMissing(TagManager& manager);

// Sorting-layer look-ups through the tag manager of context slot kTagManager (0 when it or the entry is missing).
int GetSortingLayerValueFromUniqueID(uint32_t uniqueID);
uint32_t GetSortingLayerUserIDFromValue(int value);
uint32_t GetSortingLayerUniqueIDFromUserID(uint32_t userID);

// The tag manager of context slot kTagManager, or null.
TagManager* GetTagManagerPtr();
