#pragma once

#include <string>

class DataFile;
class MadeObjects;
class Material;
class PreloadData;

// The sample's two levels, "Menu" into mainData and "Maze" into "level0" with its preload list in
// "sharedassets1.assets", over their shared assets in shared0 (the atlas, sprites, gem, shader, materials
// and the director's script); sprites are drawn with the sprites' default material. Writes every file.
bool WriteSampleLevels(MadeObjects& scene, const std::string& folder, DataFile& resources, DataFile& mainData, DataFile& shared0,
                       PreloadData& preload0, Material* spriteMaterial);
