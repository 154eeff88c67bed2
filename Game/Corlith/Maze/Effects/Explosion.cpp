/*
 * Throws a burst of fragments from a point and moves each one until it has shrunk away.
 * MakeAnExplosion reads the settings and has Fragment::Spawn make one object per fragment, leaving
 * the choices in the fragment's State. Start then picks a sprite and draws the random speeds, and
 * Update runs FragmentMotion::Advance and writes the outcome to the transform. Spawn must fill the
 * State before Start reads it, and OnDestroy frees it.
 */
#include "Game/Corlith/Maze/Effects/Explosion.h"

#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/Useful.h"
#include "Foundation/Logging/LogAssert.h"
#include <bit>
#include <cmath>
#include <cstdint>
#include <new>

#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Quaternion.h"
#include "ScriptApi/RenderingApi.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

FragmentMotion::Step FragmentMotion::Advance(float f, float (*random)(float, float))
{
    verticalSpeed += f * gravity;
    if (height + verticalSpeed <= 0)
    {
        xSpeed /= 1.5f;
        ySpeed /= 1.5f;
        // A landing faster than 0.2 bounces with half its speed and a new spin: -0.28 becomes
        // 0.14. A slower one, such as -0.15, ends the fall, so bounces do not go on at ever
        // smaller heights.
        if (verticalSpeed < -0.2f)
        {
            verticalSpeed = -0.5f * verticalSpeed;
            rotateSpeed = random(-20.0f, 20.0f);
        }
        else
        {
            height = 0;
            verticalSpeed = 0;
            rotateSpeed /= 10.0f * f;
        }
    }
    height += verticalSpeed;
    // Travel along the floor also drives depth, ten times over, while the bounce shows in dy
    // alone. With f 1, ySpeed 0.05 and verticalSpeed 0.1, dy is 0.15 and dz 0.5.
    const Step step{f * xSpeed, f * (ySpeed + verticalSpeed), f * ySpeed * 10.0f, f * rotateSpeed};
    // The shrink gathers pace: with f 1 and decay 1, a scale of 1 loses 0.001 in a frame and a
    // scale of 0.5 loses 0.076. The 1.01 in Shrink lets a scale of exactly 1 begin to fall.
    scaleX = Shrink(scaleX, f, decay);
    scaleY = Shrink(scaleY, f, decay);
    return step;
}

bool ExplosionSettings::Read(const GSDict* data)
{
    if (data == nullptr)
        return true;
    if (const GSValue* v = data->Find("fragmentCount"))
        count = Useful::ObjectToInt(*v);
    if (const GSValue* v = data->Find("power"))
        power = Useful::ObjectToFloat(*v);
    if (const GSValue* v = data->Find("lifetime"))
        lifetime = Useful::ObjectToFloat(*v);
    if (const GSValue* v = data->Find("fragments"))
    {
        if (!v->IsList())
        {
            ZANTH_LOG_ERROR("An explosion's fragments are not a list of sprite names.");
            return false;
        }
        // Set even for an empty list, so Start then looks for no default sprites.
        hasFragments = true;
        for (const GSValue& name : *v->AsList().list)
            fragments.push_back(name.IsString() ? name.AsString() : std::string());
    }
    return true;
}

float Explosion::FragmentDepth(const Maze& maze, float x, float y)
{
    float z = maze.PosToZ(Vector2f(x, y)) - 26.0f;
    if (GetIMazeHost().BuildModeRunning())
        z -= 20.0f;
    return z;
}

void Explosion::MakeAnExplosion(const Vector2f& position, const DictPtr& explosionData, Maze& maze)
{
    ExplosionSettings settings;
    if (!settings.Read(explosionData.get()))
        return;
    const float x = position.x;
    const float y = position.y - 0.3f;
    const float z = FragmentDepth(maze, x, y);
    for (int32_t i = 0; i < settings.count; ++i)
        Fragment::Spawn(ZE::Vector3(x, y, z), &maze, settings.hasFragments ? &settings.fragments : nullptr, settings.power,
                        settings.lifetime);
}

Fragment* Fragment::Spawn(const ZE::Vector3& at, Maze* maze, const std::vector<std::string>* fragments, float power,
                          float lifetime)
{
    ZE::GameObject* gameObject = ZE::GameObject::New("Fragment");
    gameObject->get_transform()->set_position(at);
    Fragment* fragment = gameObject->AddComponent<Fragment>();
    fragment->state = new State();
    fragment->state->maze = maze;
    // A null list leaves hasFragments false, which tells Start to use the theme's default sprites.
    if (fragments != nullptr)
    {
        fragment->state->hasFragments = true;
        fragment->state->fragments = *fragments;
    }
    fragment->state->power = power;
    fragment->state->lifetime = lifetime;
    return fragment;
}

namespace
{
float EngineRandom(float min, float max) { return ZE::Random::Range(min, max); }
} // namespace

void Fragment::Ctor()
{
    // Runs the member initialisers in place: Start sets neither gravity (-0.02) nor the scales
    // (1), and a scale below 0.1 would count as done.
    new (&motion) FragmentMotion();
    angle = 0;
    ownTransform = nullptr;
    x = y = z = 0;
}

