#pragma once

#include <cstdint>

#include "Runtime/ObjectModel/PPtr.h"

class AsyncOperation;
class Component;
class GameObject;

// Which user authorizations (web cam, microphone) the application holds, which a pending request asks
// for, and the operation that waits for the user's answer. Main thread only.
class UserAuthorizationManager
{
public:
    // A true reply grants the requested bits; the request ends and its operation completes.
    void ReplyToUserAuthorizationRequest(bool reply, bool remember);
    // The dialog's script behaviour while a request is pending (the dialog object is made on demand),
    // else null (a leftover dialog is destroyed).
    Component* GetAuthorizationDialog();

    uint32_t GetGrantedMask() const { return m_GrantedMask; }
    uint32_t GetRequestedMode() const { return m_RequestedMask; }
    // The request side: a platform that asks the user sets the mask and the waiting operation.
    void SetRequest(uint32_t requestedMask, AsyncOperation* operation);

private:
    // Nothing is granted until the user answers a request.
    uint32_t m_GrantedMask = 0;
    uint32_t m_RequestedMask = 0;
    AsyncOperation* m_PendingOperation = nullptr;
    PPtr<GameObject> m_Dialog;
};

UserAuthorizationManager& GetUserAuthorizationManager();

// Gives the dialog object the manager makes its script behaviour (the scripts' GUI installs it; the
// default adds nothing).
class IAuthorizationDialogScripting
{
public:
    virtual ~IAuthorizationDialogScripting() = default;
    virtual void AddDialogBehaviour(GameObject& dialog) { (void)dialog; }
};

IAuthorizationDialogScripting& GetIAuthorizationDialogScripting();
// Null puts the default back.
void SetIAuthorizationDialogScripting(IAuthorizationDialogScripting* scripting);
