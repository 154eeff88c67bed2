#pragma once

#include <map>
#include <set>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/NamedObject.h"

// The asset that holds one procedural package, the push bookkeeping of the link in progress, and the
// linked binaries its clones share. Its class callbacks create and destroy the procedural material system.
class SubstanceArchive : public NamedObject
{
    ZANTH_DECLARE_OBJECT_CLASS(SubstanceArchive, NamedObject)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit SubstanceArchive(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~SubstanceArchive() override;

    static void PostInitializeClass();
    static void CleanupClass();

    const uint8_t* GetBufferData() const { return m_PackageData.data(); }
    size_t GetBufferSize() const { return m_PackageData.size(); }
    void SetPackageData(const void* data, size_t size);

    // Keeps a copy of a prototype's linked binary; false (with a warning) when one is kept already or
    // there is no memory.
    bool SaveLinkedBinaryData(const EngineString& prototype, const void* binary, size_t size);
    bool HasLinkedBinaryData(const EngineString& prototype) const;
    const void* GetLinkedBinaryData(const EngineString& prototype) const;

    // Bookkeeping of the link in progress.
    bool m_AssemblyPushed = false;
    std::set<EngineString> m_PushedPrototypes;

private:
    DynamicArray<uint8_t> m_PackageData;
    std::map<EngineString, void*> m_LinkedBinaries;
};
