#pragma once

#include <cstdint>

#include "Foundation/Strings/EngineString.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/PPtr.h"

// A texture reference serialized as "PPtr<Texture2D>" (the texture classes live in a later module).
struct TextureReference
{
    PPtr<Object> pointer;

    static const char* GetTypeString() { return "PPtr<Texture2D>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPPtr(pointer, transfer);
    }
};

// Which aspect ratios the standalone resolution dialog offers, by index: 0 others, 1 4:3, 2 5:4,
// 3 16:10, 4 16:9.
struct AspectRatios
{
    bool m_Ratios[5] = {true, true, true, true, true};

    static const char* GetTypeString() { return "AspectRatios"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Ratios[1], "4:3");
        transfer.Transfer(m_Ratios[2], "5:4");
        transfer.Transfer(m_Ratios[3], "16:10");
        transfer.Transfer(m_Ratios[4], "16:9");
        transfer.Transfer(m_Ratios[0], "Others");
        transfer.Align();
    }
};

// The project's player options: names, identifier, screen and orientation defaults, display buffers,
// rendering path and colour space, the default cursor, and platform options stored but not acted on.
class PlayerSettings : public GlobalGameManager
{
    ZANTH_DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit PlayerSettings(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);

    // Class callbacks: the two legacy field names; applying the default cursor of loaded settings.
    static void InitializeClass();
    static void PostInitializeClass();

    // In modes 1 and 2 with a graphics device: applies the default cursor.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Rendering path into 0..2, colour space into 0..1.
    void CheckConsistency() override;

    // Whether the device may rotate to the orientation (0 portrait, 1 upside down, 2 landscape right,
    // 3 landscape left); any other value logs an error and answers false.
    bool GetAllowedAutorotation(int orientation) const;
    // The colour space when the device reads and writes sRGB, else 0 (gamma).
    int GetDeviceColorSpace() const;
    int GetMobileRenderingPath() const { return m_MobileRenderingPath; }
    // The text the download cache may append to its entry keys; nothing sets it in this player.
    const EngineString& GetApplicationText() const { return m_ApplicationText; }

    EngineString companyName;
    EngineString productName;
    TextureReference defaultCursor;
    Vector2f cursorHotspot{0, 0};
    bool AndroidProfiler = false;
    int32_t defaultScreenOrientation = 4;
    int32_t targetDevice = 2;
    int32_t targetGlesGraphics = 1;
    int32_t targetIOSGraphics = -1;
    int32_t targetResolution = 0;
    int32_t accelerometerFrequency = 60;
    int32_t defaultScreenWidth = 1024;
    int32_t defaultScreenHeight = 768;
    int32_t defaultScreenWidthWeb = 960;
    int32_t defaultScreenHeightWeb = 600;
    int32_t displayResolutionDialog = 1;
    AspectRatios m_SupportedAspectRatios;
    int32_t m_RenderingPath = 1;
    int32_t m_MobileRenderingPath = 1;
    int32_t m_ActiveColorSpace = 0;
    bool m_MTRendering = true;
    bool m_MobileMTRendering = false;
    bool m_UseDX11 = true;
    bool m_Stereoscopic3D = false;
    int32_t androidShowActivityIndicatorOnLoading = -1;
    int32_t iosShowActivityIndicatorOnLoading = -1;
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool allowedAutorotateToLandscapeLeft = true;
    bool useOSAutorotation = true;
    bool use32BitDisplayBuffer = true;
    bool use24BitDepthBuffer = true;
    bool defaultIsFullScreen = true;
    bool defaultIsNativeResolution = true;
    bool runInBackground = false;
    bool captureSingleScreen = false;
    bool overrideIPodMusic = false;       // "Override IPod Music"
    bool prepareIOSForRecording = false;  // "Prepare IOS For Recording"
    bool enableHWStatistics = true;
    bool usePlayerLog = true;
    bool stripPhysics = false;
    bool useMacAppStoreValidation = false;
    bool visibleInBackground = false;
    int32_t macFullscreenMode = 2;
    int32_t d3d9FullscreenMode = 1;
    bool d3d11ForceExclusiveMode = false;
    bool forceSingleInstance = false;
    bool resizableWindow = false;
    bool gpuSkinning = false;
    bool xboxPIXTextureCapture = false;
    bool xboxEnableAvatar = false;
    bool xboxEnableKinect = false;
    bool xboxEnableKinectAutoTracking = false;
    uint32_t xboxSpeechDB = 0;
    bool xboxEnableFitness = false;
    bool xboxEnableHeadOrientation = false;
    bool xboxEnableGuest = false;
    int32_t videoMemoryForVertexBuffers = 0;
    EngineString iPhoneBundleIdentifier;
    bool metroEnableIndependentInputSource = false;
    bool metroEnableLowLatencyPresentationAPI = false;

private:
    void ApplyDefaultCursor();

    EngineString m_ApplicationText;
};

// The manager of the context (slot ManagerContext::kPlayerSettings), and the same entry for presence tests (null when none).
PlayerSettings& GetPlayerSettings();
PlayerSettings* GetPlayerSettingsPtr();
// -1 while no player settings are loaded, else their device colour space (0 gamma, 1 linear; linear
// only on a device that reads and writes sRGB). The player module offers it as IColorSpace.
int GetActiveColorSpace();


// The process-wide cursor record: the default cursor texture's instance id and its hot spot.
struct DefaultCursorRecord
{
    InstanceID texture = 0;
    Vector2f hotspot{0, 0};
};
void SetDefaultCursor(Object* texture, float hotspotX, float hotspotY);
const DefaultCursorRecord& GetDefaultCursorRecord();
