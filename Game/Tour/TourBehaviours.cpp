/*
 * Implements the behaviours of a series of demonstration levels: timed level changes, movement
 * along a path, ray casts, navigation, animation cues, image filtering, camera switching and a
 * networked cube. Most stand alone and either act once in Start or watch the time since the level
 * loaded in Update. The networked cube is a small protocol: the host takes a step, the guest
 * reports it as shown, and only then does the host take the next one. Level changes by the
 * director and the cube go through one shared function, and a single registration function adds
 * the classes to the script image.
 */
#include "Game/Tour/TourBehaviours.h"

#include <cmath>
#include <iterator>

#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/AnimationApi.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/NavigationBindings.h"
#include "ScriptApi/NetworkApi.h"
#include "ScriptApi/PhysicsQueries.h"
#include "ScriptApi/Quaternion.h"
#include "ScriptApi/ScriptApiModule.h"
#include "ScriptApi/YieldInstructions.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/VideoApi.h"

namespace Tour
{
namespace
{
// Does not clamp t; Flight::Place limits it to 0..1 before calling.
ZanthEngine::Vector3 Lerp(ZanthEngine::Vector3 a, ZanthEngine::Vector3 b, float t)
{
    return ZanthEngine::Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}
} // namespace

void TourDirector::Ctor() { seconds = 4.0f; }

void TourDirector::Start() { StartCoroutine(LoadNextLevel()); }

// Wraps round after the last level: with three levels, level 1 leads to 2 and level 2 back to 0.
void LoadNextLevel()
{
    const int32_t next = ZanthEngine::Application::get_loadedLevel() + 1;
    ZanthEngine::Application::LoadLevelAsync(nullptr, next < ZanthEngine::Application::get_levelCount() ? next : 0, false,
                                             true);
}

Script::Generator TourDirector::LoadNextLevel()
{
    co_yield ZanthEngine::WaitForSeconds::New(seconds);
    // The qualifier selects the free function. Without it the name would mean this member, and the
    // call would only make another generator.
    Tour::LoadNextLevel();
}

void Flight::Ctor() { seconds = 1.0f; }

// Puts the object at its starting pose before the first Update moves it.
void Flight::Start() { Place(0.0f); }

void Flight::Update() { Place(ZanthEngine::Time::get_timeSinceLevelLoad()); }

// Works out the pose from the elapsed time alone, not from the previous frame, so uneven frames
// add up no error. A duration of zero or less goes straight to the end pose.
void Flight::Place(float t)
{
    float s = seconds > 0.0f ? t / seconds : 1.0f;
    // The clamp holds the object at its end pose once the time has run out.
    s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    // Eases in and out unless steady is set: the ends stay at 0 and 1 and the middle at 0.5, while
    // 0.25 becomes 0.15625.
    if (!steady)
        s = s * s * (3.0f - 2.0f * s);
    ZanthEngine::Transform* transform = get_transform();
    transform->set_position(Lerp(from, to, s));
    // The angles are blended axis by axis before the conversion, so going from 0 to 360 makes a
    // full turn; a blend of the two rotations would see no difference between them.
    transform->set_rotation(ZanthEngine::Quaternion::Euler(Lerp(fromAngles, toAngles, s)));
}

void RayProbe::Ctor()
{
    marker = Script::NewString("RayMarker");
    distance = 100.0f;
}

void RayProbe::Update()
{
    // The lookup is repeated each frame until the marker exists, and its transform is then kept to
    // avoid searching again.
    if (m_Marker == nullptr)
    {
        ZanthEngine::GameObject* found = ZanthEngine::GameObject::Find(marker);
        m_Marker = found != nullptr ? found->get_transform() : nullptr;
        if (m_Marker == nullptr)
            return;
    }
    ZanthEngine::Transform* transform = get_transform();
    ZanthEngine::RaycastHit hit;
    const bool hits = ZanthEngine::Physics::Raycast(transform->get_position(), transform->get_forward(), hit, distance,
                                                    ZanthEngine::Physics::kDefaultRaycastLayers);
    // On a miss the marker is parked far below the scene's origin rather than disabled, so the
    // next hit needs only a new position.
    m_Marker->set_position(hits ? hit.get_point() : ZanthEngine::Vector3(0, -1000, 0));
}

// The destination is handed over once, so changing target after Start has no effect here.
void Seeker::Start()
{
    if (ZanthEngine::NavMeshAgent* agent = GetComponent<ZanthEngine::NavMeshAgent>())
        agent->SetDestination(target);
}

ZANTH_REGISTER(TourDirector)
{
    c.Name("Tour", "TourDirector").Parent<ZanthEngine::ScriptBehaviour>();
    ZANTH_FIELD(seconds);
    ZANTH_METHOD_AS(".ctor", &TourDirector::Ctor);
    ZANTH_METHOD(Start);
}

ZANTH_REGISTER(Flight)
{
    c.Name("Tour", "Flight").Parent<ZanthEngine::ScriptBehaviour>();
    ZANTH_FIELD(from);
    ZANTH_FIELD(to);
    ZANTH_FIELD(fromAngles);
    ZANTH_FIELD(toAngles);
    ZANTH_FIELD(seconds);
    ZANTH_FIELD(steady);
    ZANTH_METHOD_AS(".ctor", &Flight::Ctor);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
}

ZANTH_REGISTER(RayProbe)
{
    c.Name("Tour", "RayProbe").Parent<ZanthEngine::ScriptBehaviour>();
    ZANTH_FIELD(marker);
    ZANTH_FIELD(distance);
    ZANTH_PRIVATE_FIELD(m_Marker);
    ZANTH_METHOD_AS(".ctor", &RayProbe::Ctor);
    ZANTH_METHOD(Update);
}

ZANTH_REGISTER(Seeker)
{
    c.Name("Tour", "Seeker").Parent<ZanthEngine::ScriptBehaviour>();
    ZANTH_FIELD(target);
    ZANTH_METHOD(Start);
}

void Greeter::Ctor()
{
    trigger = Script::NewString("Wave");
    seconds = 2.0f;
}

// Nothing happens until an Animator is found. After that the trigger is fired once, while the
// look-at target is refreshed every frame so that a moving target is followed.
void Greeter::Update()
{
    if (m_Animator == nullptr)
    {
        m_Animator = GetComponent<ZanthEngine::Animator>();
        if (m_Animator == nullptr)
            return;
    }
    // The time condition stays true from here on, so m_Cued is what keeps the trigger from firing
    // again each frame.
    if (!m_Cued && ZanthEngine::Time::get_timeSinceLevelLoad() >= seconds)
    {
        m_Animator->SetTrigger(trigger);
        m_Cued = true;
    }
    // An unset name skips the search; a name that finds nothing is tried again next frame.
    if (m_Target == nullptr && lookAt != nullptr)
    {
        ZanthEngine::GameObject* found = ZanthEngine::GameObject::Find(lookAt);
        m_Target = found != nullptr ? found->get_transform() : nullptr;
    }
    if (m_Target != nullptr)
    {
        m_Animator->SetLookAtPosition(m_Target->get_position());
        m_Animator->SetLookAtWeight(1.0f, 0.3f, 1.0f, 0.0f, 0.5f);
    }
}

ZANTH_REGISTER(Greeter)
{
    c.Name("Tour", "Greeter").Parent<ZanthEngine::ScriptBehaviour>();
    ZANTH_FIELD(trigger);
    ZANTH_FIELD(seconds);
    ZANTH_FIELD(lookAt);
    ZANTH_PRIVATE_FIELD(m_Animator);
    ZANTH_PRIVATE_FIELD(m_Target);
    ZANTH_PRIVATE_FIELD(m_Cued);
    ZANTH_METHOD_AS(".ctor", &Greeter::Ctor);
    ZANTH_METHOD(Update);
}

// Passes the rendered image from source to destination through the chosen material.
void ColorFilter::OnRenderImage(ZanthEngine::RenderTexture* source, ZanthEngine::RenderTexture* destination)
{
    ZanthEngine::Graphics::Blit(source, destination, material);
}

ZANTH_REGISTER(ColorFilter)
{
    c.Name("Tour", "ColorFilter").Parent<ZanthEngine::ScriptBehaviour>();
    ZANTH_FIELD(material);
    ZANTH_METHOD(OnRenderImage);
}

void Handover::Ctor() { seconds = 2.0f; }

void Handover::Update()
{
    if (m_Done || ZanthEngine::Time::get_timeSinceLevelLoad() < seconds || next == nullptr)
        return;
    // Set before the lookups, so the handover gets a single attempt: a missing object or camera is
    // not searched for again.
    m_Done = true;
    ZanthEngine::GameObject* found = ZanthEngine::GameObject::Find(next);
    if (found == nullptr)
        return;
    auto* to = Script::Cast<ZanthEngine::Camera>(found->GetComponent(Script::TypeOf<ZanthEngine::Camera>()));
    auto* from = Script::Cast<ZanthEngine::Camera>(get_gameObject()->GetComponent(Script::TypeOf<ZanthEngine::Camera>()));
    // Both cameras must be present before either is changed, so a failed lookup leaves the current
    // view running.
    if (to == nullptr || from == nullptr)
        return;
    // The new camera is enabled before the old one is disabled, so there is no point between the
    // two calls with both off.
    to->set_enabled(true);
    from->set_enabled(false);
}

ZANTH_REGISTER(Handover)
{
    c.Name("Tour", "Handover").Parent<ZanthEngine::ScriptBehaviour>();
    ZANTH_FIELD(seconds);
    ZANTH_FIELD(next);
    ZANTH_PRIVATE_FIELD(m_Done);
    ZANTH_METHOD_AS(".ctor", &Handover::Ctor);
    ZANTH_METHOD(Update);
}

// The texture is started even if the object has no renderer; in that case it is simply not
// displayed.
void CameraScreen::Start()
{
    m_Camera = ZanthEngine::WebCamTexture::New();
    m_Camera->Play();
    auto* renderer = Script::Cast<ZanthEngine::Renderer>(get_gameObject()->GetComponent(Script::TypeOf<ZanthEngine::Renderer>()));
    if (renderer != nullptr)
        renderer->get_sharedMaterial()->set_mainTexture(m_Camera);
}

ZANTH_REGISTER(CameraScreen)
{
    c.Name("Tour", "CameraScreen").Parent<ZanthEngine::ScriptBehaviour>();
    ZANTH_PRIVATE_FIELD(m_Camera);
    ZANTH_METHOD(Start);
}

namespace
{
// Chosen in NetworkCube::Start. Alone, the frame count drives the steps; a host waits for the
// guest's word; a guest only follows and reports.
enum NetworkRole : int32_t
{
    kAlone = 0,
    kHost = 1,
    kGuest = 2,
};

// The step last shown on this side, or -1 before the first LateUpdate of a level. It is one value
// for the whole process, and a guest also uses the -1 to recognise its first pass.
int32_t gNetworkStepShown = -1;

const ZanthEngine::Color kCubeColours[] = {{1.0f, 0.55f, 0.15f}, {0.25f, 0.8f, 0.35f}, {0.3f, 0.45f, 1.0f}};

ZanthEngine::NetworkView* ViewOf(ZanthEngine::ScriptBehaviour* self)
{
    return Script::Cast<ZanthEngine::NetworkView>(self->GetComponent(Script::TypeOf<ZanthEngine::NetworkView>()));
}
} // namespace

int32_t NetworkStepShown() { return gNetworkStepShown; }

void NetworkCube::Ctor()
{
    steps = 12;
    framesPerStep = 10;
}

// Step 3, for example, is a quarter of the way round: position (1.6, 0.9, 1.0), turned by 90
// degrees. Neighbouring steps always differ in height, 0.4 against 0.9, which lets a guest notice
// each step by comparing poses.
ZanthEngine::Vector3 NetworkCube::PoseOf(int32_t step, ZanthEngine::Vector3& degrees)
{
    // Round a ring of twelve, hopping up on every other step and turning as it goes.
    const float angle = float(step % 12) * (3.14159265f / 6.0f);
    degrees = ZanthEngine::Vector3(0.0f, float(step) * 30.0f, 0.0f);
    return ZanthEngine::Vector3(1.6f * std::sin(angle), step % 2 == 1 ? 0.9f : 0.4f, 1.0f - 1.6f * std::cos(angle));
}

// Gives a new colour on every fourth step and -1, meaning no change, on the others: step 4 gives
// index 1, step 8 index 2 and step 12 index 0.
int32_t NetworkCube::ColourAt(int32_t step)
{
    return step > 0 && step % 4 == 0 ? (step / 4) % int32_t(std::size(kCubeColours)) : -1;
}

void NetworkCube::Start()
{
    // A server hosts the players it has when the level starts; a server without any plays alone.
    System::Array* players = ZanthEngine::Network::get_isServer() ? ZanthEngine::Network::get_connections() : nullptr;
    m_Role = players != nullptr && players->get_Length() > 0 ? kHost
                                                             : (ZanthEngine::Network::get_isClient() ? kGuest : kAlone);
    m_Step = 0;
    m_Frames = 0;
    // The value outlives the level, so it has to be reset or the last level's step would count as
    // already shown.
    gNetworkStepShown = -1;
    // Every side starts from the same pose; from there a guest's cube moves only by what arrives.
    Place(0);
    // Reads the pose back from the transform, so later exact comparisons are made against values
    // that went through the same storage.
    m_Seen = get_transform()->get_localPosition();
    m_SeenRotation = get_transform()->get_localRotation();
}

void NetworkCube::Place(int32_t step)
{
    ZanthEngine::Vector3 degrees;
    const ZanthEngine::Vector3 position = PoseOf(step, degrees);
    ZanthEngine::Transform* transform = get_transform();
    transform->set_localPosition(position);
    transform->set_localRotation(ZanthEngine::Quaternion::Euler(degrees));
}

// Shared by the solo run in Update and the host's run in Shown, so both produce the same sequence.
void NetworkCube::Take(int32_t step)
{
    m_Step = step;
    // The colour goes first: the pose follows on the same ordered channel, so a guest never draws a
    // pose with the colour of the step before.
    if (const int32_t colour = ColourAt(step); colour >= 0)
    {
        if (ZanthEngine::NetworkView* view = ViewOf(this))
            view->RPC("SetColour", ZanthEngine::RPCMode::All, colour);
    }
    Place(step);
}

void NetworkCube::Update()
{
    if (m_Role != kAlone)
        return;
    const int32_t frame = m_Frames++;
    // With 12 steps of 10 frames, frames 10, 20 and so on up to 110 take steps 1 to 11, and frame
    // 120 loads the next level. The equality test matches one frame only, so updates that run
    // while the level loads do not ask for it again.
    if (frame > 0 && frame % framesPerStep == 0 && frame / framesPerStep < steps)
        Take(frame / framesPerStep);
    else if (frame == steps * framesPerStep)
        Tour::LoadNextLevel();
}

void NetworkCube::LateUpdate()
{
    // The host and a solo player draw their own step, so there is nothing to detect or report.
    if (m_Role != kGuest)
    {
        gNetworkStepShown = m_Step;
        return;
    }
    // After the network's work of the frame: a pose that changed is the host's next step, drawn in this
    // frame; the host hears of it only now, so the step after cannot arrive before the drawing.
    ZanthEngine::Transform* transform = get_transform();
    const ZanthEngine::Vector3 position = transform->get_localPosition();
    const ZanthEngine::Quaternion rotation = transform->get_localRotation();
    const bool moved = position.x != m_Seen.x || position.y != m_Seen.y || position.z != m_Seen.z ||
                       rotation.x != m_SeenRotation.x || rotation.y != m_SeenRotation.y || rotation.z != m_SeenRotation.z ||
                       rotation.w != m_SeenRotation.w;
    // The first pass gets past this test even though nothing has moved, because the shown step is
    // still -1; that is how the guest reports step 0 and gets the host started.
    if (gNetworkStepShown >= 0 && !moved)
    {
        // Said again now and then: the host may not have had its level loaded when the word came.
        if (++m_Frames % 30 == 0)
            if (ZanthEngine::NetworkView* view = ViewOf(this))
                view->RPC("Shown", ZanthEngine::RPCMode::Server, m_Step);
        return;
    }
    // The first pass reports the starting pose as step 0. After that each changed pose counts as
    // one step, since only the pose arrives and not its number.
    if (gNetworkStepShown >= 0)
        ++m_Step;
    m_Seen = position;
    m_SeenRotation = rotation;
    m_Frames = 0;
    gNetworkStepShown = m_Step;
    if (ZanthEngine::NetworkView* view = ViewOf(this))
        view->RPC("Shown", ZanthEngine::RPCMode::Server, m_Step);
    // With 12 steps the last is number 11, and 11 + 1 reaches the limit. Its Shown call has
    // already been made above, before the connection is closed.
    if (m_Step + 1 >= steps)
    {
        // The game is over for this guest: it leaves, and moves on with the next frame.
        m_Role = kAlone;
        // This count makes the next Update, now running as alone, fall into the branch that loads
        // the next level rather than take another step.
        m_Frames = steps * framesPerStep;
        ZanthEngine::Network::Disconnect();
    }
}

void NetworkCube::SetColour(int32_t colour)
{
    // The index arrives in a message, so it is checked before it is used on the colour table.
    if (colour < 0 || colour >= int32_t(std::size(kCubeColours)))
        return;
    auto* renderer = Script::Cast<ZanthEngine::Renderer>(get_gameObject()->GetComponent(Script::TypeOf<ZanthEngine::Renderer>()));
    if (renderer != nullptr)
        renderer->get_material()->SetColor(ZanthEngine::Shader::PropertyToID(Script::NewString("_Color")), kCubeColours[colour]);
}

void NetworkCube::OnPlayerDisconnected(ZanthEngine::NetworkPlayer)
{
    // The guest left before the end: the show is over.
    if (m_Role == kHost)
        Tour::LoadNextLevel();
}

void NetworkCube::Shown(int32_t step)
{
    // Only the host steps, and only on the guest's word for the step it took last.
    if (m_Role != kHost || step != m_Step)
        return;
    if (step + 1 < steps)
        Take(step + 1);
    else
        Tour::LoadNextLevel();
}

ZANTH_REGISTER(NetworkCube)
{
    c.Name("Tour", "NetworkCube").Parent<ZanthEngine::ScriptBehaviour>();
    ZANTH_FIELD(steps);
    ZANTH_FIELD(framesPerStep);
    ZANTH_PRIVATE_FIELD(m_Role);
    ZANTH_PRIVATE_FIELD(m_Step);
    ZANTH_PRIVATE_FIELD(m_Frames);
    ZANTH_PRIVATE_FIELD(m_Seen);
    ZANTH_PRIVATE_FIELD(m_SeenRotation);
    ZANTH_METHOD_AS(".ctor", &NetworkCube::Ctor);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(LateUpdate);
    ZANTH_METHOD(OnPlayerDisconnected);
    // The RPC calls above name these two methods as strings, so renaming either one means changing
    // its callers too.
    ZANTH_METHOD(SetColour).Attribute(Script::New<ZanthEngine::RPC>());
    ZANTH_METHOD(Shown).Attribute(Script::New<ZanthEngine::RPC>());
}

void RegisterTourClasses()
{
    static bool registered = false;
    // The flag is set only once the engine's image exists, so an early call can be repeated, while
    // later calls do not create a second image.
    if (registered || GetScriptApiImage() == nullptr)
        return;
    registered = true;
    Script::Image* image = Script::CreateImage(kImageName);
    // A new behaviour needs a line in this list as well as its own ZANTH_REGISTER block.
    Script::RegisterClass<TourDirector>(image);
    Script::RegisterClass<Flight>(image);
    Script::RegisterClass<RayProbe>(image);
    Script::RegisterClass<Seeker>(image);
    Script::RegisterClass<Greeter>(image);
    Script::RegisterClass<ColorFilter>(image);
    Script::RegisterClass<Handover>(image);
    Script::RegisterClass<CameraScreen>(image);
    Script::RegisterClass<NetworkCube>(image);
}
} // namespace Tour
