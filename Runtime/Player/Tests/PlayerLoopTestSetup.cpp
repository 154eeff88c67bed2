#include "Runtime/Player/Tests/PlayerLoopTestSetup.h"

#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Player/Tests/PlayerTestEnvironment.h"
#include "Runtime/Serialize/ObjectTransfer.h"

std::vector<std::string>& FrameTrace()
{
    static std::vector<std::string> trace;
    return trace;
}

void FrameRecorder::RegisterClass() { RegisterObjectClass<FrameRecorder>(false); }

FrameRecorder::FrameRecorder(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Update(this), m_Fixed(this), m_Late(this)
{
}

void FrameRecorder::AddToManager()
{
    GetBehaviourManager().AddBehaviour(m_Update, 0);
    GetFixedBehaviourManager().AddBehaviour(m_Fixed, 0);
    GetLateBehaviourManager().AddBehaviour(m_Late, 0);
}

void FrameRecorder::RemoveFromManager()
{
    m_Update.RemoveFromList();
    m_Fixed.RemoveFromList();
    m_Late.RemoveFromList();
}

namespace
{
void HearQuit(Object* receiver, int, MessageData&)
{
    FrameTrace().push_back("quit-message");
    if (static_cast<FrameRecorder*>(receiver)->cancelQuit)
        SetInputQuitFlag(false);
}

void HearPause(Object*, int, MessageData& data) { FrameTrace().push_back(std::string("pause:") + (data.GetBool() ? "1" : "0")); }

void HearLevelLoaded(Object*, int, MessageData& data) { FrameTrace().push_back("level-loaded:" + std::to_string(data.GetInt())); }
} // namespace

void FrameRecorder::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnApplicationQuit, &HearQuit, 0);
    GameObject::RegisterMessageHandler(kClassID, kOnApplicationPause, &HearPause, kMessageParamBool);
    GameObject::RegisterMessageHandler(kClassID, kOnLevelWasLoaded, &HearLevelLoaded, kMessageParamInt);
}

void AssetHolder::RegisterClass() { RegisterObjectClass<AssetHolder>(false); }

template<class TransferFunction>
void AssetHolder::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Asset, "m_Asset", kStrongPPtrMask);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(AssetHolder)

void StartPlayerLoopTestClasses()
{
    static const bool started = [] {
        StartPlayerForTests();
        Object::RegisterClassCallbacks(CLASS_FrameRecorder, &FrameRecorder::RegisterClass, nullptr, nullptr, nullptr);
        Object::RegisterClassCallbacks(CLASS_AssetHolder, &AssetHolder::RegisterClass, nullptr, nullptr, nullptr);
        Object::InitializeAllClasses(); // the derivation matrix again, with the test classes
        FrameRecorder::InitializeClass();
        GameObject::InitializeMessageHandlers();
        return true;
    }();
    (void)started;
}
