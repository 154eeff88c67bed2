// Video textures and the camera texture through the player's engine: the padded frame buffer, the
// registry passes, and a camera texture fed by a movie camera through the shell's capture, drawn with
// real pixels on the headless OpenGL ES 3 device.
#include "Classes/Tests/RenderingApiTestSupport.h"

#include <climits>

#include "Classes/Video/CameraCapture.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Platform/VideoKit/VideoKit.h"
#include "Runtime/Audio/WebCamTexture.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Shaders/ScriptingPropertyID.h"
#include "ScriptApi/MeshBindings.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/VideoApi.h"

namespace VideoTextureTesting
{
namespace ZE = ZanthEngine;

// The shell's camera functions, as the application controller answers them.
class CameraShell : public IShell
{
public:
    void EnumerateVideoDevices(void* userData, VideoDeviceCallback callback) override
    {
        ShellCameras::EnumerateVideoDevices(userData, callback);
    }
    // The pointer returned is the handle that the engine hands back to the other capture
    // functions; this class keeps no state of its own.
    void* InitCameraCapture(int device, int width, int height, int fps, void* userData) override
    {
        return ShellCameras::InitCameraCapture(device, width, height, fps, userData);
    }
    void StartCameraCapture(void* capture) override { ShellCameras::StartCameraCapture(capture); }
    void PauseCameraCapture(void* capture) override { ShellCameras::PauseCameraCapture(capture); }
    void StopCameraCapture(void* capture) override { ShellCameras::StopCameraCapture(capture); }
    void CameraCaptureFrameSize(void* capture, int* width, int* height) override
    {
        ShellCameras::CameraCaptureFrameSize(capture, width, height);
    }
    void CameraCaptureReadToMemory(void* capture, void* destination, int width, int height) override
    {
        ShellCameras::CameraCaptureReadToMemory(capture, destination, width, height);
    }
    // The orientation is fixed at 3, for which VideoRotationDeg gives 0 for a back camera and 180
    // for a front one. The rotations expected in the tests below rest on this.
    int CameraCaptureVideoRotationDeg(void* capture) override { return ShellCameras::CameraCaptureVideoRotationDeg(capture, 3); }
};

// Frames of the movie camera: the upper half in the first colour, the lower in the second.
const uint32_t kTop[] = {0xff0000, 0x00ff00, 0x0000ff};
// Paired with kTop by index: red over blue, green over white, blue over yellow. The two halves
// differ in every frame, so a picture upside down cannot pass.
const uint32_t kBottom[] = {0x0000ff, 0xffffff, 0xffff00};

// Connects the engine's camera textures to the shell's capture, with a small three-frame movie in
// place of a real camera. Tests add the cameras themselves, so a test that adds none runs without
// any.
class VideoTextures : public RenderingApiTesting::RenderingApiTest
{
protected:
    VideoTextures()
    {
        // Built once a process: building the tables again would drop every handler.
        BuildMessageTablesOnce();
    }
    void SetUp() override
    {
        RenderingApiTest::SetUp();
        device = StartHeadlessFrames();
        if (device == nullptr)
            GTEST_SKIP() << "no headless OpenGL ES 3 context";
        // The engine keeps a pointer to this member, so TearDown must clear it before the fixture
        // is destroyed.
        SetIShell(&shell);
        VideoKit::MovieSpec spec;
        spec.width = 32;
        spec.height = 16;
        spec.frameColors.assign(std::begin(kTop), std::end(kTop));
        spec.bottomColors.assign(std::begin(kBottom), std::end(kBottom));
        ASSERT_TRUE(VideoKit::WriteMovie(folder / "camera.mp4", spec, nullptr));
    }
    void TearDown() override
    {
        VideoKit::RemoveMovieCameras();
        SetIShell(nullptr);
        RenderingApiTest::TearDown();
        // Counted last, after the base class has torn down, so that a capture left behind by any
        // texture of the test shows up.
        EXPECT_EQ(ShellCameras::LiveCaptureCount(), 0) << "every capture is stopped with its texture";
    }
    // Returns the engine's object behind a new managed texture, for tests that need no managed
    // calls.
    WebCamTexture* NewCameraTexture()
    {
        ZE::WebCamTexture* managed = ZE::WebCamTexture::New();
        auto* texture = ScriptingObjectTo<WebCamTexture>(managed);
        Keep(texture);
        return texture;
    }
    // One shell frame: the camera's frame delivered, then the engine's pass.
    static void NextFrame()
    {
        // Delivery comes first so that the engine's pass finds the new frame in the same step. The
        // other way round, the pass would look before the frame had come.
        ShellCameras::DeliverFrames();
        BaseVideoTexture::UpdateAllVideoTextures();
    }

