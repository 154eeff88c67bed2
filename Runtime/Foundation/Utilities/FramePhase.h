#pragma once

// The named points of the frame where modules do work (a module lists its work in its descriptor's
// frameWork). Listed in the order the player loop runs them; a phase that the loop skips in a frame
// (batch mode, no valid device, no fixed step) runs none of its work.
enum class FramePhase : int
{
    kStreamingUpdate,          // web-stream loaders take the data that arrived
    kVisibilityChanges,        // visibility messages of renderers (rendering frames only)
    kTextLayoutCleanup,        // text layouts unused for a while are dropped
    kCanvasUpdate,             // per-canvas update of every canvas
    kInput,                    // input devices are read
    kStillPhysics,             // the physics step of a frame in which time does not advance
    kPlatformEvents,           // events queued by the platform layer are delivered
    kBeforeFixedSteps,         // before the first fixed step: bodies hand their poses to their transforms
    kFixedAnimatorsFirstPass,  // inside each fixed step, after the fixed behaviours
    kFixedLegacyAnimation,     // legacy animation of the fixed list
    kFixedPhysics,             // the 3D physics fixed step
    kFixedPhysics2D,           // the 2D physics fixed step
    kFixedAnimatorsSecondPass, // the last work of each fixed step
    kPhysicsInterpolation,     // after the fixed steps: bodies placed between two steps
    kPhysics2DWriteBack,       // after the fixed steps: 2D bodies write back
    kGUIEvents,                // the GUI handles the frame's events
    kNavigation,               // navigation agents move
    kAnimatorsFirstPass,       // after Update and its delayed calls
    kLegacyAnimation,          // legacy animation of the normal list
    kAnimatorsSecondPass,      // the animators' second pass
    kCloth,                    // cloth (rendering frames with a valid device only)
    kSkinning,                 // skinned meshes (rendering frames with a valid device only)
    kQueuedMessages,           // messages queued during the frame are delivered
    kCameraCanvasesUpdate,     // canvases that render through a camera are updated
    kWillRenderCanvases,       // scripts hear that the canvases will render
    kWorldSpaceCanvases,       // world-space canvases are prepared
    kCameraSpaceCanvases,      // camera canvases are prepared with their cameras
    kOffscreenCameras,         // cameras that render into textures (device frame begun and valid)
    kCameras,                  // the screen cameras
    kOverlayCanvases,          // overlay canvases into the full-screen viewport
    kGUIRepaint,               // the GUI repaints
    kReleaseFrameObjects,      // objects kept for the frame's rendering are released
    kScreenChanges,            // pending screen size or mode changes apply
    kInputNewFrame,            // input starts its next frame
    kGUIEventsClear,           // the frame's GUI events are dropped
    kShaderRelease,            // shaders queued for release go
    kPendingScriptCall,        // a script call that the platform layer asked for runs
    kCount
};

inline constexpr int kFramePhaseCount = int(FramePhase::kCount);

// The phase's name as written above without the leading "k" ("StreamingUpdate").
const char* GetFramePhaseName(FramePhase phase);
