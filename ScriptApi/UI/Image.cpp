/*
 * Turns a sprite into canvas vertices and answers pointer hits on it by the alpha of its texture.
 * Property setters store a value and mark the graphic dirty; a later rebuild calls OnFillVBO,
 * which picks a generator by image type and appends quads of four vertices to the list. The
 * generators share static scratch arrays, so one build has to finish before the next begins. The
 * same pixels-per-unit ratio and border shrinking serve the drawing, the preferred size and the
 * hit test, so a change to either must suit all three. RegisterImage at the end makes the class
 * and its enums known to the script runtime.
 */
#include "ScriptApi/UI/Image.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Scripting/ZanthException.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/Mathf.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/SerializedValueClasses.h"
#include "ScriptApi/UI/LayoutRebuilder.h"

namespace ZanthEngine::UI
{
namespace
{
// Shared by every image and overwritten by each build: building one image's geometry allocates nothing.
Vector2 s_VertScratch[4];
// The sliced generator keeps grid lines here, not points: x of entry i is the i-th vertical line
// and y of entry i is the i-th horizontal line.
Vector2 s_UVScratch[4];
// The filled generator's current quad, in the corner order of SetCorners. RadialCut then moves
// these corners in place.
Vector3 s_Xy[4];
Vector2 s_Uv[4];

// Compares through the engine's own equality instead of the raw pointer, so whatever the engine
// treats as equal to null counts as missing here too.
bool Alive(Object* object)
{
    return !ZanthEngine::Object::op_Equality(object, nullptr);
}

// Every quad starts from this vertex: defaults from SimpleVert plus the graphic's colour. AddQuad
// then fills in only position and uv0.
UIVertex TemplateVertex(Color color)
{
    UIVertex v = SimpleVert();
    v.color = Color32(color);
    return v;
}

// Appends the corners in the order bottom-left, top-left, top-right, bottom-right. The list holds
// no indices, so this order alone defines the quad, and the other overload expects its arrays in
// the same order. The vertex is taken by value, so the caller can reuse its template.
void AddQuad(VertexList* vbo, UIVertex v, Vector2 posMin, Vector2 posMax, Vector2 uvMin, Vector2 uvMax)
{
    v.position = Vector3(posMin.x, posMin.y, 0);
    v.uv0 = Vector2(uvMin.x, uvMin.y);
    vbo->Add(v);
    v.position = Vector3(posMin.x, posMax.y, 0);
    v.uv0 = Vector2(uvMin.x, uvMax.y);
    vbo->Add(v);
    v.position = Vector3(posMax.x, posMax.y, 0);
    v.uv0 = Vector2(uvMax.x, uvMax.y);
    vbo->Add(v);
    v.position = Vector3(posMax.x, posMin.y, 0);
    v.uv0 = Vector2(uvMax.x, uvMin.y);
    vbo->Add(v);
}

// Takes free corners rather than a box, which the radial fills need: a cut quad may be slanted, or
// have two equal corners and so show as a triangle.
void AddQuad(VertexList* vbo, UIVertex v, const Vector3* xy, const Vector2* uv)
{
    for (int i = 0; i < 4; ++i)
    {
        v.position = xy[i];
        v.uv0 = uv[i];
        vbo->Add(v);
    }
}

// Corners (bottom-left, top-left, top-right, bottom-right) of the part [f0, f1] of a box on each axis.
template<class P>
void SetCorners(P* p, float x0, float y0, float x1, float y1, float fx0, float fy0, float fx1, float fy1)
{
    // Each corner shares its x with one neighbour and its y with the other, so four assignments
    // set all eight values. Only x and y are written; a z in P keeps its value.
    p[0].x = p[1].x = Mathf::Lerp(x0, x1, fx0);
    p[2].x = p[3].x = Mathf::Lerp(x0, x1, fx1);
    p[0].y = p[3].y = Mathf::Lerp(y0, y1, fy0);
    p[1].y = p[2].y = Mathf::Lerp(y0, y1, fy1);
}

// Cuts a box along a ray from the given corner, where c is the ray's share along x and s along y.
// Without invert the part beside the horizontal edge stays, with invert the part beside the
// vertical edge. Corner i2 is opposite i0. The neighbour i1 lies across horizontally for odd
// corners and vertically for even ones, hence the two mirrored branches.
template<class P>
void CutCorners(P* p, float c, float s, bool invert, int32_t corner)
{
    const int32_t i0 = corner, i1 = (corner + 1) % 4, i2 = (corner + 2) % 4, i3 = (corner + 3) % 4;
    if ((corner & 1) == 1)
    {
        // The larger share is scaled to 1, which puts the ray's end on the box's border. A steep
        // ray ends on the far horizontal edge, a flat one on the far vertical edge.
        if (s > c)
        {
            c /= s;
            s = 1;
            if (invert)
            {
                p[i1].x = Mathf::Lerp(p[i0].x, p[i2].x, c);
                p[i2].x = p[i1].x;
            }
        }
        else if (c > s)
        {
            s /= c;
            c = 1;
            if (!invert)
            {
                p[i2].y = Mathf::Lerp(p[i0].y, p[i2].y, s);
                p[i3].y = p[i2].y;
            }
        }
        else
            c = s = 1;
        // Runs for each angle: the last corner to move is set from the scaled shares. Where the
        // branch above already moved two corners, this puts one of them on top of another and
        // leaves a triangle.
        if (!invert)
            p[i3].x = Mathf::Lerp(p[i0].x, p[i2].x, c);
        else
            p[i1].y = Mathf::Lerp(p[i0].y, p[i2].y, s);
    }
    else
    {
        if (c > s)
        {
            // For corner 0 without invert and a ray at 22.5 degrees, s / c is about 0.414. On a
            // unit box the top-left and top-right corners both end at (1, 0.414), leaving the
            // triangle between the bottom edge and the ray.
            s /= c;
            c = 1;
            if (!invert)
            {
                p[i1].y = Mathf::Lerp(p[i0].y, p[i2].y, s);
                p[i2].y = p[i1].y;
            }
        }
        else if (s > c)
        {
            c /= s;
            s = 1;
            if (invert)
            {
                p[i2].x = Mathf::Lerp(p[i0].x, p[i2].x, c);
                p[i3].x = p[i2].x;
            }
        }
        else
            c = s = 1;
        if (invert)
            p[i3].y = Mathf::Lerp(p[i0].y, p[i2].y, s);
        else
            p[i1].x = Mathf::Lerp(p[i0].x, p[i2].x, c);
    }
}
} // namespace

// Shrinks opposite borders in proportion when they don't fit the rect together. With a width of 30
// and borders of 20 and 40 the ratio is 0.5, giving 10 and 20. Each axis is handled alone, so a
// narrow but tall rect keeps its top and bottom borders.
Vector4 GetAdjustedBorders(Vector4 border, Rect rect)
{
    const float size[2] = {rect.get_width(), rect.get_height()};
    float* low[2] = {&border.x, &border.y};
    float* high[2] = {&border.z, &border.w};
    for (int axis = 0; axis < 2; ++axis)
    {
        const float sum = *low[axis] + *high[axis];
        // The test for a zero sum prevents a division by zero, which a negative size with no
        // borders would otherwise reach.
        if (size[axis] < sum && sum != 0)
        {
            // The pointers lead into the by-value parameter, so the caller's vector stays as it
            // was.
            const float ratio = size[axis] / sum;
            *low[axis] *= ratio;
            *high[axis] *= ratio;
        }
    }
    return border;
}

// Trims positions and UVs to a pie slice around one corner, covering fill of a quarter turn. False
// means there is nothing to draw and the caller must skip the quad. The callers pass their
// clockwise flag as invert.
bool RadialCut(Vector3* xy, Vector2* uv, float fill, bool invert, int32_t corner)
{
    if (fill < 0.001f)
        return false;
    // The horizontal and vertical edges swap roles from one corner to the next, so the flag flips
    // on odd corners to keep the same turning direction at all four.
    if ((corner & 1) == 1)
        invert = !invert;
    // A full slice needs no cut. The inverted case needs no such exit: its angle becomes 0 and the
    // cut leaves the corners where they are.
    if (!invert && fill > 0.999f)
        return true;
    float angle = Mathf::Clamp01(fill);
    // An inverted slice starts at the vertical edge, so the ray is measured from the other side.
    // Clockwise at corner 0 with fill 0.25, the ray stands at 0.75 of the quarter turn, 67.5
    // degrees, and the slice between it and the left edge remains.
    if (invert)
        angle = 1 - angle;
    angle *= 1.5707964f;
    const float c = std::cos(angle), s = std::sin(angle);
    // Both arrays are cut with the same shares, so the texture stays in place and is uncovered
    // rather than squeezed.
    CutCorners(xy, c, s, invert, corner);
    CutCorners(uv, c, s, invert, corner);
    return true;
}

// ----- properties -----------------------------------------------------------------------------------

void Image::Ctor()
{
    MaskableGraphic::Ctor();
    m_Type = Simple;
    m_FillCenter = true;
    m_FillMethod = Radial360;
    m_FillAmount = 1;
    m_FillClockwise = true;
    m_FillOrigin = 0;
    // At 1 the hit test returns before it looks at the texture, so a new image accepts hits over
    // its whole area.
    m_EventAlphaThreshold = 1;
}

// A new sprite may change the texture and the preferred size as well as the vertices, so
// everything is marked dirty.
void Image::set_sprite(Sprite* value)
{
    if (Collections::SetPropertyUtility::SetClass(m_Sprite, value))
        VSetAllDirty();
}

// The override wins while it is alive. The fallback is returned unchecked and may be null, so
// callers test the result before using it.
Sprite* Image::get_overrideSprite()
{
    return Alive(m_OverrideSprite) ? m_OverrideSprite : m_Sprite;
}

void Image::set_overrideSprite(Sprite* value)
{
    if (Collections::SetPropertyUtility::SetClass(m_OverrideSprite, value))
        VSetAllDirty();
}

void Image::set_type(Type value)
{
    if (Collections::SetPropertyUtility::SetStruct(m_Type, value))
        VSetVerticesDirty();
}

void Image::set_preserveAspect(bool value)
{
    if (Collections::SetPropertyUtility::SetStruct(m_PreserveAspect, value))
        VSetVerticesDirty();
}

void Image::set_fillCenter(bool value)
{
    if (Collections::SetPropertyUtility::SetStruct(m_FillCenter, value))
        VSetVerticesDirty();
}

void Image::set_fillMethod(FillMethod value)
{
    // An unchanged method leaves early and so keeps the current origin.
    if (!Collections::SetPropertyUtility::SetStruct(m_FillMethod, value))
        return;
    VSetVerticesDirty();
    // An origin is a number whose meaning depends on the method: two sides for horizontal and
    // vertical, four edges or corners for radial fills. Code that sets both must therefore set the
    // method first.
    m_FillOrigin = 0;
}

void Image::set_fillAmount(float value)
{
    // Clamped before the comparison, so 1.5 is stored as 1 and the geometry code can rely on a
    // share between 0 and 1.
    if (Collections::SetPropertyUtility::SetStruct(m_FillAmount, Mathf::Clamp01(value)))
        VSetVerticesDirty();
}

void Image::set_fillClockwise(bool value)
{
    if (Collections::SetPropertyUtility::SetStruct(m_FillClockwise, value))
        VSetVerticesDirty();
}

void Image::set_fillOrigin(int32_t value)
{
    if (Collections::SetPropertyUtility::SetStruct(m_FillOrigin, value))
        VSetVerticesDirty();
}

bool Image::get_hasBorder()
{
    Sprite* sprite = get_overrideSprite();
    // One side with a border is enough, since the squared length is above zero as soon as any
    // component is not zero.
    return Alive(sprite) && sprite->get_border().get_sqrMagnitude() > 0;
}

// Gives the number of sprite pixels per canvas unit; dividing a pixel length by it gives a length
// in the rect's space. A sprite at 200 on a canvas with reference 100 yields 2, so 64 pixels cover
// 32 units. Both sides fall back to 100, which gives 1 when neither is there.
float Image::get_pixelsPerUnit()
{
    const float spritePixelsPerUnit = Alive(m_Sprite) ? m_Sprite->get_pixelsPerUnit() : 100;
    Canvas* canvas = get_canvas();
    const float referencePixelsPerUnit = Alive(canvas) ? canvas->get_referencePixelsPerUnit() : 100;
    return spritePixelsPerUnit / referencePixelsPerUnit;
}

Texture* Image::get_mainTexture()
{
    Sprite* sprite = get_overrideSprite();
    // Pairs with OnFillVBO, which falls back to the plain base quad in the same case.
    if (!Alive(sprite))
        return s_WhiteTexture;
    return sprite->get_texture();
}

void Image::SetNativeSize()
{
    Sprite* sprite = get_overrideSprite();
    if (!Alive(sprite))
        return;
    const float ppu = get_pixelsPerUnit();
    const Rect r = sprite->get_rect();
    RectTransform* rect = get_rectTransform();
    // The anchors are brought together first because sizeDelta is relative to the distance between
    // them; only when they coincide is it the size itself. A 200 by 100 sprite at a ratio of 2
    // then becomes 100 by 50.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2(r.get_width() / ppu, r.get_height() / ppu));
    VSetAllDirty();
}

// Applies to loaded data the limits the geometry code counts on. Horizontal and vertical fills
// know origins 0 and 1, the radial ones 0 to 3; anything else returns to 0.
void Image::OnAfterDeserialize()
{
    if (m_FillOrigin < 0 || ((m_FillMethod == Horizontal || m_FillMethod == Vertical) && m_FillOrigin > 1) ||
        m_FillOrigin > 3)
        m_FillOrigin = 0;
    m_FillAmount = Mathf::Clamp01(m_FillAmount);
}

float Image::get_preferredWidth()
{
    Sprite* sprite = get_overrideSprite();
    if (!Alive(sprite))
        return 0;
    // Sliced and tiled images can stretch or repeat their middle, so they ask only for the
    // sprite's minimum size. The other types ask for the full sprite, for example 64 pixels at a
    // ratio of 2 giving 32.
    if (m_Type == Sliced || m_Type == Tiled)
        return Sprites::DataUtility::GetMinSize(sprite).x / get_pixelsPerUnit();
    return sprite->get_rect().get_width() / get_pixelsPerUnit();
}

float Image::get_preferredHeight()
{
    Sprite* sprite = get_overrideSprite();
    if (!Alive(sprite))
        return 0;
    if (m_Type == Sliced || m_Type == Tiled)
        return Sprites::DataUtility::GetMinSize(sprite).y / get_pixelsPerUnit();
    return sprite->get_rect().get_height() / get_pixelsPerUnit();
}

// ----- geometry -------------------------------------------------------------------------------------

void Image::OnFillVBO(VertexList* vbo)
{
    // The generators use the sprite without a check of their own in most places, so this test has
    // to stay ahead of the switch.
    if (!Alive(get_overrideSprite()))
    {
        Graphic::OnFillVBO(vbo);
        return;
    }
    switch (m_Type)
    {
    case Simple:
        GenerateSimpleSprite(vbo, m_PreserveAspect);
        break;
    case Sliced:
        GenerateSlicedSprite(vbo);
        break;
    case Tiled:
        GenerateTiledSprite(vbo);
        break;
    case Filled:
        GenerateFilledSprite(vbo, m_PreserveAspect);
        break;
    }
}

// Returns the drawn box as left, bottom, right, top in the rect's space, leaving out the sprite's
// transparent padding. The sprite must be alive.
Vector4 Image::GetDrawingDimensions(bool shouldPreserveAspect)
{
    Sprite* sprite = get_overrideSprite();
    const Vector4 padding = Sprites::DataUtility::GetPadding(sprite);
    const Rect spriteRect = sprite->get_rect();
    const Vector2 size(spriteRect.get_width(), spriteRect.get_height());
    Rect r = GetPixelAdjustedRect();
    const float w = float(Mathf::RoundToInt(size.x)), h = float(Mathf::RoundToInt(size.y));
    // Padding as shares of the sprite's size. A 100 pixel wide sprite with 10 padded on the left
    // and 20 on the right gives 0.1 and 0.8, so on a rect from 0 to 200 it is drawn from 20 to
    // 160.
    const Vector4 inner(padding.x / w, padding.y / h, (w - padding.z) / w, (h - padding.w) / h);
    if (shouldPreserveAspect && size.get_sqrMagnitude() > 0)
    {
        const float spriteRatio = size.x / size.y;
        const float rectRatio = r.get_width() / r.get_height();
        const Vector2 pivot = get_rectTransform()->get_pivot();
        // The sprite is relatively wider than the rect, so the width stays and the height shrinks.
        // A 2:1 sprite in a 100 by 100 rect gets height 50, and a pivot of 0.5 moves it up by 25,
        // sharing the spare room around the pivot.
        if (spriteRatio > rectRatio)
        {
            const float oldHeight = r.get_height();
            r.set_height(r.get_width() * (1.0f / spriteRatio));
            r.set_y(r.get_y() + (oldHeight - r.get_height()) * pivot.y);
        }
        else
        {
            const float oldWidth = r.get_width();
            r.set_width(r.get_height() * spriteRatio);
            r.set_x(r.get_x() + (oldWidth - r.get_width()) * pivot.x);
        }
    }
    return Vector4(r.get_x() + r.get_width() * inner.x, r.get_y() + r.get_height() * inner.y,
                   r.get_x() + r.get_width() * inner.z, r.get_y() + r.get_height() * inner.w);
}

void Image::GenerateSimpleSprite(VertexList* vbo, bool preserveAspect)
{
    const Vector4 v = GetDrawingDimensions(preserveAspect);
    const Vector4 uv = Sprites::DataUtility::GetOuterUV(get_overrideSprite());
    AddQuad(vbo, TemplateVertex(m_Color), Vector2(v.x, v.y), Vector2(v.z, v.w), Vector2(uv.x, uv.y),
            Vector2(uv.z, uv.w));
}

void Image::GenerateSlicedSprite(VertexList* vbo)
{
    // Without borders there is nothing to slice, and the whole sprite is stretched with its aspect
    // ignored.
    if (!get_hasBorder())
    {
        GenerateSimpleSprite(vbo, false);
        return;
    }
    Sprite* sprite = get_overrideSprite();
    const Vector4 outer = Sprites::DataUtility::GetOuterUV(sprite);
    const Vector4 inner = Sprites::DataUtility::GetInnerUV(sprite);
    const float ppu = get_pixelsPerUnit();
    Vector4 padding = Sprites::DataUtility::GetPadding(sprite);
    const Vector4 spriteBorder = sprite->get_border();
    const Rect rect = GetPixelAdjustedRect();
    const Vector4 border = GetAdjustedBorders(
        Vector4(spriteBorder.x / ppu, spriteBorder.y / ppu, spriteBorder.z / ppu, spriteBorder.w / ppu), rect);
    padding = Vector4(padding.x / ppu, padding.y / ppu, padding.z / ppu, padding.w / ppu);

    s_VertScratch[0] = Vector2(padding.x, padding.y);
    s_VertScratch[3] = Vector2(rect.get_width() - padding.z, rect.get_height() - padding.w);
    s_VertScratch[1] = Vector2(border.x, border.y);
    s_VertScratch[2] = Vector2(rect.get_width() - border.z, rect.get_height() - border.w);
    // The lines were measured from the rect's lower left corner; this moves them to its real
    // position.
    for (Vector2& p : s_VertScratch)
        p = Vector2(p.x + rect.get_x(), p.y + rect.get_y());
    s_UVScratch[0] = Vector2(outer.x, outer.y);
    s_UVScratch[1] = Vector2(inner.x, inner.y);
    s_UVScratch[2] = Vector2(inner.z, inner.w);
    s_UVScratch[3] = Vector2(outer.z, outer.w);

    const UIVertex v = TemplateVertex(m_Color);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
        {
            // Cell (1, 1) is the middle one, the only cell without a border on any side.
            if (!m_FillCenter && x == 1 && y == 1)
                continue;
            AddQuad(vbo, v, Vector2(s_VertScratch[x].x, s_VertScratch[y].y),
                    Vector2(s_VertScratch[x + 1].x, s_VertScratch[y + 1].y),
                    Vector2(s_UVScratch[x].x, s_UVScratch[y].y), Vector2(s_UVScratch[x + 1].x, s_UVScratch[y + 1].y));
        }
}

void Image::GenerateTiledSprite(VertexList* vbo)
{
    Sprite* sprite = get_overrideSprite();
    Vector4 outer(0, 0, 0, 0), inner(0, 0, 0, 0), border(0, 0, 0, 0);
    Vector2 spriteSize(100, 100);
    if (Alive(sprite))
    {
        outer = Sprites::DataUtility::GetOuterUV(sprite);
        inner = Sprites::DataUtility::GetInnerUV(sprite);
        border = sprite->get_border();
        spriteSize = sprite->get_rect().get_size();
    }
    const Rect rect = GetPixelAdjustedRect();
    const float ppu = get_pixelsPerUnit();
    // The tile is the sprite without its borders, for example 64 - 8 - 8 = 48 at a ratio of 1. It
    // must be worked out before border is replaced by the shrunk one, or a small rect would change
    // the tile size.
    float tileWidth = (spriteSize.x - border.x - border.z) / ppu;
    float tileHeight = (spriteSize.y - border.y - border.w) / ppu;
    border = GetAdjustedBorders(Vector4(border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu), rect);

    const Vector2 uvMin(inner.x, inner.y), uvMax(inner.z, inner.w);
    const float xMin = border.x, xMax = rect.get_width() - border.z;
    const float yMin = border.y, yMax = rect.get_height() - border.w;
    // About 100 tiles a side at most; this also keeps a zero or negative tile size from stalling.
    if (xMax - xMin > tileWidth * 100 || yMax - yMin > tileHeight * 100)
    {
        // Both steps are replaced even when only one axis is over the limit.
        tileWidth = (xMax - xMin) / 100;
        tileHeight = (yMax - yMin) / 100;
    }
    const Vector2 offset = rect.get_position();
    const UIVertex v = TemplateVertex(m_Color);
    // Tile coordinates count from the rect's lower left corner; the offset is added only here.
    auto quad = [&](float x0, float y0, float x1, float y1, Vector2 uv0, Vector2 uv1) {
        AddQuad(vbo, v, Vector2(x0 + offset.x, y0 + offset.y), Vector2(x1 + offset.x, y1 + offset.y), uv0, uv1);
    };

    if (m_FillCenter)
    {
        Vector2 clipped = uvMax;
        for (float y1 = yMin; y1 < yMax; y1 += tileHeight)
        {
            float y2 = y1 + tileHeight;
            if (y2 > yMax)
            {
                // The last row is cut at the edge and its UVs by the same share. With a tile of 48
                // and a height of 120 the third row starts at 96, has 24 of 48 left and shows half
                // the tile.
                clipped.y = uvMin.y + (uvMax.y - uvMin.y) * (yMax - y1) / (y2 - y1);
                y2 = yMax;
            }
            // The last column of the previous row may have shortened x, so each row starts again
            // with the full tile. The y part needs no reset, as only the last row is cut.
            clipped.x = uvMax.x;
            for (float x1 = xMin; x1 < xMax; x1 += tileWidth)
            {
                float x2 = x1 + tileWidth;
                if (x2 > xMax)
                {
                    clipped.x = uvMin.x + (uvMax.x - uvMin.x) * (xMax - x1) / (x2 - x1);
                    x2 = xMax;
                }
                quad(x1, y1, x2, y2, uvMin, clipped);
            }
        }
    }
    if (!get_hasBorder())
        return;

    Vector2 clipped = uvMax;
    // Left and right borders repeat upwards in the same steps as the middle, so their pattern
    // lines up with it. Across, they take the border's full width.
    for (float y1 = yMin; y1 < yMax; y1 += tileHeight)
    {
        float y2 = y1 + tileHeight;
        if (y2 > yMax)
        {
            clipped.y = uvMin.y + (uvMax.y - uvMin.y) * (yMax - y1) / (y2 - y1);
            y2 = yMax;
        }
        quad(0, y1, xMin, y2, Vector2(outer.x, uvMin.y), Vector2(uvMin.x, clipped.y));
        quad(xMax, y1, rect.get_width(), y2, Vector2(uvMax.x, uvMin.y), Vector2(outer.z, clipped.y));
    }
    clipped = uvMax;
    for (float x1 = xMin; x1 < xMax; x1 += tileWidth)
    {
        float x2 = x1 + tileWidth;
        if (x2 > xMax)
        {
            clipped.x = uvMin.x + (uvMax.x - uvMin.x) * (xMax - x1) / (x2 - x1);
            x2 = xMax;
        }
        quad(x1, 0, x2, yMin, Vector2(uvMin.x, outer.y), Vector2(clipped.x, uvMin.y));
        quad(x1, yMax, x2, rect.get_height(), Vector2(uvMin.x, uvMax.y), Vector2(clipped.x, outer.w));
    }
    // The four corners are drawn once each and don't repeat.
    quad(0, 0, xMin, yMin, Vector2(outer.x, outer.y), Vector2(uvMin.x, uvMin.y));
    quad(xMax, 0, rect.get_width(), yMin, Vector2(uvMax.x, outer.y), Vector2(outer.z, uvMin.y));
    quad(0, yMax, xMin, rect.get_height(), Vector2(outer.x, uvMax.y), Vector2(uvMin.x, outer.w));
    quad(xMax, yMax, rect.get_width(), rect.get_height(), Vector2(uvMax.x, uvMax.y), Vector2(outer.z, outer.w));
}

void Image::GenerateFilledSprite(VertexList* vbo, bool preserveAspect)
{
    if (m_FillAmount < 0.001f)
        return;
    Vector4 v = GetDrawingDimensions(preserveAspect);
    const Vector4 outer = Sprites::DataUtility::GetOuterUV(get_overrideSprite());
    float tx0 = outer.x, ty0 = outer.y, tx1 = outer.z, ty1 = outer.w;
    // Straight fills shorten the box and its UVs by the same share. From 0 to 200 with amount
    // 0.25, origin 1 leaves 150 to 200 and the last quarter of the texture; origin 0 leaves 0 to
    // 50 and the first quarter.
    if (m_FillMethod == Horizontal)
    {
        const float fill = (tx1 - tx0) * m_FillAmount;
        if (m_FillOrigin == 1)
        {
            v.x = v.z - (v.z - v.x) * m_FillAmount;
            tx0 = tx1 - fill;
        }
        else
        {
            v.z = v.x + (v.z - v.x) * m_FillAmount;
            tx1 = tx0 + fill;
        }
    }
    else if (m_FillMethod == Vertical)
    {
        const float fill = (ty1 - ty0) * m_FillAmount;
        if (m_FillOrigin == 1)
        {
            v.y = v.w - (v.w - v.y) * m_FillAmount;
            ty0 = ty1 - fill;
        }
        else
        {
            v.w = v.y + (v.w - v.y) * m_FillAmount;
            ty1 = ty0 + fill;
        }
    }
    SetCorners(s_Xy, v.x, v.y, v.z, v.w, 0, 0, 1, 1);
    SetCorners(s_Uv, tx0, ty0, tx1, ty1, 0, 0, 1, 1);
    // The array is shared and SetCorners leaves z alone, so it is set once here for all the quads
    // below.
    for (Vector3& p : s_Xy)
        p.z = 0;
    const UIVertex vert = TemplateVertex(m_Color);

    // Only a partly filled radial image goes in here. Straight fills, already shortened, and full
    // radial ones go on to the single quad at the end.
    if (m_FillAmount < 1 && m_FillMethod != Horizontal && m_FillMethod != Vertical)
    {
        if (m_FillMethod == Radial90)
        {
            // The origin is itself the index of the corner the slice turns around, from 0 at the
            // bottom left clockwise to 3 at the bottom right.
            if (RadialCut(s_Xy, s_Uv, m_FillAmount, m_FillClockwise, m_FillOrigin))
                AddQuad(vbo, vert, s_Xy, s_Uv);
            return;
        }
        if (m_FillMethod == Radial180)
        {
            for (int32_t side = 0; side < 2; ++side)
            {
                // Chooses which half comes first, so that side 0 leads in a clockwise fill. For
                // origin 0 that is the left half, for origin 2 the right one.
                const int32_t even = m_FillOrigin > 1 ? 1 : 0;
                float fx0, fx1, fy0, fy1;
                if (m_FillOrigin == 0 || m_FillOrigin == 2)
                {
                    fy0 = 0;
                    fy1 = 1;
                    fx0 = side == even ? 0 : 0.5f;
                    fx1 = side == even ? 0.5f : 1;
                }
                else
                {
                    fx0 = 0;
                    fx1 = 1;
                    fy0 = side == even ? 0.5f : 0;
                    fy1 = side == even ? 1 : 0.5f;
                }
                SetCorners(s_Xy, v.x, v.y, v.z, v.w, fx0, fy0, fx1, fy1);
                SetCorners(s_Uv, tx0, ty0, tx1, ty1, fx0, fy0, fx1, fy1);
                // Each half takes up to 1 of twice the amount. Clockwise at 0.75, side 0 gets 1.5,
                // clamped to 1, and side 1 gets 0.5, an eighth of a turn.
                const float val = m_FillAmount * 2 - float(m_FillClockwise ? side : 1 - side);
                // The corner expression picks the midpoint of the origin's edge in both halves.
                // For origin 0 it is 3 in the left half and 0 in the right half, both the middle
                // of the bottom edge.
                if (RadialCut(s_Xy, s_Uv, Mathf::Clamp01(val), m_FillClockwise, (side + m_FillOrigin + 3) % 4))
                    AddQuad(vbo, vert, s_Xy, s_Uv);
            }
            return;
        }
        for (int32_t corner = 0; corner < 4; ++corner)
        {
            const float fx0 = corner < 2 ? 0 : 0.5f, fx1 = corner < 2 ? 0.5f : 1;
            const float fy0 = corner == 0 || corner == 3 ? 0 : 0.5f, fy1 = corner == 0 || corner == 3 ? 0.5f : 1;
            SetCorners(s_Xy, v.x, v.y, v.z, v.w, fx0, fy0, fx1, fy1);
            SetCorners(s_Uv, tx0, ty0, tx1, ty1, fx0, fy0, fx1, fy1);
            // The quarter's place in the clockwise order, counted from the origin. At amount 0.6
            // and origin 0 the total is 2.4: bottom left and top left are full, top right gets 0.4
            // and bottom right nothing.
            const int32_t k = (corner + m_FillOrigin) % 4;
            const float val = m_FillAmount * 4 - float(m_FillClockwise ? k : 3 - k);
            // The corner opposite a quarter's own outer corner is the centre of the whole box,
            // which all four slices turn around.
            if (RadialCut(s_Xy, s_Uv, Mathf::Clamp01(val), m_FillClockwise, (corner + 2) % 4))
                AddQuad(vbo, vert, s_Xy, s_Uv);
        }
        return;
    }
    AddQuad(vbo, vert, s_Xy, s_Uv);
}

// ----- hit test -------------------------------------------------------------------------------------

Vector2 Image::MapCoordinate(Vector2 local, Rect rect)
{
    Sprite* sprite = get_overrideSprite();
    const Rect spriteRect = sprite->get_rect();
    if (m_Type == Simple || m_Type == Filled)
        return Vector2(local.x * spriteRect.get_width() / rect.get_width(),
                       local.y * spriteRect.get_height() / rect.get_height());
    const Vector4 border = sprite->get_border();
    const float ppu = get_pixelsPerUnit();
    const Vector4 adjusted =
        GetAdjustedBorders(Vector4(border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu), rect);
    const Vector2 rectSize = rect.get_size(), spriteSize = spriteRect.get_size();
    for (int32_t i = 0; i < 2; ++i)
    {
        float value = local.get_Item(i);
        const float low = adjusted.get_Item(i), high = adjusted.get_Item(i + 2);
        const float borderLow = border.get_Item(i), borderHigh = border.get_Item(i + 2);
        const float size = rectSize.get_Item(i), spriteAxis = spriteSize.get_Item(i);
        if (value <= low)
            continue;
        // In the far border the distance to the far edge is kept: with size 200 and sprite size
        // 64, 195 becomes 59. In the middle, with borders of 8 and a ratio of 1, 100 becomes 32
        // when sliced (halfway) and 52 when tiled (92 repeats at 48 to 44, plus 8).
        if (size - value <= high)
            value -= size - spriteAxis;
        else if (m_Type == Sliced)
            value = Mathf::Lerp(borderLow, spriteAxis - borderHigh, Mathf::InverseLerp(low, size - high, value));
        else
            value = Mathf::Repeat(value - low, spriteAxis - borderLow - borderHigh) + borderLow;
        local.set_Item(i, value);
    }
    return local;
}

bool Image::IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera)
{
    // Leaving here first spares the default setting any texture read, so such images need no
    // readable texture.
    if (m_EventAlphaThreshold >= 1)
        return true;
    Sprite* sprite = get_overrideSprite();
    if (!Alive(sprite))
        return true;
    RectTransform* rectTransform = get_rectTransform();
    Vector2 local;
    RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform, screenPoint, eventCamera, local);
    const Rect rect = GetPixelAdjustedRect();
    const Vector2 pivot = rectTransform->get_pivot();
    // The local point is relative to the pivot; adding the pivot's share of the size makes it
    // count from the lower left corner, as MapCoordinate expects.
    local.x += pivot.x * rect.get_width();
    local.y += pivot.y * rect.get_height();
    local = MapCoordinate(local, rect);
    const Rect tr = sprite->get_textureRect();
    Texture2D* texture = sprite->get_texture();
    // The sprite may be just a part of its texture. With a textureRect from 128 to 192 in a
    // texture 256 wide, a local x of 32 lies halfway, at 160, and gives 0.625.
    const float u = Mathf::Lerp(tr.get_x(), tr.get_xMax(), local.x / tr.get_width()) / float(texture->get_width());
    const float v = Mathf::Lerp(tr.get_y(), tr.get_yMax(), local.y / tr.get_height()) / float(texture->get_height());
    try
    {
        return texture->GetPixelBilinear(u, v).a >= m_EventAlphaThreshold;
    }
    catch (System::Exception* exception)
    {
        // Only the engine's own exception type is turned into a logged error and an accepted hit;
        // others go on to the caller.
        if (!Script::IsInstance(exception, Script::ClassOf<ZanthException>()))
            throw;
        const std::string message = "The image's alpha hit test could not read its sprite's texture: " +
                                    std::string(Script::ToUTF8(exception->m_Message).c_str()) +
                                    " The hit is accepted; make the texture readable to test its alpha.";
        Debug::LogError(Script::NewString(message.c_str()), this);
        return true;
    }
}

