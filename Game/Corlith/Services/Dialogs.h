#pragma once

// Every question, message, choice list, text prompt, drawing prompt and busy indicator comes from one
// static factory, Dialogs: a dialog object from a prefab under the scene's `Canvas`, whose behaviour
// waits for a button, calls its completion (before it closes) and slides its three parts away. None
// is modal, several may be up at once, the newest on top.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Corlith/Services/TouchManager.h"
#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

namespace ZanthEngine
{
struct Texture2D;
namespace UI
{
struct RawImage;
}
} // namespace ZanthEngine

namespace Corlith
{
// The completions: nothing; the chosen index (-1 cancel, 0 no, 1 yes); the entered text; the drawing.
struct DialogHandler : System::MulticastDelegate
{
};
struct IndexedDialogHandler : System::MulticastDelegate
{
};
struct TextDialogHandler : System::MulticastDelegate
{
};
struct DoodleDialogHandler : System::MulticastDelegate
{
};
// (string type, int index) of an indexed button.
struct ButtonHandler : System::MulticastDelegate
{
};

// A completion bound to a registered method of the target.
template <class D>
D* MakeHandler(System::Object* target, const char* method, int parameterCount)
{
    const Script::Method* found = Script::FindMethod(target->klass, method, parameterCount);
    return static_cast<D*>(Script::CreateDelegate(Script::ClassOf<D>(), target, found));
}
void Call(DialogHandler* handler);
void Call(IndexedDialogHandler* handler, int32_t index);
void Call(TextDialogHandler* handler, System::String* text);
void Call(DoodleDialogHandler* handler, ZanthEngine::Texture2D* texture);
void Call(ButtonHandler* handler, System::String* type, int32_t index);

// The sound names of the dialogs.
constexpr const char* kDialogSound = "dialogOpen";
constexpr const char* kConfirmSound = "tap";
constexpr const char* kCancelSound = "close";

// Every dialog behaviour closes the same way: backdrop, panel, root hidden in that order.
struct DialogBase : ZanthEngine::ScriptBehaviour
{
    void Close();

    ZANTH_MANAGED_CLASS(DialogBase);
};

struct Dialog : DialogBase
{
    DialogHandler* completion;
    void Button();
    ZANTH_MANAGED_CLASS(Dialog);
};

struct DialogYesNo : DialogBase
{
    IndexedDialogHandler* completion;
    void NoButton();
    void YesButton();
    ZANTH_MANAGED_CLASS(DialogYesNo);
};

struct DialogMulti : DialogBase
{
    IndexedDialogHandler* completion;
    void IndexedButton(int32_t index);
    void CancelButton();
    ZANTH_MANAGED_CLASS(DialogMulti);
};

struct DialogTextInput : DialogBase
{
    TextDialogHandler* completion;
    bool allowEmpty;
    void OnEnable();
    Script::Generator GetFocus();
    void Submit();
    // Every occurrence of findMe, matched literally and without regard to case, replaced by newValue
    // exactly as given.
    static std::u16string ReplaceCaseInsensitiveFind(const std::u16string& str, const std::u16string& findMe,
                                                     const std::u16string& newValue);
    ZANTH_MANAGED_CLASS(DialogTextInput);
};

// The finger-drawing surface of the drawing dialog: a texture of width x height shown in `image`.
// The drawing itself (touches into dots and lines) belongs to the maze's item drawings.
struct DoodleCanvas : TouchDelegate
{
    ZanthEngine::UI::RawImage* image;
    int32_t width;
    int32_t height;
    int32_t currentX;
    int32_t currentY;

