#include "Runtime/Streaming/StreamingPlatform.h"

#include <cstdint>
#include <sys/xattr.h>

namespace
{
IApplicationKeyText g_NoKeyText;
IApplicationKeyText* g_KeyText = &g_NoKeyText;
}

void ExcludeFromBackup(std::string_view path)
{
    // Linux keeps arbitrary attributes in the "user." namespace.
    const EngineString target(path);
    const uint8_t value = 1;
    (void)setxattr(target.c_str(), "user.com.apple.MobileBackup", &value, sizeof(value), 0);
}

IApplicationKeyText& GetIApplicationKeyText() { return *g_KeyText; }
void SetIApplicationKeyText(IApplicationKeyText* text) { g_KeyText = text != nullptr ? text : &g_NoKeyText; }

EngineString GetApplicationKeyText() { return g_KeyText->GetApplicationKeyText(); }
