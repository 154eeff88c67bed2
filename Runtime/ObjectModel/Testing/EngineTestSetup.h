#pragma once

// Test and benchmark helper: starts the engine from a module list the way the player does (memory of
// the main thread, every module's start-up in list order), then the classes in the player's order:
// the core classes and each listed module's classes, the class tree, the message identifiers, the
// classes' initialize and post-initialize steps, and the message handler tables. A test's own classes come in as a module of the list with a registerClasses step.
// Idempotent: only the first call of a process starts anything.

#include "Foundation/Testing/MemoryTestSetup.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"

inline void StartEngineForTests(const EngineModule* const* modules, int count)
{
    static const bool started = [&] {
        EnsureEngineMemoryInitialized();
        StartEngineModules(modules, count);
        RegisterAllClasses();
        Object::InitializeAllClasses();
        GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeCallbacks();
        Object::CallPostInitializeCallbacks();
        GameObject::InitializeMessageHandlers();
        return true;
    }();
    (void)started;
}

template<int Count>
void StartEngineForTests(const EngineModule* const (&modules)[Count])
{
    StartEngineForTests(modules, Count);
}
