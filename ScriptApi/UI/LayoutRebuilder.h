#pragma once

// The automatic layout's one rebuild point: anything that changes a layout input marks its rect, the
// topmost rect whose layout depends on it gets one entry in the registry's layout queue, and that entry
// runs the input and control passes (horizontal before vertical) in the layout stage.

#include <cstdint>

#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptApi/UI/CanvasUpdateRegistry.h"
#include "ScriptApi/UIApi.h"

namespace ZanthEngine::UI
{
// CalculateLayoutInputHorizontal(), CalculateLayoutInputVertical(), get_minWidth, get_preferredWidth,
// get_flexibleWidth, get_minHeight, get_preferredHeight, get_flexibleHeight, get_layoutPriority.
struct ILayoutElement : System::Object
{
};
// SetLayoutHorizontal(), SetLayoutVertical()
struct ILayoutController : System::Object
{
};
struct ILayoutGroup : System::Object
{
};
struct ILayoutSelfController : System::Object
{
};
// get_ignoreLayout
struct ILayoutIgnorer : System::Object
{
};

enum LayoutProperty : int32_t
{
    kMinWidth,
    kPreferredWidth,
    kFlexibleWidth,
    kMinHeight,
    kPreferredHeight,
    kFlexibleHeight,
};

struct LayoutRebuilder : System::Object
{
    RectTransform* m_ToRebuild;
    int32_t m_CachedHashFromTransform;

    static void MarkLayoutForRebuild(RectTransform* rect);
    static void ReapplyDrivenProperties(RectTransform* driven) { MarkLayoutForRebuild(driven); }
    void Rebuild(CanvasUpdate executing);
    Transform* get_transform() { return m_ToRebuild; }
    bool IsDestroyed() { return ZanthEngine::Object::op_Equality(m_ToRebuild, nullptr); }
    bool Equals(System::Object* other);
    int32_t GetHashCode() { return m_CachedHashFromTransform; }
    System::String* ToString();

    // One entry per root while queued: a second mark of a queued root adds nothing.
    static System::Collections::Generic::Dictionary<System::Object*, System::Object*>* s_Queued;
    // Called by the registry once its layout queue is done.
    static void ForgetQueued();

    static bool ValidLayoutGroup(RectTransform* parent);
    static bool ValidController(RectTransform* layoutRoot);
    // Subscribes the reapply handler once.
    static void Initialize();
};

struct LayoutUtility
{
    static float GetMinSize(RectTransform* rect, int32_t axis);
    static float GetPreferredSize(RectTransform* rect, int32_t axis);
    static float GetFlexibleSize(RectTransform* rect, int32_t axis);
    // GetMinSize, GetPreferredSize and GetFlexibleSize of one axis together.
    static void GetSizes(RectTransform* rect, int32_t axis, float& min, float& preferred, float& flexible);
    static float GetMinWidth(RectTransform* rect) { return GetLayoutProperty(rect, kMinWidth, 0); }
    static float GetMinHeight(RectTransform* rect) { return GetLayoutProperty(rect, kMinHeight, 0); }
    static float GetPreferredWidth(RectTransform* rect);
    static float GetPreferredHeight(RectTransform* rect);
    static float GetFlexibleWidth(RectTransform* rect) { return GetLayoutProperty(rect, kFlexibleWidth, 0); }
    static float GetFlexibleHeight(RectTransform* rect) { return GetLayoutProperty(rect, kFlexibleHeight, 0); }
    static float GetLayoutProperty(RectTransform* rect, LayoutProperty property, float defaultValue);
    static float GetLayoutProperty(RectTransform* rect, LayoutProperty property, float defaultValue,
                                   System::Object*& source);
    // The first component of the transform's game object implementing the interface, enabled or not.
    static System::Object* FirstImplementing(Transform* transform, const Script::Class* interface);
};

void RegisterLayoutClasses(Script::Image* image);
} // namespace ZanthEngine::UI
