#pragma once
// The launch pictures the player's splash shows until the game's first frame: the game's title on the
// menu's background, one picture a size the splash looks for, written beside the Data folder.
#include <string>

// Writes every launch picture into the folder (the one that holds Data); false with an error logged
// when the font cannot be read or a picture not written.
bool WriteLaunchPictures(const std::string& folder);
