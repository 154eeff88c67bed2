#pragma once

// Messages to the game objects under the mouse, once a frame: three independent slots (the camera's
// screen-space GUI elements, 3D colliders, 2D colliders), each with its own enter, over, exit, press,
// drag and release. The message names are the constants below.

#include <cstdint>

namespace System
{
struct Array;
}
namespace Script
{
struct Image;
}

namespace ZanthEngine
{
struct GameObject;
struct Camera;

struct SendMouseEvents
{
    static constexpr const char* kMousePress = "OnMousePress";
    static constexpr const char* kMouseDrag = "OnMouseDrag";
    static constexpr const char* kMouseClick = "OnMouseClick"; // released over the pressed object
    static constexpr const char* kMouseRelease = "OnMouseRelease";
    static constexpr const char* kMouseLeave = "OnMouseLeave";
    static constexpr const char* kMouseEnter = "OnMouseEnter";
    static constexpr const char* kMouseStay = "OnMouseStay";

    struct HitInfo
    {
        GameObject* target;
        Camera* camera;

        void SendMessage(const char* name);
        static bool Compare(const HitInfo& lhs, const HitInfo& rhs);
        explicit operator bool() const;
    };

    static constexpr int m_HitIndexGUI = 0;
    static constexpr int m_HitIndexPhysics3D = 1;
    static constexpr int m_HitIndexPhysics2D = 2;
    static HitInfo m_LastHit[3];
    static HitInfo m_MouseDownHit[3];
    static HitInfo m_CurrentHit[3];
    static System::Array* m_MouseRayHits2D; // RaycastHit2D[1]
    static System::Array* m_Cameras;        // Camera[]

    static void DoSendMouseEvents(int32_t mouseUsed, int32_t skipRTCameras);
    static void SendEvents(int32_t i, HitInfo hit);
    // Forgets every slot (a new run of frames).
    static void Reset();
};

void RegisterSendMouseEvents(Script::Image* image);
} // namespace ZanthEngine
