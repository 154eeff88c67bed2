/*
 * Puts up a help bubble with lit copies of the objects it talks about, and takes both away again.
 * Dialogs::SagePopover creates the bubble and fills in its fields, which Start later reads to make
 * the copies, while a coroutine unlocks the button after a reading delay. The button, a tap on a
 * highlighted object, a newer popover and HideSagePopover all end in Kill, which runs the
 * completion once and sets `hidden` on the parts. The fading itself is done by each part's
 * RectTransformDynamics. Taps meanwhile reach the highlighted originals through the opening that
 * SageShadeOpening makes in the shade.
 */
#include "Game/Corlith/Services/SagePopover.h"

#include <string_view>

#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UIApi.h"
#include "ScriptApi/YieldInstructions.h"
#include "ScriptApi/ZanthEvents.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

namespace
{
ZE::RectTransform* RectOf(ZE::GameObject* object)
{
    return Script::As<ZE::RectTransform>(object->get_transform());
}

void HideDynamics(ZE::GameObject* part)
{
    // A missing part, or one without a RectTransformDynamics, is passed over and stays as it is.
    if (part == nullptr)
        return;
    if (RectTransformDynamics* dynamics = part->GetComponent<RectTransformDynamics>())
        dynamics->hidden = true;
}

void Deactivate(ZE::GameObject* part)
{
    if (part != nullptr)
        part->SetActive(false);
}

ZE::GameObject* Canvas()
{
    return ZE::GameObject::Find(Script::NewString("Canvas"));
}

std::string NameOf(ZE::GameObject* object)
{
    return std::string(Script::ToUTF8(object->get_name()).c_str());
}
} // namespace

// Started whenever the popover is enabled: the root's slide-in runs the enable handling again on its
// first frame, which stops the coroutines of the root's behaviours.
void SagePopover::OnEnable()
{
    // Each enabling begins the full delay again, so the reading time counts from the last one.
    if (!killing)
        StartCoroutine(EnableOkButtonWhenRead());
}

void SagePopover::Start()
{
    const int32_t count = objectsToHighlight != nullptr ? objectsToHighlight->get_Length() : 0;
    // Set before the early return, so `highlights` is an empty array and not null when there is
    // nothing to light.
    highlights = Script::NewArray<ZE::GameObject*>(0);
    if (objectsToHighlight == nullptr || killing)
        return;
    // Slot i belongs to objectsToHighlight[i]. A null original leaves its slot null, which Kill
    // skips.
    highlights = Script::NewArray<ZE::GameObject*>(count);
    ZE::Transform* popoverParent = get_transform()->get_parent();
    for (int32_t i = 0; i < count; ++i)
    {
        ZE::GameObject* original = objectsToHighlight->At<ZE::GameObject*>(i);
        if (original == nullptr)
            continue;
        auto* copy = ZE::Object::Instantiate<ZE::GameObject>(original);
        // The copy first goes under the original's parent because anchored position and size are
        // relative to the parent; copied under another one, the same numbers would mean a
        // different place.
        copy->get_transform()->SetParent(original->get_transform()->get_parent(), true);
        ZE::RectTransform* from = RectOf(original);
        ZE::RectTransform* to = RectOf(copy);
        if (from != nullptr && to != nullptr)
        {
            to->set_anchoredPosition(from->get_anchoredPosition());
            to->set_sizeDelta(from->get_sizeDelta());
        }
        copy->get_transform()->set_localScale(original->get_transform()->get_localScale());
        // An object still sliding in is lit where it comes to rest.
        if (RectTransformDynamics* coming = original->GetComponent<RectTransformDynamics>();
            coming != nullptr && coming->started && coming->IsShowing() && to != nullptr)
        {
            const PanelPose& pose = coming->tween.ShownPose();
            to->set_anchorMin(ZE::Vector2(pose.anchorMin.x, pose.anchorMin.y));
            to->set_anchorMax(ZE::Vector2(pose.anchorMax.x, pose.anchorMax.y));
            to->set_pivot(ZE::Vector2(pose.pivot.x, pose.pivot.y));
            to->set_anchoredPosition(ZE::Vector2(pose.position.x, pose.position.y));
            copy->get_transform()->set_localScale(ZE::Vector3(coming->tween.ShownScaleX(), coming->tween.ShownScaleY(), 1));
        }
        // Now that the layout is final, the copy moves beside the popover and keeps its place in
        // the world. Doing this earlier would apply the shown pose under the wrong parent.
        copy->get_transform()->SetParent(popoverParent, true);
        // Removed at once, before a new one is added below, so that two of them never write the
        // same pose and opacity.
        if (RectTransformDynamics* dynamics = copy->GetComponent<RectTransformDynamics>())
            ZE::Object::DestroyImmediate(dynamics);
        // Without its button the copy cannot act by itself; the original keeps the behaviour.
        if (ZE::UI::Button* button = copy->GetComponent<ZE::UI::Button>())
            ZE::Object::DestroyImmediate(button);
        // These settings have to be in place before the new component's Start reads them. With
        // destroyWhenHidden set, Kill only needs to hide the copy to get rid of it.
        auto* fade = copy->AddComponent<RectTransformDynamics>();
        // the copy takes no taps: they reach the object under it
        fade->noninteractable = true;
        fade->fade = true;
        fade->destroyWhenHidden = true;
        fade->startHidden = true;
        fade->hideDuration = kHighlightFade;
        fade->showDuration = kHighlightFade;
        highlights->At<ZE::GameObject*>(i) = copy;
        // Pressing what the bubble points at does what it does and dismisses the bubble.
        if (ZE::UI::Button* pressed = original->GetComponent<ZE::UI::Button>())
            pressed->get_onClick()->AddListener(MakeHandler<ZE::Events::ZanthAction>(this, "Kill", 0));
    }
}

