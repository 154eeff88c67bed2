/*
 * Supplies the building blocks of the screen recipes, layered so that larger parts call smaller
 * ones: a captioned plate grows into a sliding button or an indexed cell button, and a masked
 * scroll view into a table and then a screen's list. Parts are created under the parent given, and
 * since later children are drawn over earlier ones, the order of calls sets what covers what. The
 * play-scene helpers towards the end add a camera, a screen shaker and an event system, which a
 * scene should get once.
 */
#include "Game/Corlith/Content/ScreenParts.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/GameUIPrefabs.h"
#include "Game/Corlith/Content/ScreenContent.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/ScreenShake.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/InputField.h"
#include "ScriptApi/UI/Text.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/TextApi.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "ScriptApi/UI/Mask.h"
#include "ScriptApi/UI/ScrollRect.h"
#include "ScriptApi/UIApi.h"
#include "ScriptApi/EventSystems/EventSystem.h"
#include "ScriptApi/RenderingApi.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

ZE::GameObject* PlacedLabel(const char* name, ZE::GameObject* parent, Anchor anchor, float x, float y, float width,
                            float height, float size, const char* text, bool centred, ZE::Color color)
{
    ZE::GameObject* label = NewLabelObject(name, parent);
    Place(label, anchor, x, y, width, height);
    Caption(label, size, text, centred, color);
    return label;
}

ZE::GameObject* PlacedButton(const char* name, ZE::GameObject* parent, Anchor anchor, float x, float y, float width,
                             float height, ZE::Color color, const char* caption, System::Object* target, const char* method)
{
    ZE::GameObject* button = NewUIObject(name, parent);
    Place(button, anchor, x, y, width, height);
    Paint(button, color);
    auto* widget = button->AddComponent<ZE::UI::Button>();
    // Without a target the click stays unwired; CellButton depends on that and adds an indexed
    // button instead.
    if (target != nullptr)
        WireClick(widget, target, method);
    ZE::GameObject* label = NewLabelObject("Label", button);
    Fill(label);
    Caption(label, height > 70 ? 36 : 28, caption);
    return button;
}

ZE::UI::ScrollRect* MaskedScrollView(ZE::GameObject* view, Anchor contentAnchor, float contentWidth, float contentHeight,
                                     bool horizontal)
{
    // the mask's picture catches the drags that scroll the view; it is not drawn
    Paint(view, ZE::Color(1, 1, 1, 1));
    // Mask clips to the graphic on its own object, so Paint has to come first.
    view->AddComponent<ZE::UI::Mask>()->set_showMaskGraphic(false);
    ZE::GameObject* content = NewUIObject("Content", view);
    ZE::RectTransform* rect = RectOf(content);
    // Both anchors meet in one point, so the size delta is the content's actual size. With the
    // pivot there too, a content anchored at the top keeps its top edge when its height changes
    // and grows downwards.
    rect->set_anchorMin(ZE::Vector2(contentAnchor.x, contentAnchor.y));
    rect->set_anchorMax(ZE::Vector2(contentAnchor.x, contentAnchor.y));
    rect->set_pivot(ZE::Vector2(contentAnchor.x, contentAnchor.y));
    rect->set_sizeDelta(ZE::Vector2(contentWidth, contentHeight));
    // No viewport is set, so ScrollRect scrolls against its own rectangle, the masked view.
    auto* scroll = view->AddComponent<ZE::UI::ScrollRect>();
    scroll->m_Content = rect;
    scroll->m_Horizontal = horizontal;
    scroll->m_Vertical = !horizontal;
    return scroll;
}

Table* ScrollingTable(const char* name, ZE::GameObject* parent, Anchor anchor, float x, float y, float width, float height)
{
    ZE::GameObject* view = NewUIObject(name, parent);
    Place(view, anchor, x, y, width, height);
    // rows stack down from the content's top edge
    ZE::GameObject* content = MaskedScrollView(view, kTop, width, 0, false)->m_Content->get_gameObject();
    // The table sits on the view and reaches the content, which starts with height 0, through
    // contentPanel. That field is not yet set when AddComponent first runs Awake.
    Table* table = view->AddComponent<Table>();
    view->AddComponent<ListFlick>();
    table->contentPanel = content;
    table->columns = 1;
    table->Awake(); // again, now that its content is set
    return table;
}

ZE::UI::InputField* AddTypedText(ZE::GameObject* field, int32_t fontSize, ZE::TextAnchor alignment)
{
    auto* input = field->AddComponent<ZE::UI::InputField>();
    ZE::GameObject* typed = NewUIObject("Text", field);
    Fill(typed, 10);
    typed->AddComponent<ZE::CanvasRenderer>();
    auto* text = typed->AddComponent<ZE::UI::Text>();
    text->set_font(ZE::Resources::Load<ZE::Font>(Script::NewString("Arial.ttf")));
    text->set_fontSize(fontSize);
    text->set_alignment(alignment);
    text->set_color(kDarkText);
    // Tags typed into the field stay visible as plain characters instead of styling the text.
    text->set_supportRichText(false);
    input->set_textComponent(text);
    return input;
}

