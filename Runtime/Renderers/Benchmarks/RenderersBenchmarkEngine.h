#pragma once

class GfxDeviceGLES30;

// The engine starts once a process: every benchmark of this binary starts it through here, with one
// module list that covers them all, on a 256x256 headless OpenGL ES 3 context. Null without a device.
GfxDeviceGLES30* StartRenderersBenchmarkEngine();
