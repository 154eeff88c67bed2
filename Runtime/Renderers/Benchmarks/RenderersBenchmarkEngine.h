#pragma once

class GfxDevice;
class GfxDeviceGLES30;

// The engine starts once a process: every benchmark of this binary starts it through here, with one
// module list that covers them all, on a 256x256 headless OpenGL ES 3 context. Null without a device.
// With ZANTH_BENCHMARK_THREADED_RENDERING=1 in the environment the device runs on a render thread: then
// there is no OpenGL ES 3 device to hand out (null), and only benchmarks that draw through the engine's
// device (GetRenderersBenchmarkDevice) run.
GfxDeviceGLES30* StartRenderersBenchmarkEngine();
// The device the engine draws through (the threaded client, or the OpenGL ES 3 device); null without one.
GfxDevice* GetRenderersBenchmarkDevice();
