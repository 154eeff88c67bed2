/*
 * Serializes the project's player options, keeps them in range and derives from them the default
 * cursor and the colour space the device can use. One Transfer template serves reading and
 * writing, with replacements for outdated values inside it. The cursor is applied from two places,
 * on waking from load and in the class's post-initialise callback, because the settings can be
 * loaded before there is a graphics device. The accessors at the end find the one settings object
 * through the manager context.
 */
#include "Runtime/Player/PlayerSettings.h"

#include "Runtime/AssetFiles/TransferUtility.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/ModuleInterfaces/GfxDeviceInterface.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
DefaultCursorRecord gCursor;

int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }
} // namespace

void SetDefaultCursor(Object* texture, float hotspotX, float hotspotY)
{
    // The record keeps the instance id rather than the pointer, so it never dangles when the
    // texture is destroyed; no texture is stored as 0.
    gCursor.texture = texture != nullptr ? texture->GetInstanceID() : 0;
    gCursor.hotspot = Vector2f(hotspotX, hotspotY);
}

const DefaultCursorRecord& GetDefaultCursorRecord() { return gCursor; }

void PlayerSettings::RegisterClass() { RegisterObjectClass<PlayerSettings>(kConcreteClass); }

void PlayerSettings::InitializeClass()
{
    // Data that still carries the old field name on the left fills the member named on the right.
    RegisterNameConversion("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterNameConversion("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
}

void PlayerSettings::PostInitializeClass()
{
    // Catches settings that were loaded while there was no device, for which AwakeFromLoad left
    // the cursor alone.
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->ApplyDefaultCursor();
}

PlayerSettings::PlayerSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), iPhoneBundleIdentifier("com.Company.ProductName")
{
}

// The order of the fields and of the Align calls is the stored layout. Moving a field or dropping
// an Align shifts everything after it, so that existing data is misread. The order here differs
// from the order of the members in the header, and this one counts.
template<class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    TRANSFER(AndroidProfiler);
    transfer.Align();
    TRANSFER(defaultScreenOrientation);
    TRANSFER(targetDevice);
    TRANSFER(targetGlesGraphics);
    TRANSFER(targetIOSGraphics);
    // Legacy values are replaced right after the field, in every pass (after writing in the write pass).
    if (targetIOSGraphics == 9000)
        targetIOSGraphics = 4;
    TRANSFER(targetResolution);
    // A stored 2 becomes 0 and a stored 1 becomes 6; other values pass unchanged. Data that is
    // loaded and written again therefore carries the new value.
    if (targetResolution == 2)
        targetResolution = 0;
    else if (targetResolution == 1)
        targetResolution = 6;
    TRANSFER(accelerometerFrequency);
    transfer.Align();
    TRANSFER(companyName);
    TRANSFER(productName);
    TRANSFER(defaultCursor);
    transfer.Transfer(cursorHotspot, "cursorHotspot", 0x200000);
    TRANSFER(defaultScreenWidth);
    TRANSFER(defaultScreenHeight);
    TRANSFER(defaultScreenWidthWeb);
    TRANSFER(defaultScreenHeightWeb);
    TRANSFER(m_RenderingPath);
    TRANSFER(m_MobileRenderingPath);
    TRANSFER(m_ActiveColorSpace);
    TRANSFER(m_MTRendering);
    TRANSFER(m_MobileMTRendering);
    TRANSFER(m_UseDX11);
    TRANSFER(m_Stereoscopic3D);
    transfer.Align();
    TRANSFER(iosShowActivityIndicatorOnLoading);
    TRANSFER(androidShowActivityIndicatorOnLoading);
    TRANSFER(displayResolutionDialog);
    TRANSFER(allowedAutorotateToPortrait);
    TRANSFER(allowedAutorotateToPortraitUpsideDown);
    TRANSFER(allowedAutorotateToLandscapeRight);
    TRANSFER(allowedAutorotateToLandscapeLeft);
    TRANSFER(useOSAutorotation);
    TRANSFER(use32BitDisplayBuffer);
    TRANSFER(use24BitDepthBuffer);
    transfer.Align();
    TRANSFER(defaultIsFullScreen);
    TRANSFER(defaultIsNativeResolution);
    TRANSFER(runInBackground);
    TRANSFER(captureSingleScreen);
    // The stored names of these two fields contain spaces and differ from the member names, so the
    // name is passed explicitly.
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    TRANSFER(enableHWStatistics);
    TRANSFER(usePlayerLog);
    TRANSFER(stripPhysics);
    TRANSFER(forceSingleInstance);
    TRANSFER(resizableWindow);
    TRANSFER(useMacAppStoreValidation);
    TRANSFER(gpuSkinning);
    TRANSFER(xboxPIXTextureCapture);
    TRANSFER(xboxEnableAvatar);
    TRANSFER(xboxEnableKinect);
    TRANSFER(xboxEnableKinectAutoTracking);
    TRANSFER(xboxEnableFitness);
    TRANSFER(visibleInBackground);
    transfer.Align();
    TRANSFER(macFullscreenMode);
    TRANSFER(d3d9FullscreenMode);
    TRANSFER(d3d11ForceExclusiveMode);
    transfer.Align();
    TRANSFER(xboxSpeechDB);
    TRANSFER(xboxEnableHeadOrientation);
    TRANSFER(xboxEnableGuest);
    transfer.Align();
    TRANSFER(videoMemoryForVertexBuffers);
    // The aspect ratios align at the end of their own transfer, which is why no Align follows them
    // here.
    TRANSFER(m_SupportedAspectRatios);
    TRANSFER(iPhoneBundleIdentifier);
    TRANSFER(metroEnableIndependentInputSource);
    TRANSFER(metroEnableLowLatencyPresentationAPI);
    transfer.Align();
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(PlayerSettings)

