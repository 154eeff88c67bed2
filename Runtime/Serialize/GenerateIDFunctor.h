#pragma once

#include <cstdint>

#include "Runtime/Serialize/TransferFlags.h"

// The object model's instance id (Object.h), as the streams pass it around.
typedef int32_t InstanceID;

// The visitor the remap stream calls for every persistent pointer it meets.
class GenerateIDFunctor
{
public:
    // The instance id to keep for a visited pointer, given the meta flags in force.
    virtual InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags metaFlags) = 0;
    virtual ~GenerateIDFunctor() = default;
};
