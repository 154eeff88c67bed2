/*
 * Connects the GUI layer to the engine. Class registration ties the element registry's creation
 * and deletion to GUILayer's class callbacks, and start-up installs a single static overlay
 * object, through which a camera draws the GUILayer on its own game object.
 */
#include "Runtime/GUILayer/GUILayerModule.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GUILayer/GUILayer.h"
#include "Runtime/GUILayer/GUIText.h"
#include "Runtime/GUILayer/GUITexture.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"

namespace
{
// A camera whose game object has an enabled GUI layer draws the GUI elements over its scene.
class GUILayerOverlay : public ICameraOverlay
{
public:
    void RenderOverlay(Camera& camera) override
    {
        GameObject* gameObject = camera.GetGameObjectPtr();
        if (gameObject == nullptr)
            return;
        // The lookup matches the exact class ID, which makes the static_cast valid; a class
        // derived from GUILayer would not be found.
        if (auto* layer = static_cast<GUILayer*>(gameObject->FindComponentExactClassID(ClassID(GUILayer))))
            if (layer->GetEnabled())
                layer->Render();
    }
};
GUILayerOverlay gGUILayerOverlay;

void CleanupGUITextures() { ForgetGUITextureMaterial(); }

void RegisterGUILayerClasses()
{
    RegisterModuleClass<GUIElement>();
    RegisterModuleClass<GUILayer>(&GUILayer::InitializeClass, nullptr, &GUILayer::CleanupClass);
    RegisterModuleClass<GUIText>();
    RegisterModuleClass<GUITexture>(nullptr, nullptr, &CleanupGUITextures);
}

void StartupGUILayer() { SetICameraOverlay(&gGUILayerOverlay); }

void ShutdownGUILayer()
{
    // Removes the overlay only if it is still this module's own, so one installed later by other
    // code stays in place.
    if (&GetICameraOverlay() == &gGUILayerOverlay)
        SetICameraOverlay(nullptr);
}
} // namespace

const EngineModule kGUILayerModule = {.name = "GUILayer", .registerClasses = &RegisterGUILayerClasses,
                                      .startup = &StartupGUILayer, .shutdown = &ShutdownGUILayer};
