#include <gtest/gtest.h>

#include <cstring>
#include <png.h>
#include <vector>

#include "Foundation/Files/File.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Foundation/Utilities/PlatformServices.h"
#include "Runtime/ModuleInterfaces/GfxDeviceInterface.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/Player/Screenshots.h"

namespace
{
int gTileRow = 0;
int gTileColumn = 0;

// A window of 4 x 3 pixels whose read-back encodes the tile and the pixel: R = tile, G = x, B = y.
class TileRendering : public IRendering
{
public:
    void GetWindowRect(int& x, int& y, int& width, int& height) override
    {
        x = 0;
        y = 0;
        width = 4;
        height = 3;
    }
    void RenderScreenshotTile(int row, int column, int) override
    {
        gTileRow = row;
        gTileColumn = column;
    }
};

class ReadbackDevice : public IGfxDevice
{
public:
    bool ReadbackImage(uint8_t* rgba, int, int, int width, int height) override
    {
        if (failReadback)
            return false;
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
            {
                uint8_t* pixel = rgba + (row * width + column) * 4;
                pixel[0] = uint8_t(gTileRow * 16 + gTileColumn);
                pixel[1] = uint8_t(column);
                pixel[2] = uint8_t(row);
                pixel[3] = 255;
            }
        return true;
    }
    bool failReadback = false;
};

struct Decoded
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // top row first
};

bool DecodePNG(const std::string& path, Decoded& out)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

class ScreenshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetApplicationFolderRoot(folder.Path("user"));
        CreateDirectory(folder.Path("user"));
        CreateDirectory(GetDocumentsFolder());
        SetIRendering(&rendering);
        SetIGfxDevice(&device);
        gTileRow = gTileColumn = 0;
    }
    void TearDown() override
    {
        SetIRendering(nullptr);
        SetIGfxDevice(nullptr);
    }
    std::string Shot(const char* name) { return std::string(GetDocumentsFolder().c_str()) + "/" + name; }

    TemporaryFolder folder;
    TileRendering rendering;
    ReadbackDevice device;
};
} // namespace

TEST_F(ScreenshotTest, FactorsBelowTwoCaptureTheWindowAndLargeFactorsAreClampedTo16)
{
    for (int factor : {-3, 0, 1})
    {
        QueueScreenshot("plain.png", factor);
        ASSERT_TRUE(IsScreenshotRequested());
        CaptureScreenshot();
        EXPECT_FALSE(IsScreenshotRequested());
        WaitForScreenshotStore();
        Decoded png;
        ASSERT_TRUE(DecodePNG(Shot("plain.png"), png)) << factor;
        EXPECT_EQ(png.width, 4);
        EXPECT_EQ(png.height, 3);
        // The device reads rows bottom-up; the file stores the top row first.
        EXPECT_EQ(png.rgb[2], 2);
        EXPECT_EQ(png.rgb[(2 * 4 + 3) * 3 + 1], 3);
    }
    QueueScreenshot("huge.png", 20);
    CaptureScreenshot();
    WaitForScreenshotStore();
    Decoded png;
    ASSERT_TRUE(DecodePNG(Shot("huge.png"), png));
    EXPECT_EQ(png.width, 4 * 16);
    EXPECT_EQ(png.height, 3 * 16);
}

TEST_F(ScreenshotTest, AFactorOfTwoInterleavesTheFourTiles)
{
    QueueScreenshot("big.png", 2);
    CaptureScreenshot();
    WaitForScreenshotStore();
    Decoded png;
    ASSERT_TRUE(DecodePNG(Shot("big.png"), png));
    ASSERT_EQ(png.width, 8);
    ASSERT_EQ(png.height, 6);
    for (int fileRow = 0; fileRow < 6; ++fileRow)
        for (int x = 0; x < 8; ++x)
        {
            int y = 5 - fileRow; // bottom-up, as captured
            const uint8_t* pixel = &png.rgb[(fileRow * 8 + x) * 3];
            EXPECT_EQ(pixel[0], (y % 2) * 16 + x % 2) << x << "," << y;
            EXPECT_EQ(pixel[1], x / 2);
            EXPECT_EQ(pixel[2], y / 2);
        }
}

TEST_F(ScreenshotTest, AFailedReadbackLogsAndClearsTheRequest)
{
    device.failReadback = true;
    LogCapture log;
    QueueScreenshot("none.png", 1);
    CaptureScreenshot();
    WaitForScreenshotStore();
    EXPECT_EQ(log.CountContaining("Failed to capture screen shot"), 1u);
    EXPECT_FALSE(IsScreenshotRequested());
    EXPECT_FALSE(IsFileCreated(Shot("none.png")));
}

TEST_F(ScreenshotTest, AnUnwritablePathLogsFromTheStoreThread)
{
    LogCapture log;
    QueueScreenshot("missing-folder/shot.png", 1);
    CaptureScreenshot();
    WaitForScreenshotStore();
    EXPECT_EQ(log.CountContaining("Failed to store screen shot"), 1u);
}
