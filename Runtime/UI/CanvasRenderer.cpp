/*
 * Carries one UI element's drawing state from its setters to the records of a canvas's render
 * list. A setter stores its value and calls MarkDirty, which gathers bits in m_DirtyFlags and
 * queues the renderer with the canvas manager; SyncToCanvas later has SyncRecord copy the flagged
 * parts into the main and pop records, then clears the bits. Membership takes a second path: a new
 * parent, sibling order or mask state flags the renderer list, and RegisterWithCanvas appends a
 * slot. Records hold a raw pointer to m_Vertices, so the buffer may be freed only after the
 * records pointing at it are emptied.
 */
#include "Runtime/UI/CanvasRenderer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Materials/Material.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"

namespace
{
// The unchecked cast relies on InitializeClass registering this handler under the renderer's own
// class id.
void HandleTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<CanvasRenderer*>(receiver)->OnTransformChanged(data.GetInt());
}

void HandleGroupChanged(Object* receiver, int, MessageData&) { static_cast<CanvasRenderer*>(receiver)->OnCanvasGroupChanged(); }

struct StencilIDs
{
    int stencil, op, readMask, writeMask, colorMask;
};
// The ids are looked up once, on first use. The initialisers must keep the field order of
// StencilIDs, which is a plain aggregate.
const StencilIDs& Stencil()
{
    static const StencilIDs ids = {FastPropertyName().Init("_Stencil"), FastPropertyName().Init("_StencilOp"),
                                   FastPropertyName().Init("_StencilReadMask"),
                                   FastPropertyName().Init("_StencilWriteMask"), FastPropertyName().Init("_ColorMask")};
    return ids;
}

// Id 0 stands for no object and gives null without a lookup, so an unset material field can be
// passed in.
template<class T>
T* Resolve(int id)
{
    return id != 0 ? ObjectCast<T>(static_cast<Object*>(PPtr<Object>(id))) : nullptr;
}
} // namespace

// Climbs from the component's own transform, so a canvas on the same game object wins. A transform
// without a game object is passed over and the climb goes on.
Canvas* FindCanvasInParents(Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    for (Transform* t = gameObject->GetTransformComponent(); t != nullptr; t = t->GetParent())
        if (GameObject* owner = t->GetGameObjectPtr())
            if (Component* canvas = owner->FindComponentDerivedFrom(ClassID(Canvas)))
                return static_cast<Canvas*>(canvas);
    return nullptr;
}

void CanvasRenderer::RegisterClass() { RegisterObjectClass<CanvasRenderer>(kConcreteClass); }

CanvasRenderer::CanvasRenderer(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

CanvasRenderer::~CanvasRenderer()
{
    // Both slots leave their lists before the buffer goes, because UnregisterSlot is what makes
    // the records let go of m_Vertices.
    UnregisterSlot(m_MainSlot);
    UnregisterSlot(m_PopSlot);
    delete[] m_Vertices;
    ReleaseMaskMaterials();
    // MarkDirty hands the manager a raw pointer to this renderer, which has to be dropped before
    // the object is gone.
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->ForgetRenderer(this);
}

void CanvasRenderer::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &HandleTransformChanged, kMessageParamInt);
    GameObject::RegisterMessageHandler(kClassID, kOnCanvasGroupChanged, &HandleGroupChanged, 0);
}

// Adds no field to the base's: vertices, colour, material and mask state are not stored with the
// object and have to be set again after a load.
template<class TransferFunction>
void CanvasRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(CanvasRenderer)

Canvas* CanvasRenderer::GetCanvas() const
{
    return m_CanvasID != 0 ? ObjectCast<Canvas>(Object::IDToPointerNoLock(m_CanvasID)) : nullptr;
}

void CanvasRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    // Only an active renderer that is not yet registered searches for its canvas here; a mode with
    // its lowest bit set skips the search.
    if (gameObject != nullptr && gameObject->IsActive() && !m_MainSlot.IsRegistered() && (mode & 1) == 0)
        FindCanvasAndDirtyLists();
}

void CanvasRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_MainSlot.IsRegistered())
        m_MainSlot.list->rendererListDirty = true;
}

// Bits are only added here and cleared by SyncToCanvas. Without a canvas nothing is queued, but
// the bits are kept.
void CanvasRenderer::MarkDirty(int bits)
{
    m_DirtyFlags = uint16_t(m_DirtyFlags | bits);
    if (Canvas* canvas = GetCanvas())
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->AddDirtyRenderer(canvas, this);
}

void CanvasRenderer::SetColor(const ColorRGBAf& color)
{
    if (color != m_Color)
        m_Color = color;
    // Marked even when the colour is unchanged; 0x440 is kDirtyRebatch and kDirtyColor.
    MarkDirty(0x440);
}

