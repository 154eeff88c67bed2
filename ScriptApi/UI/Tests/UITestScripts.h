#pragma once

// Script classes of the UI tests, registered into "Tests.dll".

#include <string>
#include <vector>

#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/UI/CanvasUpdateRegistry.h"
#include "ScriptApi/UI/Graphic.h"
#include "ScriptApi/UI/LayoutRebuilder.h"
#include "ScriptApi/UI/Mask.h"

namespace UITests
{
// A canvas element that logs "name:stage" for each rebuild and can misbehave on request.
struct RebuildProbe : ZanthEngine::ScriptBehaviour
{
    int32_t m_ThrowAt;                // stage that throws, -1 none
    int32_t m_ActAt;                  // stage at which m_Other is registered/unregistered, -1 none
    int32_t m_Action;                 // 0 register for layout, 1 for graphics, 2 unregister
    ZanthEngine::ScriptBehaviour* m_Other;

    void Awake() { m_ThrowAt = m_ActAt = -1; }
    void Rebuild(ZanthEngine::UI::CanvasUpdate executing);
    void OnDirty();
    ZanthEngine::Transform* get_transform() { return Component::get_transform(); }
    bool IsDestroyed() { return !Object::op_Implicit(this); }
};

// A graphic drawing the default quad.
struct PlainGraphic : ZanthEngine::UI::Graphic
{
};
// A maskable graphic drawing the default quad.
struct PlainMaskable : ZanthEngine::UI::MaskableGraphic
{
};
// Records the vertices it is handed and appends a copy of them moved by m_Shift in x.
struct VertexRecorder : ZanthEngine::ScriptBehaviour
{
    float m_Shift;
    int32_t m_Extra; // further copies of the first vertex appended after that
    void ModifyVertices(ZanthEngine::UI::VertexList* verts);
};
std::vector<ZanthEngine::UIVertex>& RecordedVertices();
// A layout element with fixed answers, logging its layout calls as "name:call".
struct FixedLayoutElement : ZanthEngine::ScriptBehaviour
{
    float m_Preferred;
    float m_Min;
    int32_t m_Priority;
    void CalculateLayoutInputHorizontal();
    void CalculateLayoutInputVertical();
    float get_minWidth() { return m_Min; }
    float get_preferredWidth() { return m_Preferred; }
    float get_flexibleWidth() { return -1; }
    float get_minHeight() { return m_Min; }
    float get_preferredHeight() { return m_Preferred; }
    float get_flexibleHeight() { return -1; }
    int32_t get_layoutPriority() { return m_Priority; }
};
// A layout group logging its control calls.
struct LoggingLayoutGroup : FixedLayoutElement
{
    void SetLayoutHorizontal();
    void SetLayoutVertical();
};
// A self controller (fitter) logging its control calls.
struct LoggingFitter : ZanthEngine::ScriptBehaviour
{
    void SetLayoutHorizontal();
    void SetLayoutVertical();
};

// A layout element with separate answers per axis that can ask to be left out of layout.
struct SizedLayoutElement : ZanthEngine::ScriptBehaviour
{
    float m_MinWidth, m_PreferredWidth, m_FlexibleWidth;
    float m_MinHeight, m_PreferredHeight, m_FlexibleHeight;
    bool m_IgnoreLayout;
    void CalculateLayoutInputHorizontal() {}
    void CalculateLayoutInputVertical() {}
    float get_minWidth() { return m_MinWidth; }
    float get_preferredWidth() { return m_PreferredWidth; }
    float get_flexibleWidth() { return m_FlexibleWidth; }
    float get_minHeight() { return m_MinHeight; }
    float get_preferredHeight() { return m_PreferredHeight; }
    float get_flexibleHeight() { return m_FlexibleHeight; }
    int32_t get_layoutPriority() { return 1; }
    bool get_ignoreLayout() { return m_IgnoreLayout; }
};

// Receives widget events, logging "name:click", "name:bool 1", "name:float 0.25", "name:vector 0,0.5",
// "name:text abc".
struct WidgetListener : ZanthEngine::ScriptBehaviour
{
    void OnClick();
    void OnBool(bool value);
    void OnFloat(float value);
    void OnVector(ZanthEngine::Vector2 value);
    void OnText(System::Object* value);
};

Script::Class* RebuildProbeClass();
void RegisterUITestScripts();
} // namespace UITests
