/*
 * Rewrites a graphic's vertex list in place to add shadows, outlines or a second uv set. Enabling,
 * disabling or changing an effect marks the neighbouring graphic's vertices dirty, and
 * ModifyVertices then works on the list it is given. Shadow and outline share one pass that turns
 * a range into the shifted copy and appends the originals, so an outline is that pass run four
 * times, each on the originals left by the one before.
 */
#include "ScriptApi/UI/VertexEffects.h"

#include <algorithm>

#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/Attributes.h"

namespace ZanthEngine::UI
{
Graphic* BaseVertexEffect::get_graphic()
{
    // Looked up on first use and kept; a lookup that found nothing is repeated on the next call.
    if (ZanthEngine::Object::op_Equality(m_Graphic, nullptr))
        m_Graphic = GetComponent<Graphic>();
    return m_Graphic;
}

void BaseVertexEffect::DirtyGraphic()
{
    if (Graphic* graphic = get_graphic(); !ZanthEngine::Object::op_Equality(graphic, nullptr))
        graphic->VSetVerticesDirty();
}

void BaseVertexEffect::OnEnable()
{
    DirtyGraphic();
}

void BaseVertexEffect::OnDisable()
{
    // The graphic has to rebuild without the effect, because its present vertices still contain
    // it.
    DirtyGraphic();
}

void Shadow::Ctor()
{
    ScriptBehaviour::Ctor();
    m_EffectColor = Color(0, 0, 0, 0.5f);
    // One unit right and one down, as y grows upwards.
    m_EffectDistance = Vector2(1, -1);
    m_UseGraphicAlpha = true;
}

void Shadow::set_effectColor(Color value)
{
    m_EffectColor = value;
    DirtyGraphic();
}

void Shadow::set_effectDistance(Vector2 value)
{
    value.x = std::clamp(value.x, -600.0f, 600.0f);
    value.y = std::clamp(value.y, -600.0f, 600.0f);
    // Compared after clamping, so setting 900 when 600 is stored changes nothing and causes no
    // rebuild.
    if (value == m_EffectDistance)
        return;
    m_EffectDistance = value;
    DirtyGraphic();
}

void Shadow::set_useGraphicAlpha(bool value)
{
    m_UseGraphicAlpha = value;
    DirtyGraphic();
}

void Shadow::ApplyShadow(VertexList* verts, Color32 color, int32_t start, int32_t end, float x, float y)
{
    // The list doubles its storage when it fills: one reallocation at most per pass.
    for (int32_t i = start; i < end; ++i)
    {
        UIVertex vt = verts->get_Item(i);
        verts->Add(vt);
        vt.position.x += x;
        vt.position.y += y;
        Color32 tinted = color;
        // Item i is still the original here, as it is overwritten only below. Alphas multiply as
        // fractions of 255: 128 and 128 give 16384 / 255 = 64.
        if (m_UseGraphicAlpha)
            tinted.a = uint8_t(int32_t(color.a) * int32_t(verts->get_Item(i).color.a) / 255);
        vt.color = tinted;
        verts->set_Item(i, vt);
    }
}

void Shadow::ModifyVertices(VertexList* verts)
{
    if (!IsActiveVirtual(this))
        return;
    ApplyShadow(verts, Color32(m_EffectColor), 0, verts->get_Count(), m_EffectDistance.x, m_EffectDistance.y);
}

void Outline::ModifyVertices(VertexList* verts)
{
    if (!IsActiveVirtual(this))
        return;
    const Color32 c(m_EffectColor);
    const Vector2 d = m_EffectDistance;
    // Taken before the first pass, since each pass adds n vertices. With n = 4 the originals move
    // from 0..3 to 4..7, then 8..11, 12..15 and at last 16..19, giving 20 in all.
    const int32_t n = verts->get_Count();
    ApplyShadow(verts, c, 0, n, d.x, d.y);
    ApplyShadow(verts, c, n, 2 * n, d.x, -d.y);
    ApplyShadow(verts, c, 2 * n, 3 * n, -d.x, d.y);
    ApplyShadow(verts, c, 3 * n, 4 * n, -d.x, -d.y);
}

void PositionAsUV1::ModifyVertices(VertexList* verts)
{
    if (!IsActiveVirtual(this))
        return;
    for (int32_t i = 0; i < verts->get_Count(); ++i)
    {
        UIVertex v = verts->get_Item(i);
        // Copies the position as it is now; a vertex moved afterwards keeps this older value.
        v.uv1 = Vector2(v.position.x, v.position.y);
        verts->set_Item(i, v);
    }
}

void RegisterVertexEffects(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<BaseVertexEffect>(image, [](ClassBuilder<BaseVertexEffect>& c) {
        c.Name("ZanthEngine.UI", "BaseVertexEffect").Parent<EventSystems::UIBehaviour>().Abstract();
        c.Implements<IVertexModifier>();
        ZANTH_PRIVATE_FIELD(m_Graphic);
        ZANTH_METHOD(get_graphic);
        ZANTH_VIRTUAL(OnEnable);
        ZANTH_VIRTUAL(OnDisable);
        // The base has no body for this, so it is declared by signature and each concrete effect
        // below registers its own.
        c.AbstractMethod<void(VertexList*)>("ModifyVertices");
    });
    Script::RegisterClass<Shadow>(image, [](ClassBuilder<Shadow>& c) {
        c.Name("ZanthEngine.UI", "Shadow").Parent<BaseVertexEffect>();
        ZANTH_PRIVATE_FIELD(m_EffectColor).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_EffectDistance).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_UseGraphicAlpha).Attribute(Script::New<SerializeField>());
        ZANTH_METHOD_AS(".ctor", &Shadow::Ctor);
        ZANTH_METHOD(get_effectColor);
        ZANTH_METHOD(set_effectColor);
        ZANTH_METHOD(get_effectDistance);
        ZANTH_METHOD(set_effectDistance);
        ZANTH_METHOD(get_useGraphicAlpha);
        ZANTH_METHOD(set_useGraphicAlpha);
        ZANTH_VIRTUAL(ModifyVertices);
        ZANTH_METHOD(ApplyShadow);
    });
    Script::RegisterClass<Outline>(image, [](ClassBuilder<Outline>& c) {
        c.Name("ZanthEngine.UI", "Outline").Parent<Shadow>();
        ZANTH_VIRTUAL(ModifyVertices);
    });
    Script::RegisterClass<PositionAsUV1>(image, [](ClassBuilder<PositionAsUV1>& c) {
        c.Name("ZanthEngine.UI", "PositionAsUV1").Parent<BaseVertexEffect>();
        ZANTH_VIRTUAL(ModifyVertices);
    });
}
} // namespace ZanthEngine::UI
