#pragma once

// The native side of ZanthEngine.AudioSource's internal calls.
void RegisterAudioSourceBindings();
