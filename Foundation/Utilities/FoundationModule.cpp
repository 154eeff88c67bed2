/*
 * Ties the common string table and the pool allocator list to one module descriptor, whose
 * shut-down undoes the two start-up steps in reverse order.
 */
#include "Foundation/Utilities/FoundationModule.h"

#include "Foundation/Utilities/ConstantString.h"
#include "Foundation/Utilities/PoolAllocator.h"

namespace
{
void StartupFoundation()
{
    CommonStringTable::Initialize();
    CreatePoolAllocatorList();
}

void ShutdownFoundation()
{
    DestroyPoolAllocatorList();
    CommonStringTable::Cleanup();
}
} // namespace

const EngineModule kFoundationModule = {.name = "Foundation", .startup = &StartupFoundation,
                                        .shutdown = &ShutdownFoundation};
