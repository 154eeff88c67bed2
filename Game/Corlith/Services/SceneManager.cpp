/*
 * Covers the screen while one scene gives way to the next. Transition puts up a dimmer, or keeps
 * the one that is up, and gives it a delegate to FullyDimmed, which the dimmer's Update calls once
 * the cover is opaque and which loads nextScene. The new screen then calls PrepareUndim and Undim,
 * or Undim alone, to swap the dimmer for an undimmer and let that fade and destroy itself. The
 * overlays are reached through static pointers, so each use first checks that the engine object
 * behind the pointer still exists. Undim also hooks the fonts of the scene's texts, so that the
 * texts are refreshed when a font texture is rebuilt.
 */
#include "Game/Corlith/Services/SceneManager.h"

#include "Game/Backend/BackendResponses.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/GameEvents.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SceneLoading.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Camera/RenderManager.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Resources.h"
#include "Platform/ScriptRuntime/Array.h"
#include "ScriptApi/TextApi.h"
#include "ScriptApi/UI/Text.h"
#include "ScriptApi/UIApi.h"
#include "ScriptApi/YieldInstructions.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

ZE::GameObject* SceneManager::dimmerPrefab = nullptr;
ZE::GameObject* SceneManager::undimmerPrefab = nullptr;
Undimmer* SceneManager::undimmer = nullptr;
Dimmer* SceneManager::dimmer = nullptr;

namespace
{
// A static pointer can stay non-null after its engine object is destroyed, for example by a level
// load, so the engine's own check is asked as well.
bool Alive(ZE::Object* object) { return object != nullptr && ZE::Object::op_Implicit(object); }

void ThrowNull()
{
    Script::ThrowNew<System::NullReferenceException>("Object reference not set to an instance of an object");
}

// Both overlays take their label from SceneManager::text, so it must be set before the call. The
// undimmer therefore shows the same words as the last Dim, and the swap from one to the other does
// not change the label.
ZE::GameObject* Overlay(ZE::GameObject* prefab)
{
    ZE::GameObject* canvas = ZE::GameObject::Find(Script::NewString("Canvas"));
    if (prefab == nullptr || canvas == nullptr)
        ThrowNull();
    auto* copy = ZE::Object::Instantiate<ZE::GameObject>(prefab);
    // False keeps the prefab's local placement instead of its world placement, so the panel is
    // laid out relative to the canvas.
    copy->get_transform()->SetParent(canvas->get_transform(), false);
    SetChildLabel(copy, "LabelText", SceneManager::text);
    return copy;
}

// A prefab without a CanvasGroup gets one here, so that its overlay can be faded too.
ZE::CanvasGroup* GroupOf(ZE::Component* component)
{
    ZE::CanvasGroup* group = component->GetComponent<ZE::CanvasGroup>();
    return group != nullptr ? group : component->get_gameObject()->AddComponent<ZE::CanvasGroup>();
}

// The look is saved once per change of scene out of the character screen; nothing waits for it.
// Every UI text of the scene.
System::Array* UITexts() { return ZE::Object::FindObjectsOfType(Script::TypeOf<ZE::UI::Text>()); }

// Switching each text's object off and on again in one go makes the text go through its disable
// and enable steps, without it being missing from a drawn frame.
void ToggleUITexts()
{
    System::Array* texts = UITexts();
    for (int32_t i = 0; texts != nullptr && i < texts->get_Length(); ++i)
        if (auto* text = texts->At<ZE::UI::Text*>(i))
        {
            text->get_gameObject()->SetActive(false);
            text->get_gameObject()->SetActive(true);
        }
}

// An overlay is a black panel over the whole canvas: at full alpha nothing of the scene beneath shows,
// so the scene's cameras need not draw this frame. Said by the undimmer as it comes, which is in the
// frame of a level load: the new scene's first drawing, its costliest, waits for the next frame, still
// under the cover, instead of adding to the load's.
void CoverScreenIfOpaque(ZE::CanvasGroup* group)
{
    if (group != nullptr && group->get_alpha() >= 1 && group->get_gameObject()->get_activeInHierarchy())
        if (RenderManager* cameras = GetRenderManagerPtr())
            cameras->SetScreenCoveredThisFrame();
}

void SaveCharacterAnswered(const LogEventResponse& response)
{
    if (response.HasErrors())
        ZANTH_LOG_WARNING("The character could not be saved.");
    else
        ZANTH_LOG_INFO("The character is saved.");
}
} // namespace

