#pragma once

// The native side of the managed download ZanthEngine.WWW: the download object behind the managed
// object's one hidden pointer field, its first field (right after the object header; the coroutines read
// it there too).
void RegisterWWWBindings();
