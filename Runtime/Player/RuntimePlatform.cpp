/*
 * Answers platform queries with fixed codes; 8 is no web player.
 */
#include "Runtime/Player/RuntimePlatform.h"

int32_t GetRuntimePlatform() { return 8; }
int32_t GetDeviceType() { return 1; }
bool IsWebPlayerPlatform(int32_t platform) { return platform == 3 || platform == 5; }
