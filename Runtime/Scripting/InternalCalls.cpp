#include "Runtime/Scripting/InternalCalls.h"

#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Runtime/Foundation/Utilities/DynamicArray.h"

namespace
{
// One stub per internal call, each a single RegisterInternalCall, added here in the driver's order as
// the binding modules arrive.
typedef void (*RegistrationStub)();
const RegistrationStub kRegistrationStubs[] = {nullptr};

DynamicArray<ModuleInternalCallRegistration>& ModuleRegistrations()
{
    static DynamicArray<ModuleInternalCallRegistration> registrations(kMemScriptingNativeRuntime);
    return registrations;
}
} // namespace

void RegisterInternalCall(const char* name, const void* function)
{
    Script::RegisterInternalCall(name, function);
}

void RegisterAllInternalCalls()
{
    for (RegistrationStub stub : kRegistrationStubs)
        if (stub != nullptr)
            stub();
}

void AddModuleInternalCallRegistration(ModuleInternalCallRegistration registration)
{
    if (registration != nullptr)
        ModuleRegistrations().push_back(registration);
}

void RegisterModuleInternalCalls()
{
    for (ModuleInternalCallRegistration registration : ModuleRegistrations())
        registration();
}
