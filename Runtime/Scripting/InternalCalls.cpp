#include "Runtime/Scripting/InternalCalls.h"

#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Runtime/Scripting/ApplicationBindings.h"
#include "Runtime/Scripting/MathBindings.h"

namespace
{
// One stub per internal call, each a single RegisterInternalCall, added here in the driver's order as
// the binding modules arrive.
typedef void (*RegistrationStub)();
const RegistrationStub kRegistrationStubs[] = {
    &RegisterBoundsBindings,
    &RegisterDebugBindings,
    &RegisterMathfBindings,
    &RegisterMatrix4x4Bindings,
    &RegisterPlayerPrefsBindings,
    &RegisterQuaternionBindings,
    &RegisterRandomBindings,
    &RegisterSystemInfoBindings,
};
} // namespace

void RegisterAllInternalCalls()
{
    for (RegistrationStub stub : kRegistrationStubs)
        if (stub != nullptr)
            stub();
    RegisterEngineModuleInternalCalls();
}
