#pragma once

#include <memory>

#include "Platform/Metal/MetalRecording.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/ModuleInterfaces/ShellInterface.h"

// A shell of the host device: a command queue, a back buffer of textures it made, frames prepared,
// presented and committed as the shell's Metal surfaces do.
class MetalTestShell : public IShell
{
public:
    MetalTestShell();
    std::shared_ptr<MTLDevice> GetMetalDevice() override { return device; }
    const NSBundle* GetMetalBundle() override { return &MTLFrameworkBundle(); }
    std::shared_ptr<MTLCommandQueue> GetMainDisplayMetalCommandQueue() override { return queue; }
    void InitMainDisplayRendering(int& width, int& height) override
    {
        width = kWidth;
        height = kHeight;
    }
    void StartFrameRendering() override { ++framesStarted; }
    void NotifyPresent() override { ++presents; }

    enum { kWidth = 64, kHeight = 32 };
    MTLRef<MTLDevice> device;
    MTLRef<MTLCommandQueue> queue;
    int framesStarted = 0;
    int presents = 0;
};

// A fresh device over the host device for each test, installed as the current one; the engine modules
// the device needs are started once.
class MetalDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The shell's frame: the back buffer's textures wrapped, the frame prepared (frame ids from 1).
    void PrepareFrame();
    // The shell's teardown: the command buffer committed with its completion handler.
    void CommitFrame();

    MetalTestShell shell;
    GfxDeviceMetal* device = nullptr;
    RenderSurfaceMetal* backColor = nullptr;
    RenderSurfaceMetal* backDepth = nullptr;
    uint32_t frameID = 0;
};
