#include "Runtime/Streaming/StreamingPlatform.h"

#include <cstdint>
#include <sys/xattr.h>

namespace
{
ApplicationKeyTextProvider g_KeyTextProvider = nullptr;
}

void ExcludeFromBackup(std::string_view path)
{
    // Linux keeps arbitrary attributes in the "user." namespace.
    const EngineString target(path);
    const uint8_t value = 1;
    (void)setxattr(target.c_str(), "user.com.apple.MobileBackup", &value, sizeof(value), 0);
}

void SetApplicationKeyTextProvider(ApplicationKeyTextProvider provider) { g_KeyTextProvider = provider; }

EngineString GetApplicationKeyText() { return g_KeyTextProvider ? g_KeyTextProvider() : EngineString(); }
