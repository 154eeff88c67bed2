#pragma once

#include <string_view>

#include "Foundation/Strings/EngineString.h"

// Text and yes/no values in the player preferences, and the immediate-mode GUI's copy buffer.

// The stored string of key (empty when none).
EngineString GetStringPreference(std::string_view key);
void SetStringPreference(std::string_view key, std::string_view value);
// True for a stored "yes", false for "no", defaultValue otherwise.
bool GetBoolPreference(std::string_view key, bool defaultValue);
// Stores "yes" or "no".
void SetBoolPreference(std::string_view key, bool value);

// A copy of the process-wide copy-buffer text (empty at start).
EngineString GetCopyBuffer();
// Replaces the copy-buffer text.
void SetCopyBuffer(std::string_view text);
