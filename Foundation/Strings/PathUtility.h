#pragma once

#include <string_view>

#include "Foundation/Strings/EngineString.h"

// Arithmetic on '/'-separated paths; nothing here touches the file system.

// a and b joined by exactly one '/' (a when b is empty, b when a is empty).
EngineString AppendPathName(std::string_view a, std::string_view b);
// path + "." + extension, or path when the extension is empty.
EngineString AppendPathNameExtension(std::string_view path, std::string_view extension);
// The text after the last '.' of the last component, else empty.
EngineString GetPathNameExtension(std::string_view path);
// The path without the extension of its last component.
EngineString DeletePathNameExtension(std::string_view path);
// The text after the last '/' (the whole path when there is none).
EngineString GetLastPathNameComponent(std::string_view path);
// The text before the last '/', empty when there is none.
EngineString DeleteLastPathNameComponent(std::string_view path);
// Turns every '\' into '/', in place.
void ConvertSeparatorsToForward(EngineString& path);
// The path without a Windows-style volume prefix ("//?/", "//./", "//server/share", "C:").
EngineString StripPathVolume(std::string_view path);
// Removes the volume, doubled '/', "." and resolvable ".." components; a leading ".." (and the leading '/')
// is dropped when dropLeadingParent is set.
EngineString NormalizePathName(std::string_view path, bool dropLeadingParent);
