/*
 * Components for the UI tests that report their callbacks as text lines in the shared ScriptLog,
 * usually as "name:event" with the game object's name, so a test can check which calls came and in
 * what order. VertexRecorder instead copies the vertices it gets into one static list.
 * RegisterUITestScripts describes the classes to the script runtime and fills the class pointer
 * that RebuildProbeClass returns, which is null before that. The log and the vertex list outlive a
 * single component, so a test has to clear or read them at the right moment.
 */
#include "ScriptApi/UI/Tests/UITestScripts.h"

#include <cstdio>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"

namespace UITests
{
namespace
{
Script::Class* s_RebuildProbeClass = nullptr;
const char* const kUIStageNames[] = {"Prelayout", "Layout", "PostLayout", "PreRender", "LatePreRender"};
} // namespace

// Logs first, then acts on m_Other, then throws, so a stage that throws has already left its log
// entry and made its registry change.
void RebuildProbe::Rebuild(ZanthEngine::UI::CanvasUpdate executing)
{
    using ZanthEngine::UI::CanvasUpdateRegistry;
    // The stage value indexes the name table without a range check, so it has to be 0 to 4. An
    // object named "a" at stage 1 logs "a:Layout".
    ScriptLog().push_back(std::string(Script::ToUTF8(get_gameObject()->get_name()).c_str()) + ":" +
                          kUIStageNames[executing]);
    // The -1 set in Awake equals no stage, so a fresh probe only logs. A null m_Other also
    // switches the action off.
    if (m_ActAt == executing && m_Other != nullptr)
    {
        // Any value other than 0 or 1 takes the unregister branch, not just 2.
        if (m_Action == 0)
            CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(m_Other);
        else if (m_Action == 1)
            CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(m_Other);
        else
            CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(m_Other);
    }
    if (m_ThrowAt == executing)
        Script::ThrowNew<System::InvalidOperationException>("rebuild failed");
}

// One list shared by all recorders. The caller gets a reference, and the next ModifyVertices call
// replaces its contents, so copy the list to keep it.
std::vector<ZanthEngine::UIVertex>& RecordedVertices()
{
    static std::vector<ZanthEngine::UIVertex> s_Recorded;
    return s_Recorded;
}

void VertexRecorder::ModifyVertices(ZanthEngine::UI::VertexList* verts)
{
    // The recording is taken before anything is appended, so it holds the incoming vertices
    // without this component's own copies.
    RecordedVertices().clear();
    // The count is fixed before the list grows; a loop testing the live count would chase its own
    // additions. With 4 incoming vertices and m_Extra 2, the list ends with 4 + 4 + 2 = 10 while 4
    // are recorded.
    const int32_t count = verts->get_Count();
    for (int32_t i = 0; i < count; ++i)
        RecordedVertices().push_back(verts->get_Item(i));
    for (int32_t i = 0; i < count; ++i)
    {
        // Works on a local copy, so the original vertex keeps its position and the moved one goes
        // to the end.
        ZanthEngine::UIVertex v = verts->get_Item(i);
        v.position.x += m_Shift;
        verts->Add(v);
    }
    // The count test keeps get_Item(0) from being called on an empty list.
    for (int32_t i = 0; i < m_Extra && count > 0; ++i)
        verts->Add(verts->get_Item(0));
}

namespace
{
void LogLayout(ZanthEngine::Component* self, const char* what)
{
    ScriptLog().push_back(std::string(Script::ToUTF8(self->get_gameObject()->get_name()).c_str()) + ":" + what);
}
} // namespace

namespace
{
std::string ShortFloat(float value)
{
    char text[32];
    // %g drops trailing zeros and keeps six significant digits, so 0.25 logs as "0.25" and 1 as
    // "1". This is the form the expected strings must use.
    snprintf(text, sizeof(text), "%g", value);
    return text;
}
} // namespace

void WidgetListener::OnClick() { LogLayout(this, "click"); }
void WidgetListener::OnBool(bool value) { LogLayout(this, value ? "bool 1" : "bool 0"); }
// The temporary string lives until the end of the full expression, so its c_str() stays valid
// during the call.
void WidgetListener::OnFloat(float value) { LogLayout(this, ("float " + ShortFloat(value)).c_str()); }
void WidgetListener::OnVector(ZanthEngine::Vector2 value)
{
    LogLayout(this, ("vector " + ShortFloat(value.x) + "," + ShortFloat(value.y)).c_str());
}
void WidgetListener::OnText(System::Object* value)
{
    // The cast is unchecked: the sender has to pass a script string, although the parameter is a
    // plain object.
    LogLayout(this, (std::string("text ") + Script::ToUTF8(static_cast<System::String*>(value)).c_str()).c_str());
}

void FixedLayoutElement::CalculateLayoutInputHorizontal() { LogLayout(this, "inputH"); }
void FixedLayoutElement::CalculateLayoutInputVertical() { LogLayout(this, "inputV"); }
void LoggingLayoutGroup::SetLayoutHorizontal() { LogLayout(this, "setH"); }
void LoggingLayoutGroup::SetLayoutVertical() { LogLayout(this, "setV"); }
void LoggingFitter::SetLayoutHorizontal() { LogLayout(this, "fitH"); }
void LoggingFitter::SetLayoutVertical() { LogLayout(this, "fitV"); }

void RebuildProbe::OnDirty()
{
    ScriptLog().push_back(std::string(Script::ToUTF8(get_gameObject()->get_name()).c_str()) + ":dirty");
}

Script::Class* RebuildProbeClass()
{
    return s_RebuildProbeClass;
}

void RegisterUITestScripts()
{
    using Script::ClassBuilder;
    // Reuses the image when it already exists, so other code may have created "Tests.dll" first.
    Script::Image* image = Script::FindImage("Tests.dll");
    if (image == nullptr)
        image = Script::CreateImage("Tests.dll");
    s_RebuildProbeClass = Script::RegisterClass<RebuildProbe>(image, [](ClassBuilder<RebuildProbe>& c) {
        c.Name("UITests", "RebuildProbe").Parent<ZanthEngine::ScriptBehaviour>();
        c.Implements<ZanthEngine::UI::ICanvasElement>();
        ZANTH_FIELD(m_ThrowAt);
        ZANTH_FIELD(m_ActAt);
        ZANTH_FIELD(m_Action);
        ZANTH_FIELD(m_Other);
        ZANTH_METHOD(Awake);
        ZANTH_METHOD(Rebuild);
        ZANTH_METHOD(OnDirty);
        ZANTH_METHOD(get_transform);
        ZANTH_METHOD(IsDestroyed);
    });
    using namespace ZanthEngine::UI;
    Script::RegisterClass<PlainGraphic>(image, [](ClassBuilder<PlainGraphic>& c) {
        c.Name("UITests", "PlainGraphic").Parent<Graphic>();
    });
    Script::RegisterClass<PlainMaskable>(image, [](ClassBuilder<PlainMaskable>& c) {
        c.Name("UITests", "PlainMaskable").Parent<MaskableGraphic>();
    });
    Script::RegisterClass<VertexRecorder>(image, [](ClassBuilder<VertexRecorder>& c) {
        c.Name("UITests", "VertexRecorder").Parent<ZanthEngine::ScriptBehaviour>().Implements<IVertexModifier>();
        ZANTH_FIELD(m_Shift);
        ZANTH_FIELD(m_Extra);
        ZANTH_METHOD(ModifyVertices);
    });
    Script::RegisterClass<FixedLayoutElement>(image, [](ClassBuilder<FixedLayoutElement>& c) {
        c.Name("UITests", "FixedLayoutElement").Parent<ZanthEngine::ScriptBehaviour>().Implements<ILayoutElement>();
        ZANTH_FIELD(m_Preferred);
        ZANTH_FIELD(m_Min);
        ZANTH_FIELD(m_Priority);
        ZANTH_METHOD(CalculateLayoutInputHorizontal);
        ZANTH_METHOD(CalculateLayoutInputVertical);
        ZANTH_METHOD(get_minWidth);
        ZANTH_METHOD(get_preferredWidth);
        ZANTH_METHOD(get_flexibleWidth);
        ZANTH_METHOD(get_minHeight);
        ZANTH_METHOD(get_preferredHeight);
        ZANTH_METHOD(get_flexibleHeight);
        ZANTH_METHOD(get_layoutPriority);
    });
    // Lists just the two control methods; the layout answers and input methods are registered on
    // FixedLayoutElement, which is registered above as the parent.
    Script::RegisterClass<LoggingLayoutGroup>(image, [](ClassBuilder<LoggingLayoutGroup>& c) {
        c.Name("UITests", "LoggingLayoutGroup").Parent<FixedLayoutElement>().Implements<ILayoutGroup>();
        c.Implements<ILayoutController>();
        ZANTH_METHOD(SetLayoutHorizontal);
        ZANTH_METHOD(SetLayoutVertical);
    });
    Script::RegisterClass<LoggingFitter>(image, [](ClassBuilder<LoggingFitter>& c) {
        c.Name("UITests", "LoggingFitter").Parent<ZanthEngine::ScriptBehaviour>().Implements<ILayoutSelfController>();
        c.Implements<ILayoutController>();
        ZANTH_METHOD(SetLayoutHorizontal);
        ZANTH_METHOD(SetLayoutVertical);
    });
    // Tests bind listeners by method name, as in AddPersistentCall with "OnClick", so renaming a
    // method here also means changing those strings.
    Script::RegisterClass<WidgetListener>(image, [](ClassBuilder<WidgetListener>& c) {
        c.Name("UITests", "WidgetListener").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_METHOD(OnClick);
        ZANTH_METHOD(OnBool);
        ZANTH_METHOD(OnFloat);
        ZANTH_METHOD(OnVector);
        ZANTH_METHOD(OnText);
    });
    // Unlike FixedLayoutElement, its size members are not registered as fields; the values are
    // exposed through the getters.
    Script::RegisterClass<SizedLayoutElement>(image, [](ClassBuilder<SizedLayoutElement>& c) {
        c.Name("UITests", "SizedLayoutElement").Parent<ZanthEngine::ScriptBehaviour>().Implements<ILayoutElement>();
        c.Implements<ILayoutIgnorer>();
        ZANTH_METHOD(CalculateLayoutInputHorizontal);
        ZANTH_METHOD(CalculateLayoutInputVertical);
        ZANTH_METHOD(get_minWidth);
        ZANTH_METHOD(get_preferredWidth);
        ZANTH_METHOD(get_flexibleWidth);
        ZANTH_METHOD(get_minHeight);
        ZANTH_METHOD(get_preferredHeight);
        ZANTH_METHOD(get_flexibleHeight);
        ZANTH_METHOD(get_layoutPriority);
        ZANTH_METHOD(get_ignoreLayout);
    });
}
} // namespace UITests
