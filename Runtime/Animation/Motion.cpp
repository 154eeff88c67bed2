/*
 * Ties a motion to its users: the list is emptied on destruction and carries change messages, and
 * two helpers turn object ids into objects.
 */
#include "Runtime/Animation/Motion.h"

#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/UserListMessages.h"

void Motion::RegisterClass() { RegisterObjectClass<Motion>(kAbstractClass); }

Motion::Motion(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_UserList(this) {}

Motion::~Motion() { m_UserList.Clear(); }

void Motion::NotifyUsers(const MessageIdentifier& message) { SendMessageToUsers(m_UserList, message); }

Object* ResolveObjectReference(InstanceID id)
{
    // Looks in memory first, so an object already loaded is not read from its file again.
    if (Object* object = Object::IDToPointerNoLock(id))
        return object;
    return ReadPersistentObject(id);
}

Object* ResolveObjectReferenceOrNull(InstanceID id) { return id == 0 ? nullptr : ResolveObjectReference(id); }
