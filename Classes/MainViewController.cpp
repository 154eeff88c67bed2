/*
 * Turns the requested orientation into a root controller and view size changes into surface
 * rebuilds. When a tick finds a fixed request that differs from the content, OrientZanth lets the
 * GPU finish, then runs WillRotateTo, a controller transition and DidRotate, in that order. A
 * layout with a new size sets m_RecreateView, which DidRotate or ShowGameUI clears after
 * rebuilding. Requests are 1-4 for fixed orientations and 5 for automatic rotation.
 */
#include "Classes/MainViewController.h"

#include <cmath>

#include "Classes/NotificationCenter.h"
#include "Classes/Orientation.h"
#include "Foundation/Logging/LogAssert.h"

namespace
{
// Interface orientation masks of the fixed controllers, by orientation 1-4.
const unsigned kOrientationMasks[] = {2, 4, 8, 16};

// 0 means the controller is not fixed, so callers can test the result directly as a condition.
int FixedOrientation(RootViewController controller)
{
    switch (controller)
    {
    case RootViewController::kPortraitOnly: return 1;
    case RootViewController::kPortraitUpsideDownOnly: return 2;
    case RootViewController::kLandscapeLeftOnly: return 3;
    case RootViewController::kLandscapeRightOnly: return 4;
    default: return 0;
    }
}
} // namespace

const char* RootViewControllerClassName(RootViewController controller)
{
    switch (controller)
    {
    case RootViewController::kAutorotating: return "ZanthDefaultViewController";
    case RootViewController::kPortraitOnly: return "ZanthPortraitOnlyViewController";
    case RootViewController::kPortraitUpsideDownOnly: return "ZanthPortraitUpsideDownOnlyViewController";
    case RootViewController::kLandscapeLeftOnly: return "ZanthLandscapeLeftOnlyViewController";
    case RootViewController::kLandscapeRightOnly: return "ZanthLandscapeRightOnlyViewController";
    default: return "";
    }
}

unsigned SupportedInterfaceOrientations(RootViewController controller, int requested, bool (*enabled)(int bit))
{
    // A fixed controller ignores the request: kLandscapeLeftOnly gives 3, and index 2 holds mask
    // 8.
    if (const int fixed = FixedOrientation(controller))
        return kOrientationMasks[fixed - 1];
    if (requested == 5)
    {
        unsigned mask = 0;
        // Enable bit 1 << i belongs to mask 2 << i: with bits 1 and 4 enabled the result is 2 | 8
        // = 10, and with none enabled it is 0.
        for (int i = 0; i < 4; ++i)
            if (enabled(1 << i))
                mask |= kOrientationMasks[i];
        return mask;
    }
    return requested >= 1 && requested <= 4 ? kOrientationMasks[requested - 1] : 2;
}

bool ShouldAutorotateToInterfaceOrientation(int interfaceOrientation, int requested, bool (*enabled)(int bit))
{
    int bit = 0;
    // One call yields both the engine orientation and its enable bit; the bit matters only under
    // automatic rotation.
    const int orientation = ScreenOrientationForInterfaceOrientation(interfaceOrientation, &bit);
    return requested == 5 ? enabled(bit) : orientation == requested;
}

MainViewController::MainViewController(IMainViewHost& host, bool systemAtLeast8)
    : m_Host(host), m_SystemAtLeast8(systemAtLeast8)
{
}

RootViewController MainViewController::CreateRootViewController() const
{
    const int requested = m_Host.RequestedOrientation();
    // Tested first because CreateViewControllerForOrientation has no controller for 5 and would
    // log an error, and before 8.0 would return kNone.
    if (!m_SystemAtLeast8 || requested == 5)
        return RootViewController::kAutorotating;
    return CreateViewControllerForOrientation(requested);
}

RootViewController MainViewController::CreateViewControllerForOrientation(int orientation) const
{
    if (!m_SystemAtLeast8)
        return RootViewController::kNone;
    switch (orientation)
    {
    case 1: return RootViewController::kPortraitOnly;
    case 2: return RootViewController::kPortraitUpsideDownOnly;
    case 3: return RootViewController::kLandscapeLeftOnly;
    case 4: return RootViewController::kLandscapeRightOnly;
    default: ZANTH_LOG_ERROR("bad ScreenOrientation provided"); return RootViewController::kNone;
    }
}

// The width is -1 until the first layout, so an earlier transition reports no size. The repeated
// layout passes the stored bounds and so never sets m_RecreateView itself.
void MainViewController::TransitionToViewController(RootViewController controller)
{
    m_Root = controller;
    ++m_Transitions;
    // The new controller lays the view out again: its orientation reaches the screen state.
    if (m_SurfaceWidth >= 0)
        LayoutSubviews(m_SurfaceWidth, m_SurfaceHeight, m_Scale);
}

