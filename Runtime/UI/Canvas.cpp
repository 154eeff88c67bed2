/*
 * Keeps the tree of canvases and turns their renderers into batches that are drawn directly or
 * queued for a camera. The manager lists root canvases and nested ones that override sorting;
 * other nested canvases sit in their parent's child list and are drawn from there. Changes only
 * set dirty flags or queue renderers. When a canvas is drawn, UpdateBatches takes the alpha,
 * rebuilds the renderer list, syncs queued renderers and rebatches, in that order. DrawGroups then
 * walks the batches and enters a child canvas wherever a nested marker stands.
 */
#include "Runtime/UI/Canvas.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"

namespace
{
CanvasManager* gCanvasManager = nullptr;

void HandleTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<Canvas*>(receiver)->OnTransformChanged(data.GetInt());
}

// Canvases outside the manager are passed over; RemoveFromManager relies on this when it clears
// its flag for the duration of its broadcast.
void HandleHierarchyChanged(Object* receiver, int, MessageData&)
{
    Canvas* canvas = static_cast<Canvas*>(receiver);
    if (canvas->IsAddedToManager())
        canvas->UpdateParentCanvas();
}

void Broadcast(Component& component, const MessageIdentifier& message)
{
    if (GameObject* gameObject = component.GetGameObjectPtr())
    {
        MessageData data;
        gameObject->GetTransform().BroadcastMessageAny(message, data);
    }
}

void SetGUIZTestMode(float mode)
{
    // The name is turned into an id once, on the first call, and the id is reused afterwards.
    static const int id = FastPropertyName().Init("zanth_GUIZTestMode");
    GetGlobalProperties().SetFloat(id, mode);
}

// The screen manager's size wins when both sides are positive; otherwise the render window's size
// is used, for example before a screen manager exists.
void ScreenSize(float& width, float& height)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        if (screen->GetWidth() > 0 && screen->GetHeight() > 0)
        {
            width = float(screen->GetWidth());
            height = float(screen->GetHeight());
            return;
        }
    const Rectf& window = GetRenderManager().GetWindowRect();
    width = window.width;
    height = window.height;
}

// Kept by id: a destroyed default material is made again on the next request.
int gDefaultMaterial = 0;
int gDefaultTextMaterial = 0;

// The slot keeps the instance id of the material. When the script mapper or the shader is missing
// the result is null and the slot stays as it was, so a later call tries again.
Material* MakeDefaultMaterial(int& slot, const char* shaderName, const char* materialName)
{
    if (Material* existing = ObjectCast<Material>(Object::IDToPointerNoLock(slot)))
        return existing;
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapperPtr())
        shader = mapper->FindShader(EngineString(shaderName));
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(*shader, 13);
    material->SetName(materialName);
    slot = material->GetInstanceID();
    return material;
}

Transform& TransformOf(Component& component) { return component.GetGameObject().GetTransform(); }
} // namespace

// ----- manager -----

CanvasManager& GetCanvasManager() { return *gCanvasManager; }
// May return null, whereas GetCanvasManager dereferences the pointer and needs the manager to
// exist.
CanvasManager* GetCanvasManagerPtr() { return gCanvasManager; }

void CreateCanvasManager()
{
    // A second call keeps the existing manager with its roots. InitializeClass and AddToManager
    // both rely on that.
    if (gCanvasManager == nullptr)
        gCanvasManager = new CanvasManager;
}

void DestroyCanvasManager()
{
    delete gCanvasManager;
    gCanvasManager = nullptr;
    // The ids are forgotten so that a later request looks the shader up again and makes a new
    // material.
    gDefaultMaterial = 0;
    gDefaultTextMaterial = 0;
}

Material* GetDefaultCanvasMaterial() { return MakeDefaultMaterial(gDefaultMaterial, "UI/Default", "Default UI Material"); }

Material* GetDefaultCanvasTextMaterial()
{
    return MakeDefaultMaterial(gDefaultTextMaterial, "UI/Default Font", "Default Text Material");
}

void SendWillRenderCanvases()
{
    // Without a cached script method there is no one to tell, and the call does nothing.
    if (ScriptingMethodPtr method = GetCommonScriptingClasses().sendWillRenderCanvases)
    {
        ScriptingInvocation invocation(method);
        CallScriptingInvocationChecked(invocation);
    }
}

// A canvas already listed is not added twice. An overlay goes in front of the first canvas with a
// greater sorting order, so equal orders keep their arrival order: adding 1 to 0, 1, 3 puts it
// right before the 3. Other modes go to the end.
void CanvasManager::AddCanvas(Canvas* canvas)
{
    if (std::find(m_Roots.begin(), m_Roots.end(), canvas) != m_Roots.end())
        return;
    if (canvas->GetRenderMode() == Canvas::kScreenSpaceOverlay)
    {
        auto at = std::find_if(m_Roots.begin(), m_Roots.end(),
                               [&](Canvas* c) { return c->GetSortingOrder() > canvas->GetSortingOrder(); });
        m_Roots.insert(at, canvas);
    }
    else
        m_Roots.push_back(canvas);
}

void CanvasManager::RemoveCanvas(Canvas* canvas)
{
    m_Roots.erase(std::remove(m_Roots.begin(), m_Roots.end(), canvas), m_Roots.end());
    // The queue is keyed by the canvas pointer, so it must go too when the canvas leaves for good.
    m_Dirty.erase(canvas);
}

