/*
 * Keeps a linked list of native member records that fill themselves in during static
 * initialization, and replays it on request. A class's registration walks it to add methods to its
 * builder, and the module's internal call registration walks it to register the natives by name.
 * Both pick out a class's records by the address of its owner tag.
 */
#include "Platform/ScriptRuntime/NativeMembers.h"

#include <cstring>

#include "Foundation/Logging/LogAssert.h"

namespace Script
{
namespace
{
// Constant-initialized, so records made by any file's static initialisers find them ready.
NativeMemberRecord* g_FirstRecord = nullptr;
// Kept so that appending needs no walk through the list.
NativeMemberRecord* g_LastRecord = nullptr;

// Whether the record's name is "<namespace>.<class>::..." of the class being registered.
bool NamesClass(const NativeMemberRecord& record, const Class& klass)
{
    const char* name = record.name;
    size_t nameSpaceLength = klass.nameSpace != nullptr ? std::strlen(klass.nameSpace) : 0;
    if (nameSpaceLength != 0)
    {
        if (std::strncmp(name, klass.nameSpace, nameSpaceLength) != 0 || name[nameSpaceLength] != '.')
            return false;
        name += nameSpaceLength + 1;
    }
    // The "::" must follow directly, so class Mesh does not accept a record named
    // "ZanthEngine.MeshFilter::get_mesh".
    size_t classLength = klass.name != nullptr ? std::strlen(klass.name) : 0;
    return std::strncmp(name, klass.name != nullptr ? klass.name : "", classLength) == 0 &&
           std::strncmp(name + classLength, "::", 2) == 0;
}
} // namespace

// Links the object itself into the list, so a record must stay at its address for as long as the
// list is used.
NativeMemberRecord::NativeMemberRecord(const void* owner_, const char* name_, const char* member_,
                                       void (*addMethod_)(void*), InternalCallFunction native_,
                                       const InternalCallType* nativeType_)
    : owner(owner_), name(name_), member(member_), addMethod(addMethod_), native(native_), nativeType(nativeType_)
{
    // Appended, so a class's methods keep the order of its lines.
    if (g_LastRecord != nullptr)
        g_LastRecord->next = this;
    else
        g_FirstRecord = this;
    g_LastRecord = this;
}

namespace Detail
{
void AddNativeMethods(const void* owner, Class* klass, void* builder)
{
    for (NativeMemberRecord* record = g_FirstRecord; record != nullptr; record = record->next)
    {
        if (record->owner != owner)
            continue;
        // A mismatch is only logged; the method is still added, since the owner tag decides.
        if (!NamesClass(*record, *klass))
            ZANTH_LOG_ERROR("Script class %s.%s: the native member '%s' is named for another class", klass->nameSpace,
                            klass->name, record->name);
        record->addMethod(builder);
    }
}

// Records without a native are skipped, as another module registers those under the same name.
void RegisterNativeMembers(const void* owner)
{
    for (NativeMemberRecord* record = g_FirstRecord; record != nullptr; record = record->next)
        if (record->owner == owner && record->native != nullptr)
            RegisterInternalCall(record->name, record->native, *record->nativeType);
}
} // namespace Detail
} // namespace Script