    GfxDeviceGLES30* device = nullptr;
    CameraShell shell;
    TemporaryFolder folder;
};

// The same tolerance of 12 a channel as in a comparison of packed colours, but for channels read
// separately.
bool NearRGB(int r, int g, int b, uint32_t rgb)
{
    return std::abs(r - int(rgb >> 16 & 255)) <= 12 && std::abs(g - int(rgb >> 8 & 255)) <= 12 &&
           std::abs(b - int(rgb & 255)) <= 12;
}
bool NearColor(const ZanthEngine::Color& c, uint32_t rgb)
{
    // Brings 0..1 to 0..255 and rounds to the nearest: 0.5 becomes 127.5 + 0.5 = 128.
    return NearRGB(int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f), int(c.b * 255 + 0.5f), rgb);
}

// Where the texture is larger than the frame, one spare column or row is kept beside it and filled
// with the nearest edge pixel. Filtering at the frame's border then blends with the same colour
// instead of with unused texels.
TEST_F(VideoTextures, APaddedFrameBufferReplicatesItsEdgesAndKeepsItsSizes)
{
    struct Case
    {
        int npot, width, height;
        int textureWidth, textureHeight, paddedWidth, paddedHeight;
    };
    // At level 0 the sizes go up to powers of two: 640 x 480 needs 1024 x 512 and is padded to 641
    // x 481. 512 x 512 fits exactly and gets no padding; 3 x 2 gets a spare column but no row. At
    // level 1, 640 x 480 stays as it is.
    const Case cases[] = {
        {0, 640, 480, 1024, 512, 641, 481},
        {0, 512, 512, 512, 512, 512, 512},
        {1, 640, 480, 640, 480, 640, 480},
        {0, 3, 2, 4, 2, 4, 2},
    };
    // The capability is global to the process, so it is saved here and put back after the cases.
    const int savedNpot = gGraphicsCaps.npotLevel;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " npot " << c.npot);
        gGraphicsCaps.npotLevel = c.npot;
        WebCamTexture* texture = Make<WebCamTexture>();
        texture->AllocateFrameBuffer(c.width, c.height);
        EXPECT_EQ(texture->GetTextureWidth(), c.textureWidth);
        EXPECT_EQ(texture->GetTextureHeight(), c.textureHeight);
        EXPECT_EQ(texture->GetPaddedWidth(), c.paddedWidth);
        EXPECT_EQ(texture->GetPaddedHeight(), c.paddedHeight);
        // The part of the texture that the frame covers, without the padding: 640 / 1024 = 0.625
        // across and 480 / 512 = 0.9375 up.
        EXPECT_FLOAT_EQ(texture->GetUVScaleX(), float(c.width) / float(c.textureWidth));
        EXPECT_FLOAT_EQ(texture->GetUVScaleY(), float(c.height) / float(c.textureHeight));
        uint32_t* frame = texture->GetFrameBuffer();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame[0], 255u) << "opaque black before the first frame";
        // Each pixel gets a value of its own, as no width reaches 1000: x = 2, y = 3 holds 3002.
        // Rows lie paddedWidth apart, not width, so row 1 of the padded 640 x 480 frame starts at
        // index 641.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                frame[y * c.paddedWidth + x] = uint32_t(y * 1000 + x);
        // The upload is what fills the padding, so the spare pixels are compared only after it.
        texture->UploadFrameBuffer();
        EXPECT_TRUE(texture->IsUpdatedThisFrame());
        const int w = c.paddedWidth;
        if (c.paddedHeight > c.height)
        {
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(frame[c.height * w + x], frame[(c.height - 1) * w + x]) << "spare row " << x;
        }
        if (c.paddedWidth > c.width)
        {
            // Runs over the padded height to include the corner, where min picks the last real
            // row. In the first case, the pixel at (640, 480) must equal the one at (639, 479),
            // which is 479639.
            for (int y = 0; y < c.paddedHeight; ++y)
                EXPECT_EQ(frame[y * w + c.width], frame[std::min(y, c.height - 1) * w + c.width - 1]) << "spare column " << y;
        }
    }
    gGraphicsCaps.npotLevel = savedNpot;
}