// ----- registration ---------------------------------------------------------------------------------

void RegisterImage(Script::Image* image)
{
    using Script::ClassBuilder;
    // The nested enums are registered ahead of Image, whose fields use some of them as types.
    Script::RegisterClass<Image::Type>(image, [](ClassBuilder<Image::Type>& c) { c.Name("ZanthEngine.UI", "Image/Type"); });
    Script::RegisterClass<Image::FillMethod>(
        image, [](ClassBuilder<Image::FillMethod>& c) { c.Name("ZanthEngine.UI", "Image/FillMethod"); });
    Script::RegisterClass<Image::OriginHorizontal>(
        image, [](ClassBuilder<Image::OriginHorizontal>& c) { c.Name("ZanthEngine.UI", "Image/OriginHorizontal"); });
    Script::RegisterClass<Image::OriginVertical>(
        image, [](ClassBuilder<Image::OriginVertical>& c) { c.Name("ZanthEngine.UI", "Image/OriginVertical"); });
    Script::RegisterClass<Image::Origin90>(
        image, [](ClassBuilder<Image::Origin90>& c) { c.Name("ZanthEngine.UI", "Image/Origin90"); });
    Script::RegisterClass<Image::Origin180>(
        image, [](ClassBuilder<Image::Origin180>& c) { c.Name("ZanthEngine.UI", "Image/Origin180"); });
    Script::RegisterClass<Image::Origin360>(
        image, [](ClassBuilder<Image::Origin360>& c) { c.Name("ZanthEngine.UI", "Image/Origin360"); });
    Script::RegisterClass<Image>(image, [](ClassBuilder<Image>& c) {
        c.Name("ZanthEngine.UI", "Image").Parent<MaskableGraphic>();
        c.Implements<ISerializationCallbackReceiver>().Implements<ILayoutElement>().Implements<ICanvasRaycastFilter>();
        ZANTH_PRIVATE_FIELD(m_Sprite).Attribute(Script::New<SerializeField>());
        // Unlike most fields here, this one and m_EventAlphaThreshold carry no SerializeField
        // attribute.
        ZANTH_PRIVATE_FIELD(m_OverrideSprite);
        ZANTH_PRIVATE_FIELD(m_Type).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_PreserveAspect).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_FillCenter).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_FillMethod).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_FillAmount).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_FillClockwise).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_FillOrigin).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_EventAlphaThreshold);
        ZANTH_METHOD_AS(".ctor", &Image::Ctor);
        ZANTH_METHOD(get_sprite);
        ZANTH_METHOD(set_sprite);
        ZANTH_METHOD(get_overrideSprite);
        ZANTH_METHOD(set_overrideSprite);
        ZANTH_METHOD(get_type);
        ZANTH_METHOD(set_type);
        ZANTH_METHOD(get_preserveAspect);
        ZANTH_METHOD(set_preserveAspect);
        ZANTH_METHOD(get_fillCenter);
        ZANTH_METHOD(set_fillCenter);
        ZANTH_METHOD(get_fillMethod);
        ZANTH_METHOD(set_fillMethod);
        ZANTH_METHOD(get_fillAmount);
        ZANTH_METHOD(set_fillAmount);
        ZANTH_METHOD(get_fillClockwise);
        ZANTH_METHOD(set_fillClockwise);
        ZANTH_METHOD(get_fillOrigin);
        ZANTH_METHOD(set_fillOrigin);
        ZANTH_METHOD(get_eventAlphaThreshold);
        ZANTH_METHOD(set_eventAlphaThreshold);
        ZANTH_METHOD(get_hasBorder);
        ZANTH_METHOD(get_pixelsPerUnit);
        // Registered as virtual because Graphic dispatches through the script class: its V helpers
        // for the main texture and the vertex fill reach Image's versions by these entries.
        ZANTH_VIRTUAL(get_mainTexture);
        ZANTH_VIRTUAL(OnFillVBO);
        ZANTH_VIRTUAL(SetNativeSize);
        ZANTH_VIRTUAL(OnBeforeSerialize);
        ZANTH_VIRTUAL(OnAfterDeserialize);
        ZANTH_VIRTUAL(CalculateLayoutInputHorizontal);
        ZANTH_VIRTUAL(CalculateLayoutInputVertical);
        ZANTH_VIRTUAL(get_minWidth);
        ZANTH_VIRTUAL(get_preferredWidth);
        ZANTH_VIRTUAL(get_flexibleWidth);
        ZANTH_VIRTUAL(get_minHeight);
        ZANTH_VIRTUAL(get_preferredHeight);
        ZANTH_VIRTUAL(get_flexibleHeight);
        ZANTH_VIRTUAL(get_layoutPriority);
        ZANTH_VIRTUAL(IsRaycastLocationValid);
    });
}
} // namespace ZanthEngine::UI
