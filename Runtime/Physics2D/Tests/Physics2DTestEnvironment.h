#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/Physics2D/Collision2DReport.h"

class BoxCollider2D;
class CircleCollider2D;
class GameObject;
class Physics2DSettings;
class Rigidbody2D;
class TimeManager;

// A test-only class id, free in the class table.
inline constexpr int CLASS_ContactRecorder2D = 7;

// Receives the six contact messages of its game object: "label:Message" into ContactLog(), the view of
// the last collision, and an optional reaction.
class ContactRecorder2D : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(ContactRecorder2D, Behaviour)
public:
    explicit ContactRecorder2D(MemoryLabel memoryLabel, ObjectCreationMode mode = kCreateObjectDefault)
        : Behaviour(memoryLabel, mode)
    {
    }
    void AddToManager() override {}
    void RemoveFromManager() override {}
    void Receive(const char* message);

    std::string label;
    Collision2DView lastCollision{};
    Object* lastOther = nullptr;
    std::function<void(const std::string& message)> react;
};

std::vector<std::string>& ContactLog();

// Starts the engine with 2D physics and the modules below it, once per process.
void StartPhysics2DTests();

// Each test starts with fresh settings and a time manager of 0.02 s fixed steps; objects it made go after it.
class Physics2DTest : public ::testing::Test
{
public:
    void SetUp() override;
    void TearDown() override;

    GameObject& MakeObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0), GameObject* parent = nullptr);
    Rigidbody2D& AddBody(GameObject& gameObject);
    BoxCollider2D& AddBox(GameObject& gameObject, const Vector2f& size = Vector2f(1, 1));
    CircleCollider2D& AddCircle(GameObject& gameObject, float radius = 0.5f);
    ContactRecorder2D& AddRecorder(GameObject& gameObject, const char* label);
    template<class T>
    T& Add(GameObject& gameObject)
    {
        return *static_cast<T*>(AddByClass(gameObject, T::kClassID));
    }
    Component* AddByClass(GameObject& gameObject, int classID);
    // Fixed steps of the manager, as the frame runs them.
    void Step(int count = 1);

    Physics2DSettings* settings = nullptr;
    TimeManager* time = nullptr;
    std::vector<int> m_Made;
};
