#pragma once

// ZanthEngine.ZanthException: the engine API's exception. Native code raises it with a formatted
// message; managed members raise it when an operation is not possible yet.

#include <cstdint>

#include "Platform/ScriptRuntime/Exception.h"

namespace ZanthEngine
{
struct ZanthException : System::Exception
{
    static constexpr int32_t Result = int32_t(0x80004003);
    System::String* zanthStackTrace; // kept for the layout; nothing sets or reads it

    void Ctor();
    void Ctor(System::String* message);
    void Ctor(System::String* message, System::Exception* innerException);
};
} // namespace ZanthEngine