void CanvasManager::SortCanvases()
{
    // Modes are not comparable with each other, so sorting by a mixed rule is no ordering at all: keep
    // each mode together where it first appears and order inside it.
    std::vector<int> modeOrder;
    for (Canvas* c : m_Roots)
        if (std::find(modeOrder.begin(), modeOrder.end(), c->GetRenderMode()) == modeOrder.end())
            modeOrder.push_back(c->GetRenderMode());
    std::vector<Canvas*> sorted;
    for (int mode : modeOrder)
    {
        // Marks where this mode's run begins, so the sorts below touch that run alone. Overlays 5
        // and 2 with a world canvas between them become 2, 5, world.
        const size_t start = sorted.size();
        for (Canvas* c : m_Roots)
            if (c->GetRenderMode() == mode)
                sorted.push_back(c);
        auto begin = sorted.begin() + long(start);
        if (mode == Canvas::kScreenSpaceOverlay)
            std::stable_sort(begin, sorted.end(),
                             [](Canvas* a, Canvas* b) { return a->GetSortingOrder() < b->GetSortingOrder(); });
        else if (mode == Canvas::kScreenSpaceCamera)
            std::stable_sort(begin, sorted.end(),
                             [](Canvas* a, Canvas* b) { return a->GetPlaneDistance() > b->GetPlaneDistance(); });
    }
    m_Roots.swap(sorted);
}

// Unlike RemoveCanvas this keeps the queue of dirty renderers, because the canvas is only changing
// its place and those renderers still need their sync.
void CanvasManager::RemoveRoot(Canvas* canvas)
{
    m_Roots.erase(std::remove(m_Roots.begin(), m_Roots.end(), canvas), m_Roots.end());
}

void CanvasManager::AddDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    // The set holds a renderer once however often it is queued; a renderer without a canvas is
    // ignored.
    if (canvas != nullptr)
        m_Dirty[canvas].insert(renderer);
}

void CanvasManager::RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    auto it = m_Dirty.find(canvas);
    if (it != m_Dirty.end())
        it->second.erase(renderer);
}

// Searches the queues of all canvases because the caller does not say which one holds the
// renderer. A destroyed renderer left in a queue would be called by the next UpdateDirtyRenderers.
void CanvasManager::ForgetRenderer(CanvasRenderer* renderer)
{
    for (auto& [canvas, renderers] : m_Dirty)
    {
        (void)canvas;
        renderers.erase(renderer);
    }
}

void CanvasManager::UpdateDirtyRenderers(Canvas* canvas)
{
    auto it = m_Dirty.find(canvas);
    if (it == m_Dirty.end())
        return;
    // The queue is moved into a local set first, so a renderer that queues itself during its sync
    // does not disturb the loop.
    std::set<CanvasRenderer*> renderers;
    renderers.swap(it->second);
    for (CanvasRenderer* renderer : renderers)
        renderer->SyncToCanvas();
    // A sync skipped on an inactive object keeps its bits; it stays queued.
    for (CanvasRenderer* renderer : renderers)
        if (renderer->GetDirtyFlags() != 0)
            m_Dirty[canvas].insert(renderer);
}

void CanvasManager::UpdateCanvasRectTransforms()
{
    // Works on a copy, since a resize sends messages whose handlers may add or remove roots. The
    // loops below copy the list for the same reason.
    const std::vector<Canvas*> roots = m_Roots;
    for (Canvas* canvas : roots)
        canvas->UpdateCanvasRectTransform(false);
}

void CanvasManager::AlignCanvasesWithCameras()
{
    const std::vector<Canvas*> roots = m_Roots;
    for (Canvas* canvas : roots)
        if (canvas->GetRenderMode() == Canvas::kScreenSpaceCamera)
            canvas->AlignWithCamera();
}

void CanvasManager::RenderWorldSpaceCanvases()
{
    SetGUIZTestMode(4);
    // One counter runs through all the canvases, so the batches of a later canvas get higher
    // numbers than those of an earlier one.
    int counter = 0;
    const std::vector<Canvas*> roots = m_Roots;
    for (Canvas* canvas : roots)
        if (canvas->GetRenderMode() == Canvas::kWorldSpace)
            canvas->QueueForCamera(nullptr, counter, false);
}

void CanvasManager::RenderCameraSpaceCanvases()
{
    SetGUIZTestMode(4);
    int counter = 0;
    const std::vector<Canvas*> roots = m_Roots;
    // GetRenderMode reports camera mode only when the root has a camera, so the pointer passed on
    // here is not null. The rect is aligned before queuing, so the batches use the camera's
    // current place.
    for (Canvas* canvas : roots)
        if (canvas->GetRenderMode() == Canvas::kScreenSpaceCamera)
            canvas->QueueForCamera(canvas->GetRootCanvas().GetCamera(), counter, true);
}

