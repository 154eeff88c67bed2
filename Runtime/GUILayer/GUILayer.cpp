/*
 * Keeps one process-wide registry of GUI elements by instance ID and, for a layer's camera, draws
 * them or finds the one under a point. Elements only queue their additions and removals;
 * GUILayer::Render applies the queue before it draws, and HitTest reads the set as the last render
 * left it. Since the registry holds IDs and not pointers, both resolve them at each use and skip
 * those that give null. Drawing goes from low to high local z and hit testing prefers the highest,
 * so a hit favours what was drawn on top.
 */
#include "Runtime/GUILayer/GUILayer.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Utilities/PoolAllocator.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// The tree nodes of the element set come from one shared pool (a set node is 40 bytes on this target).
constexpr int kTreeNodeBlockSize = 48;

PoolAllocator& GetTreeNodePool()
{
    static PoolAllocator* pool = [] {
        PoolAllocator* made = ZANTH_NEW(PoolAllocator, kMemUtility)("mempoolalloc", kTreeNodeBlockSize, 32 * 1024, kMemUtility);
        RegisterPoolAllocator(made);
        return made;
    }();
    return *pool;
}

// Single objects of up to 48 bytes come from the shared pool, arrays and larger types from the
// general heap. Both functions test n and sizeof(T) alike, so a block returns to where it came
// from; the two conditions must change together.
template<class T>
struct TreeNodeAllocator
{
    typedef T value_type;
    TreeNodeAllocator() = default;
    // std::set rebinds the allocator to its own node type and needs this conversion; there is no
    // state to copy.
    template<class U>
    TreeNodeAllocator(const TreeNodeAllocator<U>&)
    {
    }
    T* allocate(size_t n)
    {
        if (n == 1 && sizeof(T) <= size_t(kTreeNodeBlockSize))
            return static_cast<T*>(GetTreeNodePool().Allocate(sizeof(T)));
        return static_cast<T*>(ZANTH_MALLOC(kMemUtility, n * sizeof(T)));
    }
    void deallocate(T* block, size_t n)
    {
        if (n == 1 && sizeof(T) <= size_t(kTreeNodeBlockSize))
            GetTreeNodePool().Deallocate(block);
        else
            ZANTH_FREE(kMemUtility, block);
    }
    // All instances are equal because they hold no state, so one may free what another allocated.
    template<class U>
    bool operator==(const TreeNodeAllocator<U>&) const
    {
        return true;
    }
};

struct PendingChange
{
    bool add;
    InstanceID id;
};

struct GUIElementRegistry
{
    std::set<InstanceID, std::less<InstanceID>, TreeNodeAllocator<InstanceID>> elements;
    std::vector<PendingChange> pending;
};
GUIElementRegistry* gRegistry = nullptr;

GUIElementRegistry& Registry()
{
    if (gRegistry == nullptr)
        gRegistry = new GUIElementRegistry();
    return *gRegistry;
}

void ApplyPendingChanges()
{
    GUIElementRegistry& registry = Registry();
    // Changes are replayed in call order, so the last request for an ID wins: add, remove, add
    // leaves it in. Adding an ID already present or removing an absent one has no effect.
    for (const PendingChange& change : registry.pending)
    {
        if (change.add)
            registry.elements.insert(change.id);
        else
            registry.elements.erase(change.id);
    }
    registry.pending.clear();
}

float LocalZ(GUIElement& element) { return element.GetGameObject().GetTransform().GetLocalPosition().z; }

Camera* CameraOf(const Component& component)
{
    return static_cast<Camera*>(component.GetGameObject().FindComponentExactClassID(ClassID(Camera)));
}

// Tests the mask bit of the element's layer; & 31 keeps the shift below the mask's 32 bits. Layer
// 5 with mask 0x20 gives (0x20 >> 5) & 1 = 1.
bool InCullingMask(const GUIElement& element, uint32_t mask) { return (mask >> (element.GetGameObject().GetLayer() & 31)) & 1; }
} // namespace

