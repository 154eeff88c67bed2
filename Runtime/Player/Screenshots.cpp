/*
 * Turns a remembered capture request into a PNG file in two stages. CaptureScreenshot reads the
 * pixels from the device, directly or tile by tile, and hands them to a job; the store thread then
 * flips, encodes and writes them. There is one thread object, so a new capture first waits for the
 * previous store to end. The request globals have no lock, so queueing and capturing must not
 * overlap.
 */
#include "Runtime/Player/Screenshots.h"

#include <algorithm>
#include <cstring>
#include <png.h>

#include "Foundation/Files/File.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Strings/PathUtility.h"
#include "Foundation/Threads/Thread.h"
#include "Foundation/Utilities/PlatformServices.h"
#include "Runtime/ModuleInterfaces/GfxDeviceInterface.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"

namespace
{
constexpr MemoryLabel kScreenshotLabel = kMemTexture;

// Four bytes per pixel, rows bottom-up as the device reads them.
struct CapturedImage
{
    int width = 0;
    int height = 0;
    // Copying the struct shares this buffer, so exactly one holder may free it.
    uint8_t* pixels = nullptr;
};

// Handed over to the store thread, which frees both the pixels and the job.
struct StoreJob
{
    EngineString path;
    CapturedImage image;
};

// Null means that no capture is pending; gSuperSize has meaning only while this is set.
char* gPendingPath = nullptr;
int gSuperSize = 0;
Thread gStoreThread;

void FreeImage(CapturedImage& image)
{
    ZANTH_FREE(kScreenshotLabel, image.pixels);
    image.pixels = nullptr;
}

bool AllocateImage(CapturedImage& image, int width, int height)
{
    image.width = width;
    image.height = height;
    // Widened before multiplying: a 3840 x 2160 window at factor 16 needs about 8.5 billion bytes,
    // beyond 32 bits. Running out of memory is reported to the caller as false.
    image.pixels = static_cast<uint8_t*>(ZANTH_MALLOC_NULL(kScreenshotLabel, size_t(width) * size_t(height) * 4));
    return image.pixels != nullptr;
}

void PNGWrite(png_structp png, png_bytep data, png_size_t length)
{
    // libpng delivers the file in pieces; each is appended to the string registered in EncodePNG.
    static_cast<EngineString*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Must exist although it does nothing: given a null flush function, libpng may use its default
// one, which treats the string pointer as a FILE.
void PNGFlush(png_structp) {}

int StoreScreenshot(void* userData)
{
    StoreJob* job = static_cast<StoreJob*>(userData);
    CapturedImage& image = job->image;
    if (!WriteScreenshotPNG(job->path, image.pixels, image.width, image.height))
        ZANTH_LOG_ERROR("Failed to store screen shot");
    // Reached after a failed write too, so the job and its pixels are released either way.
    FreeImage(image);
    ZANTH_DELETE(job, kScreenshotLabel);
    return 0;
}

bool CaptureSupersized(CapturedImage& result, int x, int y, int width, int height, int factor)
{
    IRendering& rendering = GetIRendering();
    IGfxDevice& device = GetIGfxDevice();
    CapturedImage tile;
    // If the first allocation fails, the second is not tried and tile still holds its null
    // pointer.
    if (!AllocateImage(result, width * factor, height * factor) || !AllocateImage(tile, width, height))
    {
        FreeImage(result);
        FreeImage(tile);
        return false;
    }
    rendering.BeginSupersizedCapture(factor);
    bool ok = true;
    for (int i = 0; i < factor && ok; ++i)
        for (int j = 0; j < factor && ok; ++j)
        {
            // Each tile supplies one pixel of every factor x factor block. With factor 2, tile i =
            // 1, j = 0 puts its pixel at column 3, row 5 into column 6, row 11 of the result.
            rendering.RenderScreenshotTile(i, j, factor);
            ok = device.ReadbackImage(tile.pixels, x, y, width, height);
            // Tile pixel (column l, row k) goes to result pixel (l*n + j, k*n + i).
            for (int k = 0; k < height && ok; ++k)
                for (int l = 0; l < width; ++l)
                    std::memcpy(result.pixels + (size_t(k * factor + i) * size_t(result.width) + size_t(l * factor + j)) * 4,
                                tile.pixels + (size_t(k) * size_t(width) + size_t(l)) * 4, 4);
        }
    // Also reached when a readback failed, so every begun capture is ended.
    rendering.EndSupersizedCapture();
    FreeImage(tile);
    if (!ok)
        FreeImage(result);
    return ok;
}
} // namespace

bool EncodePNG(const uint8_t* rgb, int width, int height, EngineString& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this setjmp, which then returns nonzero. Both
    // pointers are set before it, so they are still valid for the cleanup. After a failure out may
    // hold part of a file.
    if (info == nullptr || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, &PNGWrite, &PNGFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb + size_t(y) * size_t(width) * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WriteScreenshotPNG(const EngineString& path, const uint8_t* rgba, int width, int height)
{
    if (rgba == nullptr || width <= 0 || height <= 0)
        return false;
    // To three bytes per pixel, top row first.
    size_t rowBytes = size_t(width) * 3;
    uint8_t* rgb = static_cast<uint8_t*>(ZANTH_MALLOC_NULL(kScreenshotLabel, rowBytes * size_t(height) + 1));
    if (rgb == nullptr)
        return false;
    for (int y = 0; y < height; ++y)
    {
        // Flips the image: with height 4, target row 0 comes from source row 3.
        const uint8_t* source = rgba + size_t(height - 1 - y) * size_t(width) * 4;
        uint8_t* target = rgb + size_t(y) * rowBytes;
        // Copies three of every four bytes, leaving out the last.
        for (int x = 0; x < width; ++x)
            std::memcpy(target + x * 3, source + x * 4, 3);
    }
    EngineString png;
    // The PNG is completed in memory first, so a failed encoding never touches the file.
    bool stored = EncodePNG(rgb, width, height, png) && WriteBytesToFile(png.data(), png.size(), path);
    ZANTH_FREE(kScreenshotLabel, rgb);
    return stored;
}

void QueueScreenshot(const EngineString& fileName, int superSize)
{
    EngineString path = AppendPathName(GetDocumentsFolder(), fileName);
    ZANTH_FREE(kMemString, gPendingPath);
    gPendingPath = static_cast<char*>(ZANTH_MALLOC(kMemString, path.size() + 1));
    std::memcpy(gPendingPath, path.c_str(), path.size() + 1);
    // Factors 0 and 1 both lead to the plain capture; 2 to 16 render tiles.
    gSuperSize = std::clamp(superSize, 0, 16);
}

bool IsScreenshotRequested() { return gPendingPath != nullptr; }

void CaptureScreenshot()
{
    if (gPendingPath == nullptr)
        return;
    int x = 0, y = 0, width = 0, height = 0;
    GetIRendering().GetWindowRect(x, y, width, height);

    CapturedImage image;
    bool captured = false;
    if (HasGfxDevice() && width > 0 && height > 0)
    {
        if (gSuperSize < 2)
        {
            captured = AllocateImage(image, width, height) && GetIGfxDevice().ReadbackImage(image.pixels, x, y, width, height);
            if (!captured)
                FreeImage(image);
        }
        else
            captured = CaptureSupersized(image, x, y, width, height, gSuperSize);
    }

    if (captured)
    {
        StoreJob* job = ZANTH_NEW(StoreJob, kScreenshotLabel)();
        job->path = gPendingPath;
        // The job takes over the pixel buffer here, so this function must not free it.
        job->image = image;
        // The thread object is reused, so the previous job must have ended. Captures in quick
        // succession therefore hold up the caller.
        WaitForScreenshotStore();
        gStoreThread.Run(&StoreScreenshot, job);
    }
    else
        ZANTH_LOG_ERROR("Failed to capture screen shot");
    // Cleared after a failure as well, so a failed capture is not tried again on the next call.
    ZANTH_FREE(kMemString, gPendingPath);
    gPendingPath = nullptr;
}

void WaitForScreenshotStore() { gStoreThread.WaitForExit(false); }