void CanvasManager::RenderOverlays()
{
    const Rectf& window = GetRenderManager().GetWindowRect();
    // The edges are rounded to whole pixels: a width of 799.6 gives 800.
    GetGfxDevice().SetViewport(int(std::lround(window.x)), int(std::lround(window.y)), int(std::lround(window.width)),
                               int(std::lround(window.height)));
    SetGUIZTestMode(8);
    const std::vector<Canvas*> roots = m_Roots;
    for (Canvas* canvas : roots)
        if (canvas->GetRenderMode() == Canvas::kScreenSpaceOverlay)
            canvas->DrawOverlay();
}

// ----- canvas -----

void Canvas::RegisterClass() { RegisterObjectClass<Canvas>(kConcreteClass); }

Canvas::Canvas(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_Bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

Canvas::~Canvas()
{
    // The manager, the children and the parent hold raw pointers to this canvas, so each of them
    // is cleared before the memory goes. The manager may already be gone at this point.
    CanvasBatcher::ReleaseGroups(m_BatchGroups, true);
    m_RenderList.Clear();
    if (gCanvasManager != nullptr)
        gCanvasManager->RemoveCanvas(this);
    for (Canvas* child : m_ChildCanvases)
        if (child->m_ParentCanvas == this)
            child->m_ParentCanvas = nullptr;
    if (m_ParentCanvas != nullptr)
    {
        // The child is taken out without marking the parent's renderer list dirty.
        auto& siblings = m_ParentCanvas->m_ChildCanvases;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void Canvas::InitializeClass()
{
    CreateCanvasManager();
    // The transform message carries an int, the mask of changes that OnTransformChanged tests; the
    // hierarchy message carries nothing.
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &HandleTransformChanged, kMessageParamInt);
    GameObject::RegisterMessageHandler(kClassID, kOnCanvasHierarchyChanged, &HandleHierarchyChanged, 0);
}

void Canvas::CleanupClass() { DestroyCanvasManager(); }

// The names, their order and the alignment form the stored layout and must stay in step with saved
// data. The scale factor and the reference pixels per unit are not stored, so a load leaves them
// alone.
template<class TransferFunction>
void Canvas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera", 2048);
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Canvas)

void Canvas::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loaded values may change both the order and the look, so both stages of the next update must
    // run.
    m_RenderList.batchesDirty = true;
    m_RenderList.rendererListDirty = true;
    if (IsAddedToManager() && mode == 0)
    {
        UpdateCanvasRectTransform(true);
        Broadcast(*this, kOnRectTransformDimensionsChange);
    }
    // SortCompare and the sorting key read this cached value instead of looking the layer up each
    // time. A mode of 0 has none of these bits and keeps the value from before.
    if (mode & 0xD)
        m_CachedSortingLayerValue = int16_t(GetSortingLayerValueFromUniqueID(m_SortingLayerID));
}

void Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    // UpdateCanvasRectTransform divides the screen size by this factor, so it must stay above
    // zero.
    m_ScaleFactor = std::max(0.001f, m_ScaleFactor);
    if (m_ParentCanvas != nullptr && IsAddedToManager() && gCanvasManager != nullptr)
    {
        auto& siblings = m_ParentCanvas->m_ChildCanvases;
        // Membership in the roots tells where a nested canvas sits now. When that disagrees with
        // m_OverrideSorting the canvas changes lists, so it is not drawn twice; m_ParentCanvas
        // stays set either way. The parent rebuilds its list to gain or lose the nested marker.
        const bool inRoots = std::find(gCanvasManager->GetRoots().begin(), gCanvasManager->GetRoots().end(), this) !=
                             gCanvasManager->GetRoots().end();
        if (m_OverrideSorting && !inRoots)
        {
            siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
            gCanvasManager->AddCanvas(this);
            m_ParentCanvas->SetRendererListDirty();
        }
        else if (!m_OverrideSorting && inRoots)
        {
            gCanvasManager->RemoveCanvas(this);
            siblings.push_back(this);
            m_ParentCanvas->SetRendererListDirty();
        }
    }
    if (GetRenderMode() == kScreenSpaceOverlay && gCanvasManager != nullptr)
        gCanvasManager->SortCanvases();
}

