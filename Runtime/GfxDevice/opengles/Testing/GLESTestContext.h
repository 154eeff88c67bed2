#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

// Tests that draw share one headless OpenGL ES 3 context of kTestWidth x kTestHeight, made on first use
// and kept for the whole test binary.
enum
{
    kTestWidth = 64,
    kTestHeight = 64,
};

// True when the context exists and is current; the reason is logged otherwise.
bool EnsureTestGLContext();
// A test binary that draws whole screens asks for a larger context before its first use.
void SetTestGLContextSize(int width, int height);
// A test of a window's own buffers asks for the context in a window on $DISPLAY before its first use.
void SetTestGLContextInWindow(bool window);

class GLContextTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(EnsureTestGLContext()); }
};

// The RGBA8 pixel at (x, y) of the main frame buffer, y from the bottom.
struct Pixel
{
    int r, g, b, a;
};
Pixel ReadTestPixel(int x, int y);
