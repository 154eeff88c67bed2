/*
 * Marks paths for backup exclusion and forwards requests for the application key text to the
 * implementation held in one shared slot.
 */
#include "Runtime/Streaming/StreamingPlatform.h"

#include "Foundation/Utilities/DoorSlot.h"

#include <cstdint>
#include <sys/xattr.h>

namespace
{
DoorSlot<IApplicationKeyText> g_KeyText;
}

// The view is copied because setxattr needs a null-terminated path.
void ExcludeFromBackup(std::string_view path)
{
    // Linux keeps arbitrary attributes in the "user." namespace.
    const EngineString target(path);
    const uint8_t value = 1;
    (void)setxattr(target.c_str(), "user.com.apple.MobileBackup", &value, sizeof(value), 0);
}

IApplicationKeyText& GetIApplicationKeyText() { return g_KeyText.Get(); }
void SetIApplicationKeyText(IApplicationKeyText* text) { g_KeyText.Set(text); }

EngineString GetApplicationKeyText() { return g_KeyText.Get().GetApplicationKeyText(); }
