/*
 * Numbers the messages, gathers the handlers of each class and condenses both into the bit matrix
 * that SendMessage tests before delivering. InitializeMessageIdentifiers has to run before
 * handlers are registered and before Initialize, since handler tables are indexed by those numbers
 * and the matrix is sized by their count. The single process-wide handler exists between
 * CreateMessageHandler and DestroyMessageHandler.
 */
#include "Runtime/ObjectModel/MessageHandler.h"

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Strings/Format.h"

void ClassMessageTable::RegisterMessageCallback(int messageIndex, MessageCallback* handler, int parameterClassID)
{
    if (messageIndex < 0)
        return; // a message left out of the table is never delivered
    // Both arrays grow together, so an index with a handler has a parameter entry too. Registering
    // index 5 in an empty table gives six entries, the first five with a null handler and
    // parameter 0.
    if (handlers.size() < size_t(messageIndex) + 1)
    {
        handlers.resize(size_t(messageIndex) + 1, nullptr);
        parameters.resize(size_t(messageIndex) + 1, 0);
    }
    handlers[messageIndex] = handler;
    parameters[messageIndex] = parameterClassID;
}

void ClassMessageTable::RegisterAllMessagesHandler(MessageCallback* handler, CanHandleMessageCallback* test)
{
    generalHandler = handler;
    canHandle = test;
}

void ClassMessageTable::AddBaseMessages(const ClassMessageTable& base)
{
    // A handler of the derived class wins over the base's. The declared parameter comes along, so
    // Initialize checks inherited handlers as well.
    for (size_t i = 0; i < base.handlers.size(); ++i)
        if (base.handlers[i] != nullptr && HandlerAt(int(i)) == nullptr)
            RegisterMessageCallback(int(i), base.handlers[i], base.parameters[i]);
    // Handler and test are taken as a pair, so a general handler is not combined with another
    // class's test.
    if (generalHandler == nullptr)
    {
        generalHandler = base.generalHandler;
        canHandle = base.canHandle;
    }
}

void MessageHandler::InitializeMessageIdentifiers()
{
    MessageIdentifierMap collected;
    GetRegisteredMessageIdentifiers(collected, false);

    m_Messages.clear();
    m_NameMap.clear();
    int index = 0;
    for (auto& [name, identifier] : collected)
    {
        // The number equals the position in m_Messages, which lets the look-ups by index read that
        // array directly. The map's copy carries the same number.
        MessageIdentifier copy = identifier;
        copy.messageID = index;
        m_NameMap.emplace(name, copy);
        m_Messages.push_back(copy);
        ++index;
    }
    m_MessageCount = index;

    int count = 0;
    MessageIdentifier* const* list = GetMessageIdentifierList(&count);
    for (int i = 0; i < count; ++i)
    {
        // Identifiers left out of the table keep the messageID they already have. The others are
        // matched by name, so several identifiers of one name share a number.
        if (list[i]->options & MessageIdentifier::kNotInMessageTable)
            continue;
        MessageIdentifierMap::const_iterator it = m_NameMap.find(list[i]->messageName);
        if (it != m_NameMap.end())
            list[i]->messageID = it->second.messageID;
    }
}

bool MessageHandler::HasMessageCallback(const ClassMessageTable& table, const MessageIdentifier& identifier)
{
    if (table.HandlerAt(identifier.messageID) != nullptr)
        return true;
    return table.generalHandler != nullptr && (identifier.options & MessageIdentifier::kSendToScripts);
}

void MessageHandler::Initialize(ClassMessageTables&& classTables)
{
    ++s_DeliveryEpoch;
    m_ClassTables = std::move(classTables);
    m_ClassCount = int(m_ClassTables.size());
    size_t bits = size_t(m_ClassCount) * size_t(m_MessageCount);
    m_SupportMatrix.clear();
    // Rounded up to whole 32-bit words: 10 classes and 7 messages need 70 bits, hence 3 words. The
    // clear before it makes the resize write zeros everywhere instead of keeping old bits.
    m_SupportMatrix.resize((bits + 31) / 32, 0u);
    for (int c = 0; c < m_ClassCount; ++c)
    {
        const ClassMessageTable& table = m_ClassTables[c];
        for (int m = 0; m < m_MessageCount; ++m)
        {
            const MessageIdentifier& message = m_Messages[m];
            if (!HasMessageCallback(table, message))
                continue;
            // Only a handler of its own has a declared parameter; support through the general
            // handler skips the type check.
            if (table.HandlerAt(m) != nullptr)
            {
                int declared = table.parameters[m];
                if (declared != 0 && declared != message.parameterClassID)
                {
                    EngineString text = Format("The message: %s in the class with classID: %d uses a parameter type "
                                               "that is different from the message's parameter type: %d != %d.",
                                               message.messageName, c, declared, message.parameterClassID);
                    ZANTH_LOG_ERROR("%s", text.c_str());
                    // The bit stays clear, so SendMessage does not deliver this message to the
                    // class.
                    continue;
                }
            }
            // The bits of one message lie side by side, as RowOf expects. With 10 classes, class 3
            // and message 4 give bit 43, which is bit 11 of word 1.
            size_t bit = size_t(c) + size_t(m_ClassCount) * size_t(m);
            m_SupportMatrix[bit / 32] |= 1u << (bit % 32);
        }
    }
}

bool MessageHandler::WillHandleMessage(Object* receiver, int classID, int messageIndex) const
{
    const ClassMessageTable* table = GetClassTable(classID);
    if (table == nullptr || messageIndex < 0 || messageIndex >= m_MessageCount)
        return false;
    if (table->HandlerAt(messageIndex) != nullptr)
        return true;
    // The matrix answers per class; here the receiver itself is asked, with empty data because
    // nothing is delivered. Without a can-handle test the answer is false.
    if (table->generalHandler != nullptr && (m_Messages[messageIndex].options & MessageIdentifier::kSendToScripts) &&
        table->canHandle != nullptr)
    {
        MessageData empty;
        return table->canHandle(receiver, messageIndex, empty);
    }
    return false;
}

int MessageHandler::MessageNameToIndex(const char* name) const
{
    MessageIdentifierMap::const_iterator it = m_NameMap.find(name);
    return it == m_NameMap.end() ? -1 : it->second.messageID;
}

namespace
{
MessageHandler* gMessageHandler = nullptr;
}

// Dereferences the pointer, so it is valid only after CreateMessageHandler.
MessageHandler& GetMessageHandler() { return *gMessageHandler; }

void CreateMessageHandler()
{
    // A repeated call keeps the existing handler with its tables.
    if (gMessageHandler == nullptr)
        gMessageHandler = ZANTH_NEW(MessageHandler, kMemManager)();
}

void DestroyMessageHandler()
{
    ZANTH_DELETE(gMessageHandler, kMemManager);
    // Back to null, so that a later CreateMessageHandler builds a new one.
    gMessageHandler = nullptr;
}
