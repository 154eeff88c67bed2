/*
 * Plugs text into the engine through one module table. The table's functions register the font
 * class, publish the text interface at startup and withdraw it at shutdown. The interface object
 * only forwards to the layout cache and the builtin font, and the cache is also collected as
 * per-frame work.
 */
#include "Runtime/Text/TextModule.h"

#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontRasterizer.h"
#include "Runtime/Text/TextLayoutGenerator.h"

namespace
{
class PlayerText : public IText
{
public:
    void ClearTextLayoutCache() override { TextLayoutGenerator::ClearCache(); }
    void LoadDefaultFont() override
    {
        // Forgotten first, so that the call below looks the font up afresh.
        ForgetBuiltinFont();
        GetBuiltinFont();
    }
};
PlayerText gPlayerText;

void CleanupFontClass()
{
    TextLayoutGenerator::ClearCache();
    ForgetBuiltinFont();
    ShutdownFontLibrary();
}

void RegisterTextClasses() { RegisterModuleClass<Font>(&InitializeFontLibrary, nullptr, &CleanupFontClass); }

void StartupText() { SetIText(&gPlayerText); }

void ShutdownText()
{
    // Withdrawn only while it is still this object; an interface set by other code stays.
    if (&GetIText() == &gPlayerText)
        SetIText(nullptr);
    TextLayoutGenerator::ClearCache();
}

const FrameWork kTextFrameWork[] = {{FramePhase::kTextLayoutCleanup, &TextLayoutGenerator::GarbageCollect}};
} // namespace

const EngineModule kTextModule = {.name = "Text", .registerClasses = &RegisterTextClasses, .startup = &StartupText,
                                  .shutdown = &ShutdownText, .frameWork = kTextFrameWork};
