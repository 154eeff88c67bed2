#pragma once

#include <gtest/gtest.h>

class GfxDeviceGLES;
class GfxDeviceGLES20;
class GfxDeviceGLES30;

// Starts the graphics modules through their descriptors and creates the OpenGL ES 3 device once for the
// test binary; later calls return the same device with its state invalidated.
GfxDeviceGLES30* EnsureGLES30Device();
// The OpenGL ES 2 device on the same context, made once beside the OpenGL ES 3 one.
GfxDeviceGLES20* EnsureGLES20Device();
// Makes the device of the interface (2 or 3) the current one, with the capability record and extension
// entries its detection filled, the display bound and no vertex array object. Null when it cannot be made.
GfxDeviceGLES* UseGLESTestDevice(int api);
// Identity transforms, the test surface's viewport, no culling, no blending, no program, cleared to black.
void PrepareGLESTestDevice(GfxDeviceGLES& device);

class GLES30DeviceTest : public ::testing::Test
{
protected:
    void SetUp() override;
    GfxDeviceGLES30* device = nullptr;
};

// The OpenGL ES 2 device is current for the test; the OpenGL ES 3 one again afterwards.
class GLES20DeviceTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    GfxDeviceGLES20* device = nullptr;
};

// Full-screen immediate-mode quad at depth z in clip space (identity transforms).
void DrawFullScreenQuad(GfxDeviceGLES& device, float z = 0.0f);
// Same, as two triangles.
void DrawFullScreenTriangles(GfxDeviceGLES& device, float z = 0.0f);
