/*
 * Gives the menu screens small helpers for text, panels, pictures, server records and cells. They
 * are free functions that tolerate missing input: a null pointer, an absent scene object or a
 * field of the wrong type mostly ends in an empty result or in nothing done, so callers can chain
 * them without checks of their own. The record readers all go through Field, and the cell helpers
 * find their parts by child name. The only state kept here is g_friendsBusy, which KillFriendsBusy
 * clears.
 */
#include "Game/Corlith/Screens/ScreenSupport.h"

#include <algorithm>

#include "Game/Corlith/Services/PlayerProgress.h"
#include "Game/Corlith/Services/TopBar.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/NotificationCentral.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/UIExplosion.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/Image.h"

namespace Corlith
{
namespace ScreenSupport
{
namespace ZE = ZanthEngine;

// A null managed string reads as empty, so callers can't tell the two apart.
std::string Utf8(System::String* text) { return text != nullptr ? std::string(Script::ToUTF8(text).c_str()) : std::string(); }
System::String* Managed(const std::string& text) { return Script::NewString(text.c_str()); }

void Show(RectTransformDynamics* panel, bool shown)
{
    if (panel != nullptr)
        panel->hidden = !shown;
}

bool Holds(const std::vector<std::string>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

namespace
{
// The purchase and welcome burst: 15 (or 30) fragments of the four purchase pieces.
DictPtr BurstData(int32_t fragments)
{
    return Data::Parse(R"({"numFragments": )" + std::to_string(fragments) +
                       R"(, "power": 0.09, "lifetime": 1.1, "sizeMultiplier": 2, "fragments": ["purchaseFragment1",
                          "purchaseFragment2", "purchaseFragment3", "purchaseFragment4"]})");
}
} // namespace

void BurstAt(RectTransformDynamics* at, ZE::Transform* parent, int32_t fragments)
{
    if (at == nullptr || parent == nullptr)
        return;
    // The burst is placed by the part's get_position, of which only x and y are used, and becomes
    // a child of the given parent.
    const ZE::Vector3 p = at->get_transform()->get_position();
    UIExplosion::MakeAnExplosion(ZE::Vector2(p.x, p.y), BurstData(fragments), parent);
}

void InboxCall(bool appear)
{
    if (ZE::GameObject* bar = ZE::GameObject::Find(Script::NewString(SceneParts::kInboxBar)))
        if (auto* inbox = bar->GetComponent<NotificationCentral>())
            appear ? inbox->Appear() : inbox->Refresh();
}

void ShowTopBarAndInbox()
{
    // A scene without a top bar skips just this step; the inbox is still asked to appear.
    if (ZE::GameObject* bar = ZE::GameObject::Find(Script::NewString(SceneParts::kTopBarPanel)))
        if (auto* dynamics = bar->GetComponent<RectTransformDynamics>())
            dynamics->hidden = false;
    InboxCall(true);
}

ZE::Texture2D* TextureAt(const std::string& path)
{
    ZE::Sprite* sprite = ZE::Resources::Load<ZE::Sprite>(Managed(path));
    return sprite != nullptr ? sprite->get_texture() : nullptr;
}

std::vector<uint8_t> BytesOf(System::Array* array)
{
    std::vector<uint8_t> bytes;
    if (array != nullptr)
        for (int32_t i = 0; i < array->get_Length(); ++i)
            bytes.push_back(array->At<uint8_t>(i));
    return bytes;
}

std::string NewRequestId() { return std::to_string(ZE::Random::Range(1, 9999999)); }

const GSValue* Field(const DictPtr& dict, GameEvents::Key key) { return dict ? dict->Find(key) : nullptr; }

// A missing field, a null record and a value that isn't a string all give the empty text; a number
// is not converted.
std::string TextField(const DictPtr& dict, GameEvents::Key key)
{
    const GSValue* value = Field(dict, key);
    return value && value->IsString() ? value->AsString() : std::string();
}

DictPtr DictField(const DictPtr& dict, GameEvents::Key key)
{
    const GSValue* value = Field(dict, key);
    return value && value->IsDict() ? value->AsDict().dict : nullptr;
}

// Items that aren't dictionaries, or hold a null one, are dropped, so positions can shift: from
// {dict A, number, dict B} the result is {A, B} and B moves from index 2 to 1.
std::vector<DictPtr> DictList(const std::shared_ptr<GSList>& list)
{
    std::vector<DictPtr> out;
    if (list)
        for (const GSValue& item : *list)
            if (item.IsDict() && item.AsDict().dict)
                out.push_back(item.AsDict().dict);
    return out;
}

void GeneralError(DialogHandler* handler)
{
    Dialogs::Dialog(ErrorTexts::kTitle, ErrorTexts::kConnection, ErrorTexts::kOk, handler);
}

namespace
{
void SetPartImage(ZE::GameObject* cell, const char* child, const std::string& path)
{
    ZE::GameObject* part = ChildNamed(cell, child);
    if (part != nullptr)
        SetHeroSprite(part->GetComponent<ZE::UI::Image>(), path);
}
} // namespace

void DrawHero(ZE::GameObject* cell, const std::string& head, const std::string& body, int32_t skin)
{
    // Skin 0 or below is drawn as skin 1, so the sprite names end in HeadPartSkin1 and
    // BodyPartSkin1. Both parts share the number, while head and body each bring their own
    // character prefix.
    const std::string number = std::to_string(ListSkin(skin));
    SetPartImage(cell, SceneParts::kHeadImage, "Sprites/" + Data::GetCharacterPrefix(head) + "HeadPartSkin" + number);
    SetPartImage(cell, SceneParts::kBodyImage, "Sprites/" + Data::GetCharacterPrefix(body) + "BodyPartSkin" + number);
}

void SetGlyph(GlyphKit::GlyphTextUI* label, const std::string& text)
{
    if (label != nullptr)
        SetLabel(label->get_gameObject(), Managed(text));
}

Corlith::IndexedButton* ButtonOf(ZE::GameObject* cell, const char* child)
{
    ZE::GameObject* part = ChildNamed(cell, child);
    return part != nullptr ? part->GetComponent<Corlith::IndexedButton>() : nullptr;
}

DialogActivity* g_friendsBusy = nullptr;

// The dialog may already have been destroyed by the engine while the pointer still holds its
// address, hence the op_Implicit test before Kill. The pointer is cleared in either case, so
// calling this twice does no harm.
void KillFriendsBusy()
{
    if (g_friendsBusy != nullptr && ZE::Object::op_Implicit(g_friendsBusy))
        g_friendsBusy->Kill();
    g_friendsBusy = nullptr;
}
} // namespace ScreenSupport

// Counts up from 0 without an upper limit: 4.2 is compared as 3.7, so 0 to 3 pass and 4 are lit. A
// rating of 0.5 or less, negatives included, lights none.
int32_t LitStars(float rating)
{
    int32_t lit = 0;
    while (float(lit) < rating - 0.5f)
        ++lit;
    return lit;
}

int32_t ListSkin(int32_t skin) { return std::max(skin, 1); }
} // namespace Corlith
