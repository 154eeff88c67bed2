/*
 * Keeps the bytes of a procedural package as asset data and owns one linked binary per prototype
 * until the archive is destroyed. Only the package bytes are serialized; linked binaries live in
 * memory alone. The class callbacks also tie the lifetime of the global procedural material system
 * to this class.
 */
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"

#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/Serialize/ObjectTransfer.h"

void SubstanceArchive::RegisterClass() { RegisterObjectClass<SubstanceArchive>(false); }

void SubstanceArchive::PostInitializeClass()
{
    if (GetSubstanceSystem() == nullptr)
        SetSubstanceSystem(new SubstanceSystem);
}

void SubstanceArchive::CleanupClass()
{
    SubstanceSystem* system = GetSubstanceSystem();
    // The global is cleared before the delete, so code that asks for the system during its
    // destruction gets null; the destructor below checks for that.
    SetSubstanceSystem(nullptr);
    delete system;
}

SubstanceArchive::SubstanceArchive(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_PackageData(kMemDynamicArray)
{
}

SubstanceArchive::~SubstanceArchive()
{
    // Removing may wait for the worker, which may need the object lock held by the destroyer.
    if (SubstanceSystem* system = GetSubstanceSystem())
    {
        UnlockObjectCreation();
        system->RemoveArchive(this);
        LockObjectCreation();
    }
    // Freed only after the system has let go of the archive, since the binaries are handed out as
    // plain pointers.
    for (auto& [name, binary] : m_LinkedBinaries)
        ZANTH_FREE(kMemSubstance, binary);
    m_LinkedBinaries.clear();
    m_PushedPrototypes.clear();
}

void SubstanceArchive::SetPackageData(const void* data, size_t size)
{
    m_PackageData.resize_uninitialized(size);
    // An empty package may come with a null pointer, which memcpy does not accept even for zero
    // bytes.
    if (size)
        std::memcpy(m_PackageData.data(), data, size);
}

bool SubstanceArchive::SaveLinkedBinaryData(const EngineString& prototype, const void* binary, size_t size)
{
    if (m_LinkedBinaries.count(prototype))
    {
        ZANTH_LOG_WARNING("Trying to save linked substance data to a package that already has it");
        return false;
    }
    // The option makes a failed allocation return null, so running out of memory ends in a warning
    // and false.
    void* copy = AllocateWithLabel(size, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (copy == nullptr)
    {
        ZANTH_LOG_WARNING("Could not allocate memory for a Substance package linked data");
        return false;
    }
    std::memcpy(copy, binary, size);
    // The map now owns the copy, and the caller keeps its own buffer.
    m_LinkedBinaries[prototype] = copy;
    return true;
}

bool SubstanceArchive::HasLinkedBinaryData(const EngineString& prototype) const { return m_LinkedBinaries.count(prototype) != 0; }

const void* SubstanceArchive::GetLinkedBinaryData(const EngineString& prototype) const
{
    auto it = m_LinkedBinaries.find(prototype);
    // The pointer is borrowed and valid only while the archive lives; the binary's size is not
    // kept.
    return it == m_LinkedBinaries.end() ? nullptr : it->second;
}

template<class TransferFunction>
void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A remapping pass is concerned with object references, and raw package bytes hold none.
    if constexpr (!TransferFunction::kIsRemapping)
    {
        transfer.Transfer(m_PackageData, "m_PackageData");
        transfer.Align();
    }
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(SubstanceArchive)
