/*
 * Draws one textured quad whose extent follows the number of texture pixels its UV rect covers.
 * The setters store a value and mark the graphic dirty only when it differs from the current one;
 * OnFillVBO later builds the four vertices from the texture, UV rect and colour held at that
 * moment. SetNativeSize and OnFillVBO take their pixel counts from the same helper, so the
 * element's size and the drawn quad are based on the same numbers.
 */
#include "ScriptApi/UI/RawImage.h"

#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/Mathf.h"
#include "ScriptApi/TextureApi.h"

namespace ZanthEngine::UI
{
namespace
{
// Texture pixels the UV rect covers, as nearest integers.
void CoveredPixels(Texture* texture, const Rect& uv, int32_t& w, int32_t& h)
{
    // A texture 256 pixels wide with a UV width of 0.5 gives 128.
    w = Mathf::RoundToInt(float(texture->get_width()) * uv.get_width());
    h = Mathf::RoundToInt(float(texture->get_height()) * uv.get_height());
}
} // namespace

void RawImage::Ctor()
{
    MaskableGraphic::Ctor();
    m_UVRect = Rect(0, 0, 1, 1);
}

void RawImage::set_texture(Texture* value)
{
    if (ZanthEngine::Object::op_Equality(m_Texture, value))
        return;
    m_Texture = value;
    // The quad's extent depends on the texture's pixel size, so a new texture needs new vertices
    // as well as a new material.
    VSetVerticesDirty();
    VSetMaterialDirty();
}

void RawImage::set_uvRect(Rect value)
{
    if (m_UVRect == value)
        return;
    m_UVRect = value;
    VSetVerticesDirty();
}

Texture* RawImage::get_mainTexture()
{
    return m_Texture != nullptr ? m_Texture : s_WhiteTexture;
}

void RawImage::SetNativeSize()
{
    Texture* texture = VMainTexture();
    if (ZanthEngine::Object::op_Equality(texture, nullptr))
        return;
    int32_t w, h;
    CoveredPixels(texture, m_UVRect, w, h);
    RectTransform* rect = get_rectTransform();
    // Joining the anchors first makes the size delta the element's full size rather than an
    // addition to the anchors' spread.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2(float(w), float(h)));
}

void RawImage::OnFillVBO(VertexList* vbo)
{
    Texture* texture = VMainTexture();
    if (ZanthEngine::Object::op_Equality(texture, nullptr))
        return;
    int32_t w, h;
    CoveredPixels(texture, m_UVRect, w, h);
    // Odd counts are rounded up to even, and the quad spans w / pw of the rect. With w = 5, pw =
    // 6, a rect width of 60 and a pivot of 0.5, x runs from -30 to 20.
    const int32_t pw = (w & 1) != 0 ? w + 1 : w;
    const int32_t ph = (h & 1) != 0 ? h + 1 : h;
    RectTransform* rectTransform = get_rectTransform();
    const Vector2 p = rectTransform->get_pivot();
    const Rect r = rectTransform->get_rect();
    const float x0 = (0 - p.x) * r.get_width(), y0 = (0 - p.y) * r.get_height();
    // A pixel count of zero or less puts both edges in the same place, so the quad has no extent
    // on that axis.
    const float x1 = (pw > 0 ? float(w) / float(pw) - p.x : 0 - p.x) * r.get_width();
    const float y1 = (ph > 0 ? float(h) / float(ph) - p.y : 0 - p.y) * r.get_height();
    vbo->Clear();
    UIVertex v = SimpleVert();
    v.color = Color32(m_Color);
    // Corners and UVs share one index order: bottom left, top left, top right, bottom right.
    const float xs[4] = {x0, x0, x1, x1}, ys[4] = {y0, y1, y1, y0};
    const Vector2 uvs[4] = {Vector2(m_UVRect.get_xMin(), m_UVRect.get_yMin()),
                            Vector2(m_UVRect.get_xMin(), m_UVRect.get_yMax()),
                            Vector2(m_UVRect.get_xMax(), m_UVRect.get_yMax()),
                            Vector2(m_UVRect.get_xMax(), m_UVRect.get_yMin())};
    for (int i = 0; i < 4; ++i)
    {
        v.position = Vector3(xs[i], ys[i], 0);
        v.uv0 = uvs[i];
        vbo->Add(v);
    }
}

void RegisterRawImage(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<RawImage>(image, [](ClassBuilder<RawImage>& c) {
        c.Name("ZanthEngine.UI", "RawImage").Parent<MaskableGraphic>();
        ZANTH_PRIVATE_FIELD(m_Texture).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_UVRect).Attribute(Script::New<SerializeField>());
        ZANTH_METHOD_AS(".ctor", &RawImage::Ctor);
        ZANTH_METHOD(get_texture);
        ZANTH_METHOD(set_texture);
        ZANTH_METHOD(get_uvRect);
        ZANTH_METHOD(set_uvRect);
        ZANTH_VIRTUAL(get_mainTexture);
        ZANTH_VIRTUAL(SetNativeSize);
        ZANTH_VIRTUAL(OnFillVBO);
    });
}
} // namespace ZanthEngine::UI
