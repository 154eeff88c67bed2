#include "Runtime/PlatformLayer/MessageQueue.h"

#include "Foundation/Logging/LogMessage.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"

void MessageQueue::Append(const QueuedMessage* messages, int count)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Messages.insert(m_Messages.end(), messages, messages + count);
}

size_t MessageQueue::Size()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Messages.size();
}

MessageQueue& GetMessageQueue()
{
    // Never destroyed: a plugin thread may still send while the process exits.
    static MessageQueue* queue = new MessageQueue;
    return *queue;
}

void ZanthSendMessage(const char* objectName, const char* methodName, const char* message)
{
    // The copies are made before the lock; only the append runs under it.
    QueuedMessage queued;
    queued.objectName = objectName != nullptr ? objectName : "";
    queued.methodName = methodName != nullptr ? methodName : "";
    queued.argument.kind = 4;
    queued.argument.intValue = -1;
    queued.argument.floatValue = -1.0f;
    queued.argument.text = message != nullptr ? message : "";
    GetMessageQueue().Append(&queued, 1);
}

namespace
{
ScriptingObjectPtr ToScriptValue(const MessageValue& value)
{
    ScriptClassManager* classes = GetScriptClassManagerPtr();
    switch (value.kind)
    {
    case 2:
        return classes != nullptr ? ScriptingValueBox(classes->GetCommonClasses().systemInt32, &value.intValue)
                                  : nullptr;
    case 3:
        return classes != nullptr ? ScriptingValueBox(classes->GetCommonClasses().systemSingle, &value.floatValue)
                                  : nullptr;
    case 4:
        return reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNewLength(value.text.data(), int(value.text.size())));
    default:
        // Arrays have no producer yet; nothing else is a value.
        return nullptr;
    }
}

void DeliverOne(const QueuedMessage& message)
{
    Transform* target = FindActiveTransformByPath(message.objectName.c_str());
    if (target == nullptr)
    {
        PrintConsole("SendMessage: object %s not found!\n", message.objectName.c_str());
        return;
    }
    GameObject* gameObject = target->GetGameObjectPtr();
    if (gameObject == nullptr ||
        !SendScriptingMessage(*gameObject, message.methodName.c_str(), ToScriptValue(message.argument)))
        PrintConsole("SendMessage: object %s does not have receiver for function %s!\n", message.objectName.c_str(),
                     message.methodName.c_str());
}
} // namespace

void DeliverQueuedMessages()
{
    GetMessageQueue().Deliver(&DeliverOne);
}
