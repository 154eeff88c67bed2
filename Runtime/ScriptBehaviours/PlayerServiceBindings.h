#pragma once

// The native side of the application-service internal calls that need the player (time manager,
// build settings, level loading, the script manager's log forwarding): Time and Application.
// Registered by this module's descriptor when the script runtime starts.
void RegisterPlayerServiceBindings();
