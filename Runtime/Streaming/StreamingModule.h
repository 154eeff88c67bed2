#pragma once

// Registers the module's shut-down with the start-up registry: the download cache is destroyed (its
// scan joined) and the kept LZMA dictionary freed.
void RegisterStreamingModule();
