/*
 * Throws a burst of sprite fragments across the UI. MakeAnExplosion creates a carrier object
 * holding the place, the settings and the parent; its Start spawns the UIFragment objects and then
 * destroys the carrier. Each fragment picks a random sprite and random speeds in its own Start,
 * then flies, spins and shrinks in Update until it is small enough to destroy itself.
 */
#include "Game/Corlith/Services/UIExplosion.h"

#include "Game/Corlith/Maze/Effects/Explosion.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/Useful.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Geometry.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UIApi.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

void UIExplosion::MakeAnExplosion(ZE::Vector2 position, const DictPtr& data, ZE::Transform* parentTransform)
{
    ZE::GameObject* object = ZE::GameObject::New("UIExplosion");
    // the fields are set before its Start, which does the work
    UIExplosion* explosion = object->AddComponent<UIExplosion>();
    explosion->x = position.x;
    explosion->y = position.y;
    // The caller's reference may be gone by the time Start runs, so the explosion keeps its own
    // heap copy, which OnDestroy deletes.
    explosion->explosionData = data ? new DictPtr(data) : nullptr;
    explosion->parent = parentTransform;
}

void UIExplosion::Start()
{
    const GSDict* data = explosionData != nullptr ? explosionData->get() : nullptr;
    ExplosionSettings settings;
    settings.Read(data);
    float sizeMultiplier = 1.0f;
    if (data != nullptr)
        if (const GSValue* v = data->Find("sizeMultiplier"))
            sizeMultiplier = Useful::ObjectToFloat(*v);
    if (data != nullptr && settings.count < 1)
    {
        ZE::Object::Destroy(get_gameObject());
        return;
    }
    for (int32_t i = 0; i < settings.count; ++i)
    {
        ZE::GameObject* object = ZE::GameObject::New("UIFragment");
        // UIFragment casts its transform to a RectTransform in Start and Update, so the object
        // needs one from the beginning.
        object->AddComponent<ZE::RectTransform>();
        UIFragment* fragment = object->AddComponent<UIFragment>();
        // Null and empty differ: null makes the fragment fall back on the theme's
        // defaultFragments, while a list that is given but empty is kept and ends in the logged
        // error. Each fragment gets its own copy because each deletes its list.
        fragment->fragments = settings.hasFragments ? new std::vector<std::string>(settings.fragments) : nullptr;
        fragment->power = settings.power;
        fragment->lifetime = settings.lifetime;
        fragment->sizeMultiplier = sizeMultiplier;
        object->get_transform()->SetParent(parent, false);
        object->get_transform()->set_position(ZE::Vector3(x, y, -1));
    }
    // The fragments hang from parent, not from this object, so they outlive it.
    ZE::Object::Destroy(get_gameObject());
}

void UIExplosion::OnDestroy()
{
    // Deleting null does nothing, so an explosion made without data needs no test.
    delete explosionData;
    explosionData = nullptr;
}

// UIExplosion::Start replaces power, lifetime and sizeMultiplier; gravity keeps the value given
// here.
void UIFragment::Ctor()
{
    gravity = -0.001f;
    power = 0.09f;
    lifetime = 1.0f;
    sizeMultiplier = 1.0f;
}

