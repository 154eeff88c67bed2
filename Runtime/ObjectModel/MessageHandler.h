#pragma once

#include <cstdint>
#include <cstring>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Object.h"

// The argument of a message: its kind (the message's parameter, 0 for none), one data word and the
// script object of kind 100003.
struct MessageData
{
    int type = 0;
    uintptr_t data = 0; // the integer, the boolean, the float's bits or the engine object pointer
    ScriptingObjectPtr scriptObject = nullptr;

    void SetInt(int value) { type = kMessageParamInt; data = uintptr_t(uint32_t(value)); }
    void SetBool(bool value) { type = kMessageParamBool; data = value ? 1 : 0; }
    void SetFloat(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        type = kMessageParamFloat;
        data = bits;
    }
    void SetObject(Object* object, int classID) { type = classID; data = reinterpret_cast<uintptr_t>(object); }
    int GetInt() const { return int(uint32_t(data)); }
    bool GetBool() const { return data != 0; }
    float GetFloat() const
    {
        uint32_t bits = uint32_t(data);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    Object* GetObject() const { return reinterpret_cast<Object*>(data); }
};

typedef void MessageCallback(Object* receiver, int messageIndex, MessageData& data);
typedef bool CanHandleMessageCallback(Object* receiver, int messageIndex, MessageData& data);

// One class's handlers, indexed by message index.
struct ClassMessageTable
{
    DynamicArray<MessageCallback*> handlers{kMemManager};
    DynamicArray<int> parameters{kMemManager}; // 0 = unchecked
    MessageCallback* generalHandler = nullptr;  // for messages without a handler of their own
    CanHandleMessageCallback* canHandle = nullptr;

    // Stores a handler and its declared parameter class id at a message index.
    void RegisterMessageCallback(int messageIndex, MessageCallback* handler, int parameterClassID);
    // Stores the handler of every message without one of its own, and its can-handle test.
    void RegisterAllMessagesHandler(MessageCallback* handler, CanHandleMessageCallback* test);
    // Takes over from a base table every handler the derived table lacks, and its general handler.
    void AddBaseMessages(const ClassMessageTable& base);
    // The handler at an index, or null.
    MessageCallback* HandlerAt(int messageIndex) const
    {
        return messageIndex >= 0 && size_t(messageIndex) < handlers.size() ? handlers[messageIndex] : nullptr;
    }
};

typedef DynamicArray<ClassMessageTable> ClassMessageTables;

// The numbered built-in messages, every class's handler table and the class-by-message support
// matrix. Built once on the main thread at start-up, afterwards only single support bits change (on the main thread).
class MessageHandler
{
public:
    MessageHandler() = default;

    // Numbers the messages without option bit 1 in byte-wise name order and stores each index in its
    // static identifiers.
    void InitializeMessageIdentifiers();
    // Takes over the class tables (index = class id) and builds the support matrix.
    void Initialize(ClassMessageTables&& classTables);

    // The table has a handler for the identifier, or a general handler and the identifier goes to scripts.
    static bool HasMessageCallback(const ClassMessageTable& table, const MessageIdentifier& identifier);

    // One bit test: class c handles message m.
    bool HasMessageCallback(int classID, int messageIndex) const
    {
        if (uint32_t(classID) >= uint32_t(m_ClassCount) || uint32_t(messageIndex) >= uint32_t(m_MessageCount))
            return false;
        size_t bit = size_t(classID) + size_t(m_ClassCount) * size_t(messageIndex);
        return (m_SupportMatrix[bit / 32] >> (bit % 32)) & 1;
    }
    // The support bits of one message, for a walk over many receivers: Has(c) is
    // HasMessageCallback(c, the message) without the message's bounds test and product each time.
    struct MessageRow
    {
        const uint32_t* matrix;
        size_t offset;
        uint32_t classCount;
        bool Has(int classID) const
        {
            if (uint32_t(classID) >= classCount)
                return false;
            const size_t bit = offset + size_t(classID);
            return (matrix[bit / 32] >> (bit % 32)) & 1;
        }
    };
    // A message outside the matrix gives a row in which nothing is set.
    MessageRow RowOf(int messageIndex) const
    {
        if (uint32_t(messageIndex) >= uint32_t(m_MessageCount))
            return MessageRow{nullptr, 0, 0};
        return MessageRow{m_SupportMatrix.data(), size_t(m_ClassCount) * size_t(messageIndex), uint32_t(m_ClassCount)};
    }
    // Switches one support bit; modules that move transforms themselves turn a class's handler off and
    // on again around that work. Nothing for indices outside the matrix.
    void SetMessageCallbackBit(int classID, int messageIndex, bool supported)
    {
        if (uint32_t(classID) >= uint32_t(m_ClassCount) || uint32_t(messageIndex) >= uint32_t(m_MessageCount))
            return;
        size_t bit = size_t(classID) + size_t(m_ClassCount) * size_t(messageIndex);
        if (supported)
            m_SupportMatrix[bit / 32] |= 1u << (bit % 32);
        else
            m_SupportMatrix[bit / 32] &= ~(1u << (bit % 32));
    }
    // Calls the class's handler at the index, or its general handler (inline: every message a game
    // object gets comes through here).
    // general: false where the sender knows no script here takes the message.
    void HandleMessage(int classID, Object* receiver, int messageIndex, MessageData& data, bool general = true) const
    {
        const ClassMessageTable* table = GetClassTable(classID);
        if (table == nullptr)
            return;
        if (MessageCallback* handler = table->HandlerAt(messageIndex))
            handler(receiver, messageIndex, data);
        else if (general && table->generalHandler != nullptr)
            table->generalHandler(receiver, messageIndex, data);
    }
    // Tests the support bit and delivers when it is set; true when delivered.
    bool SendMessage(int classID, Object* receiver, int messageIndex, MessageData& data) const
    {
        if (!HasMessageCallback(classID, messageIndex))
            return false;
        HandleMessage(classID, receiver, messageIndex, data);
        return true;
    }
    // A handler of its own, or the general handler's can-handle answer for messages that go to scripts.
    bool WillHandleMessage(Object* receiver, int classID, int messageIndex) const;

    // Moves on whenever the class tables change: what a game object learnt about which messages reach
    // none of its components holds only within one epoch. (Support bits switched off and on around
    // a module's own work need no new epoch: that learning reads the tables, not the bits.)
    inline static uint32_t s_DeliveryEpoch = 1;

    const char* MessageIDToName(int messageIndex) const { return m_Messages[messageIndex].messageName; }
    int MessageIDToParameter(int messageIndex) const { return m_Messages[messageIndex].parameterClassID; }
    MessageIdentifier MessageIDToMessageIdentifier(int messageIndex) const { return m_Messages[messageIndex]; }
    // The index of a numbered message name, -1 when none.
    int MessageNameToIndex(const char* name) const;

    int GetClassCount() const { return m_ClassCount; }
    int GetMessageCount() const { return m_MessageCount; }
    const ClassMessageTable* GetClassTable(int classID) const
    {
        return classID >= 0 && classID < m_ClassCount ? &m_ClassTables[classID] : nullptr;
    }

private:
    DynamicArray<uint32_t> m_SupportMatrix{kMemManager};
    ClassMessageTables m_ClassTables{kMemManager};
    int m_ClassCount = 0;
    int m_MessageCount = 0;
    DynamicArray<MessageIdentifier> m_Messages{kMemManager};
    MessageIdentifierMap m_NameMap;
};

// The process-wide handler: created and destroyed by the game-object start-up.
MessageHandler& GetMessageHandler();
void CreateMessageHandler();
void DestroyMessageHandler();
