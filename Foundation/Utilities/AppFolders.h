#pragma once

#include "Foundation/Strings/EngineString.h"

// The application's folders. The persistent and cache folders live under the per-user root of the
// platform services (XDG, or the root given to SetApplicationFolderRoot) and are created when missing.

// The "Data" folder inside the application bundle.
EngineString GetAppDataPath();
// The persistent data (Documents) folder, created with missing parents; empty when it cannot be had.
EngineString GetPersistentDataPath();
// The cache (Caches) folder, created with missing parents; empty when it cannot be had.
EngineString GetTemporaryCachePath();
