/*
 * Checks the class list at compile time and lets callers look up its entries by id or register a
 * class from its entry. Registration takes the id, base, name and abstract flag from the constant
 * table and passes them to Object's registry.
 */
#include "Runtime/ObjectModel/ClassTable.h"

#include "Runtime/ObjectModel/Object.h"

namespace
{
constexpr bool IdsIncreaseAndBasesAreKnown()
{
    for (int i = 0; i < kClassTableSize; ++i)
    {
        const ClassTableEntry& entry = ClassListDetail::kTable[i];
        // Equal ids fail too, so the check also rules out duplicates: 4 after 4 stops the build
        // just as 2 after 4 does.
        if (i > 0 && entry.classID <= ClassListDetail::kTable[i - 1].classID)
            return false;
        if (entry.baseClassID != -1 && ClassTableBaseID(entry.baseClassID) == -2)
            return false;
    }
    return true;
}
static_assert(IdsIncreaseAndBasesAreKnown(), "the class list must be in increasing id order");
} // namespace

const ClassTableEntry* GetClassTable() { return ClassListDetail::kTable; }
int GetClassTableSize() { return kClassTableSize; }

const ClassTableEntry* FindClassTableEntry(int classID)
{
    for (const ClassTableEntry& entry : ClassListDetail::kTable)
        if (entry.classID == classID)
            return &entry;
    return nullptr;
}

void RegisterClassFromTable(int classID)
{
    const ClassTableEntry* entry = FindClassTableEntry(classID);
    if (entry == nullptr || Object::FindClassRecord(classID) != nullptr)
        return;
    // The root's base is -1, so this step is skipped for it.
    if (entry->baseClassID >= 0)
        Object::EnsureClassRegistered(entry->baseClassID);
    Object::RegisterTableClass(entry->classID, entry->baseClassID, entry->name, entry->isAbstract);
}
