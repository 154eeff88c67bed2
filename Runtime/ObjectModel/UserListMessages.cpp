/*
 * Walks the list backwards by index and sends each partner's owner the message.
 */
#include "Runtime/ObjectModel/UserListMessages.h"

#include <algorithm>

#include "Foundation/Utilities/UserList.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"

void SendMessageToUsers(UserList& list, const MessageIdentifier& message)
{
    MessageData data;
    size_t i = list.size();
    // Receivers may shrink the list: if three entries drop to one after entry 2, the next read is
    // entry 0.
    while (i > 0)
    {
        --i;
        const UserList::Entry& entry = list[i];
        Object* owner = entry.partnerIndex < 0 ? static_cast<UserListNode*>(entry.partner)->GetOwner()
                                               : static_cast<UserList*>(entry.partner)->GetOwner();
        SendMessageToObject(owner, message, data);
        // Receivers may have left the list: nothing past its end is read.
        i = std::min(i, list.size());
    }
}