int MainViewController::ControllerInterfaceOrientation() const
{
    if (const int fixed = FixedOrientation(m_Root))
        return fixed;
    // A desktop window has no device orientation: the autorotating controller keeps the content's, or
    // takes the window's shape.
    if (m_ContentOrientation >= 1 && m_ContentOrientation <= 4)
        return m_ContentOrientation;
    // With no content orientation yet, 800 x 600 gives 3, and a square or taller window gives 1.
    return m_SurfaceWidth > m_SurfaceHeight ? 3 : 1;
}

void MainViewController::ShowGameUI()
{
    if (m_Root == RootViewController::kNone)
        TransitionToViewController(CreateRootViewController());
    UpdateOrientationFromController();
    // Unconditional, because DidRotate rebuilds only when a layout has marked a new size.
    m_Host.RecreateSurface();
    m_RecreateView = false;
}

void MainViewController::UpdateOrientationFromController()
{
    const int orientation = ScreenOrientationForInterfaceOrientation(ControllerInterfaceOrientation());
    m_Host.OrientationChanging(orientation);
    OrientZanth(orientation);
}

void MainViewController::CheckOrientationRequest()
{
    const int requested = m_Host.RequestedOrientation();
    if (requested == 5)
    {
        // Installed once, not on every tick.
        if (!m_Autorotating)
        {
            TransitionToViewController(CreateRootViewController());
            m_Host.AttemptRotationToDeviceOrientation();
        }
        // Stays set until a fixed request clears it below, so going from automatic to fixed and
        // back installs the controller again.
        m_Autorotating = true;
        return;
    }
    // No request yet (a start without settings): nothing to turn to.
    if (requested < 1 || requested > 4)
        return;
    // Compared with the content's orientation, so a request already met causes no turn on later
    // ticks.
    if (requested != m_ContentOrientation)
        OrientZanth(requested);
    m_Autorotating = false;
}

void MainViewController::OrientZanth(int orientation)
{
    // The GPU must be done before the turn, since DidRotate may rebuild the surfaces.
    if (m_Host.IsEngineReady())
        m_Host.FinishRendering();
    OnForcedOrientation(orientation);
    m_Host.SetStatusBarOrientation(InterfaceOrientationForScreenOrientation(orientation));
}

// WillRotateTo comes first because it stores the orientation that the transition's layout reports;
// DidRotate comes last to act on any pending size change. The controller is chosen from the host's
// request, not from the argument.
void MainViewController::OnForcedOrientation(int orientation)
{
    WillRotateTo(orientation);
    TransitionToViewController(CreateRootViewController());
    DidRotate();
}

void MainViewController::LayoutSubviews(float width, float height, float scale)
{
    // Must run before the new bounds are stored. A first layout differs from the initial -1 and so
    // sets the mark too.
    if (width != m_SurfaceWidth || height != m_SurfaceHeight)
        m_RecreateView = true;
    m_SurfaceWidth = width;
    m_SurfaceHeight = height;
    m_Scale = scale;
    ReportSurfaceSize();
}

void MainViewController::ReportSurfaceSize()
{
    // Points times scale, cut toward zero: 333.5 points at scale 3 make 1000.5, reported as 1000.
    const int width = int(std::trunc(m_SurfaceWidth * m_Scale));
    const int height = int(std::trunc(m_SurfaceHeight * m_Scale));
    m_Host.SurfaceSizeChanged(width, height, ScreenOrientationForInterfaceOrientation(m_ContentOrientation));
}

void MainViewController::WillRotateTo(int orientation)
{
    m_ContentOrientation = orientation;
    m_Host.OrientationChanging(orientation);
    m_Host.Post(kZanthViewWillRotate, this);
}

// The notification goes out last, so its observers find the rebuilt surfaces in place. The shown
// frame is drawn only after a rebuild, and only while the engine is ready and not paused.
void MainViewController::DidRotate()
{
    if (m_RecreateView)
    {
        m_Host.RecreateSurface();
        m_RecreateView = false;
        if (m_Host.IsEngineReady() && !m_Host.IsPaused())
            m_Host.RunShownFrame();
    }
    m_Host.Post(kZanthViewDidRotate, this);
}

void MainViewController::ViewWillAppear()
{
    m_Host.Post(kZanthMainViewWillAppear, this);
}

void MainViewController::ViewDidAppear()
{
    m_Host.Post(kZanthMainViewDidAppear, this);
}

void MainViewController::ViewWillDisappear()
{
    m_Host.Post(kZanthMainViewWillDisappear, this);
}

void MainViewController::ViewDidDisappear()
{
    m_Host.Post(kZanthMainViewDidDisappear, this);
}