void Canvas::SetRenderMode(int mode)
{
    // A mode out of range is logged and leaves the canvas untouched, which is why ChangeRenderMode
    // compares the mode before and after.
    if (mode < kScreenSpaceOverlay || mode > kWorldSpace)
    {
        LogMessage("Canvas render mode must be 0 (overlay), 1 (camera) or 2 (world); the mode is kept.", 0, __FILE__,
                   __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    m_RenderMode = mode;
    SetBatchesDirty();
}

void Canvas::ChangeRenderMode(int mode)
{
    const int before = m_RenderMode;
    SetRenderMode(mode);
    // A nested canvas only stores the value, because its effective mode comes from the root.
    if (m_RenderMode == before || !IsRootCanvas() || !IsAddedToManager() || gCanvasManager == nullptr)
        return;
    // Re-entered so an overlay takes its place by sorting order among the overlays; the others keep theirs.
    gCanvasManager->RemoveRoot(this);
    gCanvasManager->AddCanvas(this);
    UpdateCanvasRectTransform(true);
}

Camera* Canvas::GetCamera() const { return m_Camera; }

void Canvas::SetCamera(Camera* camera) { m_Camera = camera; }

void Canvas::SetSortingOrder(int order)
{
    // Stored in 16 bits, so usable orders run from -32768 to 32767.
    m_SortingOrder = int16_t(order);
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->SetRendererListDirty();
}

void Canvas::SetOverrideSorting(bool value)
{
    // CheckConsistency does the move between the parent's children and the manager's roots.
    m_OverrideSorting = value;
    CheckConsistency();
}

Canvas& Canvas::GetRootCanvas()
{
    Canvas* c = this;
    while (c->m_ParentCanvas != nullptr)
        c = c->m_ParentCanvas;
    return *c;
}

const Canvas& Canvas::GetRootCanvas() const
{
    const Canvas* c = this;
    while (c->m_ParentCanvas != nullptr)
        c = c->m_ParentCanvas;
    return *c;
}

Canvas& Canvas::GetSortingRoot()
{
    Canvas* c = this;
    // Relies on IsSortingRoot being true for a canvas without a parent; otherwise the walk would
    // run off the top.
    while (!c->IsSortingRoot())
        c = c->m_ParentCanvas;
    return *c;
}

// The root decides for the whole tree. Camera mode without a camera counts as overlay, so code
// that sees camera mode here may use the camera without a null test.
int Canvas::GetRenderMode() const
{
    const Canvas& root = GetRootCanvas();
    if (root.m_RenderMode == kScreenSpaceCamera && root.GetCamera() == nullptr)
        return kScreenSpaceOverlay;
    return root.m_RenderMode;
}

bool Canvas::GetPixelPerfect() const
{
    const Canvas* c = this;
    // The nearest canvas that overrides the setting decides, or else the root.
    while (c->m_ParentCanvas != nullptr && !c->m_OverridePixelPerfect)
        c = c->m_ParentCanvas;
    return c->m_PixelPerfect;
}

int Canvas::GetRenderOrder() const
{
    if (gCanvasManager == nullptr)
        return 0;
    const auto& roots = gCanvasManager->GetRoots();
    // A canvas that is not in the roots gets the number of roots, one past the last valid
    // position.
    return int(std::find(roots.begin(), roots.end(), this) - roots.begin());
}

void Canvas::SetScaleFactor(float value)
{
    // Passed up until it reaches the root, whose rect is the one that follows the screen.
    if (m_ParentCanvas != nullptr)
    {
        m_ParentCanvas->SetScaleFactor(value);
        return;
    }
    // std::max(0.0001f, NaN) returns 0.0001, so without this test a NaN would shrink the scale to
    // the minimum.
    if (std::isnan(value))
        return;
    value = std::max(0.0001f, value);
    // An unchanged value stops here and spares the whole tree a dimension message.
    if (value == m_ScaleFactor)
        return;
    m_ScaleFactor = value;
    UpdateCanvasRectTransform(true);
    Broadcast(*this, kOnRectTransformDimensionsChange);
}

void Canvas::SetReferencePixelsPerUnit(float value)
{
    if (m_ParentCanvas != nullptr)
    {
        m_ParentCanvas->SetReferencePixelsPerUnit(value);
        return;
    }
    value = std::max(0.0001f, value);
    if (value == m_ReferencePixelsPerUnit)
        return;
    m_ReferencePixelsPerUnit = value;
    Broadcast(*this, kOnRectTransformDimensionsChange);
}

void Canvas::UpdateCanvasRectTransform(bool alignWithCamera)
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransformComponent() : nullptr;
    // Tests the stored mode, so a camera canvas that lost its camera is still sized, as an
    // overlay. World canvases and plain transforms keep the values they were given.
    if (IsRootCanvas() && (m_RenderMode == kScreenSpaceOverlay || m_RenderMode == kScreenSpaceCamera) &&
        transform != nullptr && IsRectTransformClass(transform))
    {
        RectTransform& rect = *static_cast<RectTransform*>(transform);
        rect.SetAnchorMin(Vector2f(0, 0));
        rect.SetAnchorMax(Vector2f(0, 0));
        rect.SetPivot(Vector2f(0.5f, 0.5f));
        const int mode = GetRenderMode();
        const float s = m_ScaleFactor;
        float w = 0, h = 0, u = s;
        if (mode == kScreenSpaceCamera)
        {
            Camera* camera = GetCamera();
            // Finds the world size of one pixel on the canvas plane. An orthographic size of 5
            // over 1080 pixels gives 10 / 1080, about 0.0093. With a field of view of 60 degrees
            // and a plane distance of 100 it is 200 * tan(30 degrees) / 1080, about 0.107. A rect
            // without height gives 1 instead of a division by zero.
            const Rectf r = camera->GetCameraRect();
            w = r.width;
            h = r.height;
            if (h == 0 || std::isnan(h))
                u = 1;
            else if (camera->GetOrthographic())
                u = 2 * camera->GetOrthographicSize() / h;
            else
                u = 2 * m_PlaneDistance * std::tan(camera->GetFov() * 0.5f / 360.0f * 2 * 3.14159265358979f) / h;
            u *= s;
        }
        else
            ScreenSize(w, h);
        int bits = 0;
        // The size is divided by the scale factor and the transform is scaled by it, so the canvas
        // still fills the screen: 1920 x 1080 at factor 2 becomes 960 x 540 units at scale 2.
        const Vector2f size(w / s, h / s);
        if (size.x != rect.GetSizeDelta().x || size.y != rect.GetSizeDelta().y)
            rect.SetSizeDelta(size);
        const Vector3f scale(u, u, u);
        const Vector3f& current = rect.GetLocalScale();
        if (current.x != u || current.y != u || current.z != u)
        {
            // Set silently and gathered in bits, so that listeners get one message at the end
            // rather than one for each property.
            rect.SetLocalScaleSilently(scale);
            rect.AddPendingChanges(Transform::kScaleChanged);
            rect.RecalculateTransformType();
            bits |= Transform::kScaleChanged;
        }
        if (mode == kScreenSpaceOverlay)
        {
            // With both anchors at the lower left corner and the pivot in the middle, half the
            // screen size centres the canvas.
            rect.SetAnchoredPosition(Vector2f(w / 2, h / 2));
            const Quaternionf& q = rect.GetLocalRotation();
            if (!(q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1))
            {
                rect.SetLocalRotationSilently(Quaternionf::identity());
                bits |= Transform::kRotationChanged;
            }
        }
        else if (alignWithCamera)
        {
            // AlignWithCamera returns nothing, so the pose is compared around the call to learn
            // what moved.
            const Vector3f before = rect.GetPosition();
            const Quaternionf beforeRotation = rect.GetRotation();
            AlignWithCamera();
            if (rect.GetPosition() != before)
                bits |= Transform::kPositionChanged;
            const Quaternionf after = rect.GetRotation();
            if (after.x != beforeRotation.x || after.y != beforeRotation.y || after.z != beforeRotation.z ||
                after.w != beforeRotation.w)
                bits |= Transform::kRotationChanged;
        }
        if (bits != 0)
            rect.SendTransformChanged(bits);
    }
    const std::vector<Canvas*> children = m_ChildCanvases;
    // Children skip the block above because they are not roots; the call passes down to canvases
    // nested deeper.
    for (Canvas* child : children)
        child->UpdateCanvasRectTransform(true);
}

void Canvas::AlignWithCamera()
{
    if (!IsRootCanvas() || GetRenderMode() != kScreenSpaceCamera)
        return;
    Camera* camera = GetCamera();
    Transform& transform = TransformOf(*this);
    Transform& cameraTransform = TransformOf(*camera);
    // If the camera hangs below the canvas, moving the canvas would move the camera too and the
    // two would chase each other.
    if (cameraTransform.IsChildOf(&transform))
        return;
    const Quaternionf rotation = cameraTransform.GetRotation();
    const Vector3f target = cameraTransform.GetPosition() + RotateVectorByQuat(rotation, Vector3f(0, 0, m_PlaneDistance));
    int bits = 0;
    // The pose is written only when it differs, so a still camera causes no messages each frame.
    if (transform.GetPosition() != target)
    {
        transform.SetPositionWithoutNotification(target);
        bits |= Transform::kPositionChanged;
    }
    const Quaternionf current = transform.GetRotation();
    if (current.x != rotation.x || current.y != rotation.y || current.z != rotation.z || current.w != rotation.w)
    {
        transform.SetRotationWithoutNotification(rotation);
        bits |= Transform::kRotationChanged;
    }
    if (bits != 0)
        transform.SendTransformChanged(bits);
}

void Canvas::RemoveFromParentOrRoots()
{
    // Uses the same test as AddToParentOrRoots, so it has to run while the parent and the override
    // flag still hold the values with which the canvas was added.
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (gCanvasManager != nullptr)
            gCanvasManager->RemoveRoot(this);
    }
    else
    {
        auto& siblings = m_ParentCanvas->m_ChildCanvases;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        m_ParentCanvas->SetRendererListDirty();
    }
}

