/*
 * Creates the GL context that drawing tests share, on the first request, and reads single pixels
 * back from its main frame buffer. Size and window mode are read once at that creation, so the
 * setters have no effect after it. A failed creation is remembered, and each later request fails
 * its test as well.
 */
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"

#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Foundation/Utilities/PlatformServices.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"

namespace
{
int gTestContextWidth = kTestWidth;
int gTestContextHeight = kTestHeight;
bool gTestContextInWindow = false;
} // namespace

void SetTestGLContextInWindow(bool window)
{
    gTestContextInWindow = window;
}

void SetTestGLContextSize(int width, int height)
{
    gTestContextWidth = width;
    gTestContextHeight = height;
}

bool EnsureTestGLContext()
{
    EnsureEngineMemoryInitialized();
    static const bool created = [] {
        // Keep the program-binary cache out of the user's folders, in a folder that goes with the process.
        static std::string folder = TemporaryFolder::SystemTemporaryFolder() + "/zanth-gles-tests-XXXXXX";
        // mkdtemp replaces the X characters in place, so the string holds the real folder name
        // afterwards. If it fails, the application folder root stays as it was.
        if (mkdtemp(folder.data()))
        {
            SetApplicationFolderRoot(folder);
            // Registered after the static string was constructed, so it runs before the string is
            // destroyed. The error code keeps remove_all from throwing during exit.
            std::atexit([] {
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            });
        }
        EGLContextSettings settings;
        settings.width = gTestContextWidth;
        settings.height = gTestContextHeight;
        settings.window = gTestContextInWindow;
        SetMainGLContextSettings(settings);
        SetGfxSurfaceSize(gTestContextWidth, gTestContextHeight);
        return InitializeMainGLContext();
    }();
    if (!created)
    {
        ADD_FAILURE() << "no OpenGL ES context: " << GetEGLFailureReason();
        return false;
    }
    // Done on each call, since the static remembers only that the context was created.
    return MakeMainEGLContextCurrent();
}

Pixel ReadTestPixel(int x, int y)
{
    unsigned char rgba[4] = {};
    // Changes the read binding and leaves it on the main frame buffer; the draw binding is
    // untouched.
    gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, GetMainFramebufferName());
    gGL.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}
