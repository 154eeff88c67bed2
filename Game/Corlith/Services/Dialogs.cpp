/*
 * Builds the game's pop-up dialogs and handles their buttons. A factory method of Dialogs copies a
 * prefab under the scene's canvas, stores the caller's completion in the copy's behaviour, wires
 * the buttons and fills the captions. A click then plays a sound, calls the completion with the
 * result and hides the dialog through DialogBase::Close. The prefabs sit in static fields that are
 * filled together when the first dialog opens. Children and click methods are found by name, so
 * those strings must match the prefabs and the classes registered at the end.
 */
#include "Game/Corlith/Services/Dialogs.h"

#include <cwctype>
#include <utility>

#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/InputField.h"
#include "ScriptApi/UI/RawImage.h"
#include "ScriptApi/UIApi.h"
#include "ScriptApi/YieldInstructions.h"
#include "ScriptApi/ZanthEvents.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

// Doubles as the sign that the prefabs are loaded: while it is null, Open calls Preload, which
// fills the other prefab fields too.
ZE::GameObject* Dialogs::dialogPrefab = nullptr;
ZE::GameObject* Dialogs::yesNoPrefab = nullptr;
ZE::GameObject* Dialogs::multiButtonPrefab = nullptr;
ZE::GameObject* Dialogs::multiButtonButtonPrefab = nullptr;
ZE::GameObject* Dialogs::smallMultiButtonButtonPrefab = nullptr;
ZE::GameObject* Dialogs::inputPrefab = nullptr;
ZE::GameObject* Dialogs::doodlePrefab = nullptr;
ZE::GameObject* Dialogs::activityPrefab = nullptr;
ZE::GameObject* Dialogs::shopPrefab = nullptr;
ZE::GameObject* Dialogs::missionsPrefab = nullptr;
ZE::GameObject* Dialogs::sagePrefab = nullptr;
ZE::GameObject* Dialogs::sageSmallPrefab = nullptr;
ZE::GameObject* Dialogs::currentSage = nullptr;

