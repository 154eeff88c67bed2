#include "Game/Tour/TourBehaviours.h"

#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/AnimationApi.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/NavigationBindings.h"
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
ZanthEngine::Vector3 Lerp(ZanthEngine::Vector3 a, ZanthEngine::Vector3 b, float t)
{
    return ZanthEngine::Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}
} // namespace

void TourDirector::Ctor() { seconds = 4.0f; }

void TourDirector::Start() { StartCoroutine(LoadNextLevel()); }

Script::Generator TourDirector::LoadNextLevel()
{
    co_yield ZanthEngine::WaitForSeconds::New(seconds);
    const int32_t next = ZanthEngine::Application::get_loadedLevel() + 1;
    ZanthEngine::Application::LoadLevelAsync(nullptr, next < ZanthEngine::Application::get_levelCount() ? next : 0, false,
                                             true);
}

void Flight::Ctor() { seconds = 1.0f; }

void Flight::Start() { Place(0.0f); }

void Flight::Update() { Place(ZanthEngine::Time::get_timeSinceLevelLoad()); }

void Flight::Place(float t)
{
    float s = seconds > 0.0f ? t / seconds : 1.0f;
    s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    if (!steady)
        s = s * s * (3.0f - 2.0f * s);
    ZanthEngine::Transform* transform = get_transform();
    transform->set_position(Lerp(from, to, s));
    transform->set_rotation(ZanthEngine::Quaternion::Euler(Lerp(fromAngles, toAngles, s)));
}

void RayProbe::Ctor()
{
    marker = Script::NewString("RayMarker");
    distance = 100.0f;
}

void RayProbe::Update()
{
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
    m_Marker->set_position(hits ? hit.get_point() : ZanthEngine::Vector3(0, -1000, 0));
}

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

void Greeter::Update()
{
    if (m_Animator == nullptr)
    {
        m_Animator = GetComponent<ZanthEngine::Animator>();
        if (m_Animator == nullptr)
            return;
    }
    if (!m_Cued && ZanthEngine::Time::get_timeSinceLevelLoad() >= seconds)
    {
        m_Animator->SetTrigger(trigger);
        m_Cued = true;
    }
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
    m_Done = true;
    ZanthEngine::GameObject* found = ZanthEngine::GameObject::Find(next);
    if (found == nullptr)
        return;
    auto* to = Script::Cast<ZanthEngine::Camera>(found->GetComponent(Script::TypeOf<ZanthEngine::Camera>()));
    auto* from = Script::Cast<ZanthEngine::Camera>(get_gameObject()->GetComponent(Script::TypeOf<ZanthEngine::Camera>()));
    if (to == nullptr || from == nullptr)
        return;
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

void RegisterTourClasses()
{
    static bool registered = false;
    if (registered || GetScriptApiImage() == nullptr)
        return;
    registered = true;
    Script::Image* image = Script::CreateImage(kImageName);
    Script::RegisterClass<TourDirector>(image);
    Script::RegisterClass<Flight>(image);
    Script::RegisterClass<RayProbe>(image);
    Script::RegisterClass<Seeker>(image);
    Script::RegisterClass<Greeter>(image);
    Script::RegisterClass<ColorFilter>(image);
    Script::RegisterClass<Handover>(image);
    Script::RegisterClass<CameraScreen>(image);
}
} // namespace Tour
