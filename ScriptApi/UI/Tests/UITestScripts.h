#pragma once

// Script classes of the UI tests, registered into "Tests.dll".

#include <string>

#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/UI/CanvasUpdateRegistry.h"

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
    ZanthEngine::Transform* get_transform() { return Component::get_transform(); }
    bool IsDestroyed() { return !Object::op_Implicit(this); }
};

Script::Class* RebuildProbeClass();
void RegisterUITestScripts();
} // namespace UITests
