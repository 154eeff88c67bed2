#pragma once

// The main view and the root view controller around it. The root controller is chosen by the orientation
// the engine requests: the autorotating one for automatic rotation (and on systems before 8.0), else one
// fixed to the requested orientation. Every tick the orientation check follows the request; a forced
// orientation turns the content ("will rotate", a new root controller, "did rotate"), and a size change
// of the view makes the next "did rotate" rebuild the main surfaces and draw a frame at the new size.

#include <cstdint>

// Root view controller classes, by the orientation they are fixed to.
enum class RootViewController : uint8_t
{
    kNone,
    kAutorotating,
    kPortraitOnly,
    kPortraitUpsideDownOnly,
    kLandscapeLeftOnly,
    kLandscapeRightOnly,
};

const char* RootViewControllerClassName(RootViewController controller);
// The interface orientations the controller supports as a mask (2 portrait, 4 upside down, 8 landscape
// left, 16 landscape right). The autorotating one: under automatic rotation (5) the enabled orientations,
// for a fixed request that orientation's bit, anything else portrait. `enabled` asks an orientation's
// enable bit (1, 2, 4, 8).
unsigned SupportedInterfaceOrientations(RootViewController controller, int requested, bool (*enabled)(int bit));
// The autorotating controller on systems before 6.0: whether it may turn to the interface orientation.
bool ShouldAutorotateToInterfaceOrientation(int interfaceOrientation, int requested, bool (*enabled)(int bit));

// What the main view and its controllers act on: the engine's state and the shell's surfaces.
class IMainViewHost
{
public:
    virtual ~IMainViewHost() = default;
    virtual int RequestedOrientation() = 0;
    virtual bool IsEngineReady() = 0;
    virtual bool IsPaused() = 0;
    // Before a forced turn the GPU finishes the frames it was given.
    virtual void FinishRendering() = 0;
    // The render plugin hears of the content's new orientation.
    virtual void OrientationChanging(int orientation) = 0;
    // The main view's surface in pixels and its content orientation, for the screen state.
    virtual void SurfaceSizeChanged(int width, int height, int orientation) = 0;
    // Rebuilds the main display's surfaces (with the plugin's before/after calls and the engine's back
    // buffer), drawing one frame that is not shown when the engine is ready and running.
    virtual void RecreateSurface() = 0;
    // A frame that is shown.
    virtual void RunShownFrame() = 0;
    virtual void SetStatusBarOrientation(int interfaceOrientation) = 0;
    virtual void AttemptRotationToDeviceOrientation() = 0;
    // Posts the notification with the object given (the view or the root controller).
    virtual void Post(const char* name, const void* object) = 0;
};

class MainViewController
{
public:
    // `systemAtLeast8`: fixed-orientation controllers exist (before 8.0 the root one always autorotates).
    MainViewController(IMainViewHost& host, bool systemAtLeast8);

    RootViewController CreateRootViewController() const;
    // A fixed controller for 1-4; none for anything else (an error) or before 8.0.
    RootViewController CreateViewControllerForOrientation(int orientation) const;
    void TransitionToViewController(RootViewController controller);

    // The main view's first layout and the game's first show: the content takes the root controller's
    // orientation (the render plugin told), and the surfaces are built.
    void ShowGameUI();
    // The first step of every tick.
    void CheckOrientationRequest();
    void OrientZanth(int orientation);

    // The view: the bounds in points and the pixels per point; a change of size marks the surfaces for
    // rebuilding at the next "did rotate" or surface check.
    void LayoutSubviews(float width, float height, float scale);
    void WillRotateTo(int orientation);
    void DidRotate();
    // The view's "appear" and "disappear" notifications, posted with the root controller.
    void ViewWillAppear();
    void ViewDidAppear();
    void ViewWillDisappear();
    void ViewDidDisappear();

    int ContentOrientation() const { return m_ContentOrientation; }
    RootViewController Root() const { return m_Root; }
    bool IsAutorotating() const { return m_Autorotating; }
    bool IsRecreateViewPending() const { return m_RecreateView; }
    void ClearRecreateView() { m_RecreateView = false; }
    int GetTransitionCount() const { return m_Transitions; }
    // The interface orientation the root controller shows the content in.
    int ControllerInterfaceOrientation() const;

private:
    void OnForcedOrientation(int orientation);
    void UpdateOrientationFromController();
    void ReportSurfaceSize();

    IMainViewHost& m_Host;
    bool m_SystemAtLeast8;
    RootViewController m_Root = RootViewController::kNone;
    bool m_Autorotating = false;
    // The content's orientation (1-4); 0 until the first turn.
    int m_ContentOrientation = 0;
    bool m_RecreateView = false;
    // The bounds last reported, in points, and the pixels per point.
    float m_SurfaceWidth = -1;
    float m_SurfaceHeight = -1;
    float m_Scale = 1;
    int m_Transitions = 0;
};