void Canvas::AddToParentOrRoots()
{
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (gCanvasManager != nullptr)
            gCanvasManager->AddCanvas(this);
    }
    else
    {
        // The canvas may already be listed; a second entry would upset the matching of children
        // with nested markers.
        if (std::find(m_ParentCanvas->m_ChildCanvases.begin(), m_ParentCanvas->m_ChildCanvases.end(), this) ==
            m_ParentCanvas->m_ChildCanvases.end())
            m_ParentCanvas->m_ChildCanvases.push_back(this);
        m_ParentCanvas->SetRendererListDirty();
    }
}

void Canvas::UpdateParentCanvas()
{
    Canvas* found = nullptr;
    Transform* father = TransformOf(*this).GetParent();
    while (father != nullptr && found == nullptr)
    {
        Canvas* candidate = nullptr;
        Transform* at = father;
        // The step leaves at on the transform where the canvas was found, so a disabled, inactive
        // or unmanaged canvas is passed over and the search goes on from the parent of that
        // transform.
        for (; at != nullptr && candidate == nullptr; at = candidate == nullptr ? at->GetParent() : at)
            if (GameObject* owner = at->GetGameObjectPtr())
                candidate = static_cast<Canvas*>(owner->FindComponentDerivedFrom(ClassID(Canvas)));
        if (candidate == nullptr)
            break;
        if (candidate->GetEnabled() && candidate->GetGameObject().IsActive() && candidate->IsAddedToManager())
            found = candidate;
        else
            father = at->GetParent();
    }
    if (found == m_ParentCanvas)
        return;
    // Marked before and after the switch, so the old ancestors and the new ones both recompute
    // their bounds.
    MarkBoundsDirty();
    RemoveFromParentOrRoots();
    m_ParentCanvas = found;
    MarkBoundsDirty();
    AddToParentOrRoots();
}

