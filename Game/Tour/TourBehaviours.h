#pragma once

// The behaviours of the engine tour's levels. Every level has a director, which loads the next level
// of the build once the level has run its seconds (the last level starts the tour again); the other
// behaviours are the small parts a level shows, each on the object it drives. Everything moves by the
// game clock alone, so that a run at a fixed frame rate draws the same frames every time.

#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Quaternion.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/Vectors.h"

namespace ZanthEngine
{
struct Animator;
struct NetworkPlayer;
struct WebCamTexture;
}

namespace Tour
{
// The image the tour's classes live in; the tour data's script manager lists it.
constexpr const char* kImageName = "Tour.dll";

struct TourDirector : ZanthEngine::ScriptBehaviour
{
    // Game seconds the level runs before the next one is loaded.
    float seconds;

    void Ctor();
    void Start();
    Script::Generator LoadNextLevel();

    ZANTH_MANAGED_CLASS(TourDirector);
};

// Moves its object from one pose to another over the seconds (eased at both ends unless steady), then
// holds the last: positions in world units, angles in Euler degrees as Quaternion.Euler takes them. A
// camera flying a path, a walker crossing its level.
struct Flight : ZanthEngine::ScriptBehaviour
{
    ZanthEngine::Vector3 from;
    ZanthEngine::Vector3 to;
    ZanthEngine::Vector3 fromAngles;
    ZanthEngine::Vector3 toAngles;
    float seconds;
    bool steady;

    void Ctor();
    void Start();
    void Update();
    void Place(float t);

    ZANTH_MANAGED_CLASS(Flight);
};

// Casts a ray along its object's forward axis every frame and puts the object named by "marker" where
// the ray meets a collider (hidden far below when nothing is hit), as a gaze cursor does.
struct RayProbe : ZanthEngine::ScriptBehaviour
{
    System::String* marker;
    float distance;

    void Ctor();
    void Update();

    ZANTH_MANAGED_CLASS(RayProbe);

private:
    ZanthEngine::Transform* m_Marker;
};

// Sends the navigation agent on its object to the target when it starts.
struct Seeker : ZanthEngine::ScriptBehaviour
{
    ZanthEngine::Vector3 target;

    void Start();

    ZANTH_MANAGED_CLASS(Seeker);
};

// Greets on cue: its animator's trigger is set once the level has run the seconds, and every frame the
// head (and a little of the body) turns toward the object named by "lookAt".
struct Greeter : ZanthEngine::ScriptBehaviour
{
    System::String* trigger;
    float seconds;
    System::String* lookAt;

    void Ctor();
    void Update();

    ZANTH_MANAGED_CLASS(Greeter);

private:
    ZanthEngine::Animator* m_Animator;
    ZanthEngine::Transform* m_Target;
    bool m_Cued;
};

// Tints the camera's image through its material: an image filter at the end of the camera's drawing.
struct ColorFilter : ZanthEngine::ScriptBehaviour
{
    ZanthEngine::Material* material;

    void OnRenderImage(ZanthEngine::RenderTexture* source, ZanthEngine::RenderTexture* destination);

    ZANTH_MANAGED_CLASS(ColorFilter);
};

// Hands the view over from the camera on its object to the camera on the object named by "next" once
// the level has run the seconds: the one is switched off as the other is switched on, the same frame.
struct Handover : ZanthEngine::ScriptBehaviour
{
    float seconds;
    System::String* next;

    void Ctor();
    void Update();

    ZANTH_MANAGED_CLASS(Handover);

private:
    bool m_Done;
};

// Shows the first camera on its object's renderer: a camera texture made and played when it starts.
struct CameraScreen : ZanthEngine::ScriptBehaviour
{
    void Start();

    ZANTH_MANAGED_CLASS(CameraScreen);

private:
    ZanthEngine::WebCamTexture* m_Camera;
};

// The network level's cube, moved through a fixed run of poses by its host and coloured by the host's
// calls to all. The host is the server, or the player itself when it has no peer (the level then plays
// alone, as a game nobody joined); a guest (a client) sees each pose arrive through the cube's network
// view and each colour through the call. With a guest the host takes the next pose only once the guest
// has drawn the last one (its "Shown" call), so whatever the network's timing every pose a guest draws is
// whole and in order; alone it takes one every framesPerStep frames. The level moves on (as the director
// would) once the last pose has been shown, and a guest then leaves the game.
struct NetworkCube : ZanthEngine::ScriptBehaviour
{
    int32_t steps;
    int32_t framesPerStep;

    void Ctor();
    void Start();
    void Update();
    void LateUpdate();
    // Calls from the host, and from a guest to the host.
    void SetColour(int32_t colour);
    void Shown(int32_t step);
    void OnPlayerDisconnected(ZanthEngine::NetworkPlayer player);
    // Where the cube stands at the step, and its turn in Euler degrees; step 0 is where the level puts it.
    static ZanthEngine::Vector3 PoseOf(int32_t step, ZanthEngine::Vector3& degrees);
    // The colour the host calls for at the step, -1 when it calls for none.
    static int32_t ColourAt(int32_t step);

    ZANTH_MANAGED_CLASS(NetworkCube);

private:
    void Take(int32_t step);
    void Place(int32_t step);
    int32_t m_Role; // kAlone, kHost or kGuest
    int32_t m_Step;
    int32_t m_Frames;
    ZanthEngine::Vector3 m_Seen;
    ZanthEngine::Quaternion m_SeenRotation;
};

// The step the network level's cube showed in the frame just run (-1 before it has shown one): how the
// tour's player knows which pose a guest drew.
int32_t NetworkStepShown();

// Loads the next level of the build, the first after the last.
void LoadNextLevel();

// Registers the classes into kImageName once the engine API's image exists; once.
void RegisterTourClasses();
} // namespace Tour
