#pragma once

// Shared by the lighting tests: the engine started once with the modules lights need and a recording
// device installed; lights on game objects placed in the world; byte round trips of objects.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"

class GameObject;

class LightingTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An enabled light on an active game object at the position, looking along the rotation.
    Light& MakeLight(int type, const Vector3f& position, const Quaternionf& rotation = Quaternionf::identity());

    RecordingGfxDevice& device();

    std::vector<GameObject*> m_GameObjects;
};

template<class T>
T* ProduceObject()
{
    return static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// The project's colour space for the lifetime of the guard.
struct LinearColorSpaceScope
{
    LinearColorSpaceScope();
    ~LinearColorSpaceScope();
};
