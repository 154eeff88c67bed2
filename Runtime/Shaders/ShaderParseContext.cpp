#include "Runtime/Shaders/ShaderParseContext.h"

#include "Foundation/Memory/MemoryManager.h"

ShaderParseContext& GetShaderParseContext()
{
    // Made on first use and kept to process exit, so no static destructor runs after the memory manager.
    static ShaderParseContext* context = ZANTH_NEW(ShaderParseContext, kMemShader)();
    return *context;
}
