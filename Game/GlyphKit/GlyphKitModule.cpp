/*
 * Registers the kit's script classes once into an image of their own, through a start-up function
 * that the module descriptor hands to the engine.
 */
#include "Game/GlyphKit/GlyphKitModule.h"

#include "Game/GlyphKit/GlyphKitConstants.h"
#include "Game/GlyphKit/GlyphText.h"
#include "Game/GlyphKit/GlyphTextFont.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Game/GlyphKit/InlineGraphics.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/ScriptApiModule.h"

namespace
{
void StartupGlyphKit()
{
    static bool registered = false;
    // Without the script API's image the function returns with the flag still down, so a later
    // call can register.
    if (registered || GetScriptApiImage() == nullptr)
        return;
    registered = true;
    Script::Image* image = Script::CreateImage(GlyphKit::kImageName);
    GlyphKit::RegisterFontClasses(image);
    GlyphKit::RegisterGlyphTextClasses(image);
    GlyphKit::RegisterInlineGraphicsClasses(image);
    GlyphKit::RegisterGlyphTextUIClasses(image);
}
} // namespace

const EngineModule kGlyphKitModule = {.name = "GlyphKit", .startup = &StartupGlyphKit};
