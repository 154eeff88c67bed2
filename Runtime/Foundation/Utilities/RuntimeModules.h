#pragma once

// An optional engine module's two registration steps: its classes (inside class registration, after the
// core classes and before the class table fills the ids left over; with an argument passed through) and
// its internal calls (during script start-up). Either may be null.
struct RuntimeModule
{
    void (*registerClasses)(void* argument);
    void (*registerInternalCalls)();
};

// Appends a module to the table (ten entries; more are refused with an error).
void RegisterRuntimeModule(const RuntimeModule& module);
// Fills the table by running the installed registrar (which calls each module's registration).
void RegisterAllRuntimeModules();
// The engine installs the function that registers every module it links, in their fixed order.
void SetRuntimeModuleRegistrar(void (*registrar)());
// Fills the table on first use, then runs every module's class registration in table order.
void RegisterModuleClasses(void* argument);
// Fills the table on first use, then runs every module's internal-call registration in table order.
void RegisterModuleInternalCalls();

int GetRuntimeModuleCount();
// Empties the table (tests only).
void ResetRuntimeModulesForTests();
