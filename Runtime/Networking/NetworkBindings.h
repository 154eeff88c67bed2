#pragma once

// The native side of the managed networking classes' internal calls (Network, NetworkView, NetworkPlayer,
// NetworkViewID, NetworkMessageInfo, BitStream, MasterServer, Ping), registered by name with their types.
void RegisterNetworkingBindings();
