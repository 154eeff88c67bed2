#pragma once

// Registers the module's start-up and shut-down with the start-up registry: start-up prepares the
// web-stream loaders; shut-down stops the listed loaders and frees the chunk pool, destroys the download
// cache (its scan joined) and frees the kept LZMA dictionary.
void RegisterStreamingModule();

// The module's class step (a RuntimeModule's registerClasses, run during RegisterAllClasses): registers
// AssetBundle ahead of the class table's entry for its id.
void RegisterStreamingClasses(void* argument);
