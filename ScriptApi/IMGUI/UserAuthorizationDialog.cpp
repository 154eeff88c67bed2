/*
 * Draws a modal-style question about camera and microphone use and forwards the user's answer to
 * the application. Start loads the icon and centres the window, or denies the request when the
 * screen is too small. On GUI events OnGUI swaps in the dialog's own skin, submits the window with
 * a delegate to DoUserAuthorizationDialog, and puts the previous skin back. The skin is built
 * once, on demand, and OnDestroy releases it. The small class near the end lets the engine attach
 * this behaviour to its dialog object through an interface, once the install function has been
 * called.
 */
#include "ScriptApi/IMGUI/UserAuthorizationDialog.h"

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Strings/EngineString.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/Player/UserAuthorization.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Colors.h"
#include "ScriptApi/IMGUI/GUIApi.h"
#include "ScriptApi/IMGUI/GUIContentApi.h"
#include "ScriptApi/IMGUI/GUILayoutApi.h"
#include "ScriptApi/IMGUI/GUISkinApi.h"
#include "ScriptApi/IMGUI/GUIStyleApi.h"
#include "ScriptApi/InputApi.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/SerializedValueClasses.h"
#include "ScriptApi/TextureApi.h"

namespace ZanthEngine
{
namespace
{
// These names are lookup keys for the built-in resources, so they have to match the resource names
// exactly, spaces included.
const char* const kWarningIconResource = "WarningSign.psd";
const char* const kBoxBackgroundResource = "GameSkin/box.png";
const char* const kButtonNormalResource = "GameSkin/button.png";
const char* const kButtonHoverResource = "GameSkin/button hover.png";
const char* const kButtonActiveResource = "GameSkin/button active.png";
const char* const kWindowBackgroundResource = "GameSkin/window.png";

Texture2D* BuiltinPicture(const char* name)
{
    return Script::As<Texture2D>(Resources::GetBuiltinResource(Script::TypeOf<Texture2D>(), Script::NewString(name)));
}

// Writes into the offsets object the style already holds, so no new RectOffset is needed. The
// order is left, right, top, bottom.
void SetOffsets(RectOffset* offset, int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    offset->set_left(left);
    offset->set_right(right);
    offset->set_top(top);
    offset->set_bottom(bottom);
}

// A null picture leaves the state's background untouched and sets only the text colour, as the
// label needs.
void SetState(GUIStyleState* state, const char* picture, Color color)
{
    if (picture != nullptr)
        state->set_background(BuiltinPicture(picture));
    state->set_textColor(color);
}

System::String* Text(const char* text) { return Script::NewString(text); }

const Color kGrey(0.9f, 0.9f, 0.9f, 1);
const Color kWhite(1, 1, 1, 1);
} // namespace

void UserAuthorizationDialog::Start()
{
    warningIcon = BuiltinPicture(kWarningIconResource);
    const int32_t screenWidth = Screen::get_width(), screenHeight = Screen::get_height();
    // Either dimension being short is enough to deny. The reply doesn't end the method, so the
    // window rectangle is still set afterwards.
    if (screenWidth < width || screenHeight < height)
    {
        Debug::LogError(Text("The screen is too small for the authorization dialog; the request is denied."));
        Application::ReplyToUserAuthorizationRequest(false);
    }
    // 192 and 77 are half of 385 and 155, rounded down, so they must change along with width and
    // height. A 1024 by 768 screen gives the corner 512 - 192 = 320, 384 - 77 = 307.
    windowRect = Rect(float(screenWidth / 2 - 192), float(screenHeight / 2 - 77), float(width), float(height));
}

// The skin belongs to the dialog, which keeps it in m_Skin and destroys it in OnDestroy. The
// styles are changed in place through the skin's getters.
GUISkin* UserAuthorizationDialog::BuildSkin()
{
    GUISkin* skin = ScriptableObject::CreateInstance<GUISkin>();
    skin->BuildStyleCache();
    GUIStyle* box = skin->get_box();
    SetState(box->get_normal(), kBoxBackgroundResource, kGrey);
    SetOffsets(box->get_padding(), 6, 6, 4, 4);
    SetOffsets(box->get_border(), 6, 6, 6, 6);
    SetOffsets(box->get_margin(), 4, 4, 4, 4);
    GUIStyle* button = skin->get_button();
    SetState(button->get_normal(), kButtonNormalResource, kGrey);
    SetState(button->get_hover(), kButtonHoverResource, kWhite);
    SetState(button->get_active(), kButtonActiveResource, kGrey);
    SetOffsets(button->get_border(), 6, 6, 6, 6);
    SetOffsets(button->get_padding(), 8, 8, 4, 4);
    SetOffsets(button->get_margin(), 4, 4, 4, 4);
    GUIStyle* label = skin->get_label();
    SetState(label->get_normal(), nullptr, kGrey);
    SetOffsets(label->get_padding(), 6, 6, 4, 4);
    SetOffsets(label->get_margin(), 4, 4, 4, 4);
    label->set_alignment(0);
    GUIStyle* window = skin->get_window();
    SetState(window->get_normal(), kWindowBackgroundResource, kWhite);
    SetOffsets(window->get_border(), 8, 8, 18, 8);
    // The top padding of 20 leaves room for the title above the window's contents. The content
    // offset of -18 below moves the title up into that strip, 2 units from the edge.
    SetOffsets(window->get_padding(), 8, 8, 20, 5);
    window->set_alignment(1);
    window->set_contentOffset(Vector2(0, -18));
    return skin;
}

void UserAuthorizationDialog::OnGUI()
{
    // The skin is shared GUI state, so it is saved here and restored at the end; otherwise other
    // scripts' GUI would be drawn with the dialog's skin.
    GUISkin* saved = GUI::get_skin();
    // One skin for the dialog's life: a new one every GUI event would pile up engine objects.
    if (m_Skin == nullptr)
        m_Skin = BuildSkin();
    GUI::set_skin(m_Skin);
    // Looked up once and kept in a static. The name and the parameter count of 1 must match the
    // method registered below, so renaming it means changing both places.
    static const Script::Method* s_Function =
        Script::FindMethod(Script::ClassOf<UserAuthorizationDialog>(), "DoUserAuthorizationDialog", 1);
    GUI::WindowFunction* function = static_cast<GUI::WindowFunction*>(
        Script::CreateDelegate(Script::ClassOf<GUI::WindowFunction>(), this, s_Function));
    // The returned rectangle is stored and passed in again on the next event, so a change made by
    // the window call carries over.
    windowRect = GUI::Window(0, windowRect, function, Text("Permission requested"));
    GUI::set_skin(saved);
}

void UserAuthorizationDialog::OnDestroy()
{
    // m_Skin is still null if the dialog goes away before its first GUI event. Clearing it
    // afterwards avoids keeping a reference to a destroyed object.
    if (m_Skin != nullptr)
        Object::DestroyImmediate(m_Skin, false);
    m_Skin = nullptr;
}

// The layout is a box with the icon and the question side by side, then a row of buttons. Begin
// and End calls must stay paired, and the flexible spaces on both sides of an element centre it.
void UserAuthorizationDialog::DoUserAuthorizationDialog(int32_t)
{
    const int32_t mode = Application::GetUserAuthorizationRequestMode_Internal();
    GUILayout::FlexibleSpace();
    // Tints the box translucent; the colour is set to white again before the buttons, so they are
    // drawn untinted.
    GUI::set_backgroundColor(Color(0.9f, 0.9f, 0.9f, 0.7f));
    // The string converts to the style of that name in the current skin, which is why OnGUI
    // installs the dialog's skin first.
    GUILayout::BeginHorizontal(GUIStyle::op_Implicit(Text("box")), nullptr);
    GUILayout::FlexibleSpace();
    GUILayout::BeginVertical(nullptr);
    GUILayout::FlexibleSpace();
    GUILayout::Label(warningIcon, nullptr);
    GUILayout::FlexibleSpace();
    GUILayout::EndVertical();
    GUILayout::FlexibleSpace();
    GUILayout::BeginVertical(nullptr);
    GUILayout::FlexibleSpace();
    // Used for a mode other than 1, 2 or 3, so the label always has a text.
    const char* question = "This content asks for permission.";
    if (mode == 1)
        question = "This content wants to use your camera. Do you allow it?";
    else if (mode == 2)
        question = "This content wants to use your microphone. Do you allow it?";
    else if (mode == 3)
        question = "This content wants to use your camera and microphone. Do you allow it?";
    GUILayout::Label(Text(question), nullptr);
    GUILayout::FlexibleSpace();
    GUILayout::EndVertical();
    GUILayout::FlexibleSpace();
    GUILayout::EndHorizontal();
    GUILayout::FlexibleSpace();
    GUI::set_backgroundColor(kWhite);
    GUILayout::BeginHorizontal(nullptr);
    // Button returns true only during the event in which it is clicked, so one click sends one
    // reply.
    if (GUILayout::Button(Text("Deny"), nullptr))
        Application::ReplyToUserAuthorizationRequest(false);
    GUILayout::FlexibleSpace();
    // The extra argument is what sets this answer apart from plain Allow below.
    if (GUILayout::Button(Text("Always allow"), nullptr))
        Application::ReplyToUserAuthorizationRequest(true, true);
    GUILayout::Space(5);
    if (GUILayout::Button(Text("Allow"), nullptr))
        Application::ReplyToUserAuthorizationRequest(true);
    GUILayout::EndHorizontal();
    GUILayout::FlexibleSpace();
}

namespace
{
// Adapter between the engine's authorization code and the script class: the engine knows only the
// interface and hands over the object to extend.
class DialogScripting final : public IAuthorizationDialogScripting
{
public:
    void AddDialogBehaviour(::GameObject& dialog) override
    {
        EngineString error;
        // A null result means the component wasn't added. The reason is logged, and the object
        // stays without the dialog.
        if (AddComponent(dialog, ClassID(ScriptBehaviour), Script::ClassOf<UserAuthorizationDialog>(), &error) ==
            nullptr)
            ZANTH_LOG_ERROR("The authorization dialog could not be made: %s", error.c_str());
    }
};

// Lives for the whole program, because the install function gives the engine its address.
DialogScripting g_DialogScripting;
} // namespace

void InstallAuthorizationDialogScripting() { SetIAuthorizationDialogScripting(&g_DialogScripting); }

void RegisterUserAuthorizationDialog(Script::Image* image)
{
    Script::RegisterClass<UserAuthorizationDialog>(image, [](Script::ClassBuilder<UserAuthorizationDialog>& c) {
        c.Name("ZanthEngine", "UserAuthorizationDialog").Parent<ScriptBehaviour>();
        ZANTH_FIELD(windowRect);
        ZANTH_FIELD(warningIcon);
        // Not serialized, since the skin is a runtime object that OnGUI can build again.
        c.Field("m_Skin", &UserAuthorizationDialog::m_Skin, Script::kFieldPrivate | Script::kFieldNotSerialized);
        ZANTH_METHOD(Start);
        ZANTH_METHOD(OnGUI);
        ZANTH_METHOD(OnDestroy);
        ZANTH_METHOD(DoUserAuthorizationDialog);
    });
}
} // namespace ZanthEngine
