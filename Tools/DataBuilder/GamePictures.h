#pragma once

#include "Tools/DataBuilder/GameSpriteNames.h"

class DataFile;
class GameLevels;
class ResourceManager;
class MadeObjects;
class Texture2D;

// The game's pictures, drawn in code: every sprite name the catalogue and the screens ask for, with
// simple shapes and colours that follow from the name, so that no picture file is needed and the
// catalogue and the pictures cannot disagree.

// The pictures into the resources file: each atlas as one texture with its sprites listed in its
// prefab's store (the content's uiAtlas prefab, a new prefab per theme), each single as a sprite of its
// own texture under its path. Heads and bodies are drawn in the first skin's tones and recoloured to
// the others by the skin tool's code. False when an atlas does not fit.
bool AddGamePictures(MadeObjects& made, DataFile& resources, ResourceManager& resourceManager, GameLevels& levels,
                     const GameSpriteNames& names);

// Packed atlases come as ARGB32, which the OpenGL ES device cannot sample; stored as RGBA32, the same
// pixels in the order the device takes.
bool StoreAtlasAsRGBA32(Texture2D& atlas);
