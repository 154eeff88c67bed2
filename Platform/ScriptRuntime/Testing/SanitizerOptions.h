#pragma once

// Included once by the main of every test binary that runs the script runtime.
#if defined(__SANITIZE_ADDRESS__)
// The collector scans thread stacks: locals must stay on the real stack, not in the sanitizer's
// heap-allocated fake frames.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}
#endif
