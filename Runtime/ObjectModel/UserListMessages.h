#pragma once

class UserList;
struct MessageIdentifier;

// Delivers a message without data to the owner of every partner of the list, from the last entry to
// the first; a receiver may detach itself meanwhile. Receivers whose class lacks a handler are skipped.
void SendMessageToUsers(UserList& list, const MessageIdentifier& message);
