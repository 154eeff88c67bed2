/*
 * Hands the common string table's and the pool list's callbacks over for registration, with a
 * static flag that makes repeat calls harmless.
 */
#include "Runtime/Foundation/Utilities/FoundationModule.h"

#include "Runtime/Foundation/Utilities/ConstantString.h"
#include "Runtime/Foundation/Utilities/PoolAllocator.h"

void RegisterFoundationModule()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    CommonStringTable::RegisterCallbacks();
    RegisterPoolAllocatorCallbacks();
}
