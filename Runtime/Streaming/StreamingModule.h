#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The streaming module's descriptor: its class is AssetBundle; start-up prepares the web-stream
// loaders; every frame (phase StreamingUpdate) the loaders take the data that arrived; shut-down stops
// the listed loaders and frees the chunk pool, destroys the download cache (its scan joined) and frees
// the kept LZMA dictionary.
extern const EngineModule kStreamingModule;
