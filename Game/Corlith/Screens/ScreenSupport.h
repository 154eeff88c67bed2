#pragma once

// What the menu screens share: managed text both ways, sliding panels shown and hidden, the scene's
// inbox bar, pictures and their bytes, the loose readers of the server's player and maze records, the
// hero drawn on a cell and the one busy dialog of the friends screens.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Game/Corlith/Services/Data.h"
#include "Game/Wire/GameEvents.h"
#include "ScriptApi/EngineObjects.h"

namespace System
{
struct Array;
}
namespace ZanthEngine
{
struct Texture2D;
struct Transform;
} // namespace ZanthEngine
namespace GlyphKit
{
struct GlyphTextUI;
}

namespace Corlith
{
struct DialogActivity;
struct DialogHandler;
struct IndexedButton;
struct RectTransformDynamics;

namespace ScreenSupport
{
std::string Utf8(System::String* text);
System::String* Managed(const std::string& text);
// Slides the panel in or out; nothing without a panel.
void Show(RectTransformDynamics* panel, bool shown);
// The scene's inbox bar appears (or refreshes) when the scene has one.
void InboxCall(bool appear);
// The scene's top bar slides in and its inbox bar appears.
void ShowTopBarAndInbox();
bool Holds(const std::vector<std::string>& list, const std::string& name);
// The purchase and welcome burst at the part: that many fragments of the four purchase pieces.
void BurstAt(RectTransformDynamics* at, ZanthEngine::Transform* parent, int32_t fragments);
// The texture of the sprite at the resource path, or null.
ZanthEngine::Texture2D* TextureAt(const std::string& path);
std::vector<uint8_t> BytesOf(System::Array* array);

// A request id the answers are matched against.
std::string NewRequestId();
// The server records' fields, by the wire's keys only.
const GSValue* Field(const DictPtr& dict, GameEvents::Key key);
std::string TextField(const DictPtr& dict, GameEvents::Key key);
DictPtr DictField(const DictPtr& dict, GameEvents::Key key);
std::vector<DictPtr> DictList(const std::shared_ptr<GSList>& list);
// The general one-button error dialog after a failed server call.
void GeneralError(DialogHandler* handler = nullptr);
// The hero pictures of a player record (name, head, body, skin) on a cell.
void DrawHero(ZanthEngine::GameObject* cell, const std::string& head, const std::string& body, int32_t skin);
void SetGlyph(GlyphKit::GlyphTextUI* label, const std::string& text);
Corlith::IndexedButton* ButtonOf(ZanthEngine::GameObject* cell, const char* child);

// The screen while it stands, null once it has gone.
template <class T>
T* Live(T* screen)
{
    return screen != nullptr && ZanthEngine::Object::op_Implicit(screen) ? screen : nullptr;
}

// The busy dialog the friends screens show while a request of theirs is out.
extern DialogActivity* g_friendsBusy;
void KillFriendsBusy();
} // namespace ScreenSupport

// How many of a maze's stars a rating lights: k lights while k < rating - 0.5 (3.5 lights 3, 3.51
// lights 4).
int32_t LitStars(float rating);
// A player's skin as the lists draw it: at least 1.
int32_t ListSkin(int32_t skin);
} // namespace Corlith
