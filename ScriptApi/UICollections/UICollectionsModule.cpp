/*
 * Registers the UI collection classes into the script API's image, once, when the engine starts
 * this module.
 */
#include "ScriptApi/UICollections/UICollectionsModule.h"

#include "ScriptApi/ScriptApiModule.h"
#include "ScriptApi/UICollections/UICollections.h"

namespace
{
void StartupUICollections()
{
    static bool registered = false;
    Script::Image* image = GetScriptApiImage();
    if (registered || image == nullptr)
        return;
    // Set only when an image exists, so a call made too early can be repeated.
    registered = true;
    RegisterUICollectionClasses(image);
}
} // namespace

const EngineModule kUICollectionsModule = {.name = "ScriptApi.UICollections", .startup = &StartupUICollections};
