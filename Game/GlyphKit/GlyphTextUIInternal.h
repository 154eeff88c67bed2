/*
 * Sits between the text core and a GlyphTextUI component: core is built over GlyphTextUIArrays,
 * whose overrides answer from the owner's fields at the time of the call. Glyph vertices leave
 * through Upload into the canvas renderer, while sprite quads go into the InlineGraphicManager's
 * own array. Sprites need an order of calls: SpritesCounted provides the manager and the room,
 * WriteSpriteQuad fills it, DrawSprites hands it on. The masking flag is held twice, on the owner
 * and on the core, and the two masking calls keep the copies equal.
 */
#pragma once

// The canvas text's inner records, shared by its sources (not part of the kit's interface): its vertex
// array over the component and the helpers both use.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Game/GlyphKit/GlyphTextArrays.h"
#include "Game/GlyphKit/GlyphTextCore.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Game/GlyphKit/InlineGraphics.h"
#include "Game/GlyphKit/ShaderUtilities.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextureApi.h"

namespace GlyphKit
{
namespace ZE = ZanthEngine;

// Asks the engine's own equality operator instead of comparing the pointer, so the engine decides
// what counts as absent.
inline bool Missing(ZE::Object* object)
{
    return ZE::Object::op_Equality(object, nullptr);
}

inline std::string NameOf(ZE::Object* object)
{
    // The temporary from ToUTF8 lives until the returned string has been built, so its c_str() is
    // still valid here. Null gives an empty name.
    return object != nullptr ? Script::ToUTF8(object->get_name()).c_str() : "";
}

// The canvas text's vertex array and core over its rect transform: the rect's local corners, the
// margins, the canvas's scale factor, the shared material's padding, and the upload into the canvas
// renderer. The pictures of sprite tags go to the inline graphic manager.
class GlyphTextUIArrays : public CanvasVertexArray
{
public:
    explicit GlyphTextUIArrays(GlyphTextUI& owner) : m_owner(owner), core(*this) {}

    // Corner order is bottom left, top left, top right, bottom right, the same order in which
    // WriteSpriteQuad takes its vertices. Without a rect transform all four corners fall on the
    // origin.
    void GetCorners(Vector3 corners[4]) const override
    {
        ZE::RectTransform* rect = m_owner.m_rectTransform;
        const ZE::Rect r = rect != nullptr ? rect->get_rect() : ZE::Rect(0, 0, 0, 0);
        corners[0] = Vector3(r.get_xMin(), r.get_yMin(), 0);
        corners[1] = Vector3(r.get_xMin(), r.get_yMax(), 0);
        corners[2] = Vector3(r.get_xMax(), r.get_yMax(), 0);
        corners[3] = Vector3(r.get_xMax(), r.get_yMin(), 0);
    }
    Vector4 GetMargins() const override { return m_owner.m_margin; }
    // The scale the text is packed with, chosen by how the canvas is shown. In overlay mode the
    // canvas's own scale factor is divided out again: a lossy z scale of 3 under a scale factor of
    // 2 gives 1.5.
    float PackedScaleFactor() const override
    {
        const float sz = LossyScaleZ();
        ZE::Canvas* canvas = m_owner.m_canvas;
        if (Missing(canvas))
            return sz;
        switch (canvas->get_renderMode())
        {
        // A scale factor of 0 would divide by zero, so the plain lossy scale is returned for it.
        case ZE::RenderMode::ScreenSpaceOverlay: return canvas->get_scaleFactor() != 0 ? sz / canvas->get_scaleFactor() : sz;
        case ZE::RenderMode::ScreenSpaceCamera: return Missing(canvas->get_worldCamera()) ? 1.0f : sz;
        case ZE::RenderMode::WorldSpace: return sz;
        }
        return 1;
    }
    float LossyScaleZ() const override
    {
        ZE::RectTransform* rect = m_owner.m_rectTransform;
        return rect != nullptr ? rect->get_lossyScale().z : 1.0f;
    }
    float GetPadding(bool extra, bool bold) override
    {
        return ShaderUtilities::GetPadding(m_owner.m_sharedMaterial, extra, bold);
    }
    Vector4 GetFontExtent() override { return ShaderUtilities::GetFontExtent(m_owner.m_sharedMaterial); }
    bool IsMaskingEnabled() override { return m_owner.m_isMaskingEnabled; }
    bool HasWeightProperty() override
    {
        return m_owner.m_sharedMaterial != nullptr && m_owner.m_sharedMaterial->HasProperty(ShaderUtilities::ID_WeightNormal);
    }
    void EnableMasking() override
    {
        // The owner changes its materials and its flag first; the core's copy is read back
        // afterwards, so it takes the value the owner ended with.
        m_owner.EnableMasking();
        core.m_isMaskingEnabled = m_owner.m_isMaskingEnabled;
    }
    void DisableMasking() override
    {
        m_owner.DisableMasking();
        core.m_isMaskingEnabled = m_owner.m_isMaskingEnabled;
    }
    void MarkLayoutForRebuild() override { m_owner.MarkLayoutForRebuild(); }
    bool IsDefaultWidth() const override { return m_owner.m_unboundedWidth || std::isinf(m_owner.m_marginWidth); }
    bool IsDefaultHeight() const override { return m_owner.m_unboundedHeight || std::isinf(m_owner.m_marginHeight); }
    int32_t InstanceID() const override { return m_owner.GetInstanceID(); }

