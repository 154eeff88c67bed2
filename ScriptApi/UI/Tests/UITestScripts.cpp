#include "ScriptApi/UI/Tests/UITestScripts.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/Tests/Behaviours/ScriptTestEnvironment.h"

namespace UITests
{
namespace
{
Script::Class* s_RebuildProbeClass = nullptr;
const char* const kUIStageNames[] = {"Prelayout", "Layout", "PostLayout", "PreRender", "LatePreRender"};
} // namespace

void RebuildProbe::Rebuild(ZanthEngine::UI::CanvasUpdate executing)
{
    using ZanthEngine::UI::CanvasUpdateRegistry;
    ScriptLog().push_back(std::string(Script::ToUTF8(get_gameObject()->get_name()).c_str()) + ":" +
                          kUIStageNames[executing]);
    if (m_ActAt == executing && m_Other != nullptr)
    {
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

Script::Class* RebuildProbeClass()
{
    return s_RebuildProbeClass;
}

void RegisterUITestScripts()
{
    using Script::ClassBuilder;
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
        ZANTH_METHOD(get_transform);
        ZANTH_METHOD(IsDestroyed);
    });
}
} // namespace UITests
