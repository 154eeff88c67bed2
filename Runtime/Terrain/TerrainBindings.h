#pragma once

// The native side of the managed terrain's internal calls, registered by name with their types.
void RegisterTerrainBindings();
