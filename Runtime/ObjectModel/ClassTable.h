#pragma once

#include <iterator>

#include "Runtime/ObjectModel/ClassIDs.h"

// The fixed table of every class id the file format knows: id, name, base class and abstract flag,
// made from the class list. Classes that are not built yet register from this table (no factory,
// size 0) so that their ids, names and derivations are known; a class that is built registers itself
// with its factory instead, which replaces its table entry.
struct ClassTableEntry
{
    int classID;
    const char* name;
    int baseClassID; // -1 for Object
    bool isAbstract;
};

namespace ClassListDetail
{
// The names a list entry gives for its base and its kind.
namespace Base
{
inline constexpr int None = -1;
#define ZANTH_CLASS_BASE_NAME(id, name, base, kind) inline constexpr int name = id;
ZANTH_CLASS_LIST(ZANTH_CLASS_BASE_NAME)
#undef ZANTH_CLASS_BASE_NAME
} // namespace Base
namespace Kind
{
inline constexpr bool Abstract = true;
inline constexpr bool Concrete = false;
} // namespace Kind

#define ZANTH_CLASS_TABLE_ENTRY(id, name, base, kind) {id, #name, Base::base, Kind::kind},
inline constexpr ClassTableEntry kTable[] = {ZANTH_CLASS_LIST(ZANTH_CLASS_TABLE_ENTRY)};
#undef ZANTH_CLASS_TABLE_ENTRY
} // namespace ClassListDetail

// Number of ids in the table.
inline constexpr int kClassTableSize = int(std::size(ClassListDetail::kTable));

// The table in increasing id order, and its length.
const ClassTableEntry* GetClassTable();
int GetClassTableSize();
// The entry of an id, or null.
const ClassTableEntry* FindClassTableEntry(int classID);

// The table's base of an id at compile time: -1 for Object, -2 for an id the table does not know.
constexpr int ClassTableBaseID(int classID)
{
    for (const ClassTableEntry& entry : ClassListDetail::kTable)
        if (entry.classID == classID)
            return entry.baseClassID;
    return -2;
}

// Registers the class of a table entry (its base first) without a factory.
void RegisterClassFromTable(int classID);