void PlayerSettings::CheckConsistency()
{
    // Out-of-range values move to the nearest bound: a rendering path of 5 becomes 2 and one of -1
    // becomes 0.
    m_RenderingPath = Clamp(m_RenderingPath, 0, 2);
    m_ActiveColorSpace = Clamp(m_ActiveColorSpace, 0, 1);
}

void PlayerSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Mode 1 is a load from disk on the main thread, 2 one integrated from the loading thread.
    if ((int(mode) == 1 || int(mode) == 2) && HasGfxDevice())
        ApplyDefaultCursor();
}

void PlayerSettings::ApplyDefaultCursor()
{
    // The reference is resolved to an object here; when that gives null, the cursor record gets
    // the id 0 but still takes the hot spot.
    Object* texture = defaultCursor.pointer;
    SetDefaultCursor(texture, cursorHotspot.x, cursorHotspot.y);
}

bool PlayerSettings::GetAllowedAutorotation(int orientation) const
{
    switch (orientation)
    {
    case 0: return allowedAutorotateToPortrait;
    case 1: return allowedAutorotateToPortraitUpsideDown;
    case 2: return allowedAutorotateToLandscapeRight;
    case 3: return allowedAutorotateToLandscapeLeft;
    default:
        LogErrorAt(247, "orientation out of range");
        return false;
    }
}

// The stored choice is not changed: with 1 (linear) stored, a device without sRGB reads and writes
// gets 0, and a capable device gets 1 from the same settings.
int PlayerSettings::GetDeviceColorSpace() const { return GetIGfxDevice().HasSRGBReadWrite() ? m_ActiveColorSpace : 0; }

PlayerSettings& GetPlayerSettings()
{
    return static_cast<PlayerSettings&>(GetManagerFromContext(ManagerContext::kPlayerSettings));
}

PlayerSettings* GetPlayerSettingsPtr()
{
    return static_cast<PlayerSettings*>(GetManagerPtrFromContext(ManagerContext::kPlayerSettings));
}

int GetActiveColorSpace()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->GetDeviceColorSpace() : -1;
}
