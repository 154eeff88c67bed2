#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/UI/CanvasBatching.h"

class Canvas;
class Material;
class Texture;

// The component through which a UI element hands its geometry, colour, material and texture to its
// canvas. Setters store and mark; the canvas syncs the marked changes into the records just before it
// draws. A mask keeps a stencil-writing and a stencil-restoring copy of its material.
class CanvasRenderer : public Component
{
    ZANTH_DECLARE_OBJECT_CLASS(CanvasRenderer, Component)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    enum DirtyBits
    {
        kDirtyRect = 0x001,
        kDirtyMatrix = 0x002,
        kDirtyBounds = 0x004,
        kDirtyMaterial = 0x008,
        kDirtyMaskMode = 0x010,
        kDirtyVertices = 0x020,
        kDirtyColor = 0x040,
        kDirtyAlpha = 0x080,
        kDirtyLinks = 0x100,
        kDirtyEvenInactive = 0x200,
        kDirtyRebatch = 0x400,
    };

    explicit CanvasRenderer(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~CanvasRenderer() override;

    static void InitializeClass();
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;

    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    // A negative count takes none.
    void SetVertices(const UIVertex* vertices, int count);
    void SetMaterial(Material* material, Texture* texture);
    Material* GetMaterial() const;
    void SetIsMask(bool isMask);
    bool GetIsMask() const { return m_IsMask; }
    void Clear();
    int GetAbsoluteDepth() const { return m_MainSlot.IsRegistered() ? m_MainSlot.depth : -1; }
    int GetVertexCount() const { return m_VertexCount; }
    int GetDirtyFlags() const { return m_DirtyFlags; }
    int GetMaskMaterialID() const { return m_MaskMaterial; }
    int GetUnmaskMaterialID() const { return m_UnmaskMaterial; }

    // The canvas's side: registration of a slot (choice 2: the pop slot) and the record sync.
    Canvas* RegisterWithCanvas(Canvas& canvas, int choice);
    void SyncToCanvas();
    void OnTransformChanged(int mask);
    void OnCanvasGroupChanged();
    void SetCanvasMoved() { m_CanvasMoved = true; }
    // Resolved by id, so a destroyed canvas reads as none.
    Canvas* GetCanvas() const;
    UIRendererSlot& GetMainSlot() { return m_MainSlot; }
    UIRendererSlot& GetPopSlot() { return m_PopSlot; }

private:
    void MarkDirty(int bits);
    void CreateMaskMaterials();
    void ReleaseMaskMaterials();
    void UnregisterSlot(UIRendererSlot& slot);
    void SyncRecord(UIRenderRecord& record, int bits, bool pop, bool hasMain, int mainIndex);
    void FindCanvasAndDirtyLists();

    ColorRGBAf m_Color{1, 1, 1, 1};
    UIVertex* m_Vertices = nullptr;
    int m_VertexCount = 0;
    int m_Material = 0;
    int m_MaskMaterial = 0;
    int m_UnmaskMaterial = 0;
    int m_Texture = 0;
    uint16_t m_DirtyFlags = 0;
    bool m_IsMask = false;
    // The mask's and its restore's materials write no colour.
    bool m_MaskColorless = false;
    bool m_UnmaskColorless = false;
    int m_CanvasID = 0;
    bool m_CanvasMoved = false;
    UIRendererSlot m_MainSlot;
    UIRendererSlot m_PopSlot;
    // The local bounds of the vertices, refreshed by the bounds step.
    Vector3f m_BoundsMin{INFINITY, INFINITY, INFINITY};
    Vector3f m_BoundsMax{-INFINITY, -INFINITY, -INFINITY};
};

// The nearest canvas at or above the game object (any state), or null.
Canvas* FindCanvasInParents(Component& component);
