#pragma once

#include <cstdint>

class Object;
class GameObject;
class Transform;
struct Vector3f;

// A script class, opaque to the scene graph.
namespace Script
{
struct Class;
}
typedef Script::Class* ScriptingClassPtr;

// What the scene graph asks of the script bridge. Every member has a neutral default standing for
// "no scripts": no classes, no assets, execution order 0, nothing being destroyed.
struct SceneScriptingHooks
{
    // The execution order of a script behaviour's script (0 without one).
    int (*getExecutionOrder)(Object* scriptBehaviour);
    // True while a script behaviour is already being destroyed.
    bool (*isBeingDestroyed)(Object* scriptBehaviour);
    // Gives a cloned script behaviour its source's script and a script instance, before any field is read.
    void (*setUpClonedScript)(Object* clone, Object* source);
    // The script class of a behaviour's script instance (null when none).
    ScriptingClassPtr (*getBehaviourScriptClass)(Object* scriptBehaviour);
    // A script class's own name and its full name (namespace included); "" for null.
    const char* (*getClassName)(ScriptingClassPtr klass);
    const char* (*getClassFullName)(ScriptingClassPtr klass);
    const char* (*getClassNamespace)(ScriptingClassPtr klass);
    // True when klass is base, derives from it or implements it.
    bool (*isSubclassOf)(ScriptingClassPtr klass, ScriptingClassPtr base);
    // The script class that wraps an engine class id, or null.
    ScriptingClassPtr (*getClassForClassID)(int classID);
    // The script asset the script manager holds for a class, or under a class name; null when none.
    Object* (*findScriptAssetForClass)(ScriptingClassPtr klass);
    Object* (*findScriptAssetByName)(const char* className);
    // A script asset's class (null when not compiled), its state code (0: attachable) and editor flag.
    ScriptingClassPtr (*getScriptAssetClass)(Object* scriptAsset);
    int (*getScriptAssetState)(Object* scriptAsset);
    bool (*isEditorScript)(Object* scriptAsset);
    // The nearest ancestor of klass (itself included) that allows one instance per game object, or null.
    ScriptingClassPtr (*getDisallowMultipleParent)(ScriptingClassPtr klass);
    // The classes named by klass's requirement attributes: writes up to capacity, returns the count.
    int (*getRequiredClasses)(ScriptingClassPtr klass, ScriptingClassPtr* out, int capacity);
    // Binds a new script behaviour to a script asset (or, without one, to a class) and creates its instance.
    void (*bindScript)(Object* scriptBehaviour, Object* scriptAsset, ScriptingClassPtr klass);
};

// What the scene graph asks of the canvas about rect transforms. The defaults do nothing (no canvas).
struct SceneCanvasHooks
{
    // Before reparenting with the world pose kept: remember the world position and the rect.
    void (*captureBeforeReparent)(Transform* rectTransform, float state[8]);
    // After it: restore the size and anchored position from the captured state.
    void (*restoreAfterReparent)(Transform* rectTransform, const float state[8]);
    // Sets the anchored position (x, y), updating the rect transform when it differs.
    void (*setAnchoredPosition)(Transform* rectTransform, float x, float y);
};

// Installs hooks; null members keep their defaults.
void SetSceneScriptingHooks(const SceneScriptingHooks& hooks);
void SetSceneCanvasHooks(const SceneCanvasHooks& hooks);
// Back to the neutral defaults.
void ResetSceneHooks();
const SceneScriptingHooks& GetSceneScriptingHooks();
const SceneCanvasHooks& GetSceneCanvasHooks();
