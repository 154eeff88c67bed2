#pragma once

#include <cstdint>

#include "Foundation/Strings/EngineString.h"

// Fills bytes with a fresh random (version 4) UUID from the kernel's random source.
void GenerateUUID(uint8_t bytes[16]);

// 32 lower-case hexadecimal characters: for each byte in order its low nibble, then its high nibble.
EngineString UUIDToHexString(const uint8_t bytes[16]);
