/*
 * Declares a script component that keeps a text's box as plain fields, with the local and world
 * corner points stored beside it. Simple getters read those fields directly, while the setters for
 * pivot, anchor, rect, size and margins are defined out of line. Anchors and pivots are two forms
 * of one setting, and a static function converts in each direction.
 */
#pragma once

// The layout rectangle of a world-space text: size, pivot around the object's origin, margins, and
// the corners in local and world space. Every change marks it changed and raises the transform's flag.

#include <cstdint>

#include "Game/GlyphKit/TextRecords.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Geometry.h"

namespace GlyphKit
{
struct GlyphText;

// The values run row by row from 0: TopLeft is 0, Middle 4, BottomRight 8 and Custom 9.
// m_anchorPosition stores these numbers, so reordering the names changes what a stored number
// means.
enum class TextContainerAnchors : int32_t
{
    TopLeft, Top, TopRight, Left, Middle, Right, BottomLeft, Bottom, BottomRight, Custom
};

struct TextContainer : ZanthEngine::ScriptBehaviour
{
    bool m_hasChanged;
    Vector2 m_pivot;
    int32_t m_anchorPosition;
    ZanthEngine::Rect m_rect;
    bool m_isDefaultWidth, m_isDefaultHeight, m_isAutoFitting;
    // get_corners returns a pointer into this array, so the pointer is valid only while the
    // component lives.
    Vector3 m_corners[4];
    Vector3 m_worldCorners[4];
    Vector3 m_normal;
    Vector4 m_margins;
    ZanthEngine::Transform* m_transform;
    GlyphText* m_glyphText;

    void Ctor();
    void Awake();
    void OnEnable();
    void OnDisable() {}
    void OnValidate();

    bool get_hasChanged() const { return m_hasChanged; }
    // A plain store that touches nothing else, so a reader can pass false once it has dealt with a
    // change.
    void set_hasChanged(bool value) { m_hasChanged = value; }
    Vector2 get_pivot() const { return m_pivot; }
    void set_pivot(Vector2 value);
    TextContainerAnchors get_anchorPosition() const { return TextContainerAnchors(m_anchorPosition); }
    void set_anchorPosition(TextContainerAnchors value);
    ZanthEngine::Rect get_rect() const { return m_rect; }
    void set_rect(ZanthEngine::Rect value);
    // Width, height and size are all read from m_rect, so they cannot disagree.
    Vector2 get_size() const { return Vector2(m_rect.get_width(), m_rect.get_height()); }
    void set_size(Vector2 value);
    float get_width() const { return m_rect.get_width(); }
    void set_width(float value);
    float get_height() const { return m_rect.get_height(); }
    void set_height(float value);
    bool get_isDefaultWidth() const { return m_isDefaultWidth; }
    bool get_isDefaultHeight() const { return m_isDefaultHeight; }
    bool get_isAutoFitting() const { return m_isAutoFitting; }
    void set_isAutoFitting(bool value) { m_isAutoFitting = value; }
    const Vector3* get_corners() const { return m_corners; }
    const Vector3* get_worldCorners() const { return m_worldCorners; }
    Vector3 get_normal() const { return m_normal; }
    Vector4 get_margins() const { return m_margins; }
    void set_margins(Vector4 value);

    static Vector2 GetPivot(TextContainerAnchors anchor);
    static TextContainerAnchors GetAnchorPosition(Vector2 pivot);
    void SetRect(Vector2 size);
    void UpdateCorners();
    void UpdateWorldCorners();
    const Vector3* GetWorldCorners();
    void OnContainerChanged();

    static constexpr const char* legacyLineLengthWarning =
        "The text's line length is obsolete: its container takes it as its width.";

    ZANTH_MANAGED_CLASS(TextContainer);
};

void RegisterTextContainerClasses(Script::Image* image);
} // namespace GlyphKit