namespace
{
void ThrowNull()
{
    // Callers go on to use the pointer they have just tested, so control must not come back from
    // here.
    Script::ThrowNew<System::NullReferenceException>("Object reference not set to an instance of an object");
}

ZE::GameObject* LoadPrefab(const char* name)
{
    return ZE::Resources::Load<ZE::GameObject>(Script::NewString(name));
}

// A copy of the prefab under the scene's canvas, keeping the prefab's local layout.
ZE::GameObject* PlaceUnderCanvas(ZE::GameObject* prefab)
{
    // Looked up at each opening, so the dialog joins the canvas of the moment. A scene without an
    // object of this name ends in the null reference exception.
    ZE::GameObject* canvas = ZE::GameObject::Find(Script::NewString("Canvas"));
    if (prefab == nullptr || canvas == nullptr)
        ThrowNull();
    auto* copy = ZE::Object::Instantiate<ZE::GameObject>(prefab);
    copy->get_transform()->SetParent(canvas->get_transform(), false);
    return copy;
}

// Steps 1 to 3 of every dialog: the prefabs loaded, the opening sound, the copy under the canvas.
ZE::GameObject* Open(ZE::GameObject* const& prefab, bool sound)
{
    // The prefab parameter is a reference to the static field, not a copy of the pointer. On the
    // first dialog the field is still null when Open is entered; Preload fills it, and the last
    // line then sees the loaded prefab.
    if (Dialogs::dialogPrefab == nullptr)
        Dialogs::Preload();
    if (sound)
        MainAudio::PlaySound(kDialogSound);
    return PlaceUnderCanvas(prefab);
}

// The click of the dialog's button of that name calls the method (no arguments) of the target.
void WireButton(ZE::GameObject* dialog, const char* button, System::Object* target, const char* method)
{
    // A missing child or one without a Button is passed over silently. The method is given as
    // text, so the compiler does not notice when a handler is renamed.
    ZE::GameObject* child = ChildNamed(dialog, button);
    ZE::UI::Button* widget = child != nullptr ? child->GetComponent<ZE::UI::Button>() : nullptr;
    if (widget != nullptr)
        widget->get_onClick()->AddListener(MakeHandler<ZE::Events::ZanthAction>(target, method, 0));
}

void Hide(ZE::GameObject* part)
{
    // Only sets a flag on the part's RectTransformDynamics; nothing is destroyed here. A missing
    // part, or one without that component, is left alone.
    if (part == nullptr)
        return;
    if (RectTransformDynamics* dynamics = part->GetComponent<RectTransformDynamics>())
        dynamics->hidden = true;
}

ZE::RectTransform* RectOf(ZE::GameObject* object)
{
    return Script::As<ZE::RectTransform>(object->get_transform());
}

void SetActive(ZE::GameObject* object, bool active)
{
    if (object != nullptr)
        object->SetActive(active);
}

// Locks the entry for good: a faded caption, no button, only the lock icon.
void LockForGood(ZE::GameObject* button)
{
    SetLabelColor(ChildNamed(button, "LabelText"), ZE::Color(1, 1, 1, 0.5f));
    if (ZE::UI::Button* pressable = button->GetComponent<ZE::UI::Button>())
        ZE::Object::DestroyImmediate(pressable);
    SetActive(ChildNamed(button, "UnlockIcon"), false);
}

void Unlocked(ZE::GameObject* button)
{
    SetActive(ChildNamed(button, "LockIcon"), false);
    SetActive(ChildNamed(button, "UnlockIcon"), false);
}

// The panel must sit directly under the dialog's root, because IndexedButton::OnClick climbs
// exactly two levels to find its DialogMulti. The index stored here is what the completion
// receives in the end.
ZE::GameObject* AddListButton(ZE::GameObject* prefab, ZE::GameObject* panel, const std::string& caption, int32_t index)
{
    auto* button = ZE::Object::Instantiate<ZE::GameObject>(prefab);
    button->get_transform()->SetParent(panel->get_transform(), false);
    SetChildLabel(button, "LabelText", caption);
    for (const auto& [part, sprite] : {std::pair{"LockIcon", "lockIcon"}, std::pair{"UnlockIcon", "unlockIcon"}})
        if (ZE::GameObject* icon = ChildNamed(button, part))
            if (auto* image = icon->GetComponent<ZE::UI::Image>())
                image->set_sprite(SpriteStore::GetSprite(sprite));
    if (IndexedButton* indexed = button->GetComponent<IndexedButton>())
    {
        indexed->index = index;
    }
    return button;
}

void SetPanelHeight(ZE::GameObject* panel, float height)
{
    ZE::RectTransform* rect = RectOf(panel);
    ZE::Vector2 size = rect->get_sizeDelta();
    size.y = height;
    rect->set_sizeDelta(size);
}

// Folds one UTF-16 unit at a time, so text lengths stay the same; which letters fold depends on
// the C locale.
char16_t Folded(char16_t c) { return char16_t(std::towlower(wint_t(c))); }
} // namespace

// ---- completions ----
void Call(DialogHandler* handler)
{
    // A null handler is allowed in each of these overloads: the dialog then closes without
    // reporting to anyone.
    if (handler != nullptr)
        Script::InvokeDelegate(handler, nullptr);
}
void Call(IndexedDialogHandler* handler, int32_t index)
{
    // The runtime takes an array of argument pointers: a number goes in by its address, while
    // script objects, as in the overloads below, go in as the object pointer itself.
    void* args[] = {&index};
    if (handler != nullptr)
        Script::InvokeDelegate(handler, args);
}
void Call(TextDialogHandler* handler, System::String* text)
{
    void* args[] = {text};
    if (handler != nullptr)
        Script::InvokeDelegate(handler, args);
}
void Call(DoodleDialogHandler* handler, ZE::Texture2D* texture)
{
    void* args[] = {texture};
    if (handler != nullptr)
        Script::InvokeDelegate(handler, args);
}
void Call(ButtonHandler* handler, System::String* type, int32_t index)
{
    void* args[] = {type, &index};
    if (handler != nullptr)
        Script::InvokeDelegate(handler, args);
}

// ---- the behaviours ----
void DialogBase::Close()
{
    ZE::GameObject* root = get_gameObject();
    Hide(ChildNamed(root, "Backdrop"));
    Hide(ChildNamed(root, "Panel"));
    Hide(root);
}

// The completion runs before Close, here and in the other dialogs, so a dialog it opens is created
// before this one starts to hide.
void Dialog::Button()
{
    MainAudio::PlaySound(kConfirmSound);
    Call(completion);
    Close();
}