Script::Generator SagePopover::EnableOkButtonWhenRead()
{
    // The button is looked up after the wait, so one that is missing by then is simply skipped.
    // Without this step it would stay locked, since the factory turns it off.
    co_yield ZE::WaitForSeconds::New(kSageReadDelay);
    if (ZE::GameObject* button = ChildNamed(get_gameObject(), SageParts::kButton))
        if (ZE::UI::Button* widget = button->GetComponent<ZE::UI::Button>())
            widget->set_interactable(true);
}

bool SagePopover::PointsAt(ZE::Vector2 screenPoint, ZE::Camera* eventCamera)
{
    // Tests the originals, not their copies, and leaves out those destroyed or inactive. Once
    // `killing` is set the answer is false everywhere, so the shade closes its opening while it
    // fades.
    for (int32_t i = 0; objectsToHighlight != nullptr && !killing && i < objectsToHighlight->get_Length(); ++i)
        if (ZE::GameObject* original = objectsToHighlight->At<ZE::GameObject*>(i); original != nullptr && ZE::Object::op_Implicit(original))
            if (ZE::RectTransform* rect = RectOf(original);
                rect != nullptr && original->get_activeInHierarchy() &&
                ZE::RectTransformUtility::RectangleContainsScreenPoint(rect, screenPoint, eventCamera))
                return true;
    return false;
}

bool SageShadeOpening::IsRaycastLocationValid(ZE::Vector2 screenPoint, ZE::Camera* eventCamera)
{
    // The shade must be a direct child of the popover for this lookup to work; with no popover
    // found it blocks everywhere. Over a highlighted object PointsAt is true, so the result is
    // false and the tap passes through the shade to what lies below.
    ZE::Transform* parent = get_transform()->get_parent();
    Corlith::SagePopover* popover = parent != nullptr ? parent->get_gameObject()->GetComponent<Corlith::SagePopover>() : nullptr;
    return popover == nullptr || !popover->PointsAt(screenPoint, eventCamera);
}

void SagePopover::Kill()
{
    if (killing)
        return;
    // The listeners on the highlighted buttons stay (a dismissed popover's Kill does nothing): this may
    // run inside such a button's click, whose listeners must not change under it.
    killing = true;
    // `killing` is already set here, so a completion that opens the next popover, and thereby
    // calls Kill on this one again, returns at once instead of running twice.
    if (completion != nullptr)
        Call(completion);
    // The copies are siblings of the root, not its children, so hiding the root would leave them
    // on screen.
    for (int32_t i = 0; highlights != nullptr && i < highlights->get_Length(); ++i)
        if (ZE::GameObject* copy = highlights->At<ZE::GameObject*>(i); copy != nullptr && ZE::Object::op_Implicit(copy))
            HideDynamics(copy);
    ZE::GameObject* root = get_gameObject();
    HideDynamics(ChildNamed(root, SageParts::kShade));
    HideDynamics(ChildNamed(root, SageParts::kFigure));
    HideDynamics(ChildNamed(root, SageParts::kBubble));
    HideDynamics(root);
}

void SagePopover::OkButton()
{
    // Dismissals that go straight to Kill make no sound.
    MainAudio::PlaySound(kSageOkSound);
    Kill();
}