void Canvas::AddToManager()
{
    if (gCanvasManager == nullptr)
        CreateCanvasManager();
    // Enters as a root first; the broadcast then lets canvases look for their parents again, and
    // UpdateParentCanvas takes a nested one out of the roots.
    gCanvasManager->AddCanvas(this);
    Broadcast(*this, kOnCanvasHierarchyChanged);
    m_RenderList.worldToLocal = TransformOf(*this).GetWorldToLocalMatrix();
    SetBatchesDirty();
    SetRendererListDirty();
    if (m_ParentCanvas != nullptr)
    {
        m_ParentCanvas->SetBatchesDirty();
        m_ParentCanvas->SetRendererListDirty();
    }
}

void Canvas::RemoveFromManager()
{
    // Comes before the parent pointer is cleared below, since it needs that pointer to find the
    // list to leave.
    RemoveFromParentOrRoots();
    if (gCanvasManager != nullptr)
        gCanvasManager->RemoveCanvas(this);
    m_IsAddedToManager = false; // the broadcast below must not find this canvas as a parent
    Broadcast(*this, kOnCanvasHierarchyChanged);
    m_IsAddedToManager = true;
    m_ParentCanvas = nullptr;
    CanvasBatcher::ReleaseGroups(m_BatchGroups, true);
    m_RenderList.Clear();
    for (Canvas* child : m_ChildCanvases)
        child->m_OrderInParent = -1;
}

void Canvas::OnTransformChanged(int mask)
{
    if (!IsAddedToManager())
        return;
    // The parent is settled first, so the sibling test below marks the list of the new parent.
    if (mask & Transform::kParentChanged)
        UpdateParentCanvas();
    if ((mask & Transform::kSiblingOrderChanged) && m_ParentCanvas != nullptr)
        m_ParentCanvas->SetRendererListDirty();
    // Every renderer of this canvas (not those of nested canvases) learns that its canvas moved.
    DynamicArray<Component*> renderers(kMemTempAlloc);
    CollectComponentsInChildren(GetGameObject(), true, ClassID(CanvasRenderer), renderers);
    for (Component* component : renderers)
    {
        auto* renderer = static_cast<CanvasRenderer*>(component);
        if (FindCanvasInParents(*renderer) == this)
            renderer->SetCanvasMoved();
    }
    // RebuildRendererList reads this cached matrix, so it has to follow each move.
    m_RenderList.worldToLocal = TransformOf(*this).GetWorldToLocalMatrix();
}

void Canvas::MarkBoundsDirty()
{
    // The bounds of a parent include those of its children, so the mark goes all the way up.
    for (Canvas* c = this; c != nullptr; c = c->m_ParentCanvas)
        c->m_BoundsDirty = true;
}

float Canvas::GetCanvasAlpha()
{
    // The group search stops at the parent canvas, whose own alpha already covers the groups above
    // it; going further would count them twice.
    Transform* stop = m_ParentCanvas != nullptr ? &TransformOf(*m_ParentCanvas) : nullptr;
    const float parent = m_ParentCanvas != nullptr ? m_ParentCanvas->GetCanvasAlpha() : 1.0f;
    return GetCanvasGroupAlpha(&TransformOf(*this), stop, parent);
}

// Orders by layer (except for overlays), then by sorting order, then by place in the parent. A
// place of -1 means no nested marker and goes last: places 0, -1, 2 end up as 0, 2, -1.
bool Canvas::SortCompare(const Canvas* a, const Canvas* b)
{
    if (a->GetRenderMode() != kScreenSpaceOverlay && a->m_CachedSortingLayerValue != b->m_CachedSortingLayerValue)
        return a->m_CachedSortingLayerValue < b->m_CachedSortingLayerValue;
    if (a->m_SortingOrder != b->m_SortingOrder)
        return a->m_SortingOrder < b->m_SortingOrder;
    if (a->m_OrderInParent == -1)
        return false;
    return b->m_OrderInParent == -1 || a->m_OrderInParent < b->m_OrderInParent;
}

