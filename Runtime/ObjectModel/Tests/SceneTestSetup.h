#pragma once

// Scene-graph test fixtures: a recording behaviour that can stand in for any component class id
// (classes of later subsystems register ids only, so the recorder takes their ids to exercise the
// class buckets and the component rules), a component with a persistent reference, and the fixture
// that starts the object system with the scene classes and their message handlers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/UserList.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/Tests/ObjectModelTestEnvironment.h"
#include "Runtime/ObjectModel/Transform.h"

inline constexpr int CLASS_SceneRecorder = 16; // free in the class table; derives from Behaviour
inline constexpr int CLASS_SceneLinker = 22;   // free in the class table; derives from Component

// Everything the recorders saw, in order ("awake:label:mode", "deactivate:label:mode", "update:label",
// "changed:label:bits", "parent:label", "layers:label", "destroy:label", "deleted:label", "user:label").
std::vector<std::string>& SceneLog();

class SceneRecorder : public Behaviour
{
public:
    // Declared by hand, since the object's own class id varies.
    typedef SceneRecorder DeclaredClass;
    typedef Behaviour Super;
    static constexpr int kClassID = CLASS_SceneRecorder;
    static const char* GetClassStringStatic() { return "SceneRecorder"; }
    static void RegisterClass();

    explicit SceneRecorder(MemoryLabel memoryLabel, ObjectCreationMode mode = kCreateObjectDefault,
                           int classID = kClassID)
        : Behaviour(memoryLabel, mode), m_ID(classID), m_Node(this)
    {
    }
    ~SceneRecorder() override;

    int GetClassID() const override { return m_ID; }
    bool IsScriptBehaviour() const override { return m_ID == ClassID(ScriptBehaviour); }
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(int mode) override;
    void WillDestroyComponent() override;
    void Update() override;
    void AddToManager() override { GetBehaviourManager().AddBehaviour(m_Node, order); }
    void RemoveFromManager() override { BaseBehaviourManager::RemoveBehaviour(m_Node); }
    // Handles OnTransformChanged (only the recorder's own class registers the handler).
    uint32_t CalculateSupportedMessages() override;

    std::string label;
    int order = 0;                                 // update key and script execution order
    void (*onUpdate)(SceneRecorder& self) = nullptr;
    void (*onDeactivate)(SceneRecorder& self) = nullptr;
    SceneRecorder* other = nullptr;
    UserListNode* leaveOnUserMessage = nullptr;    // cleared when the recorder hears OnDidModifyAvatar

private:
    int m_ID;
    UpdateListNode m_Node;
};

// A component holding one persistent reference and a value, for cloning and transfer tests.
class SceneLinker : public Component
{
    ZANTH_DECLARE_OBJECT_CLASS(SceneLinker, Component)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit SceneLinker(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    PPtr<Object> m_Target;
    int m_Value = 0;
};

// Starts the object model once (the binary's test module registers the scene test classes) and adds
// (again before each test, since other tests may replace the dispatcher's tables) the scene handlers;
// clears the log.
class SceneTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new inactive game object with a reset Transform, named.
    GameObject& MakeObject(const char* name);
    // A child of the given parent (local values kept), self-active unless asked otherwise.
    GameObject& MakeChild(GameObject& parent, const char* name, bool selfActive = true);
    // A recorder under the class id, attached with AddComponentInternal.
    SceneRecorder& AddRecorder(GameObject& gameObject, const char* label, int classID = CLASS_SceneRecorder);
    // Destroys every game object made by the fixture that is still alive.
    void DestroyAll();

    std::vector<InstanceID> m_Made;
};