void Fragment::Start()
{
    if (state == nullptr)
        state = new State();
    ownTransform = get_transform();
    ZE::SpriteRenderer* renderer = get_gameObject()->AddComponent<ZE::SpriteRenderer>();
    if (!state->hasFragments)
    {
        DictPtr path = Data::GetPathData();
        const GSValue* defaults = path ? path->Find("defaultFragments") : nullptr;
        const GSValue* list = defaults && defaults->IsDict() ? defaults->AsDict().dict->Find("fragments") : nullptr;
        if (list != nullptr && list->IsList())
            for (const GSValue& name : *list->AsList().list)
                state->fragments.push_back(name.IsString() ? name.AsString() : std::string());
        state->hasFragments = true;
    }
    if (state->fragments.empty())
        ZANTH_LOG_ERROR("An explosion fragment has no sprites to choose from (nor the theme's defaultFragments).");
    else
        renderer->set_sprite(SpriteStore::GetSprite(
            state->fragments[std::size_t(ZE::Random::Range(0, int32_t(state->fragments.size())))].c_str()));
    FragmentMotion& m = motion;
    const float power = state->power;
    const float lifetime = state->lifetime;
    m.height = 0;
    m.verticalSpeed = ZE::Random::Range(0.1f, 0.3f);
    m.xSpeed = ZE::Random::Range(-power, power);
    m.ySpeed = ZE::Random::Range(-power, power);
    // A longer lifetime means a slower shrink: 1 gives a decay between 1 and 2, while 2 gives one
    // between 0.5 and 1.
    m.decay = ZE::Random::Range(1.0f / lifetime, 2.0f / lifetime);
    m.rotateSpeed = ZE::Random::Range(-30.0f, 30.0f);
    const float dy = ZE::Random::Range(-0.5f, 0.5f);
    const float dx = ZE::Random::Range(-0.5f, 0.5f);
    // Depth follows the vertical scatter by the same factor of ten as in Advance: a dy of 0.3 adds
    // 3 to z.
    ownTransform->Translate(ZE::Vector3(dx, dy, 10.0f * dy), ZE::kSpaceWorld);
    // Read back so that Update's comparisons start from what the transform really holds.
    const ZE::Vector3 at = ownTransform->get_position();
    x = at.x;
    y = at.y;
    z = at.z;
}

void Fragment::Update()
{
    if (state == nullptr)
        return;
    const float f = ZE::Time::get_deltaTime() * 60.0f;
    const float scaleX = motion.scaleX, scaleY = motion.scaleY;
    const FragmentMotion::Step step = motion.Advance(f, &EngineRandom);
    // A settled fragment mostly stands still: only what changed is written, in one write.
    ZE::Transform* transform = ownTransform;
    int32_t parts = 0;
    const ZE::Vector3 move(step.dx, step.dy, step.dz);
    // The sums the translation makes: a settled fragment's steps shrink below what its position can show.
    const float nx = x + step.dx, ny = y + step.dy, nz = z + step.dz;
    // Compares bits, so 0 and -0 count as different. Near x = 100 neighbouring floats lie about
    // 0.0000076 apart, so a step of 0.000001 leaves the sum as it was and causes no write.
    auto same = [](float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); };
    if (!same(nx, x) || !same(ny, y) || !same(nz, z))
    {
        parts |= ZE::Transform::kPoseTranslation;
        x = nx;
        y = ny;
        z = nz;
    }
    ZE::Quaternion rotation(0, 0, 0, 1);
    if (step.spin != 0)
    {
        // Only ever turned about z (from no rotation): the angle is kept here.
        angle += step.spin;
        // Half the angle, turned from degrees to radians, as a quaternion needs: 90 degrees gives
        // 0.785 and a rotation of (0, 0, 0.707, 0.707).
        const float half = angle * 3.14159265358979f / 360.0f;
        rotation = ZE::Quaternion(0, 0, std::sin(half), std::cos(half));
        parts |= ZE::Transform::kPoseRotation;
    }
    const ZE::Vector3 scale(motion.scaleX, motion.scaleY, 1);
    if (motion.scaleX != scaleX || motion.scaleY != scaleY)
        parts |= ZE::Transform::kPoseLocalScale;
    if (parts != 0)
        transform->SetPositionRotationAndLocalScale(move, rotation, scale, parts);
    if (motion.Done())
        ZE::Object::Destroy(get_gameObject());
}

void Fragment::OnDestroy()
{
    delete state;
    state = nullptr;
}

ZANTH_REGISTER(Fragment)
{
    c.Name("Corlith", "Fragment").Parent<ZE::ScriptBehaviour>();
    // Of the fields only this one is registered; the state is native memory that OnDestroy must
    // free.
    ZANTH_PRIVATE_FIELD(ownTransform);
    ZANTH_METHOD_AS(".ctor", &Fragment::Ctor);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(OnDestroy);
}
} // namespace Corlith
