#pragma once

// Script classes of the networking tests ("NetworkTests.dll"), written against the engine API:
// - NetworkTests.Colour: [RPC] SetColour(int, NetworkMessageInfo) logs "SetColour:<colour>:<sender>" and,
//   on a client, answers the server with [RPC] Ack(colour * 2), which logs "Ack:<value>" and thanks the
//   caller with [RPC] Thanks(), which logs "Thanks";
//   [RPC] Values(bool, float, string, Vector3, Quaternion, NetworkViewID, NetworkPlayer, int[]) logs them;
//   [RPC] Names(string[]) logs "Names:<a>,<b>,...";
//   OnPlayerConnected(NetworkPlayer) logs "OnPlayerConnected:<player>".
// - NetworkTests.Packer: OnSerializeNetworkView packs its value (float) and count (int) through the
//   BitStream; reading logs "Read:<value>:<count>".
// - NetworkTests.Echo: [RPC] Ping(int, NetworkMessageInfo) answers the caller with Pong(int).
// - NetworkTests.Unmarked: a SetColour without the RPC attribute (never called).

#include <string>
#include <vector>

namespace Script
{
struct Class;
}

std::vector<std::string>& NetworkScriptLog();
void RegisterNetworkTestScripts();
Script::Class* NetworkTestScriptClass(const char* name);
