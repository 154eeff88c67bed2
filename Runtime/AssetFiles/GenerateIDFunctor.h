#pragma once

#include "Runtime/AssetFiles/TransferFlags.h"
#include "Runtime/ObjectModel/Object.h"

// The visitor the remap stream calls for every persistent pointer it meets.
class GenerateIDFunctor
{
public:
    // The instance id to keep for a visited pointer, given the meta flags in force.
    virtual InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags metaFlags) = 0;
    virtual ~GenerateIDFunctor() = default;
};
