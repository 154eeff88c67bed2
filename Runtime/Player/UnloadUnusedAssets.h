#pragma once

// Frees the assets nothing uses any more: marks from the scene's components, the managers, asset
// bundles, objects with hide flag 4 and (when asked) every engine object that script objects still
// reach, follows every persistent pointer, and destroys each unmarked asset and scene-less object.
// Prints how many objects went and how long each phase took. Main thread only.
void GarbageCollectSharedAssets(bool includeScriptReferences);
