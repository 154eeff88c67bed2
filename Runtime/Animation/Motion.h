#pragma once

#include "Foundation/Utilities/UserList.h"
#include "Runtime/ObjectModel/NamedObject.h"

struct MessageIdentifier;

// Everything an animator state can play; keeps the objects that use it and tells them of changes.
class Motion : public NamedObject
{
    ZANTH_DECLARE_OBJECT_CLASS(Motion, NamedObject)
public:
    explicit Motion(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Motion() override;

    // Links the user's list and this motion's list to each other.
    virtual void AddUser(UserList& user) { UserList::AddUserMutual(m_UserList, user); }
    // Sends the message to the owner of every user, last first.
    void NotifyUsers(const MessageIdentifier& message);
    UserList& GetUserList() { return m_UserList; }

private:
    UserList m_UserList;
};

// The live object of an id, else the object read from its file (ids of 0 or below give none).
Object* ResolveObjectReference(InstanceID id);
// The same, with an id of 0 answered at once.
Object* ResolveObjectReferenceOrNull(InstanceID id);
