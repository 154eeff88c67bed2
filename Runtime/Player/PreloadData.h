#pragma once

#include <vector>

#include "Foundation/Memory/StlAllocator.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/PPtr.h"

// The list of assets a level needs, stored at local id 1 of the level's shared-assets file; the level
// loader reads them in one batch before the level.
class PreloadData : public NamedObject
{
    ZANTH_DECLARE_OBJECT_CLASS(PreloadData, NamedObject)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit PreloadData(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    // The unused-asset collection keeps it without following its list.
    bool HasOwnUnloadRule() const override { return true; }

    std::vector<PPtr<Object>, StlAllocator<PPtr<Object>, kMemSerialization>> m_Assets;
};
