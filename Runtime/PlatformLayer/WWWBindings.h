#pragma once

// The native side of the managed download ZanthEngine.WWW: the download object behind the managed
// object's one hidden pointer field.
void RegisterWWWBindings();