void Dimmer::Start()
{
    group = GroupOf(this);
    // The fade starts from clear, whatever alpha the prefab was saved with.
    group->set_alpha(0);
}

void Dimmer::Update()
{
    if (group == nullptr)
        return;
    const float alpha = group->get_alpha();
    // The step is the share of the fade time that has passed: with time 0.3 and a frame of 0.03 s,
    // alpha grows by 0.1, so the cover is full after about ten updates. The callback sits in the
    // else branch and so comes at least one update after alpha reached 1. A dimmer put up by Dim
    // alone has no callback and simply stays opaque.
    if (alpha < 1)
        group->set_alpha(alpha + (1 / time) * ZE::Time::get_deltaTime());
    else if (callback != nullptr && !called)
    {
        // the load is asked for once: a complete dimmer would ask again every frame until it goes
        called = true;
        Script::InvokeDelegate(callback, nullptr);
    }
}

void Undimmer::Start() { group = GroupOf(this); }

void Undimmer::Update()
{
    // The cover stays as it is until Undim sets the flag, however long the new screen takes to get
    // ready.
    if (!undim || group == nullptr)
        return;
    const float alpha = group->get_alpha() - (1 / time) * ZE::Time::get_deltaTime();
    group->set_alpha(alpha);
    if (alpha <= 0)
        ZE::Object::Destroy(get_gameObject());
}

void SceneManager::Preload()
{
    dimmerPrefab = ZE::Resources::Load<ZE::GameObject>(Script::NewString(kDimmerPrefab));
    undimmerPrefab = ZE::Resources::Load<ZE::GameObject>(Script::NewString(kUndimmerPrefab));
}

void SceneManager::Dim(const std::string& labelText)
{
    // Stored before Overlay runs, because Overlay reads the label from here.
    text = labelText;
    ZE::GameObject* overlay = Overlay(dimmerPrefab);
    dimmer = overlay->GetComponent<Dimmer>();
}

void SceneManager::PrepareUndim()
{
    // Only the undimmer loads missing prefabs by itself. Dim expects Preload to have run, since
    // Overlay throws on a null prefab.
    if (undimmerPrefab == nullptr)
        Preload();
    ZE::GameObject* overlay = Overlay(undimmerPrefab);
    undimmer = overlay->GetComponent<Undimmer>();
    // The undimmer is in place before the dimmer is destroyed, so the scene is not left uncovered
    // between the two.
    CoverScreenIfOpaque(overlay->GetComponent<ZE::CanvasGroup>());
    if (Alive(dimmer))
        ZE::Object::Destroy(dimmer->get_gameObject());
    // Cleared so that the next Transition puts up a new dimmer.
    dimmer = nullptr;
}

void SceneManager::Undim()
{
    // A screen that did not call PrepareUndim gets its cover here, just before it is lifted.
    if (!Alive(undimmer))
        PrepareUndim();
    // Looked up once and kept for later calls; the delegates below are made with a null target
    // because the method is static.
    static const Script::Method* fix = Script::FindMethod(Script::ClassOf<SceneManager>(), "TextFixCallback", 0);
    System::Array* texts = UITexts();
    for (int32_t i = 0; texts != nullptr && i < texts->get_Length(); ++i)
    {
        ZE::Font* font = texts->At<ZE::UI::Text*>(i)->get_font();
        if (font == nullptr)
            ThrowNull();
        font->set_textureRebuildCallback(static_cast<ZE::Font::FontTextureRebuildCallback*>(
            Script::CreateDelegate(Script::ClassOf<ZE::Font::FontTextureRebuildCallback>(), nullptr, fix)));
    }
    undimmer->Undim();
    // The overlay destroys itself when its fade ends. Forgetting it now means the next Undim makes
    // its own instead of reusing one that is already fading.
    undimmer = nullptr;
}