void CanvasRenderer::SetVertices(const UIVertex* vertices, int count)
{
    if (count < 0 || vertices == nullptr)
        count = 0;
    // Only a new count reallocates: 4 vertices replacing 4 are copied over the same buffer, whose
    // address the records may keep.
    if (count != m_VertexCount)
    {
        // The records read this buffer until the next sync; they let go of it with it.
        for (UIRendererSlot* slot : {&m_MainSlot, &m_PopSlot})
            if (slot->IsRegistered())
            {
                UIRenderRecord& record = slot->list->records[size_t(slot->record)];
                record.vertices = nullptr;
                record.vertexCount = 0;
                slot->list->batchesDirty = true;
            }
        delete[] m_Vertices;
        m_Vertices = count > 0 ? new UIVertex[size_t(count)] : nullptr;
        m_VertexCount = count;
    }
    if (count > 0)
        std::memcpy(m_Vertices, vertices, sizeof(UIVertex) * size_t(count));
    // 0x425 is kDirtyRebatch, kDirtyVertices, kDirtyBounds and kDirtyRect; the rect is derived
    // from the bounds, so those two go together.
    MarkDirty(0x425);
}

void CanvasRenderer::SetMaterial(Material* material, Texture* texture)
{
    const int materialID = material != nullptr ? material->GetInstanceID() : 0;
    const int textureID = texture != nullptr ? texture->GetInstanceID() : 0;
    if (materialID == m_Material && textureID == m_Texture)
        return;
    // The mask copies are made from the material, so a new material replaces them while a new
    // texture alone keeps them.
    if (materialID != m_Material)
    {
        m_Material = materialID;
        ReleaseMaskMaterials();
        if (m_IsMask)
            CreateMaskMaterials();
    }
    m_Texture = textureID;
    MarkDirty(0x408);
}

Material* CanvasRenderer::GetMaterial() const { return Resolve<Material>(m_Material); }

void CanvasRenderer::SetIsMask(bool isMask)
{
    if (isMask == m_IsMask)
        return;
    m_IsMask = isMask;
    if (isMask)
        CreateMaskMaterials();
    else
        ReleaseMaskMaterials();
    // Borrows the sibling order path to flag the renderer list. The mask mode bit 0x010 is marked
    // only by RegisterWithCanvas, so the records' mode follows with a new registration.
    OnTransformChanged(Transform::kSiblingOrderChanged);
    MarkDirty(0x408);
}

// Returns the renderer to an empty state, except that m_IsMask survives: a later SetMaterial then
// builds the mask copies again.
void CanvasRenderer::Clear()
{
    for (UIRendererSlot* slot : {&m_MainSlot, &m_PopSlot})
        if (slot->IsRegistered())
        {
            UIRenderRecord& record = slot->list->records[size_t(slot->record)];
            record.vertices = nullptr;
            record.vertexCount = 0;
        }
    delete[] m_Vertices;
    m_Vertices = nullptr;
    m_VertexCount = 0;
    m_Color = ColorRGBAf(1, 1, 1, 1);
    ReleaseMaskMaterials();
    m_Material = 0;
    m_Texture = 0;
    // 0x66D includes kDirtyEvenInactive, which lets SyncToCanvas push the emptied state even for
    // an inactive game object.
    MarkDirty(0x66D);
}

void CanvasRenderer::CreateMaskMaterials()
{
    Material* material = GetMaterial();
    if (material == nullptr)
        return;
    // For s of the form 0, 1, 3 or 7, s + 1 is the next single bit. With s = 1 the mask copy gets
    // read mask 1, write mask 2 and reference 1 | 2 = 3; the unmask copy gets read mask 3, write
    // mask 2, reference 3 and colour mask 0.
    const StencilIDs& ids = Stencil();
    const bool hasStencil = material->HasProperty(ids.stencil);
    const int s = hasStencil ? int(material->GetFloat(ids.stencil)) : 0;
    Material* mask = Material::CreateMaterialCopy(*material, 13);
    if (mask->HasProperty(ids.op))
        mask->SetFloat(ids.op, 2);
    if (hasStencil && mask->HasProperty(ids.readMask))
        mask->SetFloat(ids.readMask, float(s));
    if (hasStencil && mask->HasProperty(ids.writeMask))
        mask->SetFloat(ids.writeMask, float(s + 1));
    if (hasStencil)
        mask->SetFloat(ids.stencil, float(s | (s + 1)));
    m_MaskMaterial = mask->GetInstanceID();
    // A material without the colour mask property counts as writing colour.
    m_MaskColorless = mask->HasProperty(ids.colorMask) && mask->GetFloat(ids.colorMask) == 0;

    Material* unmask = Material::CreateMaterialCopy(*material, 13);
    unmask->SetFloat(ids.op, 1);
    unmask->SetFloat(ids.colorMask, 0);
    if (hasStencil && unmask->HasProperty(ids.readMask))
        unmask->SetFloat(ids.readMask, float(s | (s + 1)));
    if (hasStencil && unmask->HasProperty(ids.writeMask))
        unmask->SetFloat(ids.writeMask, float(s + 1));
    if (hasStencil)
        unmask->SetFloat(ids.stencil, float(s | (s + 1)));
    m_UnmaskMaterial = unmask->GetInstanceID();
    m_UnmaskColorless = unmask->HasProperty(ids.colorMask) && unmask->GetFloat(ids.colorMask) == 0;
}