// Reports 0 for no; YesButton reports 1.
void DialogYesNo::NoButton()
{
    MainAudio::PlaySound(kCancelSound);
    Call(completion, 0);
    Close();
}

void DialogYesNo::YesButton()
{
    MainAudio::PlaySound(kConfirmSound);
    Call(completion, 1);
    Close();
}

void DialogMulti::IndexedButton(int32_t index)
{
    MainAudio::PlaySound(kConfirmSound);
    Call(completion, index);
    Close();
}

// Reports -1, which no entry can have, as the entries are numbered from 0.
void DialogMulti::CancelButton()
{
    MainAudio::PlaySound(kCancelSound);
    Call(completion, -1);
    Close();
}

// The focus is asked for whenever the dialog is enabled, not only at its start: the root's slide-in
// runs the enable handling again on its first frame, which stops the coroutines of the root's
// behaviours, and a focus started before that would never come.
void DialogTextInput::OnEnable() { StartCoroutine(GetFocus()); }

Script::Generator DialogTextInput::GetFocus()
{
    // The field is looked up after the wait, when the coroutine resumes, so the prefab must have a
    // child named EntryField by then.
    co_yield ZE::WaitForSeconds::New(1.05f);
    if (auto* field = ChildNamed(get_gameObject(), "EntryField")->GetComponent<ZE::UI::InputField>())
        field->Select();
}

// Scans once from left to right and does not look at inserted text again. Replacing "ab" by "c" in
// "xABab" copies x, matches AB at 1 and ab at 3, and gives "xcc". Overlaps count once: "aa" is
// found one time in "aaa".
std::u16string DialogTextInput::ReplaceCaseInsensitiveFind(const std::u16string& str, const std::u16string& findMe,
                                                           const std::u16string& newValue)
{
    // An empty search text would match at each position without moving i forward, and the loop
    // below would not end.
    if (findMe.empty())
        return str;
    std::u16string out;
    std::size_t i = 0;
    while (i < str.size())
    {
        // Tested first, so the comparison does not read past the end of the text.
        bool match = i + findMe.size() <= str.size();
        for (std::size_t k = 0; match && k < findMe.size(); ++k)
            match = Folded(str[i + k]) == Folded(findMe[k]);
        if (match)
        {
            out += newValue;
            i += findMe.size();
        }
        else
            out += str[i++];
    }
    return out;
}

void DialogTextInput::Submit()
{
    MainAudio::PlaySound(kConfirmSound);
    auto* field = ChildNamed(get_gameObject(), "EntryField")->GetComponent<ZE::UI::InputField>();
    if (field == nullptr)
        ThrowNull();
    const System::String* typed = field->get_text() != nullptr ? field->get_text() : Script::NewString("");
    std::u16string text(typed->chars, std::size_t(typed->get_Length()));
    const GSValue replacements = Data::GetSwearReplacements();
    // Each entry is a pair of word and replacement; malformed ones are skipped. The pairs apply in
    // list order, each to the result of the one before: with [a, b] then [b, c], a typed "a" ends
    // up as "c".
    if (replacements.IsList())
        for (const GSValue& entry : *replacements.AsList().list)
        {
            if (!entry.IsList() || entry.AsList().list->size() < 2)
                continue;
            const GSValue& word = (*entry.AsList().list)[0];
            const GSValue& replacement = (*entry.AsList().list)[1];
            if (!word.IsString() || !replacement.IsString())
                continue;
            System::String* w = Script::NewString(word.AsString().c_str());
            System::String* r = Script::NewString(replacement.AsString().c_str());
            text = ReplaceCaseInsensitiveFind(text, std::u16string(w->chars, std::size_t(w->get_Length())),
                                              std::u16string(r->chars, std::size_t(r->get_Length())));
        }
    // Judged after the replacements, so a text they have emptied counts as blank too. An empty
    // text is blank because the loop does not run; a tab or another kind of white space is not
    // blank.
    bool blank = true;
    for (char16_t c : text)
        blank = blank && c == u' ';
    if (blank)
    {
        // The completion is not called and the dialog stays open, with the field selected again
        // for another try. With allowEmpty set, a few spaces reach the completion as an empty
        // string.
        if (!allowEmpty)
        {
            field->Select();
            return;
        }
        text.clear();
    }
    Call(completion, Script::NewString(text.data(), int32_t(text.size())));
    Close();
}