void GUIElement::RegisterClass()
{
    CheckClassDeclaration<GUIElement>();
    // The registration below names the base class as parent, so its record is made first if there
    // is none yet.
    if (Object::FindClassRecord(Super::kClassID) == nullptr)
        Object::EnsureClassRegistered(Super::kClassID);
    Object::RegisterClass(kClassID, Super::kClassID, GetClassStringStatic(), int(sizeof(GUIElement)),
                          &ProduceAbstractObject, kAbstractClass);
}

GUIElement::GUIElement(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

template<class TransferFunction>
void GUIElement::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(GUIElement)

void GUIElement::AddToManager() { Registry().pending.push_back(PendingChange{true, GetInstanceID()}); }
void GUIElement::RemoveFromManager() { Registry().pending.push_back(PendingChange{false, GetInstanceID()}); }

bool GUIElement::HitTest(const Vector2f& point, const Rectf& cameraRect)
{
    const Rectf rect = GetScreenRect(cameraRect);
    // With x 10 and width 20, a point at 10 hits and one at 30 misses, so two elements that touch
    // don't both claim the shared edge.
    return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y && point.y < rect.y + rect.height;
}

void GUILayer::RegisterClass() { RegisterObjectClass<GUILayer>(kConcreteClass); }

GUILayer::GUILayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

template<class TransferFunction>
void GUILayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(GUILayer)

void GUILayer::InitializeClass() { Registry(); }

// Drops the set along with changes still queued. The null pointer lets Registry() build a fresh
// one on later use.
void GUILayer::CleanupClass()
{
    delete gRegistry;
    gRegistry = nullptr;
}

void GUILayer::Render()
{
    // Comes before the empty test, so elements queued since the last render are drawn in this one.
    ApplyPendingChanges();
    GUIElementRegistry& registry = Registry();
    if (registry.elements.empty())
        return;
    std::vector<GUIElement*> elements;
    for (InstanceID id : registry.elements)
        if (GUIElement* element = PPtr<GUIElement>(id))
            elements.push_back(element);
    // std::sort isn't stable, so elements of equal z have no guaranteed drawing order.
    std::sort(elements.begin(), elements.end(), [](GUIElement* a, GUIElement* b) { return LocalZ(*a) < LocalZ(*b); });
    Camera* camera = CameraOf(*this);
    if (camera == nullptr)
        return;
    const uint32_t mask = camera->GetCullingMask();
    const Rectf cameraRect = camera->GetCameraRect();
    for (GUIElement* element : elements)
        if (InCullingMask(*element, mask))
            element->Render(cameraRect);
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPosition)
{
    Camera* camera = CameraOf(*this);
    if (camera == nullptr)
        return nullptr;
    const Vector3f viewport = camera->ScreenToViewportPoint(Vector3f(screenPosition.x, screenPosition.y, camera->GetNear()));
    if (viewport.x < 0 || viewport.x >= 1 || viewport.y < 0 || viewport.y >= 1)
        return nullptr;
    const Rectf& window = GetRenderManager().GetWindowRect();
    // Viewport fractions are scaled by the whole window, as in GUIText::GetScreenRect: 0.5 across
    // an 800-pixel window gives x 400.
    const Vector2f point(viewport.x * window.width, viewport.y * window.height);
    const Rectf cameraRect = camera->GetCameraRect();
    // Clears bit 2, so a mask of 0xFF becomes 0xFB and layer 2 is passed over even if the camera
    // draws it.
    const uint32_t mask = camera->GetCullingMask() & ~(1u << 2);
    GUIElement* best = nullptr;
    float bestZ = 0;
    // Queued changes are not applied here: an element enabled since the last render can't be found
    // yet.
    for (InstanceID id : Registry().elements)
    {
        GUIElement* element = PPtr<GUIElement>(id);
        if (element == nullptr || !InCullingMask(*element, mask) || !element->HitTest(point, cameraRect))
            continue;
        const float z = LocalZ(*element);
        // The null test lets a first candidate of negative z in, as bestZ starts at 0. The strict
        // comparison keeps the earlier one in ID order when z is equal.
        if (best == nullptr || z > bestZ)
        {
            best = element;
            bestZ = z;
        }
    }
    return best;
}

// Looks at gRegistry directly, so asking for the count doesn't create the registry.
int GetRegisteredGUIElementCount() { return gRegistry != nullptr ? int(gRegistry->elements.size()) : 0; }
