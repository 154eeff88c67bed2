#pragma once

#include <cstdint>

// The steps that start-up, the frame, level loading and screenshots ask of modules built above the
// player (graphics device, rendering, shaders, textures, text, input and GUI, particles, skinning,
// streaming, the platform layer and the script bridge). Each module fills its members once when it
// registers at start-up; an empty member stands for "module absent" and its step does nothing.
struct PlayerModuleHooks
{
    // ----- graphics device (absent: no device) -----
    bool (*isValidState)();        // the current device can draw now
    bool (*handleInvalidState)();  // tries to recover a lost device; true when it did
    bool (*isInsideFrame)();
    void (*beginFrame)();
    void (*endFrame)();
    void (*presentFrame)();
    void (*resetFrameStats)();
    void (*finishRendering)();     // waits for all submitted work
    void (*invalidateState)();     // forgets the cached render state
    // Error text of the capability check; empty (or no hook) when the GPU is supported.
    const char* (*gpuNotSupportedReason)();
    // Reads the rectangle back as 4 bytes per pixel, rows bottom-up; false on failure.
    bool (*readbackImage)(uint8_t* rgba, int x, int y, int width, int height);

    // ----- rendering, shaders, textures, text -----
    void (*getWindowRect)(int& x, int& y, int& width, int& height); // pixels
    void (*notifyVisibilityChanges)();
    void (*renderOffscreenCameras)();
    void (*renderCameras)();
    void (*releaseFrameObjects)();
    void (*garbageCollectRenderBuffers)(int unusedFrames);
    void (*createRenderBufferManager)();
    void (*cleanupRenderBuffers)();        // destroys every pooled render texture
    void (*releaseRenderBufferManager)();
    void (*clearGrabPassTextures)();
    void (*createShaderGlobalState)();     // global property sheet and built-in shader state
    void (*loadErrorShader)();
    void (*releaseQueuedShaders)();
    void (*cleanupShaders)();
    void (*uploadPreparedTextures)();      // textures the loading thread prepared
    void (*proceduralMaterialUpdate)(bool force);
    void (*proceduralMaterialLoadingStarted)();
    void (*proceduralMaterialLoadingEnded)();
    void (*clearTextLayoutCache)();
    void (*cleanupOldTextLayouts)();
    // Super-sized screenshots: prepare (texture bias, anisotropy, camera viewports), render the tile
    // (row i, column j) of n with shifted projections (cameras, GUI repaint, overlay canvases), restore.
    void (*beginSupersizedCapture)(int factor);
    void (*renderScreenshotTile)(int row, int column, int factor);
    void (*endSupersizedCapture)();
    // Lightmaps of an additive level: the current and loaded modes and counts live in the lighting module.
    void (*mergeLoadedLightmaps)(class Object* loadedLightmapSettings, class AwakeFromLoadQueue& loaded);

    // ----- input, GUI, screen -----
    void (*processInput)();
    void (*inputNewFrame)();
    void (*resetInputAxes)();
    bool (*getInputEndOfFrameFlag)();
    bool (*isMouseInsideScreen)();
    void (*createGUIManager)();
    void (*releaseGUIManager)();
    void (*doGUIEvents)();
    void (*guiRepaint)();
    void (*clearGUIEvents)();
    bool (*guiMouseUsed)();
    void (*setDefaultFont)(class Object* font);
    void (*createScreenManager)();
    void (*releaseScreenManager)();
    void (*setCursorInsideWindow)(bool inside);
    void (*releaseCursorLock)();
    void (*showCursor)(bool show);
    void (*applyPendingScreenChanges)();

    // ----- particles, skinning, streaming -----
    void (*particleSystemBeginUpdateAll)();
    void (*particleSystemEndUpdateAll)();
    void (*updateAllParticleEmitters)();
    void (*finishFrameParticlesAndRenderers)();
    void (*updateAllSkinnedMeshes)();
    void (*updateAllWebStreamLoaders)();

    // ----- platform layer and scripts -----
    void (*deliverPlatformEvents)();
    void (*deliverQueuedMessages)();
    void (*deliverPendingScriptCall)();
    void (*hideKeyboard)();
    void (*startHardwareStatistics)();
    void (*releaseHardwareStatistics)();
    void (*shutdownTouchInput)();
    void (*sendMouseEvents)(int mouseUsed, int one); // the script method "DoSendMouseEvents"
    void (*collectScriptHeap)();                     // a full collection of the script heap
};

// The process-wide record (all members empty at start).
PlayerModuleHooks& GetPlayerModuleHooks();
// Empties every member again (tests).
void ResetPlayerModuleHooks();

// The input manager's quit flag: set when the player quits, cleared by a script that cancels. The
// input module may route it to its own manager; without one the player keeps it.
struct InputQuitFlagAccess
{
    bool (*get)();
    void (*set)(bool quit);
};
void SetInputQuitFlagAccess(const InputQuitFlagAccess& access);
bool GetInputQuitFlag();
void SetInputQuitFlag(bool quit);