void UIFragment::Start()
{
    get_gameObject()->AddComponent<ZE::CanvasRenderer>();
    image = get_gameObject()->AddComponent<ZE::UI::Image>();
    if (fragments == nullptr)
    {
        fragments = new std::vector<std::string>();
        DictPtr path = Data::GetPathData();
        const GSValue* defaults = path ? path->Find("defaultFragments") : nullptr;
        const GSValue* list = defaults && defaults->IsDict() ? defaults->AsDict().dict->Find("fragments") : nullptr;
        // An entry that is not a string is kept as an empty name, so it still takes a share of the
        // random picks.
        if (list != nullptr && list->IsList())
            for (const GSValue& name : *list->AsList().list)
                fragments->push_back(name.IsString() ? name.AsString() : std::string());
    }
    // Without this test the pick below would index an empty vector. A fragment with no names still
    // flies and shrinks, only without a sprite.
    if (fragments->empty())
        ZANTH_LOG_ERROR("A panel's explosion fragment has no sprites to choose from (nor the theme's defaultFragments).");
    else
    {
        // The upper bound is the list's size, so the integer Range must exclude it: with three
        // names the index runs from 0 to 2.
        ZE::Sprite* sprite =
            SpriteStore::GetSprite((*fragments)[std::size_t(ZE::Random::Range(0, int32_t(fragments->size())))].c_str());
        image->set_sprite(sprite);
        if (sprite != nullptr)
        {
            // A 40 by 20 sprite with a sizeMultiplier of 1.5 is laid out at 60 by 30.
            const ZE::Rect rect = sprite->get_rect();
            Script::As<ZE::RectTransform>(get_transform())
                ->set_sizeDelta(ZE::Vector2(rect.get_width() * sizeMultiplier, rect.get_height() * sizeMultiplier));
        }
    }
    height = 0;
    // power scales all three speeds: at 0.09, verticalSpeed starts between 0 and 0.018, xSpeed
    // within 0.09 either way and ySpeed within 0.063.
    verticalSpeed = ZE::Random::Range(0.0f, 0.2f * power);
    xSpeed = ZE::Random::Range(-power, power);
    ySpeed = ZE::Random::Range(-0.7f * power, 0.7f * power);
    // A lifetime of 2 gives a decay between 0.5 and 1; a longer lifetime lowers both ends.
    decay = ZE::Random::Range(1.0f / lifetime, 2.0f / lifetime);
    rotateSpeed = ZE::Random::Range(-10.0f, 10.0f);
    const float dy = ZE::Random::Range(-0.5f, 0.5f);
    const float dx = ZE::Random::Range(-0.5f, 0.5f);
    get_transform()->Translate(ZE::Vector3(dx, dy, -1), ZE::kSpaceWorld);
}

void UIFragment::Update()
{
    // Time in sixtieths of a second: f is 1 at 60 frames a second and 2 at 30.
    const float f = ZE::Time::get_deltaTime() * 60.0f;
    verticalSpeed += f * gravity;
    // no bounce and no rest: below the floor it only slows sideways
    if (height + verticalSpeed <= 0)
    {
        xSpeed /= 1.5f;
        ySpeed /= 1.5f;
    }
    // height is not drawn; it only feeds the floor test above, while the picture moves by the
    // speeds themselves.
    height += verticalSpeed;
    auto* rect = Script::As<ZE::RectTransform>(get_transform());
    ZE::Vector2 at = rect->get_anchoredPosition();
    // An xSpeed of 0.09 moves the fragment 9 units in a sixtieth of a second.
    at.x += 100 * f * xSpeed;
    at.y += 100 * f * (ySpeed + verticalSpeed);
    rect->set_anchoredPosition(at);
    get_transform()->Rotate(0, 0, f * rotateSpeed);
    // The new scale is worked out from the current one, so the shrinking builds up from frame to
    // frame; z is left as it is.
    const ZE::Vector3 scale = get_transform()->get_localScale();
    const float sx = FragmentMotion::Shrink(scale.x, f, decay);
    const float sy = FragmentMotion::Shrink(scale.y, f, decay);
    get_transform()->set_localScale(ZE::Vector3(sx, sy, scale.z));
    // Only the x scale decides the end.
    if (sx < 0.1f)
        ZE::Object::Destroy(get_gameObject());
}

void UIFragment::OnDestroy()
{
    // Frees the list whether UIExplosion copied it in or Start built it from the theme.
    delete fragments;
    fragments = nullptr;
}

ZANTH_REGISTER(UIExplosion)
{
    c.Name("Corlith", "UIExplosion").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(x);
    ZANTH_FIELD(y);
    ZANTH_FIELD(parent);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(OnDestroy);
}
// The fragments list is not among the registered fields; it is a plain C++ vector that lives until
// OnDestroy deletes it.
ZANTH_REGISTER(UIFragment)
{
    c.Name("Corlith", "UIFragment").Parent<ZE::ScriptBehaviour>();
    ZANTH_PRIVATE_FIELD(image);
    ZANTH_PRIVATE_FIELD(height);
    ZANTH_PRIVATE_FIELD(verticalSpeed);
    ZANTH_PRIVATE_FIELD(xSpeed);
    ZANTH_PRIVATE_FIELD(ySpeed);
    ZANTH_PRIVATE_FIELD(decay);
    ZANTH_PRIVATE_FIELD(rotateSpeed);
    ZANTH_FIELD(gravity);
    ZANTH_FIELD(power);
    ZANTH_FIELD(lifetime);
    ZANTH_FIELD(sizeMultiplier);
    ZANTH_METHOD_AS(".ctor", &UIFragment::Ctor);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(OnDestroy);
}

void RegisterUIExplosionClasses(Script::Image* image)
{
    Script::RegisterClass<UIExplosion>(image);
    Script::RegisterClass<UIFragment>(image);
}
} // namespace Corlith
