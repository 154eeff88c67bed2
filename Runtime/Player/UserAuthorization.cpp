/*
 * Carries one authorization request from question to answer: SetRequest stores the requested bits
 * and the waiting operation, GetAuthorizationDialog creates or destroys the dialog to match, and
 * ReplyToUserAuthorizationRequest grants the bits on a true reply and completes the operation.
 */
#include "Runtime/Player/UserAuthorization.h"

#include "Foundation/Utilities/DoorSlot.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/Player/AsyncOperation.h"

namespace
{
DoorSlot<IAuthorizationDialogScripting> g_DialogScripting;
} // namespace

IAuthorizationDialogScripting& GetIAuthorizationDialogScripting() { return g_DialogScripting.Get(); }

void SetIAuthorizationDialogScripting(IAuthorizationDialogScripting* scripting)
{
    g_DialogScripting.Set(scripting);
}

UserAuthorizationManager& GetUserAuthorizationManager()
{
    static UserAuthorizationManager manager;
    return manager;
}

void UserAuthorizationManager::ReplyToUserAuthorizationRequest(bool reply, bool remember)
{
    (void)remember;
    // A refusal leaves earlier grants in place: holding 1 and refusing 2 stays 1, while accepting
    // gives 3.
    if (reply)
        m_GrantedMask |= m_RequestedMask;
    m_RequestedMask = 0;
    if (AsyncOperation* operation = m_PendingOperation)
    {
        // Cleared before the callback, so a new request made by the callback keeps its own
        // operation instead of having it wiped.
        m_PendingOperation = nullptr;
        operation->InvokeCompletionCallback();
        operation->Release();
    }
}

void UserAuthorizationManager::SetRequest(uint32_t requestedMask, AsyncOperation* operation)
{
    // Takes over the caller's reference: none is added here, and the reply releases it.
    m_RequestedMask = requestedMask;
    m_PendingOperation = operation;
}

Component* UserAuthorizationManager::GetAuthorizationDialog()
{
    GameObject* dialog = m_Dialog;
    if (m_RequestedMask == 0)
    {
        if (dialog != nullptr)
            DestroyObjectImmediate(dialog);
        m_Dialog = PPtr<GameObject>();
        return nullptr;
    }
    if (dialog == nullptr)
    {
        dialog = &CreateGameObject("UserAuthorizationDialog", "Transform", nullptr);
        m_Dialog = dialog;
        dialog->SetHideFlags(1);
        GetIAuthorizationDialogScripting().AddDialogBehaviour(*dialog);
    }
    return dialog->FindComponentExactClassID(ClassID(ScriptBehaviour));
}
