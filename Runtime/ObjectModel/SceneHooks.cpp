#include "Runtime/ObjectModel/SceneHooks.h"

namespace
{
int NoExecutionOrder(Object*) { return 0; }
bool NotBeingDestroyed(Object*) { return false; }
void NoClonedScript(Object*, Object*) {}
ScriptingClassPtr NoBehaviourClass(Object*) { return nullptr; }
const char* NoText(ScriptingClassPtr) { return ""; }
bool SubclassOnlyOfItself(ScriptingClassPtr klass, ScriptingClassPtr base) { return klass != nullptr && klass == base; }
ScriptingClassPtr NoClassForID(int) { return nullptr; }
Object* NoAssetForClass(ScriptingClassPtr) { return nullptr; }
Object* NoAssetByName(const char*) { return nullptr; }
ScriptingClassPtr NoAssetClass(Object*) { return nullptr; }
int AttachableState(Object*) { return 0; }
bool NotEditorScript(Object*) { return false; }
ScriptingClassPtr NoDisallowParent(ScriptingClassPtr) { return nullptr; }
int NoRequiredClasses(ScriptingClassPtr, ScriptingClassPtr*, int) { return 0; }
void NoBinding(Object*, Object*, ScriptingClassPtr) {}

void NoCapture(Transform*, float*) {}
void NoRestore(Transform*, const float*) {}
void NoAnchoredPosition(Transform*, float, float) {}

constexpr SceneScriptingHooks kDefaultScripting = {
    &NoExecutionOrder, &NotBeingDestroyed, &NoClonedScript, &NoBehaviourClass, &NoText, &NoText, &NoText,
    &SubclassOnlyOfItself, &NoClassForID, &NoAssetForClass, &NoAssetByName, &NoAssetClass, &AttachableState,
    &NotEditorScript, &NoDisallowParent, &NoRequiredClasses, &NoBinding,
};
constexpr SceneCanvasHooks kDefaultCanvas = {&NoCapture, &NoRestore, &NoAnchoredPosition};

SceneScriptingHooks gScripting = kDefaultScripting;
SceneCanvasHooks gCanvas = kDefaultCanvas;

template<class T>
void Take(T& slot, T value)
{
    if (value != nullptr)
        slot = value;
}
} // namespace

void SetSceneScriptingHooks(const SceneScriptingHooks& hooks)
{
    Take(gScripting.getExecutionOrder, hooks.getExecutionOrder);
    Take(gScripting.isBeingDestroyed, hooks.isBeingDestroyed);
    Take(gScripting.setUpClonedScript, hooks.setUpClonedScript);
    Take(gScripting.getBehaviourScriptClass, hooks.getBehaviourScriptClass);
    Take(gScripting.getClassName, hooks.getClassName);
    Take(gScripting.getClassFullName, hooks.getClassFullName);
    Take(gScripting.getClassNamespace, hooks.getClassNamespace);
    Take(gScripting.isSubclassOf, hooks.isSubclassOf);
    Take(gScripting.getClassForClassID, hooks.getClassForClassID);
    Take(gScripting.findScriptAssetForClass, hooks.findScriptAssetForClass);
    Take(gScripting.findScriptAssetByName, hooks.findScriptAssetByName);
    Take(gScripting.getScriptAssetClass, hooks.getScriptAssetClass);
    Take(gScripting.getScriptAssetState, hooks.getScriptAssetState);
    Take(gScripting.isEditorScript, hooks.isEditorScript);
    Take(gScripting.getDisallowMultipleParent, hooks.getDisallowMultipleParent);
    Take(gScripting.getRequiredClasses, hooks.getRequiredClasses);
    Take(gScripting.bindScript, hooks.bindScript);
}

void SetSceneCanvasHooks(const SceneCanvasHooks& hooks)
{
    Take(gCanvas.captureBeforeReparent, hooks.captureBeforeReparent);
    Take(gCanvas.restoreAfterReparent, hooks.restoreAfterReparent);
    Take(gCanvas.setAnchoredPosition, hooks.setAnchoredPosition);
}

void ResetSceneHooks()
{
    gScripting = kDefaultScripting;
    gCanvas = kDefaultCanvas;
}

const SceneScriptingHooks& GetSceneScriptingHooks() { return gScripting; }
const SceneCanvasHooks& GetSceneCanvasHooks() { return gCanvas; }
