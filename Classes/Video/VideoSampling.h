#pragma once

#include <cstdint>
#include <memory>

namespace VideoKit
{
struct Frame;
}

// Turns one decoded frame (a camera's or a movie's) into a texture the engine can draw: through the
// texture cache where one exists, else by uploading it into one of two GL textures used in turn, so the
// one being drawn is never the one being rewritten. Frames come bottom row first. Main thread only.
struct CMVideoSampling
{
    void* cvTextureCache = nullptr;
    void* cvTextureCacheTexture = nullptr;
    std::shared_ptr<const VideoKit::Frame> cvImageBuffer; // the newest frame, kept for read-back
    unsigned glTex[2] = {0, 0};
    int glSize[2][2] = {{0, 0}, {0, 0}}; // each name's storage, so a frame of the same size only replaces pixels
};

void VideoSamplingInit(CMVideoSampling* sampling);
void VideoSamplingRelease(CMVideoSampling* sampling);
// The frame's texture (a GL name), 0 when none could be made; its size through the out arguments.
intptr_t VideoSamplingSampleBuffer(CMVideoSampling* sampling, std::shared_ptr<const VideoKit::Frame> frame,
                                   int* width, int* height);
// The newest frame's texture.
intptr_t VideoSamplingLastTexture(CMVideoSampling* sampling);