void SceneManager::Transition(const std::string& labelText, const std::string& scene)
{
    // The maze selection may not be in the scene, and may not handle the message; neither case is
    // an error.
    if (ZE::GameObject* selection = ZE::GameObject::Find(Script::NewString(SceneParts::kSelectMazeController)))
        selection->SendMessage(Script::NewString("CancelAnyLoadingInProgress"), nullptr, ZE::kDontRequireReceiver);
    if (Script::StringEquals(ZE::Application::get_loadedLevelName(), kCharacterSelectScene))
    {
        GameEventRequest request(GameEvents::kSaveCharacter);
        request.Set(GameEvents::Keys::kHead, PlayerRecord::GetHeadName()).Set(GameEvents::Keys::kBody, PlayerRecord::GetBodyName()).Set(GameEvents::Keys::kSkin, PlayerRecord::GetSkinType());
        request.Send(&SaveCharacterAnswered);
    }
    RectTransformDynamics::HideAll();
    // A dimmer left up by an earlier Dim is reused with its alpha and its label, so labelText
    // matters only when a new one is made.
    if (!Alive(dimmer))
        Dim(labelText);
    nextScene = scene;
    static const Script::Method* fullyDimmed = Script::FindMethod(Script::ClassOf<SceneManager>(), "FullyDimmed", 0);
    dimmer->callback =
        static_cast<DimmerCallback*>(Script::CreateDelegate(Script::ClassOf<DimmerCallback>(), nullptr, fullyDimmed));
    // A reused dimmer may already have made its call, and without this reset the new scene would
    // not be loaded. If Transition is called twice before the cover is full, there is one load, of
    // the later scene, because FullyDimmed reads nextScene only when it runs.
    dimmer->called = false;
}

void SceneManager::FullyDimmed()
{
    GetISceneLoading().LoadScene(nextScene);
    SpriteStore::UnloadAll();
    ZE::Resources::UnloadUnusedAssets();
}

// The texts are refreshed at once and again at the end of the frame. The second pass is a
// coroutine and needs a live behaviour to run on, for which the player record serves; without one
// only the first pass happens.
void SceneManager::TextFixCallback()
{
    ToggleUITexts();
    if (Alive(PlayerRecord::singleton))
        PlayerRecord::singleton->StartCoroutine(TextFixCallbackCoroutine());
}

Script::Generator SceneManager::TextFixCallbackCoroutine()
{
    co_yield ZE::WaitForEndOfFrame::New();
    ToggleUITexts();
}

ZANTH_REGISTER(Dimmer)
{
    c.Name("Corlith", "Dimmer").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(callback);
    ZANTH_FIELD(time);
    ZANTH_PRIVATE_FIELD(group);
    ZANTH_PRIVATE_FIELD(called);
    ZANTH_METHOD_AS(".ctor", &Dimmer::Ctor);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
}

ZANTH_REGISTER(Undimmer)
{
    c.Name("Corlith", "Undimmer").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(time);
    ZANTH_FIELD(undim);
    ZANTH_PRIVATE_FIELD(group);
    ZANTH_METHOD_AS(".ctor", &Undimmer::Ctor);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(Undim);
}

ZANTH_REGISTER(SceneManager)
{
    c.Name("Corlith", "SceneManager").Parent<ZE::ScriptBehaviour>();
    c.StaticField("dimmerPrefab", &SceneManager::dimmerPrefab);
    c.StaticField("undimmerPrefab", &SceneManager::undimmerPrefab);
    c.StaticField("undimmer", &SceneManager::undimmer);
    c.StaticField("dimmer", &SceneManager::dimmer);
    ZANTH_METHOD(Preload);
    // This method and TextFixCallback are looked up by these names with FindMethod, so a rename
    // must be made in both places.
    ZANTH_METHOD(FullyDimmed);
    ZANTH_METHOD(TextFixCallback);
}

void RegisterSceneManagerClasses(Script::Image* image)
{
    // The delegate type comes before Dimmer, which has a field of it, and both overlays come
    // before SceneManager, whose static fields point to them.
    Script::RegisterClass<DimmerCallback>(image, [](Script::ClassBuilder<DimmerCallback>& c) {
        c.Name("Corlith", "DimmerCallback").Parent<System::MulticastDelegate>().Sealed();
    });
    Script::RegisterClass<Dimmer>(image);
    Script::RegisterClass<Undimmer>(image);
    Script::RegisterClass<SceneManager>(image);
}
} // namespace Corlith