// The texture must be on the image before Clear, which finds it through the image. Without an
// image, Clear raises the null reference exception.
void DoodleCanvas::Start()
{
    ZE::Texture2D* texture = ZE::Texture2D::New(width, height, ZE::TextureFormat::ARGB32, false);
    if (image != nullptr)
        image->set_texture(texture);
    Clear();
}

ZE::Texture2D* DoodleCanvas::Texture()
{
    return image != nullptr ? Script::As<ZE::Texture2D>(image->get_texture()) : nullptr;
}

// Fills the drawing with white at alpha 0, that is, fully transparent. The colours are set in an
// array first; SetPixels and Apply then bring them into the texture.
void DoodleCanvas::Clear()
{
    ZE::Texture2D* texture = Texture();
    if (texture == nullptr)
        ThrowNull();
    System::Array* pixels = texture->GetPixels();
    for (int32_t i = 0; i < pixels->get_Length(); ++i)
        pixels->Elements<ZE::Color>()[i] = ZE::Color(1, 1, 1, 0);
    texture->SetPixels(pixels);
    texture->Apply();
}

// The canvas is needed only when someone waits for the drawing. The completion gets the canvas's
// own texture, not a copy of it.
void DialogDoodleInput::SubmitButton()
{
    MainAudio::PlaySound(kConfirmSound);
    if (completion != nullptr)
    {
        ZE::GameObject* area = ChildNamed(get_gameObject(), "DoodleArea");
        DoodleCanvas* canvas = area != nullptr ? area->GetComponent<DoodleCanvas>() : nullptr;
        if (canvas == nullptr)
            ThrowNull();
        Call(completion, canvas->Texture());
    }
    Close();
}

void DialogDoodleInput::ClearButton()
{
    MainAudio::PlaySound(kCancelSound);
    ZE::GameObject* area = ChildNamed(get_gameObject(), "DoodleArea");
    DoodleCanvas* canvas = area != nullptr ? area->GetComponent<DoodleCanvas>() : nullptr;
    if (canvas == nullptr)
        ThrowNull();
    canvas->Clear();
}

// A handler of its own takes the click together with `type`. Without one, the button expects to be
// an entry of a list dialog and goes from itself to the panel and on to the root; if no
// DialogMulti is there, the click does nothing.
void IndexedButton::OnClick()
{
    if (handler != nullptr)
    {
        Call(handler, type, index);
        return;
    }
    ZE::Transform* parent = get_transform()->get_parent();
    ZE::Transform* grandparent = parent != nullptr ? parent->get_parent() : nullptr;
    if (DialogMulti* multi = grandparent != nullptr ? grandparent->GetComponent<DialogMulti>() : nullptr)
        multi->IndexedButton(index);
}

// ---- the factory ----
void Dialogs::Preload()
{
    // Open tests only this field, so the prefabs have to be loaded together. If this one fails to
    // load, Preload runs again at each opening.
    dialogPrefab = LoadPrefab(DialogPrefabs::kMessage);
    yesNoPrefab = LoadPrefab(DialogPrefabs::kYesNo);
    multiButtonPrefab = LoadPrefab(DialogPrefabs::kButtonList);
    multiButtonButtonPrefab = LoadPrefab(DialogPrefabs::kButtonListButton);
    smallMultiButtonButtonPrefab = LoadPrefab(DialogPrefabs::kSmallButtonListButton);
    inputPrefab = LoadPrefab(DialogPrefabs::kTextInput);
    doodlePrefab = LoadPrefab(DialogPrefabs::kDrawing);
    activityPrefab = LoadPrefab(DialogPrefabs::kBusy);
    shopPrefab = LoadPrefab(DialogPrefabs::kShop);
    missionsPrefab = LoadPrefab(DialogPrefabs::kMissions);
    sagePrefab = LoadPrefab(DialogPrefabs::kSageLarge);
    sageSmallPrefab = LoadPrefab(DialogPrefabs::kSageSmall);
}

ZE::GameObject* Dialogs::Dialog(const std::string& title, const std::string& message, const std::string& buttonText,
                                DialogHandler* completion)
{
    ZE::GameObject* dialog = Open(dialogPrefab, true);
    // Qualified, because inside Dialogs the plain name Dialog means the factory methods.
    auto* behaviour = dialog->GetComponent<Corlith::Dialog>();
    behaviour->completion = completion;
    WireButton(dialog, "OkButton", behaviour, "Button");
    SetChildLabel(dialog, "TitleLabel", title);
    SetChildLabel(dialog, "MessageLabel", message);
    SetChildLabel(dialog, "ButtonLabel", buttonText);
    return dialog;
}

