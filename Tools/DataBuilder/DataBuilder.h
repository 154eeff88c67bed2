#pragma once

#include <string>

// Builds the sample data folder of the player in code and writes it with the engine's writer:
// "mainData" (the global managers and level 0, the menu), "level0" (level 1, a maze), and their
// shared assets "sharedassets0.assets" and "sharedassets1.assets", the second referring to an asset
// of the first, and the built-in resources file "zanth default resources" with the engine's shaders.
// A player reads its built-in resources from the "Data" folder beside it, so the folder to give is
// <player folder>/Data for those to be found. The engine's object system must be running
// (InitializeEngineNoGraphics and InitializeEngineGraphics). False when a file could not be written.
bool BuildSampleData(const std::string& folder);
