#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/Behaviour.h"

class BoxCollider;
class Collider;
class GameObject;
class PhysicsManager;
class Rigidbody;
class ScriptBehaviour;
class ScriptClassManager;
class TimeManager;
namespace Script
{
struct Class;
}

// A test-only class id, free in the class table.
inline constexpr int CLASS_PhysicsRecorder = 7;

// Receives the six contact and trigger messages of its game object as "label:Message" in PhysicsLog(),
// with the collider argument of trigger messages and the collision record of collision messages.
class PhysicsRecorder : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(PhysicsRecorder, Behaviour)
public:
    explicit PhysicsRecorder(MemoryLabel memoryLabel, ObjectCreationMode mode = kCreateObjectDefault)
        : Behaviour(memoryLabel, mode)
    {
    }
    void AddToManager() override {}
    void RemoveFromManager() override {}
    void Receive(const char* message, Object* argument);
    // Collision enter and exit by default, so that its game object's actor reports them.
    uint32_t CalculateSupportedMessages() override { return supported; }

    uint32_t supported = 2;
    std::string label;
    Object* lastArgument = nullptr;
    Collider* lastCollisionCollider = nullptr; // the other collider as the receiver sees it
    std::function<void()> react;
};

std::vector<std::string>& PhysicsLog();

// The script classes of the tests: "EnterExit" (OnCollisionEnter and OnCollisionExit), "EnterStayExit"
// (all three), "TriggerWatcher" (OnTriggerEnter), "JointBreakWatcher" (OnJointBreak with its force),
// "CollisionReader" (OnCollisionEnter, keeping what its Collision said in ReadCollisions()); each logs
// "<object name>:<message>".
Script::Class* PhysicsScriptClass(const char* name);

// What a "CollisionReader" script read from the Collision of its last OnCollisionEnter.
struct ReadCollision
{
    bool given = false;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    Vector3f relativeVelocity{0, 0, 0};
    Vector3f receiverVelocity{0, 0, 0}; // of the receiver's own body when it reads
    struct Contact
    {
        Vector3f point, normal;
        Collider* thisCollider;
        Collider* otherCollider;
    };
    std::vector<Contact> contacts;
};
// By the name of the reader's game object.
std::map<std::string, ReadCollision>& ReadCollisions();

// Starts the engine with 3D physics, the scripts and the engine API, once per process.
void StartPhysicsTests();

// Each test starts with a fresh physics manager and a time manager of 0.02 s fixed steps.
class PhysicsTest : public ::testing::Test
{
public:
    void SetUp() override;
    void TearDown() override;

    GameObject& MakeObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0), GameObject* parent = nullptr);
    Rigidbody& AddBody(GameObject& gameObject);
    BoxCollider& AddBox(GameObject& gameObject, const Vector3f& size = Vector3f(1, 1, 1));
    PhysicsRecorder& AddRecorder(GameObject& gameObject, const char* label);
    ScriptBehaviour& AddScript(GameObject& gameObject, const char* scriptClass);
    template<class T>
    T& Add(GameObject& gameObject)
    {
        return *static_cast<T*>(AddByClass(gameObject, T::kClassID));
    }
    class Component* AddByClass(GameObject& gameObject, int classID);
    // A static box floor whose top is at y = 0.
    GameObject& MakeFloor(const char* name = "floor");
    // Fixed steps of the manager, as the frame runs them.
    void Step(int count = 1);
    int Count(const std::string& entry) const;

    PhysicsManager* manager = nullptr;
    TimeManager* time = nullptr;
    ScriptClassManager* scripts = nullptr;
    std::vector<int> m_Made;
};
