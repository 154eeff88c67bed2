/*
 * Gives the engine the hooks of the sprites module: one registers the Sprite class, the others
 * install and remove the object that marks sprite UVs as out of date when textures are reloaded.
 */
#include "Runtime/Sprites/SpritesModule.h"

#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Sprites/Sprite.h"

namespace
{
void RegisterSpriteClasses() { RegisterModuleClass<Sprite>(); }

// Textures uploaded again may change their device sizes, which the sprites' UVs divide by.
class PlayerSprites : public ISprites
{
public:
    void TexturesReloaded(bool, bool) override { Sprite::SetAllUVsDirty(); }
};
PlayerSprites gPlayerSprites;

void StartupSprites() { SetISprites(&gPlayerSprites); }

void ShutdownSprites()
{
    // Only this module's own object is taken out, so another implementation installed in the
    // meantime stays in place.
    if (&GetISprites() == &gPlayerSprites)
        SetISprites(nullptr);
}
} // namespace

const EngineModule kSpritesModule = {.name = "Sprites", .registerClasses = &RegisterSpriteClasses,
                                     .startup = &StartupSprites, .shutdown = &ShutdownSprites};
