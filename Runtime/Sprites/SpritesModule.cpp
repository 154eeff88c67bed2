#include "Runtime/Sprites/SpritesModule.h"

#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Textures/TextureCaps.h"

namespace
{
void RegisterSpriteClasses() { RegisterModuleClass<Sprite>(); }

// Textures uploaded again may change their device sizes, which the sprites' UVs divide by.
void TexturesReloaded(bool, bool) { Sprite::SetAllUVsDirty(); }

void StartupSprites() { GetTextureEngineHooks().texturesReloaded = &TexturesReloaded; }

void ShutdownSprites()
{
    if (GetTextureEngineHooks().texturesReloaded == &TexturesReloaded)
        GetTextureEngineHooks().texturesReloaded = nullptr;
}
} // namespace

const EngineModule kSpritesModule = {.name = "Sprites", .registerClasses = &RegisterSpriteClasses,
                                     .startup = &StartupSprites, .shutdown = &ShutdownSprites};
