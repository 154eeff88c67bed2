#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Textures/TextureCaps.h"

class Object;

// The recording device with a maximum render-buffer side of our choice.
class TextureTestDevice : public RecordingGfxDevice
{
public:
    void SetMaxRenderBufferSize(int size) { m_MaxRenderBufferSize = size; }
};

// Each test gets a fresh recording device, default capabilities and hooks, and the global texture state
// of a new process. The engine side (memory, classes, the modules' start-up) is set up once.
class TextureTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // "name(args)" of every recorded call of the names given, in order.
    std::vector<std::string> Calls(std::initializer_list<const char*> names) const;

    template<class T>
    T* Make()
    {
        return static_cast<T*>(MakeObject(T::kClassID));
    }
    Object* MakeObject(int classID);

    TextureTestDevice device;
    TextureCaps& caps = GetTextureCaps();
};

void StartTextureTests();
