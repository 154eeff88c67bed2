#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The audio module: the manager, clips, listeners, sources, filters and reverb zones over the audio kit;
// installs IAudio and does the audio's frame work in the FixedAudio, Audio and VideoTextures phases.
extern const EngineModule kAudioModule;
