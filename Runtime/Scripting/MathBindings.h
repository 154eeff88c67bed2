#pragma once

// The native side of the internal calls of the math value types: each class's calls registered under
// "ZanthEngine.<Class>::<name>". They touch no engine state.
void RegisterBoundsBindings();
void RegisterMathfBindings();
void RegisterMatrix4x4Bindings();
void RegisterQuaternionBindings();
