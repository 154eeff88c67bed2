/*
 * Covers the main camera's view with one randomly picked theme picture and strews drifting
 * floaters over it. Background::Start reads the theme entry through helpers that throw a string
 * naming what is unusable; one handler logs it, and whatever was built before the throw stays.
 * Floaters are children of the background, so they move and scale with it as Background::Update
 * follows the camera and refits the picture. BackgroundFloater::Start measures the parent's
 * renderer for its wrap limits, so that renderer has to be added before the floaters start.
 */
#include "Game/Corlith/Maze/Effects/Background.h"

#include "Game/Corlith/Maze/Effects/Explosion.h"
#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/Useful.h"
#include "Foundation/Logging/LogAssert.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/InputApi.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextureApi.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

namespace
{
// Throws the key itself, which ends up in the handler's log line. The returned reference points
// into the dictionary and is good only while that lives.
const GSValue& Required(const GSDict& dict, std::string_view key)
{
    const GSValue* value = dict.Find(key);
    if (value == nullptr)
        throw std::string(key);
    return *value;
}

// An element that is not a string becomes an empty name instead of being dropped, so positions in
// the result match those in the data.
std::vector<std::string> Names(const GSValue& list)
{
    if (!list.IsList())
        throw std::string("a list of sprite names");
    std::vector<std::string> names;
    for (const GSValue& name : *list.AsList().list)
        names.push_back(name.IsString() ? name.AsString() : std::string());
    return names;
}

float Num(const GSDict& d, std::string_view key) { return Useful::ObjectToFloat(Required(d, key)); }
} // namespace

// The two axes are scaled separately, so the picture's proportions are not kept. With an
// orthographic size of 5 on a 1600 x 800 screen the view is 20 x 10 units, and a 5 x 4 picture
// gets the scale (4, 2.5).
void Background::FitToView()
{
    ZE::Camera* camera = ZE::Camera::get_main();
    if (camera == nullptr || !ZE::Object::op_Implicit(camera))
    {
        ZANTH_LOG_ERROR("The background has no main camera to fill.");
        return;
    }
    // No screen yet (a headless start): nothing to fit.
    if (ZE::Screen::get_height() <= 0)
        return;
    const float h = 2.0f * camera->get_orthographicSize();
    const float w = h * float(ZE::Screen::get_width()) / float(ZE::Screen::get_height());
    ZE::Transform* transform = get_transform();
    const ZE::Vector3 scale = transform->get_localScale();
    // A size of 0 leaves the scale alone instead of dividing by it.
    if (width > 0 && height > 0)
        transform->set_localScale(ZE::Vector3(w / width, h / height, scale.z));
}

void Background::Start()
{
    DictPtr entry = Data::GetCurrentThemeBackgroundData();
    try
    {
        if (!entry)
            throw std::string("the theme's background entry");
        const std::vector<std::string> pictures = Names(Required(*entry, "sprites"));
        if (pictures.empty())
            throw std::string("a background picture");
        // The integer Range excludes its upper bound, so size() can be passed without running past
        // the last picture.
        ZE::Sprite* sprite = SpriteStore::GetSprite(pictures[std::size_t(ZE::Random::Range(0, int32_t(pictures.size())))].c_str());
        if (sprite != nullptr)
        {
            const ZE::Vector3 size = sprite->get_bounds().get_size();
            width = size.x;
            height = size.y;
        }
        // Fitted before the renderer comes: the engine's sprite renderer keeps the bounds it first had.
        FitToView();
        auto* renderer = get_gameObject()->AddComponent<ZE::SpriteRenderer>();
        renderer->set_sprite(sprite);
        const GSValue& floaters = Required(*entry, "floaters");
        if (!floaters.IsDict())
            throw std::string("the floaters dictionary");
        // A kind with an unusable entry ends the whole loop; floaters of the kinds handled before
        // it remain.
        for (const auto& [kind, value] : *floaters.AsDict().dict)
        {
            if (!value.IsDict())
                throw kind;
            const GSDict& k = *value.AsDict().dict;
            const std::vector<std::string> frames = Names(Required(k, "sprites"));
            // The + 1 makes maxCount itself reachable: 2 and 4 give 2, 3 or 4 floaters.
            const int32_t n = ZE::Random::Range(Useful::ObjectToInt(Required(k, "minCount")),
                                                Useful::ObjectToInt(Required(k, "maxCount")) + 1);
            for (int32_t i = 0; i < n; ++i)
            {
                ZE::GameObject* gameObject = ZE::GameObject::New("BackgroundFloater");
                auto* floater = gameObject->AddComponent<BackgroundFloater>();
                floater->parent = this;
                // Every floater owns its copy and deletes it in OnDestroy; a shared vector would
                // be deleted more than once.
                floater->frames = new std::vector<std::string>(frames);
                gameObject->get_transform()->SetParent(get_transform(), false);
                floater->scale = ZE::Random::Range(Num(k, "minScale"), Num(k, "maxScale"));
                floater->alpha = ZE::Random::Range(Num(k, "minAlpha"), Num(k, "maxAlpha"));
                // Drawn once and used for both axes, so the direction holds whatever the speed:
                // direction (1, 0.5) at speed 0.02 gives (0.02, 0.01).
                const float speed = ZE::Random::Range(Num(k, "minSpeed"), Num(k, "maxSpeed"));
                floater->velocity = ZE::Vector2(Num(k, "directionX") * speed, Num(k, "directionY") * speed);
            }
        }
    }
    catch (const std::string& missing)
    {
        ZANTH_LOG_ERROR("The theme's background lacks %s.", missing.c_str());
    }
}