    void Start();
    // Transparent white (1, 1, 1, 0) everywhere, applied.
    void Clear();
    ZanthEngine::Texture2D* Texture();
    // The strokes (Maze/DoodleCanvasStrokes.cpp): a dot where the finger goes down, lines as it drags.
    void TouchDown(ZanthEngine::Vector2 position);
    void Drag(ZanthEngine::Vector2 absolute, ZanthEngine::Vector2 delta);
    ZANTH_MANAGED_CLASS(DoodleCanvas);
};

struct DialogDoodleInput : DialogBase
{
    DoodleDialogHandler* completion;
    void SubmitButton();
    void ClearButton();
    ZANTH_MANAGED_CLASS(DialogDoodleInput);
};

struct DialogActivity : DialogBase
{
    void Kill() { Close(); }
    ZANTH_MANAGED_CLASS(DialogActivity);
};

// A button that reports which entry it belongs to.
struct IndexedButton : ZanthEngine::ScriptBehaviour
{
    ButtonHandler* handler;
    System::String* type;
    int32_t index;
    // What the Button beside it calls (the content's list buttons store the call).
    void OnClick();
    ZANTH_MANAGED_CLASS(IndexedButton);
};

struct Dialogs : ZanthEngine::ScriptBehaviour
{
    static ZanthEngine::GameObject* dialogPrefab;
    static ZanthEngine::GameObject* yesNoPrefab;
    static ZanthEngine::GameObject* multiButtonPrefab;
    static ZanthEngine::GameObject* multiButtonButtonPrefab;
    static ZanthEngine::GameObject* smallMultiButtonButtonPrefab;
    static ZanthEngine::GameObject* inputPrefab;
    static ZanthEngine::GameObject* doodlePrefab;
    static ZanthEngine::GameObject* activityPrefab;
    static ZanthEngine::GameObject* shopPrefab;
    static ZanthEngine::GameObject* missionsPrefab;
    static ZanthEngine::GameObject* sagePrefab;
    static ZanthEngine::GameObject* sageSmallPrefab;
    static ZanthEngine::GameObject* currentSage;

    static void Preload();
    static ZanthEngine::GameObject* Dialog(const std::string& title, const std::string& message,
                                           const std::string& buttonText, DialogHandler* completion);
    static ZanthEngine::GameObject* Dialog(const std::string& title, const std::string& message,
                                           const std::string& noButtonText, const std::string& yesButtonText,
                                           IndexedDialogHandler* completion);
    // locked may be shorter than buttons (or empty): entries without a value are unlocked.
    static ZanthEngine::GameObject* MultiButtonDialog(const std::string& title, const std::vector<std::string>& buttons,
                                                      IndexedDialogHandler* completion,
                                                      const std::vector<bool>& locked, bool unlockable);
    static ZanthEngine::GameObject* TwoColumnMultiButtonDialog(const std::string& title,
                                                               const std::vector<std::string>& buttons,
                                                               IndexedDialogHandler* completion,
                                                               const std::vector<bool>& locked);
    static ZanthEngine::GameObject* InputDialog(const std::string& title, const std::string& message,
                                                int32_t characterLimit, TextDialogHandler* completion, bool allowEmpty);
    static ZanthEngine::GameObject* DoodleDialog(const std::string& title, DoodleDialogHandler* completion);
    // Empty title and message (both exactly "") show the backdrop alone.
    static DialogActivity* ActivityDialog(const std::string& title, const std::string& message);
    static DialogActivity* ActivityDialog(const char* title, const char* message);
    // The shop (its completion called when it closes) and the missions of the player's level
    // (ShopAndMissions.cpp).
    static ZanthEngine::GameObject* Shop(DialogHandler* completion);
    static ZanthEngine::GameObject* Missions();
    // The guide's popover (SagePopover.cpp), replacing the current one: no button without a button
    // text (null), no shade without the dimmer; type 0 large, 1 small; raised by yOffset above 0.99.
    static ZanthEngine::GameObject* SagePopover(const std::string* text, const std::string* buttonText, bool dimmer,
                                                const std::vector<ZanthEngine::GameObject*>* objectsToHighlight,
                                                DialogHandler* completion, int32_t type, float yOffset);
    // Dismisses every live popover on the canvas.
    static void HideSagePopover();

    ZANTH_MANAGED_CLASS(Dialogs);
};

// The resource names of the dialog prefabs.
namespace DialogPrefabs
{
constexpr const char* kMessage = "MessageDialog";
constexpr const char* kYesNo = "YesNoDialog";
constexpr const char* kButtonList = "ButtonListDialog";
constexpr const char* kButtonListButton = "ButtonListButton";
constexpr const char* kSmallButtonListButton = "SmallButtonListButton";
constexpr const char* kTextInput = "TextInputDialog";
constexpr const char* kDrawing = "DrawingDialog";
constexpr const char* kBusy = "BusyDialog";
constexpr const char* kShop = "ShopDialog";
constexpr const char* kMissions = "MissionsDialog";
constexpr const char* kSageLarge = "SageLarge";
constexpr const char* kSageSmall = "SageSmall";
} // namespace DialogPrefabs

void RegisterDialogClasses(Script::Image* image);
} // namespace Corlith