// ---- the factory's popover ----
ZE::GameObject* Dialogs::SagePopover(const std::string* text, const std::string* buttonText, bool dimmer,
                                     const std::vector<ZE::GameObject*>* objectsToHighlight,
                                     DialogHandler* completion, int32_t type, float yOffset)
{
    // Happens before the type is checked: a call with type 2 still dismisses the current popover,
    // runs its completion and then returns null.
    if (currentSage != nullptr && ZE::Object::op_Implicit(currentSage))
        if (Corlith::SagePopover* current = currentSage->GetComponent<Corlith::SagePopover>())
            current->Kill();
    if (type != 0 && type != 1)
        return nullptr;
    if ((type == 1 ? sageSmallPrefab : sagePrefab) == nullptr)
        Preload();
    // Chosen again because Preload may have filled the pointer that was null above.
    ZE::GameObject* prefab = type == 1 ? sageSmallPrefab : sagePrefab;
    ZE::GameObject* canvas = Canvas();
    // A prefab still missing after Preload, or a scene without a "Canvas" object, raises a managed
    // exception. By then the previous popover has already been dismissed.
    if (prefab == nullptr || canvas == nullptr)
        Script::ThrowNew<System::NullReferenceException>("Object reference not set to an instance of an object");
    ZE::GameObject* sage = ZE::Object::Instantiate<ZE::GameObject>(prefab);
    currentSage = sage;
    // Passing false keeps the prefab's own layout values relative to the canvas.
    sage->get_transform()->SetParent(canvas->get_transform(), false);
    Corlith::SagePopover* popover = sage->GetComponent<Corlith::SagePopover>();
    if (popover != nullptr)
    {
        if (objectsToHighlight != nullptr)
        {
            // The list is copied into a managed array, so the caller's vector need not outlive
            // this call. It may hold null entries; with a null list the field is left alone and
            // Start lights nothing.
            popover->objectsToHighlight = Script::NewArray<ZE::GameObject*>(int32_t(objectsToHighlight->size()));
            for (std::size_t i = 0; i < objectsToHighlight->size(); ++i)
                popover->objectsToHighlight->At<ZE::GameObject*>(int32_t(i)) = (*objectsToHighlight)[i];
        }
        popover->completion = completion;
        ZE::GameObject* button = ChildNamed(sage, SageParts::kButton);
        ZE::UI::Button* widget = button != nullptr ? button->GetComponent<ZE::UI::Button>() : nullptr;
        if (widget != nullptr)
        {
            widget->get_onClick()->AddListener(MakeHandler<ZE::Events::ZanthAction>(popover, "OkButton", 0));
            // taken only once the bubble has been up long enough to be read
            widget->set_interactable(false);
        }
    }
    // A null text empties the label, so no text from the prefab shows.
    SetChildLabel(sage, SageParts::kText, text != nullptr ? *text : std::string());
    if (buttonText != nullptr)
        SetChildLabel(sage, SageParts::kButtonLabel, *buttonText);
    else
        Deactivate(ChildNamed(sage, SageParts::kButton));
    if (!dimmer)
        Deactivate(ChildNamed(sage, SageParts::kShade));
    // Offsets up to 0.99, negative ones included, are ignored. An offset of 40 takes y from -100
    // to -60, while 0.5 changes nothing.
    if (yOffset > 0.99f)
    {
        ZE::RectTransform* rect = RectOf(sage);
        ZE::Vector2 position = rect->get_anchoredPosition();
        position.y += yOffset;
        rect->set_anchoredPosition(position);
    }
    return sage;
}

void Dialogs::HideSagePopover()
{
    // Copies are named by the engine's instantiation, not "SageLargeClone": every live popover on
    // the canvas is found by its behaviour, and renamed so that a fading one is not found again.
    ZE::GameObject* canvas = Canvas();
    if (canvas == nullptr)
        return;
    ZE::Transform* parent = canvas->get_transform();
    // Only direct children of the canvas are looked at, which is where the factory puts its
    // popovers.
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
    {
        ZE::GameObject* child = parent->GetChild(i)->get_gameObject();
        Corlith::SagePopover* popover = child->GetComponent<Corlith::SagePopover>();
        // Read before the rename below, which needs the old name to tell small from large.
        const std::string name = NameOf(child);
        if (popover == nullptr || name.ends_with("Gone"))
            continue;
        // For a popover already on its way out this does nothing, and the rename still follows.
        popover->Kill();
        const bool small = std::string_view(name).starts_with(DialogPrefabs::kSageSmall);
        child->set_name(Script::NewString(small ? "SageSmallGone" : "SageLargeGone"));
    }
}

ZANTH_REGISTER(SagePopover)
{
    c.Name("Corlith", "SagePopover").Parent<ZE::ScriptBehaviour>();
    // The two arrays are registered through ArrayField, and `highlights` is marked private.
    ZANTH_FIELD(completion);
    c.ArrayField<ZE::GameObject*>("objectsToHighlight", &SagePopover::objectsToHighlight);
    c.ArrayField<ZE::GameObject*>("highlights", &SagePopover::highlights, Script::kFieldPrivate);
    ZANTH_FIELD(killing);
    // "Kill" and "OkButton" are bound by name in the click handlers, so renaming either means
    // changing those strings as well.
    ZANTH_METHOD(OnEnable);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Kill);
    ZANTH_METHOD(OkButton);
}

ZANTH_REGISTER(SageShadeOpening)
{
    // Implements declares the component as a raycast filter, the role in which its answer opens or
    // blocks the shade.
    c.Name("Corlith", "SageShadeOpening").Parent<ZE::ScriptBehaviour>().Implements<ZE::ICanvasRaycastFilter>();
    ZANTH_METHOD(IsRaycastLocationValid);
}

void RegisterSagePopoverClasses(Script::Image* image)
{
    Script::RegisterClass<SagePopover>(image);
    Script::RegisterClass<SageShadeOpening>(image);
}
} // namespace Corlith