ZE::GameObject* PlacedTextField(const char* name, ZE::GameObject* parent, Anchor anchor, float x, float y, float width,
                                float height, const char* placeholder)
{
    ZE::GameObject* field = NewUIObject(name, parent);
    Place(field, anchor, x, y, width, height);
    Paint(field, ZE::Color(0.92f, 0.93f, 0.96f, 1));
    // The font sizes follow the height: a field 60 high types at 30 and hints at 24. The cast
    // drops a fraction, so 65 gives 32.
    ZE::UI::InputField* input = AddTypedText(field, int32_t(height / 2), ZE::TextAnchor::MiddleLeft);
    ZE::GameObject* hint = PlacedLabel("Placeholder", field, kMiddle, 0, 0, width - 20, height - 10, height * 0.4f, placeholder,
                                       false, ZE::Color(0.45f, 0.47f, 0.55f, 1));
    // InputField shows and hides its placeholder by itself, but only once it is set here; unset,
    // the hint would stay over the typed text.
    if (auto* graphic = hint->GetComponent<GlyphKit::GlyphTextUI>())
        input->set_placeholder(graphic);
    return field;
}

Table* ScreenTable(const char* name, ZE::GameObject* canvas, float top)
{
    const float bottom = 50;
    // The table's place is given by its centre. For top = 110 and the layout's 960 units the
    // height is 960 - 110 - 50 = 800 and the centre lies at -110 - 400 = -510, so the list spans
    // 110 to 910 below the top edge.
    return ScrollingTable(name, canvas, kTop, 0, -top - (kLayoutHeight - top - bottom) / 2, kLayoutWidth,
                          kLayoutHeight - top - bottom);
}

void CellPlate(ZE::GameObject* root, float width, float height, ZE::Color color)
{
    ZE::RectTransform* rect = RectOf(root);
    // Anchored to the list's top but pivoted in its own middle: a cell 100 high that touches the
    // top has y = -50. Code that stacks cells must count in centres.
    rect->set_anchorMin(ZE::Vector2(0.5f, 1));
    rect->set_anchorMax(ZE::Vector2(0.5f, 1));
    rect->set_pivot(ZE::Vector2(0.5f, 0.5f));
    rect->set_sizeDelta(ZE::Vector2(width, height));
    Paint(root, color);
}

RectTransformDynamics* Sliding(ZE::GameObject* part)
{
    auto* dynamics = part->AddComponent<RectTransformDynamics>();
    dynamics->startHidden = true;
    dynamics->hidden = true;
    dynamics->fade = true;
    return dynamics;
}

ZE::UI::Image* ImagePart(const char* name, ZE::GameObject* parent)
{
    ZE::GameObject* part = NewUIObject(name, parent);
    part->AddComponent<ZE::CanvasRenderer>();
    return part->AddComponent<ZE::UI::Image>();
}

RectTransformDynamics* PlacedPanel(const char* name, ZE::GameObject* parent, Anchor anchor, float x, float y, float width,
                                   float height)
{
    // Here the dynamics go on before the panel is placed, in PlacedSlidingButton after, so code
    // that runs on adding them sees the final rectangle only there.
    RectTransformDynamics* panel = Sliding(NewUIObject(name, parent));
    Place(panel->get_gameObject(), anchor, x, y, width, height);
    return panel;
}

RectTransformDynamics* PlacedSlidingButton(const char* name, ZE::GameObject* parent, Anchor anchor, float x, float y,
                                           float width, float height, ZE::Color color, const char* caption,
                                           System::Object* target, const char* method)
{
    return Sliding(PlacedButton(name, parent, anchor, x, y, width, height, color, caption, target, method));
}

void HeroPictures(ZE::GameObject* parent, float size, ZE::UI::Image*& head, ZE::UI::Image*& body)
{
    // Body first, so that the head covers it. For size 100 the body's centre is at -27 and the
    // head's at 33; the pair spans -77 to 83, which is 160 high, well over size.
    body = ImagePart(SceneParts::kBodyImage, parent);
    Place(body->get_gameObject(), kMiddle, 0, -size * 0.27f, size, size);
    head = ImagePart(SceneParts::kHeadImage, parent);
    Place(head->get_gameObject(), kMiddle, 0, size * 0.33f, size, size);
}

ZE::GameObject* CellRoot(const char* name, float height)
{
    ZE::GameObject* root = NewPrefabRoot(name);
    // Must precede CellPlate, which works on the rectangle. The dynamics added last keep their
    // default flags; unlike Sliding, nothing here marks the cell hidden.
    root->AddComponent<ZE::RectTransform>();
    CellPlate(root, kCellWidth, height, kCellColor);
    root->AddComponent<RectTransformDynamics>();
    return root;
}