// The caption for no comes before the one for yes, matching the results 0 and 1 that the
// completion receives.
ZE::GameObject* Dialogs::Dialog(const std::string& title, const std::string& message, const std::string& noButtonText,
                                const std::string& yesButtonText, IndexedDialogHandler* completion)
{
    ZE::GameObject* dialog = Open(yesNoPrefab, true);
    auto* behaviour = dialog->GetComponent<DialogYesNo>();
    behaviour->completion = completion;
    WireButton(dialog, "NoButton", behaviour, "NoButton");
    WireButton(dialog, "YesButton", behaviour, "YesButton");
    SetChildLabel(dialog, "TitleLabel", title);
    SetChildLabel(dialog, "MessageLabel", message);
    SetChildLabel(dialog, "YesLabel", yesButtonText);
    SetChildLabel(dialog, "NoLabel", noButtonText);
    return dialog;
}

ZE::GameObject* Dialogs::MultiButtonDialog(const std::string& title, const std::vector<std::string>& buttons,
                                           IndexedDialogHandler* completion, const std::vector<bool>& locked,
                                           bool unlockable)
{
    ZE::GameObject* dialog = Open(multiButtonPrefab, true);
    auto* behaviour = dialog->GetComponent<DialogMulti>();
    behaviour->completion = completion;
    WireButton(dialog, "CancelButton", behaviour, "CancelButton");
    SetChildLabel(dialog, "TitleLabel", title);
    ZE::GameObject* panel = ChildNamed(dialog, "Panel");
    for (std::size_t i = 0; i < buttons.size(); ++i)
    {
        ZE::GameObject* button = AddListButton(multiButtonButtonPrefab, panel, buttons[i], int32_t(i));
        ZE::RectTransform* rect = RectOf(button);
        ZE::Vector2 at = rect->get_anchoredPosition();
        // Entries stand 80 apart from -170 downwards, and the panel grows by the same step: 3
        // buttons stand at -170, -250 and -330 in a panel 420 high. Only y is changed; x stays as
        // the prefab has it.
        at.y = -170.0f - 80.0f * float(i);
        rect->set_anchoredPosition(at);
        // `locked` may be shorter than `buttons`; entries past its end count as unlocked. A locked
        // entry that is unlockable is left alone: both icons stay as the prefab has them, and the
        // button still reports its index.
        if (i < locked.size() && locked[i])
        {
            if (!unlockable)
                LockForGood(button);
        }
        else
            Unlocked(button);
    }
    SetPanelHeight(panel, 80.0f * float(buttons.size()) + 180.0f);
    return dialog;
}

ZE::GameObject* Dialogs::TwoColumnMultiButtonDialog(const std::string& title, const std::vector<std::string>& buttons,
                                                    IndexedDialogHandler* completion, const std::vector<bool>& locked)
{
    ZE::GameObject* dialog = Open(multiButtonPrefab, true);
    auto* behaviour = dialog->GetComponent<DialogMulti>();
    behaviour->completion = completion;
    WireButton(dialog, "CancelButton", behaviour, "CancelButton");
    SetChildLabel(dialog, "TitleLabel", title);
    ZE::GameObject* panel = ChildNamed(dialog, "Panel");
    int32_t row = 0;
    for (std::size_t i = 0; i < buttons.size(); ++i)
    {
        ZE::GameObject* button = AddListButton(smallMultiButtonButtonPrefab, panel, buttons[i], int32_t(i));
        const bool odd = i % 2 == 1;
        // Even entries go left, odd ones right, and the row moves on after an odd one. Entry 2
        // stands at (-100, -250) and entry 3 at (100, -250), both in row 1.
        RectOf(button)->set_anchoredPosition(ZE::Vector2(odd ? 100.0f : -100.0f, -170.0f - 80.0f * float(row)));
        if (odd)
            ++row;
        if (i < locked.size() && locked[i])
            LockForGood(button);
        else
            Unlocked(button);
    }
    SetPanelHeight(panel, 80.0f * float(row) + 180.0f);
    return dialog;
}