    // Copies the manager's record into the plain struct. False means no manager or no record for
    // the index, and sprite is then left untouched.
    bool GetSprite(int32_t index, InlineSprite& sprite) override
    {
        InlineGraphicManager* manager = m_owner.m_inlineGraphics;
        if (manager == nullptr)
            return false;
        SpriteInfo* info = manager->GetSprite(index);
        if (info == nullptr)
            return false;
        sprite.x = info->x;
        sprite.y = info->y;
        sprite.width = info->width;
        sprite.height = info->height;
        sprite.pivot = info->pivot;
        sprite.xOffset = info->xOffset;
        sprite.yOffset = info->yOffset;
        sprite.xAdvance = info->xAdvance;
        sprite.scale = info->scale;
        ZE::Texture* sheet = manager->m_spriteAsset != nullptr ? manager->m_spriteAsset->spriteSheet : nullptr;
        // A missing sheet is reported as 0 by 0, so code that divides by the sheet size has to
        // test for it.
        sprite.sheetWidth = !Missing(sheet) ? float(sheet->get_width()) : 0;
        sprite.sheetHeight = !Missing(sheet) ? float(sheet->get_height()) : 0;
        return true;
    }
    // Must run before the quads are written, because it creates the manager on first need and
    // sizes its array. A count of 0 creates nothing and just wipes what an existing manager still
    // shows.
    void SpritesCounted(int32_t count) override
    {
        if (count >= 1)
        {
            if (m_owner.m_inlineGraphics == nullptr)
            {
                m_owner.m_inlineGraphics = m_owner.GetComponent<InlineGraphicManager>();
                if (m_owner.m_inlineGraphics == nullptr)
                    m_owner.m_inlineGraphics = m_owner.get_gameObject()->AddComponent<InlineGraphicManager>();
            }
            m_owner.m_inlineGraphics->AllocatedVertexBuffers(count);
        }
        else if (m_owner.m_inlineGraphics != nullptr)
            m_owner.m_inlineGraphics->ClearUIVertex();
    }
    void WriteSpriteQuad(int32_t first, const GT_Vertex& bl, const GT_Vertex& tl, const GT_Vertex& tr,
                         const GT_Vertex& br) override
    {
        InlineGraphicManager* manager = m_owner.m_inlineGraphics;
        // A quad that would run past the array is dropped whole: with 8 vertices, first may be at
        // most 4.
        if (manager == nullptr || manager->m_uiVertex == nullptr || first + 4 > manager->m_uiVertex->get_Length())
            return;
        const GT_Vertex* corners[4] = {&bl, &tl, &tr, &br};
        UIVertex* out = manager->m_uiVertex->Elements<UIVertex>() + first;
        for (int32_t i = 0; i < 4; ++i)
        {
            out[i].position = corners[i]->position;
            out[i].normal = corners[i]->normal;
            out[i].color = corners[i]->color;
            out[i].uv0 = corners[i]->uv;
            out[i].uv1 = corners[i]->uv2;
            out[i].tangent = corners[i]->tangent;
        }
    }
    void DrawSprites(int32_t count) override
    {
        if (InlineGraphicManager* manager = m_owner.m_inlineGraphics)
            manager->DrawSprite(manager->m_uiVertex, count);
    }
    void ClearSprites() override
    {
        if (InlineGraphicManager* manager = m_owner.m_inlineGraphics)
            manager->ClearUIVertex();
    }

    // The first count vertices, through a managed array kept at the buffer's size.
    void Upload(int32_t vertexCount) override
    {
        ZE::CanvasRenderer* renderer = m_owner.m_uiRenderer;
        if (Missing(renderer))
            return;
        const int32_t count = std::clamp(vertexCount, 0, VertexCapacity());
        // A reference to the owner's field, so an array allocated below is stored on the component
        // and reused by the next upload.
        System::Array*& array = m_owner.m_uiVertexArray;
        // Grows when the capacity has outgrown it and is not shrunk here. Vertices past count may
        // be left from an earlier upload; they do no harm because count is passed to the renderer
        // as well.
        if (array == nullptr || array->get_Length() < VertexCapacity())
            array = Script::NewArray<UIVertex>(std::max(VertexCapacity(), 4));
        if (count > 0)
            std::memcpy(array->Elements<UIVertex>(), m_uiVertices.data(), sizeof(UIVertex) * size_t(count));
        renderer->SetVertices(array, count);
    }

    // Declared before core: members are built in declaration order, so this reference is bound
    // when core's constructor receives the object.
    GlyphTextUI& m_owner;
    GlyphTextCore core;
};
} // namespace GlyphKit
