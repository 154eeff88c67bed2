#pragma once

// The fixed table of every class id the file format knows: id, name, base class and abstract flag.
// Classes that are not built yet register from this table (no factory, size 0) so that their ids,
// names and derivations are known; a class that is built registers itself with its factory instead.
struct ClassTableEntry
{
    int classID;
    const char* name;
    int baseClassID; // -1 for Object
    bool isAbstract;
};

// Number of ids in the table.
inline constexpr int kClassTableSize = 158;

// The table in increasing id order, and its length.
const ClassTableEntry* GetClassTable();
int GetClassTableSize();
// The entry of an id, or null.
const ClassTableEntry* FindClassTableEntry(int classID);

// Registers the class of a table entry (its base first) without a factory.
void RegisterClassFromTable(int classID);

// A register callback for the class callback table that registers one id from the table.
template<int ID>
void RegisterTableClass()
{
    RegisterClassFromTable(ID);
}