ZE::GameObject* Dialogs::InputDialog(const std::string& title, const std::string& message, int32_t characterLimit,
                                     TextDialogHandler* completion, bool allowEmpty)
{
    ZE::GameObject* dialog = Open(inputPrefab, true);
    DialogTextInput* input = dialog->GetComponent<DialogTextInput>();
    input->completion = completion;
    input->allowEmpty = allowEmpty;
    WireButton(dialog, "SubmitButton", input, "Submit");
    SetChildLabel(dialog, "TitleLabel", title);
    SetChildLabel(dialog, "MessageLabel", message);
    // The limit belongs to the field and so to the typed text. Submit replaces words afterwards,
    // so the completion can receive a longer text than this.
    if (auto* field = ChildNamed(dialog, "EntryField")->GetComponent<ZE::UI::InputField>())
        field->set_characterLimit(characterLimit);
    return dialog;
}

ZE::GameObject* Dialogs::DoodleDialog(const std::string& title, DoodleDialogHandler* completion)
{
    ZE::GameObject* dialog = Open(doodlePrefab, true);
    auto* behaviour = dialog->GetComponent<DialogDoodleInput>();
    behaviour->completion = completion;
    WireButton(dialog, "SubmitButton", behaviour, "SubmitButton");
    WireButton(dialog, "ClearButton", behaviour, "ClearButton");
    SetChildLabel(dialog, "TitleLabel", title);
    return dialog;
}

// Opens without a sound and wires no button, so the caller gets the behaviour, not the game
// object, to control the dialog with.
DialogActivity* Dialogs::ActivityDialog(const std::string& title, const std::string& message)
{
    ZE::GameObject* dialog = Open(activityPrefab, false);
    SetChildLabel(dialog, "TitleLabel", title);
    SetChildLabel(dialog, "MessageLabel", message);
    if (title.empty() && message.empty())
        SetActive(ChildNamed(dialog, "Panel"), false);
    return dialog->GetComponent<DialogActivity>();
}

DialogActivity* Dialogs::ActivityDialog(const char* title, const char* message)
{
    // only two empty texts hide the panel: a missing title is no empty one
    ZE::GameObject* dialog = Open(activityPrefab, false);
    SetChildLabel(dialog, "TitleLabel", std::string(title != nullptr ? title : ""));
    SetChildLabel(dialog, "MessageLabel", std::string(message != nullptr ? message : ""));
    // The null tests come first because the characters are read next. Two empty texts hide the
    // panel; a null title with an empty message keeps it shown, with blank captions.
    if (title != nullptr && message != nullptr && *title == '\0' && *message == '\0')
        SetActive(ChildNamed(dialog, "Panel"), false);
    return dialog->GetComponent<DialogActivity>();
}