void Canvas::RebuildRendererList()
{
    if (!m_RenderList.rendererListDirty)
        return;
    DynamicArray<Component*> renderers(kMemTempAlloc);
    CollectComponentsInChildren(GetGameObject(), true, ClassID(CanvasRenderer), renderers);
    m_RenderList.Clear();
    for (Canvas* child : m_ChildCanvases)
        child->m_OrderInParent = -1;

    // A stack of the masks still open. When the next renderer is not below the top mask, that mask
    // registers a second time, behind its content: mask M over A and B followed by C gives M, A,
    // B, M, C. The loop after this one closes the masks still open at the end.
    std::vector<CanvasRenderer*> masks;
    int nestedCount = 0;
    for (Component* component : renderers)
    {
        auto* renderer = static_cast<CanvasRenderer*>(component);
        Transform& transform = TransformOf(*renderer);
        while (!masks.empty() && !transform.IsChildOf(&TransformOf(*masks.back())))
        {
            masks.back()->RegisterWithCanvas(*this, 2);
            masks.pop_back();
        }
        if (renderer->GetIsMask())
            masks.push_back(renderer);
        Canvas* owner = renderer->RegisterWithCanvas(*this, 1);
        if (owner == nullptr || owner == this)
            continue;
        Canvas* child = owner;
        // The owner may be nested several levels deep; the climb ends at the direct child of this
        // canvas, which draws the deeper ones itself.
        while (child != nullptr && child->m_ParentCanvas != this)
            child = child->m_ParentCanvas;
        // A child gets one marker, at the first of its renderers; later ones find its place
        // already set. A child that overrides sorting is drawn from the manager's roots and gets
        // none.
        if (child == nullptr || child->m_OrderInParent != -1 || child->m_OverrideSorting)
            continue;
        const int index = m_RenderList.Append(nullptr);
        UIRenderRecord& record = m_RenderList.records[size_t(index)];
        record.nested = true;
        record.link = 0;
        Matrix4x4f matrix = child->m_RenderList.worldToLocal;
        matrix *= TransformOf(*child).GetLocalToWorldMatrix();
        record.matrix = matrix;
        Transform& childTransform = TransformOf(*child);
        // A plain transform has no rect, so its marker gets an empty one.
        Rectf r = IsRectTransformClass(&childTransform) ? static_cast<RectTransform&>(childTransform).GetRect() : Rectf();
        record.boundsMin = Vector3f(r.x, r.y, 0);
        record.boundsMax = Vector3f(r.x + r.width, r.y + r.height, 0);
        AABB box = TransformAABBSlow(MinMaxAABB(record.boundsMin, record.boundsMax).ToAABB(), matrix);
        record.rect = Rectf(box.GetMin().x, box.GetMin().y, box.GetMax().x - box.GetMin().x, box.GetMax().y - box.GetMin().y);
        child->m_OrderInParent = float(nestedCount++);
    }
    while (!masks.empty())
    {
        masks.back()->RegisterWithCanvas(*this, 2);
        masks.pop_back();
    }
    // Markers hold no pointer to their child: the first marker stands for the first child in this
    // order, the second for the next. AssignDepthsBelow and DrawGroups both count on it.
    std::stable_sort(m_ChildCanvases.begin(), m_ChildCanvases.end(), &Canvas::SortCompare);
    AssignAbsoluteDepths();
    m_RenderList.batchesDirty = true;
    m_RenderList.rendererListDirty = false;
}

// Numbers renderers in drawing order and returns the next free number. Records A, marker, B with a
// child holding X and Y give A 0, X 1, Y 2, B 3. Children without a marker are numbered after the
// records.
int Canvas::AssignDepthsBelow(int counter)
{
    size_t nextChild = 0;
    for (size_t i = 0; i < m_RenderList.records.size(); ++i)
    {
        if (m_RenderList.records[i].nested)
        {
            if (nextChild < m_ChildCanvases.size())
                counter = m_ChildCanvases[nextChild++]->AssignDepthsBelow(counter);
            continue;
        }
        UIRendererSlot* slot = m_RenderList.owners[i];
        if (slot != nullptr)
            slot->depth = counter++;
    }
    for (; nextChild < m_ChildCanvases.size(); ++nextChild)
        counter = m_ChildCanvases[nextChild]->AssignDepthsBelow(counter);
    return counter;
}

// Starts at the sorting root because one added renderer shifts the numbers of whatever follows it
// in the tree.
void Canvas::AssignAbsoluteDepths() { GetSortingRoot().AssignDepthsBelow(0); }

bool Canvas::UpdateBatches()
{
    m_Alpha = GetCanvasAlpha();
    RebuildRendererList();
    if (gCanvasManager != nullptr)
        gCanvasManager->UpdateDirtyRenderers(this);
    if (m_RenderList.batchesDirty)
    {
        // An invisible canvas is batched with zero records, which leaves nothing of its own to
        // draw.
        const int count = m_Alpha > 0 ? int(m_RenderList.records.size()) : 0;
        const Material* clear = count > 0 ? GetDefaultCanvasMaterial() : nullptr;
        CanvasBatcher::Batch(m_RenderList.records.data(), count, m_Alpha, m_BatchGroups,
                             clear != nullptr ? clear->GetInstanceID() : 0);
        m_RenderList.batchesDirty = false;
        MarkBoundsDirty();
    }
    for (const auto& [index, group] : m_BatchGroups)
    {
        (void)index;
        if (group.GetBatchCount() > 0)
            return true;
    }
    return false;
}

void Canvas::DrawBatch(const UIBatchGroup& group, int batch)
{
    // The group stores ids, so a material destroyed since the last batching comes back as null and
    // its batch is skipped.
    Material* material = static_cast<Material*>(ObjectCast<Material>(static_cast<Object*>(PPtr<Object>(group.materials[size_t(batch)]))));
    if (material == nullptr || group.mesh == nullptr || group.mesh->GetVertexCount() == 0)
        return;
    Shader* shader = material->GetShader();
    const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    GfxDevice& device = GetGfxDevice();
    for (int pass = 0; pass < material->GetPassCount(); ++pass)
        if (const ChannelBindings* channels = material->SetPass(pass, subShader))
        {
            if (MaterialPropertyBlock* block = group.blocks[size_t(batch)])
                device.SetMaterialProperties(*block);
            DrawMeshRaw(*channels, *group.mesh, batch);
        }
}

