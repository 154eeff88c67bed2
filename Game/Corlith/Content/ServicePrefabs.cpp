#include "Game/Corlith/Content/ServicePrefabs.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Platform/ScriptRuntime/Array.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/InputField.h"
#include "ScriptApi/UI/RawImage.h"
#include "ScriptApi/UIApi.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

namespace
{
ZE::GameObject* UIRoot(const char* name)
{
    ZE::GameObject* root = NewPrefabRoot(name);
    root->AddComponent<ZE::RectTransform>();
    return root;
}

// A part that fades in when made and destroys itself when hidden.
RectTransformDynamics* Animated(ZE::GameObject* part)
{
    auto* dynamics = part->AddComponent<RectTransformDynamics>();
    dynamics->startHidden = true;
    dynamics->fade = true;
    dynamics->destroyWhenHidden = true;
    return dynamics;
}

// Root, backdrop and panel, animated, with the title label.
ZE::GameObject* DialogFrame(const char* name)
{
    ZE::GameObject* root = UIRoot(name);
    Animated(root);
    Animated(NewUIObject("Backdrop", root));
    Animated(NewUIObject("Panel", root));
    NewLabelObject("TitleLabel", root);
    return root;
}

// A button of the dialog; the factory connects its click to the dialog's behaviour.
ZE::GameObject* DialogButton(const char* name, ZE::GameObject* parent)
{
    ZE::GameObject* button = NewUIObject(name, parent);
    button->AddComponent<ZE::CanvasRenderer>();
    button->AddComponent<ZE::UI::Button>();
    return button;
}

// A black cover stretched over the whole canvas.
ZE::GameObject* Overlay(const char* name)
{
    ZE::GameObject* root = UIRoot(name);
    auto* rect = Script::As<ZE::RectTransform>(root->get_transform());
    rect->set_anchorMin(ZE::Vector2(0, 0));
    rect->set_anchorMax(ZE::Vector2(1, 1));
    rect->set_sizeDelta(ZE::Vector2(0, 0));
    root->AddComponent<ZE::CanvasGroup>();
    root->AddComponent<ZE::CanvasRenderer>();
    root->AddComponent<ZE::UI::Image>()->set_color(ZE::Color(0, 0, 0, 1));
    NewLabelObject("LabelText", root);
    return root;
}

ZE::GameObject* ListButton(const char* name)
{
    ZE::GameObject* root = UIRoot(name);
    root->AddComponent<ZE::CanvasRenderer>();
    root->AddComponent<ZE::UI::Button>();
    root->AddComponent<IndexedButton>();
    NewLabelObject("LabelText", root);
    NewUIObject("LockIcon", root);
    NewUIObject("UnlockIcon", root);
    return root;
}
} // namespace

ZE::GameObject* BuildDimmerPanel()
{
    ZE::GameObject* root = Overlay(kDimmerPrefab);
    root->AddComponent<Dimmer>();
    return root;
}

ZE::GameObject* BuildUndimmerPanel()
{
    ZE::GameObject* root = Overlay(kUndimmerPrefab);
    root->AddComponent<Undimmer>();
    return root;
}

ZE::GameObject* BuildSounds()
{
    ZE::GameObject* root = NewPrefabRoot("Sounds");
    root->AddComponent<SoundStore>()->clips = Script::NewArray<ZE::AudioClip*>(0);
    return root;
}

ZE::GameObject* BuildMessageDialog()
{
    ZE::GameObject* root = DialogFrame(DialogPrefabs::kMessage);
    root->AddComponent<Dialog>();
    DialogButton("OkButton", root);
    NewLabelObject("MessageLabel", root);
    NewLabelObject("ButtonLabel", root);
    return root;
}

ZE::GameObject* BuildYesNoDialog()
{
    ZE::GameObject* root = DialogFrame(DialogPrefabs::kYesNo);
    root->AddComponent<DialogYesNo>();
    DialogButton("NoButton", root);
    DialogButton("YesButton", root);
    NewLabelObject("MessageLabel", root);
    NewLabelObject("YesLabel", root);
    NewLabelObject("NoLabel", root);
    return root;
}

ZE::GameObject* BuildButtonListDialog()
{
    ZE::GameObject* root = DialogFrame(DialogPrefabs::kButtonList);
    root->AddComponent<DialogMulti>();
    DialogButton("CancelButton", root);
    return root;
}

ZE::GameObject* BuildButtonListButton() { return ListButton(DialogPrefabs::kButtonListButton); }
ZE::GameObject* BuildSmallButtonListButton() { return ListButton(DialogPrefabs::kSmallButtonListButton); }

ZE::GameObject* BuildTextInputDialog()
{
    ZE::GameObject* root = DialogFrame(DialogPrefabs::kTextInput);
    root->AddComponent<DialogTextInput>();
    DialogButton("SubmitButton", root);
    NewLabelObject("MessageLabel", root);
    NewUIObject("EntryField", root)->AddComponent<ZE::UI::InputField>();
    return root;
}

ZE::GameObject* BuildDrawingDialog()
{
    ZE::GameObject* root = DialogFrame(DialogPrefabs::kDrawing);
    root->AddComponent<DialogDoodleInput>();
    DialogButton("SubmitButton", root);
    DialogButton("ClearButton", root);
    ZE::GameObject* area = NewUIObject("DoodleArea", root);
    auto* canvas = area->AddComponent<DoodleCanvas>();
    canvas->image = area->AddComponent<ZE::UI::RawImage>();
    canvas->width = 100;
    canvas->height = 100;
    return root;
}

ZE::GameObject* BuildBusyDialog()
{
    ZE::GameObject* root = DialogFrame(DialogPrefabs::kBusy);
    root->AddComponent<DialogActivity>();
    NewLabelObject("MessageLabel", root);
    return root;
}
} // namespace Content
} // namespace Corlith
