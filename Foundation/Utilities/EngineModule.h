#pragma once

#include <span>

// A module's one way into the engine. Each module defines one descriptor (`extern const EngineModule
// kXxxModule;` in its `XxxModule.h`), written with field names, and a program starts the engine from one
// ordered list of the modules it links: the player from its module list, a test from the modules it
// needs. Nothing else names a module for start-up.
//
//   const FrameWork kStreamingFrameWork[] = {{FramePhase::kStreamingUpdate, &WebStreamLoader::UpdateAll}};
//   const EngineModule kStreamingModule = {.name = "Streaming", .registerClasses = &RegisterStreamingClasses,
//                                          .startup = &StartupStreaming, .shutdown = &ShutdownStreaming,
//                                          .frameWork = kStreamingFrameWork};
//
// Order of the steps over a process, for the modules of the list:
//   startup            in list order, when the process is set up (memory and main thread exist)
//   registerClasses    in list order, inside class registration (after the core classes)
//   registerInternalCalls in list order, when the script runtime starts
//   frameWork          every frame, at the named phase it gives, modules in list order within a phase
//   shutdown           in reverse list order, when the process shuts down
// A member left out is null (or the work list empty).

// The named points of the frame where modules do work (FramePhase.h). The player loop defines where
// each one runs.
enum class FramePhase : int;

struct FrameWork
{
    FramePhase phase;
    void (*work)();
};

struct EngineModule
{
    const char* name = "";
    void (*registerClasses)() = nullptr;
    void (*registerInternalCalls)() = nullptr;
    void (*startup)() = nullptr;
    void (*shutdown)() = nullptr;
    std::span<const FrameWork> frameWork = {};
};
