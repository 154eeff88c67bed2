#pragma once

#include <string>

// Builds the sample data folder of the player in code and writes it with the engine's writer:
// "mainData" (the global managers and level 0, "Menu": an orthographic camera with its GUI layer and the
// title in the built-in font, tinted sprites of one
// atlas in their sorting orders, one of them with a tight mesh, a turning mesh with its material and
// the director behaviour that walks the hero and loads level 1), "level0" (level 1, "Maze": a maze of
// wall sprites around the mesh), their shared assets "sharedassets0.assets" (the atlas, sprites, mesh,
// shader, materials and script) and "sharedassets1.assets" (level 1's preload list, which refers to
// the first), and the built-in resources file "zanth default resources" with the engine's shaders,
// the sprites' default material and the dynamic font "Arial.ttf" (DejaVu Sans's bytes, found through
// fontconfig) with its texture and material. A player reads its built-in resources from the "Data" folder
// beside it, so the folder to give is <player folder>/Data for those to be found. The engine's object
// system must be running (InitializeEngineNoGraphics and InitializeEngineGraphics). False when a file
// could not be written.
//
// With the game's content (the default of the tool) the game's levels stand in for the sample's (see
// GameLevels.h) and "resources.assets" holds, each found by name through the resource manager, the
// game's prefabs under their paths, the catalogue (the text asset "data"), the tutorial maze dictionary
// ("tutorial"), each of the game's clips under its own name, the backend settings, and the
// distance-field DejaVu Sans again as "LabelFont" with its material as "LabelFontMaterial".
enum class DataContent
{
    Sample, // the sample alone, what the engine's tests run on
    Game,   // the game's scenes and content
    Tour,   // the engine tour's levels (see TourLevels.h)
    Video,  // the camera screen's level and the movie shown as its camera (see TourLevels.h)
};
bool BuildSampleData(const std::string& folder, DataContent content = DataContent::Sample);

