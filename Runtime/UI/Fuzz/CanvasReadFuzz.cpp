// Reading a canvas, a canvas renderer, a canvas group or a rect transform from its file form inside a
// small overlay canvas, then waking it, laying the canvas out, batching it and drawing it on a recording
// device. Input: one byte choosing the class, then the bytes of the serialized object.

#include <vector>

#include "Runtime/Camera/CameraModule.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/UIModule.h"

namespace
{
// The index is the kind byte of the input. The names in ZanthFuzzSeeds follow the same order, and
// both the loop there and the modulo in ZanthFuzzOneInput count on four entries.
const int kCanvasFuzzClasses[] = {ClassID(Canvas), ClassID(CanvasRenderer), ClassID(CanvasGroup), ClassID(RectTransform)};

// A canvas with one element; the element carries the object under test (its own transform for a rect
// transform).
struct CanvasFuzzScene
{
    GameObject* root;
    GameObject* element;
    // Belongs to the element, so it goes with the hierarchy and is not destroyed separately.
    Object* target;

    // Builds the same small scene for each kind, so that seeds are written from, and inputs read
    // into, objects in the same setting.
    explicit CanvasFuzzScene(int kind)
    {
        root = &CreateGameObjectWithHideFlags("canvas", 1, 0, "RectTransform", "Canvas", nullptr);
        static_cast<Canvas*>(root->QueryComponent<Canvas>())->SetRenderMode(Canvas::kScreenSpaceOverlay);
        element = &CreateGameObjectWithHideFlags("element", 1, 0, "RectTransform", nullptr);
        element->GetTransform().SetParent(&root->GetTransform(), 0);
        const int classID = kCanvasFuzzClasses[kind];
        if (classID == ClassID(RectTransform))
            target = &element->GetTransform();
        else
            target = AddComponent(*element, classID, nullptr, nullptr);
        // When the renderer is itself the target it has just been added; a second one is not
        // wanted.
        if (classID != ClassID(CanvasRenderer))
            AddComponent(*element, ClassID(CanvasRenderer), nullptr, nullptr);
        auto* renderer = element->QueryComponent<CanvasRenderer>();
        // Four vertices make the element's mesh non-empty, so the bounds and rect steps of the
        // sync have something to work on.
        const UIVertex quad[4] = {};
        renderer->SetVertices(quad, 4);
    }
    // Destroying the root takes the element and the target with it, which leaves no scene object
    // behind for the next input.
    ~CanvasFuzzScene() { DestroyGameObjectHierarchy(*root); }
};
} // namespace

void ZanthFuzzInitialize()
{
    static const EngineModule* const kModules[] = {
        &kFoundationModule, &kObjectModelModule, &kGfxDeviceModule, &kTexturesModule, &kSpritesModule, &kMeshesModule,
        &kPlayerModule,     &kMaterialsModule,   &kTextModule,      &kLightingModule, &kCameraModule,  &kRenderersModule,
        &kUIModule};
    StartEngineForTests(kModules);
    // Static because SetGfxDevice is given its address and the device has to outlive this
    // function.
    static RecordingGfxDevice device;
    SetGfxDevice(&device);
    GetRenderManager().SetWindowRect(Rectf(0, 0, 320, 240));
}

// Writes one seed for each kind, with a few values changed so that the bytes differ from a plain
// default object.
void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    const char* const names[] = {"canvas", "renderer", "group", "rect"};
    for (int kind = 0; kind < 4; ++kind)
    {
        CanvasFuzzScene scene(kind);
        if (auto* canvas = dynamic_cast<Canvas*>(scene.target))
        {
            canvas->SetSortingOrder(4);
            canvas->SetOverrideSorting(true);
        }
        if (auto* group = dynamic_cast<CanvasGroup*>(scene.target))
            group->SetAlpha(0.5f);
        if (auto* rect = dynamic_cast<RectTransform*>(scene.target))
            rect->SetSizeDelta(Vector2f(40, 20));
        std::vector<uint8_t> bytes = WriteObjectBytes(*scene.target);
        // The kind goes in front, matching the layout that ZanthFuzzOneInput takes apart.
        bytes.insert(bytes.begin(), uint8_t(kind));
        seeds.Add(names[kind], bytes.data(), bytes.size());
    }
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Any byte chooses a class: 6 % 4 = 2 gives the canvas group.
    const int kind = data[0] % 4;
    {
        // The inner block ends the scene's life before the intermediate renderers are cleared
        // below.
        CanvasFuzzScene scene(kind);
        // Pointers read from the input name no object here: a rect transform's links are kept out.
        if (kind == 3)
        {
            auto* rect = static_cast<RectTransform*>(scene.target);
            // Kept from before the read, which can overwrite the parent link; it is put back
            // afterwards so the element stays under the canvas.
            Transform* father = rect->GetParent();
            ReadObjectBytes(*rect, data + 1, size - 1);
            rect->GetChildrenInternal().clear();
            rect->SetParentInternal(father);
        }
        else
            ReadObjectBytes(*scene.target, data + 1, size - 1);
        // Reading can also overwrite the component's link to its game object, and the steps below
        // need it.
        static_cast<Component*>(scene.target)->SetGameObjectInternal(scene.element);
        // The values are checked before waking, so that AwakeFromLoad works on what
        // CheckConsistency has left.
        scene.target->CheckConsistency();
        scene.target->AwakeFromLoad(kAwakeFromLoadQueue);
        Canvas* canvas = scene.root->QueryComponent<Canvas>();
        canvas->UpdateCanvasRectTransform(true);
        GetCanvasManager().RenderOverlays();
        int counter = 0;
        // Walks a copy of the roots, so the loop does not depend on the manager's list staying
        // unchanged while canvases are queued.
        for (Canvas* root : std::vector<Canvas*>(GetCanvasManager().GetRoots()))
            root->QueueForCamera(nullptr, counter, false);
    }
    ClearSceneIntermediateRenderers();
    return 0;
}