void CanvasRenderer::ReleaseMaskMaterials()
{
    if (Material* mask = Resolve<Material>(m_MaskMaterial))
        DestroyObjectImmediate(mask);
    if (Material* unmask = Resolve<Material>(m_UnmaskMaterial))
        DestroyObjectImmediate(unmask);
    m_MaskMaterial = 0;
    m_UnmaskMaterial = 0;
    m_MaskColorless = m_UnmaskColorless = false;
}

// Looks the canvas up afresh and appends a slot only if it is the one asking. Otherwise the caller
// gets back the canvas found, or null, with nothing appended; m_CanvasID is updated either way.
Canvas* CanvasRenderer::RegisterWithCanvas(Canvas& canvas, int choice)
{
    Canvas* found = FindCanvasInParents(*this);
    m_CanvasID = found != nullptr ? found->GetInstanceID() : 0;
    if (found != &canvas)
        return found;
    UIRendererSlot& slot = choice == 2 ? m_PopSlot : m_MainSlot;
    UIRenderList& list = canvas.GetRenderList();
    slot.list = &list;
    slot.record = list.Append(&slot);
    slot.owner = slot.record;
    // 0x5FF is every dirty bit but kDirtyEvenInactive, since the appended record has yet to
    // receive anything from this renderer.
    MarkDirty(0x5FF);
    return found;
}

void CanvasRenderer::UnregisterSlot(UIRendererSlot& slot)
{
    if (!slot.IsRegistered())
        return;
    UIRenderList& list = *slot.list;
    if (slot.owner >= 0 && size_t(slot.owner) < list.owners.size())
    {
        // The entries are emptied in place rather than erased, so the indices held by other slots
        // stay valid.
        list.owners[size_t(slot.owner)] = nullptr;
        UIRenderRecord& record = list.records[size_t(slot.record)];
        record.vertices = nullptr;
        record.vertexCount = 0;
        record.material = 0;
    }
    list.batchesDirty = true;
    list.rendererListDirty = true;
    slot.Reset();
}

// The order of steps matters: the rect step reads the bounds and the matrix back from the record,
// so both must be written above it.
void CanvasRenderer::SyncRecord(UIRenderRecord& record, int bits, bool pop, bool hasMain, int mainIndex)
{
    // The main record links to its own index; the pop record links to the main one, or holds -1
    // when there is none.
    if (bits & 0x100)
        record.link = pop ? (hasMain ? mainIndex : -1) : mainIndex;
    if (bits & 0x002)
    {
        Matrix4x4f matrix = pop ? m_PopSlot.list->worldToLocal : m_MainSlot.list->worldToLocal;
        matrix *= GetGameObject().GetTransform().GetLocalToWorldMatrix();
        record.matrix = matrix;
    }
    if (bits & 0x020)
    {
        record.vertices = m_Vertices;
        record.vertexCount = m_VertexCount;
    }
    if (bits & 0x004)
    {
        record.boundsMin = m_BoundsMin;
        record.boundsMax = m_BoundsMax;
    }
    if (bits & 0x001)
    {
        // Without vertices the bounds are still the inverted infinities, which give no usable
        // rectangle.
        if (m_VertexCount == 0)
            record.rect = Rectf();
        else
        {
            MinMaxAABB box(record.boundsMin, record.boundsMax);
            AABB world = TransformAABBSlow(box.ToAABB(), record.matrix);
            const Vector3f min = world.GetMin(), max = world.GetMax();
            record.rect = Rectf(min.x, min.y, max.x - min.x, max.y - min.y);
        }
    }
    if (bits & 0x010)
        record.maskMode = pop ? 2 : (m_IsMask ? 1 : 0);
    if (bits & 0x040)
        record.color = m_Color;
    if (bits & 0x080)
    {
        Canvas* canvas = GetCanvas();
        Transform* stop = canvas != nullptr ? &canvas->GetGameObject().GetTransform() : nullptr;
        record.alpha = GetCanvasGroupAlpha(&GetGameObject().GetTransform(), stop, 1);
    }
    if (bits & 0x008)
    {
        record.material = pop ? m_UnmaskMaterial : (m_IsMask ? m_MaskMaterial : m_Material);
        record.colorless = pop ? m_UnmaskColorless : m_IsMask && m_MaskColorless;
        record.texture = m_Texture;
    }
}

