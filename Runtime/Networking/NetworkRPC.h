#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Networking/NetworkViewID.h"

class NetBitStream;

// The parameter kinds a remote call can carry, and one decoded value.
enum RPCParameterKind
{
    kRPCBool,
    kRPCByte,
    kRPCInt,
    kRPCFloat,
    kRPCString,
    kRPCNetworkPlayer,
    kRPCViewID,
    kRPCVector3,
    kRPCQuaternion,
    kRPCMessageInfo,
    kRPCArray,
    kRPCStringArray,
    kRPCUnsupported,
};

struct RPCArgument
{
    RPCParameterKind kind = kRPCUnsupported;
    bool boolean = false;
    int32_t integer = 0;
    float number = 0;
    std::string text;
    bool textValid = false;
    NetworkViewID viewID;
    Vector3f vector{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
    uint32_t arrayCount = 0;
    std::vector<uint8_t> arrayBytes;
    std::vector<std::string> texts;
};

// Reads one argument of the kind (arrays: an int32 count then count x elementSize raw bytes; arrays of
// strings: an int32 count then that many compressed strings; counts checked against what is left).
// False when the data runs out.
bool ReadRPCArgument(NetBitStream& stream, RPCParameterKind kind, int elementSize, RPCArgument& out);
// Writes one argument the way ReadRPCArgument reads it.
void WriteRPCArgument(NetBitStream& stream, const RPCArgument& argument, int elementSize = 0);

// RPC mode bits: the target in bits 0 and 1 (0 server, 1 others, 2 all, 3 one player), bit 2 buffered.
enum RPCMode
{
    kRPCServer = 0,
    kRPCOthers = 1,
    kRPCAll = 2,
    kRPCPlayer = 3,
    kRPCBuffered = 4,
};