// ---- registration ----
ZANTH_REGISTER(DialogBase)
{
    // These blocks tell the script runtime each class's name, parent, fields and methods. A helper
    // called only from C++, such as GetFocus, is not listed; a method wired by name is.
    c.Name("Corlith", "DialogBase").Parent<ZE::ScriptBehaviour>();
    ZANTH_METHOD(Close);
}
ZANTH_REGISTER(Dialog)
{
    c.Name("Corlith", "Dialog").Parent<DialogBase>();
    ZANTH_FIELD(completion);
    ZANTH_METHOD(Button);
}
ZANTH_REGISTER(DialogYesNo)
{
    c.Name("Corlith", "DialogYesNo").Parent<DialogBase>();
    ZANTH_FIELD(completion);
    ZANTH_METHOD(NoButton);
    ZANTH_METHOD(YesButton);
}
ZANTH_REGISTER(DialogMulti)
{
    c.Name("Corlith", "DialogMulti").Parent<DialogBase>();
    ZANTH_FIELD(completion);
    ZANTH_METHOD(IndexedButton);
    ZANTH_METHOD(CancelButton);
}
ZANTH_REGISTER(DialogTextInput)
{
    c.Name("Corlith", "DialogTextInput").Parent<DialogBase>();
    ZANTH_FIELD(completion);
    ZANTH_FIELD(allowEmpty);
    ZANTH_METHOD(OnEnable);
    ZANTH_METHOD(Submit);
}
ZANTH_REGISTER(DoodleCanvas)
{
    c.Name("Corlith", "DoodleCanvas").Parent<TouchDelegate>();
    ZANTH_FIELD(image);
    ZANTH_FIELD(width);
    ZANTH_FIELD(height);
    ZANTH_FIELD(currentX);
    ZANTH_FIELD(currentY);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Clear);
    ZANTH_VIRTUAL(TouchDown);
    ZANTH_VIRTUAL(Drag);
}
ZANTH_REGISTER(DialogDoodleInput)
{
    c.Name("Corlith", "DialogDoodleInput").Parent<DialogBase>();
    ZANTH_FIELD(completion);
    ZANTH_METHOD(SubmitButton);
    ZANTH_METHOD(ClearButton);
}
ZANTH_REGISTER(DialogActivity)
{
    c.Name("Corlith", "DialogActivity").Parent<DialogBase>();
    ZANTH_METHOD(Kill);
}
ZANTH_REGISTER(IndexedButton)
{
    c.Name("Corlith", "IndexedButton").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(handler);
    ZANTH_FIELD(type);
    ZANTH_FIELD(index);
    ZANTH_METHOD(OnClick);
}
ZANTH_REGISTER(Dialogs)
{
    c.Name("Corlith", "Dialogs").Parent<ZE::ScriptBehaviour>();
    // Registered by address, so the runtime and Preload work on the same variables.
    c.StaticField("dialogPrefab", &Dialogs::dialogPrefab);
    c.StaticField("yesNoPrefab", &Dialogs::yesNoPrefab);
    c.StaticField("multiButtonPrefab", &Dialogs::multiButtonPrefab);
    c.StaticField("multiButtonButtonPrefab", &Dialogs::multiButtonButtonPrefab);
    c.StaticField("smallMultiButtonButtonPrefab", &Dialogs::smallMultiButtonButtonPrefab);
    c.StaticField("inputPrefab", &Dialogs::inputPrefab);
    c.StaticField("doodlePrefab", &Dialogs::doodlePrefab);
    c.StaticField("activityPrefab", &Dialogs::activityPrefab);
    c.StaticField("shopPrefab", &Dialogs::shopPrefab);
    c.StaticField("missionsPrefab", &Dialogs::missionsPrefab);
    c.StaticField("sagePrefab", &Dialogs::sagePrefab);
    c.StaticField("sageSmallPrefab", &Dialogs::sageSmallPrefab);
    c.StaticField("currentSage", &Dialogs::currentSage);
}

void RegisterDialogClasses(Script::Image* image)
{
    using Script::ClassBuilder;
    // The delegate types have no block above, so their names are given here. The list runs from
    // them to the behaviours with completion fields, and DialogBase comes before the classes
    // derived from it; a new class belongs after its parent.
    Script::RegisterClass<DialogHandler>(image, [](ClassBuilder<DialogHandler>& c) {
        c.Name("Corlith", "DialogHandler").Parent<System::MulticastDelegate>().Sealed();
    });
    Script::RegisterClass<IndexedDialogHandler>(image, [](ClassBuilder<IndexedDialogHandler>& c) {
        c.Name("Corlith", "IndexedDialogHandler").Parent<System::MulticastDelegate>().Sealed();
    });
    Script::RegisterClass<TextDialogHandler>(image, [](ClassBuilder<TextDialogHandler>& c) {
        c.Name("Corlith", "TextDialogHandler").Parent<System::MulticastDelegate>().Sealed();
    });
    Script::RegisterClass<DoodleDialogHandler>(image, [](ClassBuilder<DoodleDialogHandler>& c) {
        c.Name("Corlith", "DoodleDialogHandler").Parent<System::MulticastDelegate>().Sealed();
    });
    Script::RegisterClass<ButtonHandler>(image, [](ClassBuilder<ButtonHandler>& c) {
        c.Name("Corlith", "ButtonHandler").Parent<System::MulticastDelegate>().Sealed();
    });
    Script::RegisterClass<DialogBase>(image);
    Script::RegisterClass<Dialog>(image);
    Script::RegisterClass<DialogYesNo>(image);
    Script::RegisterClass<DialogMulti>(image);
    Script::RegisterClass<DialogTextInput>(image);
    Script::RegisterClass<DoodleCanvas>(image);
    Script::RegisterClass<DialogDoodleInput>(image);
    Script::RegisterClass<DialogActivity>(image);
    Script::RegisterClass<IndexedButton>(image);
    Script::RegisterClass<Dialogs>(image);
}
} // namespace Corlith