TEST_F(VideoTextures, AFrameBufferThatWouldOverflowIsRefused)
{
    const int savedNpot = gGraphicsCaps.npotLevel;
    gGraphicsCaps.npotLevel = 2;
    WebCamTexture* texture = Make<WebCamTexture>();
    {
        LogCapture log;
        // 70000 x 70000 is 4,900,000,000, more than even an unsigned 32-bit number holds.
        texture->AllocateFrameBuffer(70000, 70000);
        EXPECT_TRUE(log.Contains("integer overflow in multiplication"));
    }
    EXPECT_EQ(texture->GetFrameBuffer(), nullptr);
    {
        LogCapture log;
        // The product 1 x INT_MAX still fits into an int, so this case gets past the
        // multiplication and is caught by the check of an addition.
        texture->AllocateFrameBuffer(1, INT_MAX);
        EXPECT_TRUE(log.Contains("integer overflow in addition"));
    }
    EXPECT_EQ(texture->GetFrameBuffer(), nullptr);
    gGraphicsCaps.npotLevel = savedNpot;
}

TEST_F(VideoTextures, TheRegistryPassesVisitTexturesInOrderAndDestructionRemovesOnlyItsOwn)
{
    // Textures may already be registered, so counts and indices below are relative to this number.
    const int before = BaseVideoTexture::GetVideoTextureCount();
    WebCamTexture* a = Make<WebCamTexture>();
    WebCamTexture* b = Make<WebCamTexture>();
    WebCamTexture* c = Make<WebCamTexture>();
    ASSERT_EQ(BaseVideoTexture::GetVideoTextureCount(), before + 3);
    // The allocation alone marks the texture as updated, which gives the next pass a mark to
    // clear.
    b->AllocateFrameBuffer(4, 4);
    EXPECT_TRUE(b->IsUpdatedThisFrame());
    BaseVideoTexture::UpdateAllVideoTextures();
    EXPECT_FALSE(b->IsUpdatedThisFrame()) << "cleared even when not playing";
    // The middle one is removed: a must stay at its index and c must move down from before + 2 to
    // before + 1.
    DestroyObjectImmediate(b);
    ASSERT_EQ(BaseVideoTexture::GetVideoTextureCount(), before + 2);
    EXPECT_EQ(BaseVideoTexture::GetVideoTexture(before), a);
    EXPECT_EQ(BaseVideoTexture::GetVideoTexture(before + 1), c);
    {
        LogCapture log; // no camera: Play waits
        a->Play();
    }
    // a counts as playing although it only waits for a camera, and the pass must pause it as well.
    BaseVideoTexture::PauseAllVideoTextures();
    EXPECT_FALSE(a->IsVideoPlaying());
}

TEST_F(VideoTextures, WithoutACameraTheListIsEmptyAndPlayWaits)
{
    EXPECT_EQ(ZE::WebCamTexture::get_devices()->get_Length(), 0);
    WebCamTexture* texture = NewCameraTexture();
    LogCapture log;
    texture->Play();
    EXPECT_TRUE(log.Contains("No available webcams are found. Either there is no webcam connected, or they are all "
                             "in use by other applications (like Skype)."));
    // Playing and having a capture are separate states: after Play without a camera the texture is
    // playing but has no capture.
    EXPECT_TRUE(texture->IsVideoPlaying());
    EXPECT_FALSE(texture->IsCaptureCreated());
    EXPECT_FALSE(texture->CanChangeReadable(true));
    EXPECT_TRUE(log.Contains("Can't change readable state while already playing."));
    // While the texture plays, the refusal comes before any question of the texture cache. Only
    // after Stop does the reason depend on the value asked for: false is refused, true is allowed.
    texture->Stop();
    EXPECT_FALSE(texture->CanChangeReadable(false)) << "no texture cache here";
    EXPECT_TRUE(log.Contains("Can't change readable state because CVOpenGLESTextureCache is not supported."));
    EXPECT_TRUE(texture->CanChangeReadable(true));
}

