#pragma once

// Small services of the platform layer: the backup-exclusion mark of a file, the system version test
// and the idle timer.

#include <string>

// Marks the file as kept out of backups (the extended attribute "user.com.apple.MobileBackup", one byte
// 1); 0 on success, -1 when the file is missing or takes no extended attributes.
int SetExcludedFromBackup(const char* path);
// Dot-separated versions compared part by part as numbers: negative, 0 or positive.
int CompareSystemVersions(const std::string& a, const std::string& b);
// lowest <= the system's version < below (the shell's system version, else the kernel's release).
bool IsSystemVersionInRange(const char* lowest, const char* below);
// Whether the screen may dim and sleep while the player runs (on by default).
bool GetIdleTimerEnabled();
void SetIdleTimerEnabled(bool enabled);
