#pragma once

#include <cstdint>

// The native side of the internal calls of the application services that need no player: Random,
// PlayerPrefs, SystemInfo and the logging calls of Debug, each registered under "ZanthEngine.<Class>::<name>".
void RegisterDebugBindings();
void RegisterPlayerPrefsBindings();
void RegisterRandomBindings();
void RegisterSystemInfoBindings();

// The process-wide generator behind ZanthEngine.Random (xorshift on four words). Main thread only.
struct ScriptRandomState
{
    uint32_t x, y, z, w;
};
// Seeds the four words from t as at program start (done once with the calendar time).
void SeedScriptRandom(uint32_t t);
ScriptRandomState GetScriptRandomState();
void SetScriptRandomState(const ScriptRandomState& state);
// One step; the new w.
uint32_t ScriptRandomNext();
float ScriptRandomRange(float min, float max);
int32_t ScriptRandomRangeInt(int32_t min, int32_t max);
