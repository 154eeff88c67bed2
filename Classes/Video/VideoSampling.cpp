/*
 * Keeps the texture behind the newest video frame. VideoSamplingInit chooses between a texture
 * cache and a pair of GL names and must run before frames are sampled. VideoSamplingSampleBuffer
 * then makes each frame's texture, and VideoSamplingLastTexture gives the same name again without
 * a new upload. The GL calls go to whatever context is current, so the caller must hold one.
 */
#include "Classes/Video/VideoSampling.h"

#include "Classes/Video/CVTextureCache.h"
#include "Foundation/Logging/LogMessage.h"
#include "Platform/EGL/GLFunctions.h"
#include "Platform/VideoKit/VideoKit.h"
#include "Runtime/ModuleInterfaces/ShellInterface.h"

namespace
{
constexpr GLenum kBGRA = 0x80E1; // GL_BGRA_EXT

// glGetError clears the flag it returns, so an error is printed at the first check after it and
// may stem from an earlier GL call than the one just above.
void CheckGLError(const char* file, int line)
{
    const GLenum error = gGL.glGetError();
    if (error != GL_NO_ERROR)
        PrintConsole("OpenGLES error 0x%04X in %s:%i\n", unsigned(error), file, line);
}
#define ZANTH_CHECK_GL() CheckGLError(__FILE__, __LINE__)
} // namespace

// Overwrites the struct without freeing what it held, so a sampling in use has to go through
// VideoSamplingRelease first.
void VideoSamplingInit(CMVideoSampling* sampling)
{
    *sampling = CMVideoSampling();
    if (IsCVTextureCacheAvailable())
        sampling->cvTextureCache = CreateCVTextureCache();
    else
    {
        gGL.glGenTextures(2, sampling->glTex);
        ZANTH_CHECK_GL();
    }
}

void VideoSamplingRelease(CMVideoSampling* sampling)
{
    sampling->cvImageBuffer.reset();
    sampling->cvTextureCacheTexture = nullptr;
    sampling->cvTextureCache = nullptr;
    if (sampling->glTex[0] != 0)
    {
        gGL.glDeleteTextures(2, sampling->glTex);
        ZANTH_CHECK_GL();
        sampling->glTex[0] = sampling->glTex[1] = 0;
        // The sizes go with the names: a stale size would send a new texture without storage down
        // the glTexSubImage2D path.
        sampling->glSize[0][0] = sampling->glSize[0][1] = sampling->glSize[1][0] = sampling->glSize[1][1] = 0;
    }
}

intptr_t VideoSamplingSampleBuffer(CMVideoSampling* sampling, std::shared_ptr<const VideoKit::Frame> frame,
                                   int* width, int* height)
{
    // A null frame gives 0 and leaves width and height as the caller set them.
    sampling->cvImageBuffer.reset();
    if (frame == nullptr)
        return 0;
    *width = frame->width;
    *height = frame->height;
    intptr_t texture = 0;
    if (IsCVTextureCacheAvailable())
    {
        if (sampling->cvTextureCacheTexture != nullptr)
        {
            sampling->cvTextureCacheTexture = nullptr;
            FlushCVTextureCache(sampling->cvTextureCache);
        }
        sampling->cvTextureCacheTexture =
            CreateTextureFromCVTextureCache(sampling->cvTextureCache, const_cast<VideoKit::Frame*>(frame.get()),
                                            frame->width, frame->height);
        texture = sampling->cvTextureCacheTexture != nullptr ? GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture) : 0;
    }
    else if (sampling->glTex[1] != 0)
    {
        // Slot 1 is rewritten while slot 0, the texture returned last, stays untouched. With names
        // 5 and 6 the first frame goes into 6, the second into 5 and the third into 6 again.
        texture = intptr_t(sampling->glTex[1]);
        gGL.glBindTexture(GL_TEXTURE_2D, sampling->glTex[1]);
        ZANTH_CHECK_GL();
        gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        int* size = sampling->glSize[1];
        // Each slot remembers its own size, so after a change of size the next two frames both
        // allocate storage.
        if (size[0] == frame->width && size[1] == frame->height)
            gGL.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame->width, frame->height, kBGRA, GL_UNSIGNED_BYTE,
                                frame->pixels.data());
        else
        {
            // The BGRA extension takes its own name as the internal format too.
            gGL.glTexImage2D(GL_TEXTURE_2D, 0, GLint(kBGRA), frame->width, frame->height, 0, kBGRA, GL_UNSIGNED_BYTE,
                             frame->pixels.data());
            size[0] = frame->width;
            size[1] = frame->height;
        }
        ZANTH_CHECK_GL();
        std::swap(sampling->glTex[0], sampling->glTex[1]);
        std::swap(sampling->glSize[0], sampling->glSize[1]);
    }
    // Holding the frame also marks slot 0 as filled, which VideoSamplingLastTexture checks before
    // giving out its name.
    sampling->cvImageBuffer = std::move(frame);
    // Every API but Metal draws GL names (before the shell chose one, too).
    if (texture != 0 && ZanthSelectedRenderingAPI() != 4)
    {
        gGL.glBindTexture(GL_TEXTURE_2D, GLuint(texture));
        // The default minifying filter expects mipmaps; with the single level uploaded here the
        // texture would be incomplete and sample as black.
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gGL.glBindTexture(GL_TEXTURE_2D, 0);
        ZANTH_CHECK_GL();
    }
    return texture;
}

intptr_t VideoSamplingLastTexture(CMVideoSampling* sampling)
{
    // Without the cache the newest upload is the name swapped into the first slot.
    if (sampling->cvTextureCacheTexture != nullptr)
        return GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture);
    return sampling->cvImageBuffer != nullptr ? intptr_t(sampling->glTex[0]) : 0;
}
