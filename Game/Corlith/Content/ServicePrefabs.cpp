#include "Game/Corlith/Content/ServicePrefabs.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/Layout.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/GlyphKit/GlyphTextUI.h"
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

// Where a dialog's panel sits (layout units from the middle of the screen).
constexpr float kPanelWidth = 560, kPanelHeight = 420;

// Root, backdrop and panel, animated, with the title label. The root covers the screen and the
// backdrop shades it, so taps meant for the screen behind stop at the dialog.
ZE::GameObject* DialogFrame(const char* name, float panelHeight = kPanelHeight)
{
    ZE::GameObject* root = UIRoot(name);
    Fill(root);
    Animated(root);
    ZE::GameObject* backdrop = NewUIObject("Backdrop", root);
    Animated(backdrop);
    Fill(backdrop);
    Paint(backdrop, kShadeColor);
    ZE::GameObject* panel = NewUIObject("Panel", root);
    Animated(panel);
    Place(panel, kMiddle, 0, 0, kPanelWidth, panelHeight);
    Paint(panel, kPanelColor);
    ZE::GameObject* title = NewLabelObject("TitleLabel", root);
    Place(title, kMiddle, 0, panelHeight / 2 - 60, kPanelWidth - 40, 60);
    Caption(title, 34);
    return root;
}

// A label in the dialog that lets taps through to the button under it.
ZE::GameObject* ButtonCaption(const char* name, ZE::GameObject* root, float x, float y, float width, float height)
{
    ZE::GameObject* label = NewLabelObject(name, root);
    Place(label, kMiddle, x, y, width, height);
    Caption(label, 30);
    label->AddComponent<ZE::CanvasGroup>()->set_blocksRaycasts(false);
    return label;
}

// The dialog's message, under its title.
ZE::GameObject* MessageLabel(ZE::GameObject* root, float y = 20)
{
    ZE::GameObject* message = NewLabelObject("MessageLabel", root);
    Place(message, kMiddle, 0, y, kPanelWidth - 60, 160);
    Caption(message, 28);
    message->GetComponent<GlyphKit::GlyphTextUI>()->set_enableWordWrapping(true);
    return message;
}

// A button of the dialog; the factory connects its click to the dialog's behaviour.
ZE::GameObject* DialogButton(const char* name, ZE::GameObject* parent, float x = 0, float y = 0, float width = 0,
                             float height = 0, ZE::Color color = kButtonColor)
{
    ZE::GameObject* button = NewUIObject(name, parent);
    button->AddComponent<ZE::CanvasRenderer>();
    button->AddComponent<ZE::UI::Button>();
    if (width > 0)
    {
        Place(button, kMiddle, x, y, width, height);
        Paint(button, color);
    }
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

// A line of the button list: the dialog stacks them from the top of its panel.
ZE::GameObject* ListButton(const char* name, float width)
{
    ZE::GameObject* root = UIRoot(name);
    Place(root, kTop, 0, 0, width, 70);
    Paint(root, kButtonColor);
    root->AddComponent<ZE::UI::Button>();
    AddIndexedButton(root);
    ZE::GameObject* label = NewLabelObject("LabelText", root);
    Fill(label);
    Caption(label, 30);
    // on the right of the line; the dialog gives them their pictures and shows the one that applies
    for (const char* icon : {"LockIcon", "UnlockIcon"})
    {
        ZE::GameObject* part = NewUIObject(icon, root);
        Place(part, Anchor{1, 0.5f}, -44, 0, 48, 48);
        Paint(part, ZE::Color(1, 1, 1, 1));
    }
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
    DialogButton("OkButton", root, 0, -140, 260, 80, kOkColor);
    MessageLabel(root);
    ButtonCaption("ButtonLabel", root, 0, -140, 260, 80);
    return root;
}

ZE::GameObject* BuildYesNoDialog()
{
    ZE::GameObject* root = DialogFrame(DialogPrefabs::kYesNo);
    root->AddComponent<DialogYesNo>();
    DialogButton("NoButton", root, -135, -140, 240, 80);
    DialogButton("YesButton", root, 135, -140, 240, 80, kOkColor);
    MessageLabel(root);
    ButtonCaption("YesLabel", root, 135, -140, 240, 80);
    ButtonCaption("NoLabel", root, -135, -140, 240, 80);
    return root;
}

ZE::GameObject* BuildButtonListDialog()
{
    ZE::GameObject* root = DialogFrame(DialogPrefabs::kButtonList);
    root->AddComponent<DialogMulti>();
    // The dialog sets the panel's height for its lines: it grows downwards from a fixed top, under
    // the title and the close button.
    constexpr float top = 330;
    auto* panel = Script::As<ZE::RectTransform>(ChildNamed(root, "Panel")->get_transform());
    panel->set_pivot(ZE::Vector2(0.5f, 1));
    panel->set_anchoredPosition(ZE::Vector2(0, top));
    Place(ChildNamed(root, "TitleLabel"), kMiddle, -30, top - 70, kPanelWidth - 120, 60);
    ZE::GameObject* cancel = DialogButton("CancelButton", root, kPanelWidth / 2 - 50, top - 50, 70, 70, kBarColor);
    Fill(NewLabelObject("Label", cancel));
    Caption(ChildNamed(cancel, "Label"), 34, "X");
    return root;
}

ZE::GameObject* BuildButtonListButton() { return ListButton(DialogPrefabs::kButtonListButton, kPanelWidth - 80); }
ZE::GameObject* BuildSmallButtonListButton()
{
    return ListButton(DialogPrefabs::kSmallButtonListButton, 190);
}

ZE::GameObject* BuildTextInputDialog()
{
    ZE::GameObject* root = DialogFrame(DialogPrefabs::kTextInput);
    root->AddComponent<DialogTextInput>();
    ZE::GameObject* submit = DialogButton("SubmitButton", root, 0, -150, 260, 80, kOkColor);
    Fill(NewLabelObject("Label", submit));
    Caption(ChildNamed(submit, "Label"), 30, "OK");
    MessageLabel(root, 70);
    ZE::GameObject* entry = NewUIObject("EntryField", root);
    Place(entry, kMiddle, 0, -40, kPanelWidth - 80, 70);
    Paint(entry, ZE::Color(1, 1, 1, 1));
    AddTypedText(entry, 36, ZE::TextAnchor::MiddleCenter);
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
    ZE::GameObject* root = DialogFrame(DialogPrefabs::kBusy, 260);
    root->AddComponent<DialogActivity>();
    MessageLabel(root, -20);
    return root;
}
} // namespace Content
} // namespace Corlith
