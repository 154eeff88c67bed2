#pragma once

#include <map>
#include <set>
#include <string>

class GSDict;

// The skins a look is drawn in.
inline constexpr int kGameSkinCount = 3;
// The atlas every screen loads: everything outside the themes.
inline constexpr const char* kInterfaceAtlasName = "uiAtlas";

// The names the game looks up: the sprites of each atlas prefab ("Atlases/<atlas>": "uiAtlas" for
// everything outside the themes, one atlas per theme for its own items, background, wall and path),
// and the single sprites by resource path (the hero's frames for every character and skin, the
// character thumbnails and look pictures under "Sprites/", the prize pictures, the share picture's
// frame and background).
struct GameSpriteNames
{
    std::map<std::string, std::set<std::string>> atlases;
    std::set<std::string> singles;
};
GameSpriteNames CollectGameSpriteNames(const GSDict& catalogue);
