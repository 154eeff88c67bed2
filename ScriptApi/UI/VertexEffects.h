#pragma once

// Components beside a graphic that rewrite its vertices before they reach the canvas renderer: a tinted,
// offset shadow copy, four of them for an outline, or the position copied into the second uv.

#include "ScriptApi/UI/Graphic.h"

namespace ZanthEngine::UI
{
struct BaseVertexEffect : EventSystems::UIBehaviour
{
    Graphic* m_Graphic;

    Graphic* get_graphic();
    void OnEnable();
    void OnDisable();
    void DirtyGraphic();
};

struct Shadow : BaseVertexEffect
{
    Color m_EffectColor;
    Vector2 m_EffectDistance;
    bool m_UseGraphicAlpha;

    void Ctor();
    Color get_effectColor() { return m_EffectColor; }
    void set_effectColor(Color value);
    Vector2 get_effectDistance() { return m_EffectDistance; }
    // Each axis is clamped to -600..600.
    void set_effectDistance(Vector2 value);
    bool get_useGraphicAlpha() { return m_UseGraphicAlpha; }
    void set_useGraphicAlpha(bool value);
    void ModifyVertices(VertexList* verts);
    // The range [start, end) becomes the shifted, tinted copy; the unshifted vertices go to the end.
    void ApplyShadow(VertexList* verts, Color32 color, int32_t start, int32_t end, float x, float y);
};

struct Outline : Shadow
{
    void ModifyVertices(VertexList* verts);
};

struct PositionAsUV1 : BaseVertexEffect
{
    void ModifyVertices(VertexList* verts);
};

void RegisterVertexEffects(Script::Image* image);
} // namespace ZanthEngine::UI
