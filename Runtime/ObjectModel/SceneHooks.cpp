/*
 * Supplies the answers the scene graph gets while no script bridge or canvas is installed, and
 * holds the two process-wide slots through which either can be replaced. Callers go through the
 * getters and so need no null check for a missing module.
 */
#include "Runtime/ObjectModel/SceneHooks.h"

#include "Foundation/Utilities/DoorSlot.h"

int ISceneScripting::GetExecutionOrder(Object*) { return 0; }
bool ISceneScripting::IsBeingDestroyed(Object*) { return false; }
void ISceneScripting::SetUpClonedScript(Object*, Object*) {}
ScriptingClassPtr ISceneScripting::GetBehaviourScriptClass(Object*) { return nullptr; }
const char* ISceneScripting::GetClassName(ScriptingClassPtr) { return ""; }
const char* ISceneScripting::GetClassFullName(ScriptingClassPtr) { return ""; }
const char* ISceneScripting::GetClassNamespace(ScriptingClassPtr) { return ""; }
bool ISceneScripting::IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    // The null test comes first so that two null classes do not count as related.
    return klass != nullptr && klass == base;
}
ScriptingClassPtr ISceneScripting::GetClassForClassID(int) { return nullptr; }
Object* ISceneScripting::FindScriptAssetForClass(ScriptingClassPtr) { return nullptr; }
Object* ISceneScripting::FindScriptAssetByName(const char*) { return nullptr; }
ScriptingClassPtr ISceneScripting::GetScriptAssetClass(Object*) { return nullptr; }
int ISceneScripting::GetScriptAssetState(Object*) { return 0; }
bool ISceneScripting::IsEditorScript(Object*) { return false; }
ScriptingClassPtr ISceneScripting::GetDisallowMultipleParent(ScriptingClassPtr) { return nullptr; }
// Nothing is written to the output array, so a caller may read only as many entries as the
// returned count.
int ISceneScripting::GetRequiredClasses(ScriptingClassPtr, ScriptingClassPtr*, int) { return 0; }
void ISceneScripting::BindScript(Object*, Object*, ScriptingClassPtr) {}

// The caller's eight floats stay as they were; the default restore below never reads them.
void ISceneCanvas::CaptureBeforeReparent(Transform*, float*) {}
void ISceneCanvas::RestoreAfterReparent(Transform*, const float*) {}
void ISceneCanvas::SetAnchoredPosition(Transform*, float, float) {}

namespace
{
DoorSlot<ISceneScripting> gScripting;
DoorSlot<ISceneCanvas> gCanvas;
} // namespace

ISceneScripting& GetISceneScripting() { return gScripting.Get(); }
void SetISceneScripting(ISceneScripting* scripting) { gScripting.Set(scripting); }
ISceneCanvas& GetISceneCanvas() { return gCanvas.Get(); }
void SetISceneCanvas(ISceneCanvas* canvas) { gCanvas.Set(canvas); }
