#pragma once

#include <string>
#include <vector>

class Shader;

class DataFile;
class MadeObjects;
class PreloadData;

// The engine tour's levels, built in code: each a small 3D scene that shows side modules of the
// engine working together in the player. Every level has a perspective camera, a directional light,
// its own render settings and the tour's director, which loads the next level after kTourLevelSeconds
// (see Game/Tour). Adding to the tour: a level's objects go into its file in Tour/ (the helpers they share
// in Tour/TourBuild.h), a new level is one more file and one more row of the level table in TourLevels.cpp.

// Game seconds each level runs before the director loads the next.
constexpr float kTourLevelSeconds = 4.0f;

// The scene paths of the tour's levels, in the build's order.
std::vector<std::string> TourLevelPaths();

// Writes the levels: the first into mainData (after the global managers already added to it), each
// other into "level<N>" with its "sharedassets<N>.assets" preload list, their assets into shared0,
// which holds the preload list given; trees are drawn with the built-in leaves shader given. False when
// an asset or a file could not be made or written.
bool WriteTourLevels(MadeObjects& scene, const std::string& folder, DataFile& resources, DataFile& mainData,
                     DataFile& shared0, PreloadData& preload0, Shader& treeLeaves);

// The movie beside the tour's levels ("Screen.mp4") that its player shows as the first camera, on the
// legacy level's screen: nine frames at 30 a second (WriteTourLevels writes it).
bool WriteTourScreenMovie(const std::string& path);

// The camera screen's data: one level, a camera before a screen that shows the first camera (its
// texture made and played by the level's script), written into mainData.
std::vector<std::string> VideoLevelPaths();
bool WriteVideoLevels(MadeObjects& scene, const std::string& folder, DataFile& resources, DataFile& mainData,
                      DataFile& shared0, PreloadData& preload0, Shader& spriteShader);
// The movie a run shows as its camera (-movieCamera): eight frames of two colours at 30 a second.
bool WriteVideoCameraMovie(const std::string& path);
