#pragma once

#include <cstdint>

// The platform code of this player (8) and its device type (1).
int32_t GetRuntimePlatform();
int32_t GetDeviceType();
// Whether the platform code is one of the web players (never here).
bool IsWebPlayerPlatform(int32_t platform);
