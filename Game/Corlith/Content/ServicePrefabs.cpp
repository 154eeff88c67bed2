#include "Game/Corlith/Content/ServicePrefabs.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/ScreenParts.h"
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
#include "ScriptApi/UI/Text.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/TextApi.h"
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

namespace
{
// The shade over the whole screen and the dialog's plate, with the title at the plate's top: the
// dialog stands in the upper half, clear of the on-screen keyboard.
void DialogPlate(ZE::GameObject* root, float height)
{
    ZE::GameObject* backdrop = ChildNamed(root, "Backdrop");
    Place(backdrop, kMiddle, 0, 0, 2000, 2000);
    Paint(backdrop, kShadeColor);
    ZE::GameObject* panel = ChildNamed(root, "Panel");
    Place(panel, kMiddle, 0, 180, 580, height);
    Paint(panel, kPanelColor);
    ZE::GameObject* title = ChildNamed(root, "TitleLabel");
    Place(title, kMiddle, 0, 180 + height / 2 - 50, 540, 60);
    Caption(title, 38);
}
} // namespace

ZE::GameObject* BuildTextInputDialog()
{
    ZE::GameObject* root = DialogFrame(DialogPrefabs::kTextInput);
    root->AddComponent<DialogTextInput>();
    DialogPlate(root, 380);
    PlacedButton("SubmitButton", root, kMiddle, 0, 50, 260, 80, kOkColor, "OK");
    PlacedLabel("MessageLabel", root, kMiddle, 0, 250, 540, 60, 28, nullptr);
    // the typed text shows in the engine's built-in font, which the keyboard's field needs
    ZE::GameObject* entry = NewUIObject("EntryField", root);
    Place(entry, kMiddle, 0, 160, 480, 80);
    Paint(entry, ZE::Color(0.92f, 0.93f, 0.96f, 1));
    auto* field = entry->AddComponent<ZE::UI::InputField>();
    ZE::GameObject* typed = NewUIObject("Text", entry);
    Fill(typed, 12);
    typed->AddComponent<ZE::CanvasRenderer>();
    auto* text = typed->AddComponent<ZE::UI::Text>();
    text->set_font(ZE::Resources::Load<ZE::Font>(Script::NewString("Arial.ttf")));
    text->set_fontSize(40);
    text->set_alignment(ZE::TextAnchor::MiddleCenter);
    text->set_color(kDarkText);
    text->set_supportRichText(false);
    field->set_textComponent(text);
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
    DialogPlate(root, 220);
    PlacedLabel("MessageLabel", root, kMiddle, 0, 150, 540, 80, 28, nullptr);
    return root;
}
} // namespace Content
} // namespace Corlith
