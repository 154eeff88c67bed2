// The one list of the frame's phases, in the order the player loop runs them; FramePhase.h makes the
// enumeration and the names from it. No include guard: it is read once per use, with
// ZANTH_FRAME_PHASE(Name) defined by the reader.
ZANTH_FRAME_PHASE(ProceduralMaterials)      // procedural materials take their finished textures, before the clocks
ZANTH_FRAME_PHASE(CursorInWindow)           // the screen's cursor state follows the mouse (not in batch mode)
ZANTH_FRAME_PHASE(StreamingUpdate)          // web-stream loaders take the data that arrived
ZANTH_FRAME_PHASE(VisibilityChanges)        // visibility messages of renderers (rendering frames only)
ZANTH_FRAME_PHASE(RenderBufferCollection)   // render buffers unused for a while are released
ZANTH_FRAME_PHASE(TextLayoutCleanup)        // text layouts unused for a while are dropped
ZANTH_FRAME_PHASE(CanvasUpdate)             // per-canvas update of every canvas
ZANTH_FRAME_PHASE(Input)                    // input devices are read
ZANTH_FRAME_PHASE(StillPhysics)             // the physics step of a frame in which time does not advance
ZANTH_FRAME_PHASE(PlatformEvents)           // events queued by the platform layer are delivered
ZANTH_FRAME_PHASE(BeforeFixedSteps)         // before the first fixed step: bodies hand their poses to their transforms
ZANTH_FRAME_PHASE(FixedAudio)               // each fixed step starts with the audio, before the fixed behaviours
ZANTH_FRAME_PHASE(FixedAnimatorsFirstPass)  // inside each fixed step, after the fixed behaviours
ZANTH_FRAME_PHASE(FixedLegacyAnimation)     // legacy animation of the fixed list
ZANTH_FRAME_PHASE(FixedPhysics)             // the 3D physics fixed step
ZANTH_FRAME_PHASE(FixedPhysics2D)           // the 2D physics fixed step
ZANTH_FRAME_PHASE(FixedAnimatorsSecondPass) // the last work of each fixed step
ZANTH_FRAME_PHASE(PhysicsInterpolation)     // after the fixed steps: bodies placed between two steps
ZANTH_FRAME_PHASE(Physics2DWriteBack)       // after the fixed steps: 2D bodies write back
ZANTH_FRAME_PHASE(GUIEvents)                // the GUI handles the frame's events
ZANTH_FRAME_PHASE(Navigation)               // navigation agents move
ZANTH_FRAME_PHASE(AnimatorsFirstPass)       // after Update and its delayed calls
ZANTH_FRAME_PHASE(LegacyAnimation)          // legacy animation of the normal list
ZANTH_FRAME_PHASE(AnimatorsSecondPass)      // the animators' second pass
ZANTH_FRAME_PHASE(NetworkManager)           // the network manager's packet loop and state sends
ZANTH_FRAME_PHASE(MasterServer)             // the master-server client's updates and replies
ZANTH_FRAME_PHASE(ParticlesBegin)           // particle systems begin their update, before LateUpdate
ZANTH_FRAME_PHASE(Audio)                    // the audio's frame update, after LateUpdate and its delayed calls
ZANTH_FRAME_PHASE(ParticleEmitters)         // legacy particle emitters emit
ZANTH_FRAME_PHASE(Cloth)                    // cloth (rendering frames with a valid device only)
ZANTH_FRAME_PHASE(ParticlesEnd)             // particle systems end their update
ZANTH_FRAME_PHASE(ParticlesFinish)          // particle systems and their renderers finish the frame
ZANTH_FRAME_PHASE(RenderersFinish)          // the scene registrations queued during the frame are applied
ZANTH_FRAME_PHASE(Skinning)                 // skinned meshes (rendering frames with a valid device only)
ZANTH_FRAME_PHASE(QueuedMessages)           // messages queued during the frame are delivered
ZANTH_FRAME_PHASE(VideoTextures)            // video textures advance (rendering frames with a valid device only)
ZANTH_FRAME_PHASE(CameraCanvasesUpdate)     // canvases that render through a camera are updated
ZANTH_FRAME_PHASE(WillRenderCanvases)       // scripts hear that the canvases will render
ZANTH_FRAME_PHASE(WorldSpaceCanvases)       // world-space canvases are prepared
ZANTH_FRAME_PHASE(CameraSpaceCanvases)      // camera canvases are prepared with their cameras
ZANTH_FRAME_PHASE(OffscreenCameras)         // cameras that render into textures (device frame begun and valid)
ZANTH_FRAME_PHASE(Cameras)                  // the screen cameras
ZANTH_FRAME_PHASE(OverlayCanvases)          // overlay canvases into the full-screen viewport
ZANTH_FRAME_PHASE(GUIRepaint)               // the GUI repaints
ZANTH_FRAME_PHASE(ReleaseFrameObjects)      // objects kept for the frame's rendering are released
ZANTH_FRAME_PHASE(ScreenChanges)            // pending screen size or mode changes apply
ZANTH_FRAME_PHASE(InputNewFrame)            // input starts its next frame
ZANTH_FRAME_PHASE(GUIEventsClear)           // the frame's GUI events are dropped
ZANTH_FRAME_PHASE(ShaderRelease)            // shaders queued for release go
ZANTH_FRAME_PHASE(PendingScriptCall)        // a script call that the platform layer asked for runs
ZANTH_FRAME_PHASE(DeviceFrameStats)         // the device's counts of the frame start again
