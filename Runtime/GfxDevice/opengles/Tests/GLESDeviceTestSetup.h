#pragma once

#include <gtest/gtest.h>

class GfxDeviceGLES30;

// Starts the graphics modules through their descriptors and creates the OpenGL ES 3 device once for the
// test binary; later calls return the same device with its state invalidated.
GfxDeviceGLES30* EnsureGLES30Device();

class GLES30DeviceTest : public ::testing::Test
{
protected:
    void SetUp() override;
    GfxDeviceGLES30* device = nullptr;
};

// Full-screen immediate-mode quad at depth z in clip space (identity transforms).
void DrawFullScreenQuad(GfxDeviceGLES30& device, float z = 0.0f);
// Same, as two triangles.
void DrawFullScreenTriangles(GfxDeviceGLES30& device, float z = 0.0f);