void CanvasRenderer::SyncToCanvas()
{
    const int bits = m_DirtyFlags;
    // The early returns keep the bits, so a change made while unregistered or inactive waits for a
    // later sync.
    if (bits == 0 || (!m_MainSlot.IsRegistered() && !m_PopSlot.IsRegistered()))
        return;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || (!gameObject->IsActive() && (bits & 0x200) == 0))
        return;
    if (bits & 0x004)
    {
        // Starting inverted lets the first vertex set both ends: a single vertex at x = 3 gives 3
        // for both minimum and maximum.
        m_BoundsMin = Vector3f(INFINITY, INFINITY, INFINITY);
        m_BoundsMax = Vector3f(-INFINITY, -INFINITY, -INFINITY);
        for (int i = 0; i < m_VertexCount; ++i)
        {
            const Vector3f& p = m_Vertices[i].position;
            m_BoundsMin = Vector3f(std::min(m_BoundsMin.x, p.x), std::min(m_BoundsMin.y, p.y), std::min(m_BoundsMin.z, p.z));
            m_BoundsMax = Vector3f(std::max(m_BoundsMax.x, p.x), std::max(m_BoundsMax.y, p.y), std::max(m_BoundsMax.z, p.z));
        }
    }
    const bool hasMain = m_MainSlot.IsRegistered();
    const int mainIndex = m_MainSlot.record;
    for (UIRendererSlot* slot : {&m_MainSlot, &m_PopSlot})
    {
        if (!slot->IsRegistered())
            continue;
        SyncRecord(slot->list->records[size_t(slot->record)], bits, slot == &m_PopSlot, hasMain, mainIndex);
        // A whole canvas moving refreshes the matrices without rebatching.
        if ((bits & ~0x203) != 0)
            slot->list->batchesDirty = true;
    }
    m_DirtyFlags = 0;
}

void CanvasRenderer::FindCanvasAndDirtyLists()
{
    Canvas* canvas = FindCanvasInParents(*this);
    m_CanvasID = canvas != nullptr ? canvas->GetInstanceID() : 0;
    // Flags each canvas going up, ending with the first one that already has records.
    for (Canvas* c = canvas; c != nullptr; c = c->GetParentCanvas())
    {
        c->SetRendererListDirty();
        if (!c->GetRenderList().records.empty())
            break;
    }
    // A main slot still sitting in another canvas's list flags that list too.
    if (m_MainSlot.IsRegistered() && (canvas == nullptr || m_MainSlot.list != &canvas->GetRenderList()))
        m_MainSlot.list->rendererListDirty = true;
}

void CanvasRenderer::OnTransformChanged(int mask)
{
    Canvas* canvas = GetCanvas();
    // The flag set by SetCanvasMoved serves one message. When an ancestor moved and pixel snapping
    // plays no part, marking the matrix and rect (0x003) is enough, and SyncToCanvas copies those
    // without rebatching.
    if (m_CanvasMoved)
    {
        m_CanvasMoved = false;
        if ((mask & Transform::kChangedByAncestor) &&
            (canvas == nullptr || !canvas->GetPixelPerfect() || canvas->GetRenderMode() == Canvas::kWorldSpace))
        {
            MarkDirty(0x003);
            return;
        }
    }
    if (mask & Transform::kParentChanged)
    {
        // Must precede the new search, while m_CanvasID still names the old canvas.
        if (canvas != nullptr)
            if (CanvasManager* manager = GetCanvasManagerPtr())
                manager->RemoveDirtyRenderer(canvas, this);
        FindCanvasAndDirtyLists();
        canvas = GetCanvas();
    }
    if ((mask & Transform::kSiblingOrderChanged) && m_MainSlot.IsRegistered())
        m_MainSlot.list->rendererListDirty = true;
    if ((mask & 0x0B) && canvas != nullptr && canvas->GetRenderMode() != Canvas::kWorldSpace && canvas->GetPixelPerfect())
    {
        MessageData data;
        GetGameObject().SendMessageAny(kOnRectTransformDimensionsChange, data);
    }
    // Nothing is marked for a list already flagged; the 0x5FF of RegisterWithCanvas includes these
    // bits.
    if (m_MainSlot.IsRegistered() && m_MainSlot.list->rendererListDirty)
        return;
    MarkDirty(0x403);
}

// Only marks: the alpha is worked out in SyncRecord, so several group changes before a sync cost
// one walk for each record.
void CanvasRenderer::OnCanvasGroupChanged() { MarkDirty(0x480); }
