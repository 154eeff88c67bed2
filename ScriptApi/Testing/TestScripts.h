#pragma once

// C++ script classes of the tests, registered in the image "Tests.dll" under namespace "Tests".

#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/YieldInstructions.h"

namespace Tests
{
struct PlainObject : System::Object
{
};

// Logs every life-cycle message as "<game object>:<message>".
struct LifeCycle : ZanthEngine::ScriptBehaviour
{
    void Log(const char* what);
    void Awake() { Log("Awake"); }
    void OnEnable() { Log("OnEnable"); }
    void Start() { Log("Start"); }
    void Update() { Log("Update"); }
    void FixedUpdate() { Log("FixedUpdate"); }
    void LateUpdate() { Log("LateUpdate"); }
    void OnDisable() { Log("OnDisable"); }
    void OnDestroy() { Log("OnDestroy"); }
};

struct ThrowingAwake : LifeCycle
{
    void Awake();
};

struct DestroyInAwake : LifeCycle
{
    void Awake();
};

void LogFor(System::Object* script, const char* what);

// Runs the routine chosen by s_Mode from Start (itself a coroutine); Update and LateUpdate mark the
// frame's steps.
struct Routines : ZanthEngine::ScriptBehaviour
{
    static int s_Mode;
    void Log(const char* what) { LogFor(this, what); }
    void Update() { Log("Update"); }
    void LateUpdate() { Log("LateUpdate"); }
    void Tick() { Log("Tick"); }
    void Tock() { Log("Tock"); }
    Script::Generator Start();
    Script::Generator Ticker();
    Script::Generator Waiter(System::Object* what, const char* name);
    // Logs "name-0" to "name-2", yielding what after each.
    Script::Generator Steps(System::Object* what, const char* name);
    Script::Generator Child();
    Script::Generator Quick();
    static ZanthEngine::Coroutine* s_Handle;
    static System::Object* s_Yield;
};

// Methods whose signatures the method cache refuses.
struct BadSignatures : ZanthEngine::ScriptBehaviour
{
    void Update(int32_t) {}
    Script::Generator LateUpdate();
    void OnRenderImage(System::Object*) {}
    void OnCollisionEnter(int32_t) {}
    void OnCollisionExit(System::Object*) {}
    void OnTriggerEnter(System::Object*, System::Object*) {}
    void OnApplicationQuit(int32_t) {}
    void Start() {}
};

struct CoroutineStart : ZanthEngine::ScriptBehaviour
{
    Script::Generator Start();
    void Update() {}
};

// Lists and arrays of references, as a row of cells refers to its cells.
struct CellRow : ZanthEngine::ScriptBehaviour
{
    System::Collections::Generic::List<ZanthEngine::Transform*>* m_Cells;
    System::Collections::Generic::List<System::Object*>* m_Loose; // references held as plain objects
    System::Array* m_Marks;                                        // GameObject[]
};

struct BaseScript : ZanthEngine::ScriptBehaviour
{
};
struct DerivedScript : BaseScript
{
};
struct AbstractScript : ZanthEngine::ScriptBehaviour
{
};

// A named message's receiver, and the repeated call.
struct Receiver : LifeCycle
{
    void Take(int32_t value);
    void Tick() { Log("Tick"); }
    void TwoArguments(int32_t, int32_t) { Log("TwoArguments"); }
    void Hear(System::String* text);
};

// Built-in messages.
struct MessageScript : LifeCycle
{
    void OnCollisionExit(System::Object* collision);
    void OnWillRenderObject() { Log("OnWillRenderObject"); }
    void OnControllerColliderHit(PlainObject* hit) { Log(hit != nullptr ? "hit" : "hit null"); }
};

// Render, GUI and audio callbacks.
struct Callbacks : LifeCycle
{
    static bool s_ThrowInGUI;
    void OnRenderObject() { Log("OnRenderObject"); }
    void OnGUI();
    void OnAudioFilterRead(System::Array*, int32_t) {}
};

// The per-frame work of the benchmarks: a counter.
struct Counter : ZanthEngine::ScriptBehaviour
{
    int32_t m_Count;
    void Update() { ++m_Count; }
    Script::Generator Forever();
};

// A scriptable object.
struct Settings : ZanthEngine::ScriptableObject
{
    int32_t m_Level;
    void Awake();
    void OnEnable();
};

// The engine's audio listener class in the second namespace the manager searches (the engine API has
// no listener class of its own).
struct AudioListener : ZanthEngine::Behaviour
{
};

void RegisterTestScripts();
Script::Image* GetTestImage();
} // namespace Tests
