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

// What the scene graph asks of the script bridge (the script behaviours module installs it). The
// default stands for "no scripts": no classes, no assets, execution order 0, nothing being destroyed.
class ISceneScripting
{
public:
    virtual ~ISceneScripting() = default;
    // The execution order of a script behaviour's script (0 without one).
    virtual int GetExecutionOrder(Object* scriptBehaviour);
    // True while a script behaviour is already being destroyed.
    virtual bool IsBeingDestroyed(Object* scriptBehaviour);
    // Gives a cloned script behaviour its source's script and a script instance, before any field is read.
    virtual void SetUpClonedScript(Object* clone, Object* source);
    // The script class of a behaviour's script instance (null when none).
    virtual ScriptingClassPtr GetBehaviourScriptClass(Object* scriptBehaviour);
    // A script class's own name, its full name (namespace included) and namespace; "" for null.
    virtual const char* GetClassName(ScriptingClassPtr klass);
    virtual const char* GetClassFullName(ScriptingClassPtr klass);
    virtual const char* GetClassNamespace(ScriptingClassPtr klass);
    // True when klass is base, derives from it or implements it (the default: only itself).
    virtual bool IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base);
    // The script class that wraps an engine class id, or null.
    virtual ScriptingClassPtr GetClassForClassID(int classID);
    // The script asset the script manager holds for a class, or under a class name; null when none.
    virtual Object* FindScriptAssetForClass(ScriptingClassPtr klass);
    virtual Object* FindScriptAssetByName(const char* className);
    // A script asset's class (null when not compiled), its state code (0: attachable) and editor flag.
    virtual ScriptingClassPtr GetScriptAssetClass(Object* scriptAsset);
    virtual int GetScriptAssetState(Object* scriptAsset);
    virtual bool IsEditorScript(Object* scriptAsset);
    // The nearest ancestor of klass (itself included) that allows one instance per game object, or null.
    virtual ScriptingClassPtr GetDisallowMultipleParent(ScriptingClassPtr klass);
    // The classes named by klass's requirement attributes: writes up to capacity, returns the count.
    virtual int GetRequiredClasses(ScriptingClassPtr klass, ScriptingClassPtr* out, int capacity);
    // Binds a new script behaviour to a script asset (or, without one, to a class) and creates its instance.
    virtual void BindScript(Object* scriptBehaviour, Object* scriptAsset, ScriptingClassPtr klass);
};

// What the scene graph asks of the canvas about rect transforms. The default does nothing (no canvas).
class ISceneCanvas
{
public:
    virtual ~ISceneCanvas() = default;
    // Before reparenting with the world pose kept: remember the world position and the rect.
    virtual void CaptureBeforeReparent(Transform* rectTransform, float state[8]);
    // After it: restore the size and anchored position from the captured state.
    virtual void RestoreAfterReparent(Transform* rectTransform, const float state[8]);
    // Sets the anchored position (x, y), updating the rect transform when it differs.
    virtual void SetAnchoredPosition(Transform* rectTransform, float x, float y);
};

// The installed ones, or the defaults; Set with null puts the default back.
ISceneScripting& GetISceneScripting();
void SetISceneScripting(ISceneScripting* scripting);
ISceneCanvas& GetISceneCanvas();
void SetISceneCanvas(ISceneCanvas* canvas);
