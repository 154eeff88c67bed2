#include "Runtime/Textures/TextureCaps.h"

TextureCaps& GetTextureCaps()
{
    static TextureCaps caps;
    return caps;
}

TextureEngineHooks& GetTextureEngineHooks()
{
    static TextureEngineHooks hooks;
    return hooks;
}

int GetTextureActiveColorSpace()
{
    const TextureEngineHooks& hooks = GetTextureEngineHooks();
    return hooks.activeColorSpace ? hooks.activeColorSpace() : 0;
}
