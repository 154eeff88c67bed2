#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/ObjectModel/Behaviour.h"

class GameObject;

// Test-only class ids, free in the class table.
inline constexpr int CLASS_MessageRecorder = 7;
inline constexpr int CLASS_TestRenderer = 16;

// "label:Message" of every message the recorders received, in order.
std::vector<std::string>& MessageLog();

// Receives the camera and visibility messages of its game object and runs an optional reaction.
class MessageRecorder : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(MessageRecorder, Behaviour)
public:
    explicit MessageRecorder(MemoryLabel memoryLabel, ObjectCreationMode mode = kCreateObjectDefault)
        : Behaviour(memoryLabel, mode)
    {
    }
    void AddToManager() override {}
    void RemoveFromManager() override {}
    uint32_t CalculateSupportedMessages() override { return wantsWillRender ? 0x10u : 0u; }
    void Receive(const char* message);

    std::string label;
    bool wantsWillRender = false;
    std::function<void(const std::string& message)> react;
};

// A renderer with a settable local box that draws what the test gives it.
class TestRenderer : public Renderer
{
    ZANTH_DECLARE_OBJECT_CLASS(TestRenderer, Renderer)
public:
    explicit TestRenderer(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault)
        : Renderer(kRendererMesh, label, mode)
    {
    }
    void Render(int, const ChannelBindings&) override
    {
        if (draw != nullptr)
            draw();
    }
    void UpdateLocalAABB() override { m_TransformInfo.localAABB = localBox; }
    AABB localBox{Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)};
    // Draws the renderer with the bound pass (nothing by default).
    void (*draw)() = nullptr;
};

void StartCameraTests();

// Each test starts with an empty scene and pending list; the objects it made are destroyed after it.
class CameraTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    GameObject& MakeObject(const char* name, const Vector3f& position = Vector3f::zero);
    // A game object at the position with a test renderer and a recorder, already in the scene.
    TestRenderer& MakeRenderer(const char* label, const Vector3f& position = Vector3f::zero);
    MessageRecorder& AddRecorder(GameObject& gameObject, const char* label);
    std::vector<std::string> Log() const { return MessageLog(); }

    std::vector<InstanceID> m_Made;
};
