/*
 * Registers the UI script classes into the engine API's image when the module starts, then
 * initializes the layout rebuilder. The module record at the end hands the startup function to the
 * engine, and a static flag keeps a second call from registering the classes again.
 */
#include "ScriptApi/UI/ScriptUIModule.h"

#include "Platform/ScriptRuntime/CollectionsRegistration.h"
#include "ScriptApi/ScriptApiModule.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/CanvasScaler.h"
#include "ScriptApi/UI/CanvasUpdateRegistry.h"
#include "ScriptApi/UI/Graphic.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/InputField.h"
#include "ScriptApi/UI/LayoutFitters.h"
#include "ScriptApi/UI/LayoutGroup.h"
#include "ScriptApi/UI/LayoutRebuilder.h"
#include "ScriptApi/UI/Mask.h"
#include "ScriptApi/UI/RawImage.h"
#include "ScriptApi/UI/ScrollRect.h"
#include "ScriptApi/UI/Selectable.h"
#include "ScriptApi/UI/Slider.h"
#include "ScriptApi/UI/Text.h"
#include "ScriptApi/UI/VertexEffects.h"

namespace
{
void StartupUIGraphics()
{
    static bool registered = false;
    Script::Image* image = GetScriptApiImage();
    // The flag is set only after an image has been found, so a call made before the image exists
    // does nothing and a later call can still register.
    if (registered || image == nullptr)
        return;
    registered = true;
    // The layout rebuilder's queue and the graphic registry's canvas sets.
    Script::RegisterDictionary<System::Object*, System::Object*>(image);
    ZanthEngine::UI::RegisterCanvasUpdateRegistry(image);
    ZanthEngine::UI::RegisterLayoutClasses(image);
    ZanthEngine::UI::RegisterLayoutGroupClasses(image);
    ZanthEngine::UI::RegisterLayoutFitterClasses(image);
    ZanthEngine::UI::RegisterCanvasScaler(image);
    ZanthEngine::UI::RegisterGraphicClasses(image);
    ZanthEngine::UI::RegisterVertexEffects(image);
    ZanthEngine::UI::RegisterMaskClasses(image);
    // RawImage names MaskableGraphic as its parent, so it comes after the graphic and mask
    // classes.
    ZanthEngine::UI::RegisterRawImage(image);
    ZanthEngine::UI::RegisterImage(image);
    ZanthEngine::UI::RegisterTextClasses(image);
    ZanthEngine::UI::RegisterSelectableClasses(image);
    ZanthEngine::UI::RegisterButtonClasses(image);
    ZanthEngine::UI::RegisterSliderClasses(image);
    ZanthEngine::UI::RegisterScrollRectClasses(image);
    ZanthEngine::UI::RegisterInputFieldClasses(image);
    // This runs last, when the registrations above have been made.
    ZanthEngine::UI::LayoutRebuilder::Initialize();
}
} // namespace

const EngineModule kScriptUIModule = {.name = "ScriptApi.UI", .startup = &StartupUIGraphics};
