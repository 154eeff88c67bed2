#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"

class GameObject;
class ParticleSystem;
class ParticleSystemRenderer;
class TimeManager;

// A test-only class id, free in the class table.
inline constexpr int CLASS_CollisionRecorder = 7;

// Counts the "OnParticleCollision" messages its game object receives and runs an optional reaction.
class CollisionRecorder : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(CollisionRecorder, Behaviour)
public:
    explicit CollisionRecorder(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}

    std::vector<InstanceID> senders;
    std::function<void()> react;
};

// Starts the engine with the particles and every module below them, once per test binary.
void StartParticlesTests();

// Each test has a recording device and a time manager driven by SetFrameTime; what it made goes after it.
class ParticlesTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    GameObject& MakeObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0));
    // A system (seeded, playing on awake unless told otherwise) with a renderer on a new game object.
    ParticleSystem& MakeSystem(const char* name, uint32_t seed, const Vector3f& position = Vector3f(0, 0, 0),
                               bool withRenderer = true);
    ParticleSystemRenderer* RendererOf(ParticleSystem& system);
    // The next frame of the time manager lasts dt seconds.
    void AdvanceFrame(float dt);
    // One whole particle batch of a frame of dt seconds, as the player loop runs it.
    void RunParticleFrame(float dt);

    RecordingGfxDevice device;
    TimeManager* time = nullptr;
    double frameTime = 0.0;
    std::vector<InstanceID> made;
};
