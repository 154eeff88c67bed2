#pragma once

struct MessageIdentifier;
struct SystemAddress;

// What the network manager's sources share: its notices to the scene and the test of one peer's address.
namespace NetworkManagerSupport
{
// Sends the message with the value to every object of the scene.
void Notify(const MessageIdentifier& message, int value);
// The same address, and an assigned one.
bool SameAddress(const SystemAddress& a, const SystemAddress& b);
} // namespace NetworkManagerSupport