void Background::Update()
{
    ZE::Camera* camera = ZE::Camera::get_main();
    if (camera != nullptr && ZE::Object::op_Implicit(camera))
    {
        const ZE::Vector3 at = camera->get_transform()->get_position();
        ZE::Transform* transform = get_transform();
        // Only x and y follow the camera; the background keeps its own depth.
        transform->set_position(ZE::Vector3(at.x, at.y, transform->get_position().z));
    }
    // Refitting every frame picks up a changed screen size or camera zoom.
    FitToView();
}

void BackgroundFloater::Start()
{
    // The frame animation draws through the object's renderer.
    get_gameObject()->AddComponent<ZE::SpriteRenderer>();
    auto* animation = get_gameObject()->AddComponent<SpriteAnimation>();
    animation->SetAnimation(frames ? *frames : std::vector<std::string>(), false);
    ZE::Transform* transform = get_transform();
    const ZE::Vector3 local = transform->get_localScale();
    // Multiplies the scale the object already has, so this must run once only.
    transform->set_localScale(ZE::Vector3(local.x * scale, local.y * scale, 1));
    if (animation->spriteRenderer != nullptr)
        animation->spriteRenderer->set_color(ZE::Color(1, 1, 1, alpha));
    // These stay 0 without a parent or its renderer, and the floater then starts at its local
    // origin.
    halfParentWidth = halfParentHeight = 0;
    if (parent != nullptr && ZE::Object::op_Implicit(parent))
    {
        ZE::Transform* parentTransform = parent->get_transform();
        auto* parentRenderer = parent->get_gameObject()->GetComponent<ZE::SpriteRenderer>();
        if (parentRenderer != nullptr)
        {
            const ZE::Vector3 max = parentRenderer->get_bounds().get_max();
            const ZE::Vector3 at = parentTransform->get_position();
            const ZE::Vector3 s = parentTransform->get_localScale();
            // Bounds are in world units but floaters are placed in the parent's local ones, hence
            // the division. A right edge at 10, a centre at 0 and a scale of 4 give 2.5.
            halfParentWidth = (max.x - at.x) / s.x;
            halfParentHeight = (max.y - at.y) / s.y;
        }
    }
    transform->set_localPosition(ZE::Vector3(ZE::Random::Range(-halfParentWidth, halfParentWidth),
                                             ZE::Random::Range(-halfParentHeight, halfParentHeight), -100));
    halfWidth = halfHeight = 0;
    if (animation->spriteRenderer != nullptr)
    {
        const ZE::Vector3 max = animation->spriteRenderer->get_bounds().get_max();
        const ZE::Vector3 at = transform->get_position();
        const ZE::Vector3 s = transform->get_localScale();
        halfWidth = (max.x - at.x) * s.x;
        halfHeight = (max.y - at.y) * s.y;
    }
}

void BackgroundFloater::Update()
{
    // Velocity is in units per sixtieth of a second: f is 1 at 60 frames a second and 2 at 30, so
    // the drift covers the same distance either way.
    const float f = ZE::Time::get_deltaTime() * 60.0f;
    ZE::Transform* transform = get_transform();
    transform->Translate(ZE::Vector3(velocity.x * f, velocity.y * f, 0), ZE::kSpaceSelf);
    ZE::Vector3 local = transform->get_localPosition();
    bool wrapped = false;
    // With half widths of 2.5 and 0.5, a floater past 3 reappears at -3.
    if (local.x > halfParentWidth + halfWidth)
    {
        local.x = -halfParentWidth - halfWidth;
        wrapped = true;
    }
    if (local.y > halfParentHeight + halfHeight)
    {
        local.y = -halfParentHeight - halfHeight;
        wrapped = true;
    }
    // Translate has already moved the object, so the position is written back only after a jump.
    if (wrapped)
        transform->set_localPosition(local);
}

void BackgroundFloater::OnDestroy()
{
    delete frames;
    frames = nullptr;
}

ZANTH_REGISTER(Background)
{
    c.Name("Corlith", "Background").Parent<ZE::ScriptBehaviour>();
    ZANTH_PRIVATE_FIELD(width);
    ZANTH_PRIVATE_FIELD(height);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
}

// The frames and the half sizes are not registered; they are native working state.
ZANTH_REGISTER(BackgroundFloater)
{
    c.Name("Corlith", "BackgroundFloater").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(scale);
    ZANTH_FIELD(alpha);
    ZANTH_FIELD(velocity);
    ZANTH_FIELD(parent);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(OnDestroy);
}

void RegisterEffectClasses(Script::Image* image)
{
    Script::RegisterClass<Fragment>(image);
    Script::RegisterClass<Background>(image);
    Script::RegisterClass<BackgroundFloater>(image);
}
} // namespace Corlith