TEST_F(VideoTextures, CamerasOfOneNameGetUniqueNamesAndAreChosenByThem)
{
    for (int i = 0; i < 3; ++i)
        VideoKit::AddMovieCamera("Cam", folder / "camera.mp4", i == 2);
    System::Array* devices = ZE::WebCamTexture::get_devices();
    ASSERT_EQ(devices->get_Length(), 3);
    // The second camera becomes "Cam 1". For the third both names are taken, and its number goes
    // on after the second's suffix: "Cam 1" and " 2".
    const char* names[] = {"Cam", "Cam 1", "Cam 1 2"};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_STREQ(Script::ToUTF8(devices->Elements<ZE::WebCamDevice>()[i].get_name()).c_str(), names[i]);
        EXPECT_EQ(devices->Elements<ZE::WebCamDevice>()[i].get_isFrontFacing(), i == 2);
    }
    WebCamTexture* texture = NewCameraTexture();
    // Only the third camera faces the front, so the rotation of 180 below also proves that the
    // name chose the right one.
    texture->SetDevice("Cam 1 2");
    texture->Play();
    ASSERT_TRUE(texture->IsCaptureCreated());
    NextFrame();
    EXPECT_EQ(texture->GetRotationAngle(), 180) << "landscape left, front camera";
    texture->Stop();

    texture->SetDevice("Nobody");
    LogCapture log;
    texture->Play();
    // An unknown name does not fall back on another camera, although three are there; the texture
    // waits as if there were none.
    EXPECT_TRUE(log.Contains("Cannot find webcam device Nobody."));
    EXPECT_TRUE(texture->IsVideoPlaying());
    EXPECT_FALSE(texture->IsCaptureCreated());
}

TEST_F(VideoTextures, AMovieCameraFeedsTheTextureItsFramesAndPixels)
{
    VideoKit::AddMovieCamera("Test Camera", folder / "camera.mp4", false);
    ZE::WebCamTexture* managed = ZE::WebCamTexture::New();
    auto* texture = ScriptingObjectTo<WebCamTexture>(managed);
    Keep(texture);
    managed->Play();
    EXPECT_TRUE(managed->get_isPlaying());
    ASSERT_TRUE(texture->IsCaptureCreated());
    EXPECT_EQ(texture->GetRotationAngle(), 0);
    const WebCamCaptureRecord* record = texture->GetCaptureRecord();
    ASSERT_NE(record, nullptr);
    // The capture is given the texture's own id, so that frames can go straight into the texture
    // the material draws.
    EXPECT_EQ(record->textureID, int32_t(texture->GetTextureID().m_ID));

    // A quad across the view showing the texture.
    MakeMainCamera();
    GameObject& quad = MakeGameObject("quad");
    const ZE::Vector3 corners[] = {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}};
    Wrap<ZE::MeshFilter>(AddComponentTo<::MeshFilter>(quad))->set_mesh(RenderingApiTesting::NewWhiteQuadMesh(corners));
    ZE::Material* material = ZE::Material::New(Wrap<ZE::Material>(SpriteMaterial()));
    // White leaves the texture's colours as they are, so the pixels drawn can be compared with the
    // movie's.
    material->SetColor(ZE::Shader::PropertyToID(Script::NewString("_Color")), ZE::Color(1, 1, 1, 1));
    material->set_mainTexture(managed);
    Wrap<ZE::Renderer>(AddComponentTo<::MeshRenderer>(quad))->set_sharedMaterial(material);
    Renderer::UpdatePendingRenderers();

    // Four steps over three frames: at i = 3 the movie camera has started again and frame 0 is
    // due.
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const int frame = i % 3;
        NextFrame();
        EXPECT_TRUE(texture->IsUpdatedThisFrame());
        EXPECT_TRUE(managed->get_didUpdateThisFrame());
        EXPECT_EQ(texture->GetWidth(), 32);
        EXPECT_EQ(texture->GetHeight(), 16);
        // The engine's pass has taken the frame and cleared the mark; left set, the same frame
        // would count as new in the next pass.
        EXPECT_FALSE(record->hasNewFrame);

        device->BeginFrame();
        GetRenderManager().RenderCameras();
        // Rows count from the bottom, so 48 lies in the upper half of the view and 16 in the
        // lower.
        const Pixel top = ReadTestPixel(32, 48), bottom = ReadTestPixel(32, 16);
        EXPECT_TRUE(NearRGB(top.r, top.g, top.b, kTop[frame])) << int(top.r) << "," << int(top.g) << "," << int(top.b);
        EXPECT_TRUE(NearRGB(bottom.r, bottom.g, bottom.b, kBottom[frame]))
            << int(bottom.r) << "," << int(bottom.g) << "," << int(bottom.b);

        // Read back: bottom row first, as the frame shows.
        System::Array* pixels = managed->GetPixels();
        ASSERT_EQ(pixels->get_Length(), 32 * 16);
        EXPECT_TRUE(NearColor(pixels->Elements<ZE::Color>()[0], kBottom[frame]));
        EXPECT_TRUE(NearColor(pixels->Elements<ZE::Color>()[32 * 16 - 1], kTop[frame]));
        // Frames reach the texture without a copy in memory; asking for the pixels makes one and
        // sets this mark.
        EXPECT_TRUE(record->isReadToMemory);
        EXPECT_EQ(texture->GetFrameBuffer(), texture->GetFrameBuffer()) << "one copy a frame";
    }

    // Pause keeps the capture; the next Play goes on with it.
    managed->Pause();
    EXPECT_FALSE(managed->get_isPlaying());
    EXPECT_TRUE(texture->IsCaptureCreated());
    // The same record pointer before and after shows that Pause and Play go on with the old
    // capture instead of making a new one.
    EXPECT_EQ(texture->GetCaptureRecord(), record);
    managed->Play();
    EXPECT_EQ(texture->GetCaptureRecord(), record);
    managed->Stop();
    EXPECT_FALSE(managed->get_isPlaying());
    EXPECT_FALSE(texture->IsCaptureCreated());
    // Stop gives up the copy in memory together with the capture.
    EXPECT_EQ(texture->GetFrameBuffer(), nullptr);
    EXPECT_EQ(ShellCameras::LiveCaptureCount(), 0);
}

