#pragma once

#include <string_view>

#include "Foundation/Strings/EngineString.h"

// What the streams and the download cache ask of the platform layer and the player settings. Each has a
// neutral answer until its owner installs its own.

// Marks a file or folder so that backups leave it out (the extended attribute "com.apple.MobileBackup",
// in the user namespace where the file system offers one). Failure is ignored.
void ExcludeFromBackup(std::string_view path);

// The run-time application text that entry keys carry in folders with application keys (the player
// settings own it; the player module installs their answer). The default is empty.
class IApplicationKeyText
{
public:
    virtual ~IApplicationKeyText() = default;
    virtual EngineString GetApplicationKeyText() { return EngineString(); }
};
IApplicationKeyText& GetIApplicationKeyText();
void SetIApplicationKeyText(IApplicationKeyText* text);
EngineString GetApplicationKeyText();
