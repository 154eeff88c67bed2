#pragma once

#include <cstdint>

// The player's few uses of the script runtime, through the script access layer and behind plain
// pointers so that the engine-object side need not see the layer's types.

// Starts the script runtime once per process, before the engine's modules start (the engine API's
// start-up fills the runtime's image): the folder "Managed" of the application's data folder is its
// configuration and data folder, with one empty argument. False, with "   Tranzic intialization failed"
// printed, when it cannot start.
bool StartPlayerScriptingRuntime();

// The runtime's domain, handed to threads that attach.
void* GetPlayerScriptingDomain();
// Counted attachment of the calling thread (its id); 0 when it could not attach.
uint64_t AttachPlayerThreadToScripting(void* domain);
void DetachPlayerThreadFromScripting();
// A full collection of the script heap, when the runtime runs.
void CollectScriptHeap();
// Walks every script object reachable from the statics and from the given script objects, reporting
// the instance id of each wrapper of an engine object it finds (the wrapper class of class id 0),
// in batches of at most limit. Nothing when no script manager is loaded.
void WalkScriptReferencedInstanceIDs(void* const* roots, int rootCount, int limit,
                                     void (*found)(int32_t instanceID, void* userData), void* userData);
