#pragma once

// Image (ZanthEngine.UI): a sprite drawn inside the element's rect, simple, nine-sliced, tiled or
// partly filled; it tells the layout its sprite's size and can refuse pointer hits on clear pixels.

#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/Mask.h"

namespace ZanthEngine::UI
{
struct Image : MaskableGraphic
{
    enum Type : int32_t
    {
        Simple = 0,
        Sliced = 1,
        Tiled = 2,
        Filled = 3,
    };
    enum FillMethod : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
        Radial90 = 2,
        Radial180 = 3,
        Radial360 = 4,
    };
    enum OriginHorizontal : int32_t
    {
        OriginLeft = 0,
        OriginRight = 1,
    };
    enum OriginVertical : int32_t
    {
        OriginBottom = 0,
        OriginTop = 1,
    };
    enum Origin90 : int32_t
    {
        BottomLeft = 0,
        TopLeft = 1,
        TopRight = 2,
        BottomRight = 3,
    };
    enum Origin180 : int32_t
    {
        Origin180Bottom = 0,
        Origin180Left = 1,
        Origin180Top = 2,
        Origin180Right = 3,
    };
    enum Origin360 : int32_t
    {
        Origin360Bottom = 0,
        Origin360Right = 1,
        Origin360Top = 2,
        Origin360Left = 3,
    };

    Sprite* m_Sprite;
    Sprite* m_OverrideSprite;
    Type m_Type;
    bool m_PreserveAspect;
    bool m_FillCenter;
    FillMethod m_FillMethod;
    float m_FillAmount;
    bool m_FillClockwise;
    int32_t m_FillOrigin;
    float m_EventAlphaThreshold;

    void Ctor();
    Sprite* get_sprite() { return m_Sprite; }
    void set_sprite(Sprite* value);
    // The override while it is set and alive, else the sprite.
    Sprite* get_overrideSprite();
    void set_overrideSprite(Sprite* value);
    Type get_type() { return m_Type; }
    void set_type(Type value);
    bool get_preserveAspect() { return m_PreserveAspect; }
    void set_preserveAspect(bool value);
    bool get_fillCenter() { return m_FillCenter; }
    void set_fillCenter(bool value);
    FillMethod get_fillMethod() { return m_FillMethod; }
    // A new method starts again from origin 0.
    void set_fillMethod(FillMethod value);
    float get_fillAmount() { return m_FillAmount; }
    void set_fillAmount(float value);
    bool get_fillClockwise() { return m_FillClockwise; }
    void set_fillClockwise(bool value);
    int32_t get_fillOrigin() { return m_FillOrigin; }
    void set_fillOrigin(int32_t value);
    float get_eventAlphaThreshold() { return m_EventAlphaThreshold; }
    void set_eventAlphaThreshold(float value) { m_EventAlphaThreshold = value; }
    bool get_hasBorder();
    // Sprite pixels (of the base sprite) per canvas reference pixel.
    float get_pixelsPerUnit();

    Texture* get_mainTexture();
    void OnFillVBO(VertexList* vbo);
    void SetNativeSize();
    void OnBeforeSerialize() {}
    void OnAfterDeserialize();
    void CalculateLayoutInputHorizontal() {}
    void CalculateLayoutInputVertical() {}
    float get_minWidth() { return 0; }
    float get_preferredWidth();
    float get_flexibleWidth() { return -1; }
    float get_minHeight() { return 0; }
    float get_preferredHeight();
    float get_flexibleHeight() { return -1; }
    int32_t get_layoutPriority() { return 0; }
    // Refuses the hit where the sprite's alpha is below the threshold; an unreadable texture is logged
    // and accepts.
    bool IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera);

    // (x0, y0, x1, y1) of the sprite inside the rect, its transparent padding left out.
    Vector4 GetDrawingDimensions(bool shouldPreserveAspect);
    void GenerateSimpleSprite(VertexList* vbo, bool preserveAspect);
    void GenerateSlicedSprite(VertexList* vbo);
    void GenerateTiledSprite(VertexList* vbo);
    void GenerateFilledSprite(VertexList* vbo, bool preserveAspect);
    // A local point (rect units from the lower-left corner) in sprite pixels.
    Vector2 MapCoordinate(Vector2 local, Rect rect);
};

// Per axis, a border pair larger than the rect shrinks in proportion to fit (left, bottom, right, top).
Vector4 GetAdjustedBorders(Vector4 border, Rect rect);
// Moves the four corners so the quad covers what the angle sweeps from the corner; false draws nothing.
bool RadialCut(Vector3* xy, Vector2* uv, float fill, bool invert, int32_t corner);

void RegisterImage(Script::Image* image);
} // namespace ZanthEngine::UI