// When queue is true, counter must point to a number; when it is false, both camera and counter
// are unused and may be null.
void Canvas::DrawGroups(bool queue, Camera* camera, int* counter)
{
    size_t nextChild = 0;
    GfxDevice& device = GetGfxDevice();
    for (const auto& [index, group] : m_BatchGroups)
    {
        (void)index;
        for (int i = 0; i < group.GetBatchCount(); ++i)
        {
            if (group.nested[size_t(i)])
            {
                if (nextChild < m_ChildCanvases.size())
                {
                    Canvas* child = m_ChildCanvases[nextChild++];
                    if (queue)
                        child->QueueForCamera(camera, *counter, false);
                    else
                        child->DrawOverlay();
                }
                continue;
            }
            if (!queue)
            {
                float width = 0, height = 0;
                ScreenSize(width, height);
                // The pixel projection and the canvas transform go into one matrix, with view and
                // world left as identity. It is set for each batch because a child canvas drawn in
                // between leaves its own matrices behind.
                Matrix4x4f projection;
                projection.SetOrtho(0, width, 0, height, -1000, 1000);
                projection *= TransformOf(*this).GetLocalToWorldMatrix();
                Matrix4x4f identity;
                identity.SetIdentity();
                device.SetProjectionMatrix(projection.GetPtr());
                device.SetViewMatrix(identity.GetPtr());
                device.SetWorldMatrix(identity.GetPtr());
                DrawBatch(group, i);
                continue;
            }
            if (group.mesh == nullptr || group.mesh->GetVertexCount() == 0)
                continue;
            const Canvas* sorting = this;
            while (!sorting->IsSortingRoot())
                sorting = sorting->m_ParentCanvas;
            // The sorting order takes the upper 16 bits and the layer value the lower: order 2 and
            // layer 1 give 0x00020001. The cast to 16 bits keeps a negative order out of the layer
            // half: order -1 and layer 0 give 0xFFFF0000.
            const uint32_t sortingKey =
                (uint32_t(uint16_t(sorting->m_SortingOrder)) << 16) | (uint32_t(sorting->m_CachedSortingLayerValue) & 0xFFFF);
            IntermediateRenderers* list = camera != nullptr ? &camera->GetIntermediateRenderers() : nullptr;
            // The counter rises before each use, so a child queued from within this loop gets
            // numbers between those of the batches around it.
            MeshIntermediateRendererWithDistanceSortingOrder* renderer = AddMeshIntermediateRendererWithDistanceSortingOrder(
                TransformOf(*this).GetLocalToWorldMatrix(), group.mesh, ++*counter, GetRootCanvas().GetBounds(),
                PPtr<Material>(group.materials[size_t(i)]), int(GetGameObject().GetLayer()), false, false, i, list);
            if (renderer != nullptr)
            {
                renderer->SetSortingKey(sortingKey);
                if (MaterialPropertyBlock* block = group.blocks[size_t(i)])
                    renderer->SetPropertyBlock(*block);
            }
        }
    }
}

void Canvas::DrawOverlay()
{
    const bool hasBatches = UpdateBatches();
    if (!hasBatches && m_ChildCanvases.empty())
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetSRGBWrite(GetIColorSpace().GetActiveColorSpace() == 1);
    // Without batches there are no markers to lead to the children, so they are drawn directly in
    // list order.
    if (!hasBatches)
    {
        const std::vector<Canvas*> children = m_ChildCanvases;
        for (Canvas* child : children)
            child->DrawOverlay();
    }
    else
        DrawGroups(false, nullptr, nullptr);
    device.SetSRGBWrite(false);
}

void Canvas::QueueForCamera(Camera* camera, int& counter, bool align)
{
    if (camera != nullptr && !camera->GetEnabled())
        return;
    // Asked for only at the top of the tree, since the update passes down to the children itself.
    if (align)
        UpdateCanvasRectTransform(true);
    const bool hasBatches = UpdateBatches();
    if (!hasBatches)
    {
        const std::vector<Canvas*> children = m_ChildCanvases;
        for (Canvas* child : children)
            child->QueueForCamera(camera, counter, false);
        return;
    }
    DrawGroups(true, camera, &counter);
}

// Computed on demand and kept until MarkBoundsDirty clears it, from this canvas's meshes and the
// bounds of its children.
const AABB& Canvas::GetBounds()
{
    if (!m_BoundsDirty)
        return m_Bounds;
    MinMaxAABB all;
    for (const auto& [index, group] : m_BatchGroups)
    {
        (void)index;
        if (group.mesh != nullptr && group.mesh->GetVertexCount() > 0)
            all = MinMaxAABB::Union(all, MinMaxAABB(group.mesh->GetBounds()));
    }
    for (Canvas* child : m_ChildCanvases)
    {
        // Called before the flag below is read, because the call refreshes it. An empty child
        // reports a zero box, which would otherwise stretch the union to the origin.
        const AABB& b = child->GetBounds();
        if (!child->m_BoundsEmpty)
            all = MinMaxAABB::Union(all, MinMaxAABB(b));
    }
    m_BoundsEmpty = all.IsEmpty();
    m_Bounds = m_BoundsEmpty ? AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)) : all.ToAABB();
    m_BoundsDirty = false;
    return m_Bounds;
}