TEST_F(VideoTextures, ATextureThatGotFramesButWasNeverReadBackIsDestroyedCleanly)
{
    VideoKit::AddMovieCamera("Test Camera", folder / "camera.mp4", false);
    // Both ways of use are destroyed: one texture that only drew its frames, and one that also
    // holds a copy in memory.
    for (bool readBack : {false, true})
    {
        WebCamTexture* texture = Make<WebCamTexture>();
        texture->Play();
        NextFrame();
        NextFrame();
        // Nobody gave a size: the 32 comes from the camera's frames.
        EXPECT_EQ(texture->GetPaddedWidth(), 32);
        if (readBack)
        {
            EXPECT_NE(texture->GetFrameBuffer(), nullptr);
        }
        // Its capture is still running: destruction stops it and frees what it holds.
        DestroyObjectImmediate(texture);
    }
    EXPECT_EQ(ShellCameras::LiveCaptureCount(), 0);
}

// Plain calculations without a camera or a device, hence no fixture. The result is an index into
// the list given, or -1 when nothing can be chosen.
TEST(CameraCapture, PresetsAndFrameRateRangesAreTheNearestEarliestFirst)
{
    const std::vector<int> all = {352, 640, 1280, 1920};
    struct PresetCase
    {
        int width;
        std::vector<int> accepted;
        int expected;
    };
    // 500 is 148 from 352 and 140 from 640, so index 1 wins. 496 is 144 from both, and the earlier
    // one wins. With 1280 not accepted, 640 and 1920 are both 640 away, and again the earlier is
    // taken.
    const PresetCase presets[] = {{0, all, 0}, {500, all, 1}, {496, all, 0}, {1280, all, 2},
                                  {1280, {352, 640, 1920}, 1}, {5000, all, 3}, {640, {}, -1}};
    for (const PresetCase& c : presets)
        EXPECT_EQ(CameraCaptureController::PickPresetFromWidth(c.width, c.accepted), c.expected) << c.width;

    using Range = CameraCaptureController::FrameRateRange;
    EXPECT_EQ(CameraCaptureController::PickFrameRateRange(60, {{2, 30}, {2, 60}}), 1);
    // Both ranges end at 30 and are equally far from 60, so the first one stays.
    EXPECT_EQ(CameraCaptureController::PickFrameRateRange(60, {{2, 30}, {15, 30}}), 0);
    // Below all ranges the lower end counts: 0 is 15 from the first and 2 from the other two, so
    // the earlier of those is chosen.
    EXPECT_EQ(CameraCaptureController::PickFrameRateRange(0, {{15, 30}, {2, 30}, {2, 60}}), 1);
    EXPECT_EQ(CameraCaptureController::PickFrameRateRange(30, std::vector<Range>{}), -1);
    // Comparisons with NaN are false, so no range ever counts as nearer and the result is the same
    // as for an empty list.
    EXPECT_EQ(CameraCaptureController::PickFrameRateRange(NAN, {{2, 30}}), -1);

    // Each row is orientation, front camera or not, and degrees. In orientations 3 and 4 the front
    // camera is half a turn from the back one: 0 against 180, and 180 against 0.
    const int rotations[][3] = {{1, 0, 90}, {2, 0, 270}, {3, 0, 0}, {3, 1, 180}, {4, 0, 180}, {4, 1, 0}};
    for (const auto& r : rotations)
        EXPECT_EQ(CameraCaptureController::VideoRotationDeg(r[0], r[1] != 0), r[2]) << r[0] << " " << r[1];
}
} // namespace VideoTextureTesting