ZE::GameObject* CellButton(const char* name, ZE::GameObject* parent, const char* type, float x, float y, float width,
                           float height, ZE::Color color, const char* caption)
{
    ZE::GameObject* button = PlacedButton(name, parent, kMiddle, x, y, width, height, color, caption);
    AddIndexedButton(button, type);
    return button;
}

void CellHero(ZE::GameObject* cell, float x, float y, float side)
{
    // Same proportions as HeroPictures, moved to (x, y). The two pointers are not handed out, so
    // the pictures have to be found again by their child names.
    ZE::UI::Image *head, *body;
    body = ImagePart(SceneParts::kBodyImage, cell);
    Place(body->get_gameObject(), kMiddle, x, y - side * 0.27f, side, side);
    head = ImagePart(SceneParts::kHeadImage, cell);
    Place(head->get_gameObject(), kMiddle, x, y + side * 0.33f, side, side);
}

ZE::GameObject* SquareImage(const char* name, ZE::GameObject* parent, Anchor anchor, float x, float y, float side)
{
    // An image catches taps by default and would keep them from the button beneath. The canvas
    // group lifts that for this object and its children.
    ZE::GameObject* image = NewUIObject(name, parent);
    image->AddComponent<ZE::CanvasRenderer>();
    image->AddComponent<ZE::UI::Image>();
    Place(image, anchor, x, y, side, side);
    // a picture on a button: the tap goes to the button
    image->AddComponent<ZE::CanvasGroup>()->set_blocksRaycasts(false);
    return image;
}

Table* FriendsListScene()
{
    ZE::GameObject* canvas = NewScreenCanvas();
    BuildTopBarPanel(canvas);
    Table* table = ScreenTable("FriendsList", canvas, kUnderTopBar + 10);
    BuildInboxBar(canvas);
    return table;
}

ZE::Camera* MakeMainCamera(float x, float y, float z, float orthographicSize, ZE::Color background)
{
    ::GameObject& eye = CreateGameObjectWithHideFlags("Main Camera", 1, 0, "Transform", nullptr);
    eye.GetTransform().SetPosition(Vector3f(x, y, z));
    eye.SetTag(5); // the main camera's tag
    EngineString error;
    // The cast holds because the class asked for is Camera. Up to the return the work is on engine
    // objects; scripts need the wrapper that ObjectToScriptingObject gives.
    auto* camera = static_cast<::Camera*>(AddComponent(eye, ClassID(Camera), nullptr, &error));
    camera->SetOrthographic(true);
    // This is half the height seen: 5.5 shows 11 units from top to bottom.
    camera->SetOrthographicSize(orthographicSize);
    camera->SetClearFlags(::Camera::kSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(background.r, background.g, background.b, background.a));
    return reinterpret_cast<ZE::Camera*>(ObjectToScriptingObject(camera));
}

ZE::GameObject* PlayCanvas()
{
    ZE::GameObject* canvas = NewScreenCanvas();
    // Canvas buttons get no presses in a scene without an event system.
    ZE::GameObject::New("EventSystem")->AddComponent<ZE::EventSystems::EventSystem>();
    return canvas;
}

// The shaker and the event system come with this call, so a scene using it should not call
// MakeScreenShake or PlayCanvas as well.
ZE::GameObject* PlaySceneCanvas()
{
    // in front of every depth the maze draws at (all below -500)
    MakeMainCamera(0, 0, -1000, 5.5f, ZE::Color(0, 0, 0, 1));
    MakeScreenShake();
    return PlayCanvas();
}

void MakeScreenShake() { ZE::GameObject::New("ScreenShake")->AddComponent<ScreenShake>(); }

RectTransformDynamics* PlayButton(const char* name, ZE::GameObject* canvas, bool startHidden, ZE::UI::Image** image)
{
    // The button comes unplaced, uncoloured and unwired; that is left to the caller, who can wire
    // the click with Press.
    ZE::GameObject* button = NewUIObject(name, canvas);
    button->AddComponent<ZE::CanvasRenderer>();
    ZE::UI::Image* picture = button->AddComponent<ZE::UI::Image>();
    button->AddComponent<ZE::UI::Button>();
    auto* dynamics = button->AddComponent<RectTransformDynamics>();
    dynamics->startHidden = startHidden;
    dynamics->hidden = startHidden;
    dynamics->fade = true;
    if (image != nullptr)
        *image = picture;
    return dynamics;
}

void Press(ZE::GameObject* button, System::Object* target, const char* method)
{
    // The object needs its Button already, as from PlayButton; otherwise GetComponent finds none
    // to wire.
    WireClick(button->GetComponent<ZE::UI::Button>(), target, method);
}
} // namespace Content
} // namespace Corlith
