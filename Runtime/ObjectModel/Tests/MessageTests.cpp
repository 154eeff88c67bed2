/*
 * Checks the message system from the numbering of message names to the delivery of a message to a
 * class. Identifiers are global objects that register themselves, and the ones in the message
 * table are numbered by sorted name. Handler tables per class are then filled, extended with
 * inherited handlers and checked against the declared parameter types. Sending a message looks up
 * the class and message number, with a general handler as the fallback. The test handlers write to
 * one global list, which the dispatch test clears before it starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Tests/TestObjects.h"

namespace
{
// Identifiers left out of the message table, so they do not disturb the numbering of the built-in ones.
MessageIdentifier kTestConflictA("TestConflictingParameter", MessageIdentifier::kNotInMessageTable, kMessageParamInt, nullptr);
// Globals in one source file are constructed in the order written, so the int definition registers
// before this float one and has to win.
MessageIdentifier kTestConflictB("TestConflictingParameter", MessageIdentifier::kNotInMessageTable, kMessageParamFloat, nullptr);
MessageIdentifier kTestOptionsA("TestConflictingOptions", MessageIdentifier::kNotInMessageTable, 0, nullptr);
// Shares its name and parameter with the one above and differs in one option bit, so only the
// options check can complain.
MessageIdentifier kTestOptionsB("TestConflictingOptions", MessageIdentifier::kNotInMessageTable | 1, 0, nullptr);

// Handlers are plain function pointers and cannot carry state, so they leave their results here.
std::vector<std::string> gDelivered;
void Record(Object*, int index, MessageData& data)
{
    // The name is looked up in the global handler even when a local one dispatches. That works
    // because both number the same identifiers. OnTriggerEnter with 7 is written as
    // OnTriggerEnter:7.
    gDelivered.push_back(std::string(GetMessageHandler().MessageIDToName(index)) + ":" + std::to_string(data.GetInt()));
}
void RecordGeneral(Object*, int index, MessageData&) { gDelivered.push_back(std::string("general:") + GetMessageHandler().MessageIDToName(index)); }
// Accepts a single message, so that a test can tell this answer from the mere presence of a
// general handler.
bool CanHandleOnlyBecameVisible(Object*, int index, MessageData&) { return index == kOnBecameVisible.messageID; }

// Tables for every class id, filled the way the game-object start-up does: own handlers, then the
// handlers of every ancestor below Object.
ClassMessageTables BuildTables(void (*fill)(ClassMessageTables&))
{
    ClassMessageTables tables;
    // One table for each possible class id, so an id can serve directly as the index.
    tables.resize(kClassIDLimit);
    fill(tables);
    for (int c = 0; c < kClassIDLimit; ++c)
    {
        if (!Object::IsClassRegistered(c))
            continue;
        // Walks from the nearest ancestor upwards and stops at id 0, the root class, whose own
        // table is not merged.
        for (int base = Object::GetSuperClassID(c); base != 0; base = Object::GetSuperClassID(base))
            tables[c].AddBaseMessages(tables[base]);
    }
    return tables;
}
} // namespace

TEST(Messages, BuiltInMessagesAreNumberedInByteWiseNameOrder)
{
    MessageHandler& handler = GetMessageHandler();
    // Stops the test on a wrong count, because the loop below relies on 60 entries.
    ASSERT_EQ(handler.GetMessageCount(), 60);
    // Kept out of the table, so it has no number.
    EXPECT_EQ(kOnDestroyedComponent.messageID, -1);
    EXPECT_EQ(kForceRecreateCollider.messageID, 0);
    EXPECT_EQ(kOnAnimatorIK.messageID, 1);
    EXPECT_EQ(kOnTriggerEnter.messageID, 50);
    EXPECT_EQ(kOnTransformChanged.messageID, 47);
    EXPECT_EQ(kShiftLightmapIndex.messageID, 59);

    int count = 0;
    MessageIdentifier* const* list = GetMessageIdentifierList(&count);
    std::vector<std::string> names;
    // Rebuilds the expected order from the raw registration list, without using the numbering
    // under test.
    for (int i = 0; i < count; ++i)
        if (!(list[i]->options & MessageIdentifier::kNotInMessageTable))
            names.push_back(list[i]->messageName);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
    // Removes only neighbouring repeats, which is enough after sorting. A message defined in
    // several places thus gets one number.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    ASSERT_EQ(names.size(), 60u);
    for (int i = 0; i < 60; ++i)
    {
        EXPECT_EQ(handler.MessageIDToName(i), names[i]);
        EXPECT_EQ(handler.MessageNameToIndex(names[i].c_str()), i);
    }
    // The parameter is either a class id or one of the built-in kinds such as bool.
    EXPECT_EQ(handler.MessageIDToParameter(kOnTriggerEnter.messageID), CLASS_Collider);
    EXPECT_EQ(handler.MessageIDToParameter(kOnApplicationPause.messageID), kMessageParamBool);
    EXPECT_STREQ(handler.MessageIDToMessageIdentifier(kOnServerInitialized.messageID).scriptParameterName, "NetworkPlayer");
    EXPECT_EQ(handler.MessageIDToMessageIdentifier(kOnWillRenderObject.messageID).options, 5);
}

TEST(Messages, ConflictingDefinitionsAreReportedAndTheFirstWins)
{
    LogCapture log;
    MessageIdentifierMap map;
    // With true, the call gathers the identifiers kept out of the message table: OnTriggerEnter is
    // absent below and OnDestroyedComponent is present.
    GetRegisteredMessageIdentifiers(map, true);
    EXPECT_EQ(log.CountContaining("There are conflicting definitions of the message: TestConflictingParameter. The parameter "
                                  "of one message has to be the same across all definitions of that message."),
              1u);
    EXPECT_EQ(log.CountContaining("There are conflicting options of the message: TestConflictingOptions"), 1u);
    EXPECT_EQ(map.at("TestConflictingParameter").parameterClassID, kMessageParamInt);
    EXPECT_EQ(map.count("OnTriggerEnter"), 0u);
    EXPECT_EQ(map.count("OnDestroyedComponent"), 1u);
}

TEST(Messages, SupportMatrixFollowsHandlersParametersAncestryAndTheGeneralHandler)
{
    MessageHandler handler;
    // The identifiers have to be known first, since Initialize compares each handler's parameter
    // class with them.
    handler.InitializeMessageIdentifiers();
    LogCapture log;
    handler.Initialize(BuildTables([](ClassMessageTables& t) {
        // A wrong parameter class: refused with the error.
        t[CLASS_Component].RegisterMessageCallback(kOnTriggerEnter.messageID, &Record, CLASS_Collider2D);
        // Parameter 0 is not checked.
        t[CLASS_Transform].RegisterMessageCallback(kOnTriggerEnter.messageID, &Record, 0);
        t[CLASS_Behaviour].RegisterMessageCallback(kOnBecameVisible.messageID, &Record, 0);
        t[CLASS_Behaviour].RegisterMessageCallback(kOnLevelWasLoaded.messageID, &Record, kMessageParamInt);
        // Serves messages for which the class has no handler of its own. The second function
        // answers whether such a message would be handled.
        t[CLASS_ScriptBehaviour].RegisterAllMessagesHandler(&RecordGeneral, &CanHandleOnlyBecameVisible);
    }));
    // Reported for the class and for every descendant that inherits the handler.
    EXPECT_EQ(log.CountContaining("The message: OnTriggerEnter in the class with classID: 2 uses a parameter type that "
                                  "is different from the message's parameter type: 53 != 56."),
              1u);
    // This class registers nothing here. Its report comes from the handler merged in from
    // Component.
    EXPECT_EQ(log.CountContaining("in the class with classID: 33 uses"), 1u);
    // This class has its own handler with parameter 0, and merging does not replace it with the
    // faulty inherited one.
    EXPECT_EQ(log.CountContaining("in the class with classID: 4 uses"), 0u);

    int trigger = kOnTriggerEnter.messageID;
    // A refused handler counts as none, both for the class that registered it and for those that
    // inherit it.
    EXPECT_FALSE(handler.HasMessageCallback(CLASS_Component, trigger));
    EXPECT_FALSE(handler.HasMessageCallback(CLASS_MeshFilter, trigger));
    EXPECT_TRUE(handler.HasMessageCallback(CLASS_Transform, trigger));
    // RectTransform inherits Transform's handler.
    EXPECT_TRUE(handler.HasMessageCallback(CLASS_RectTransform, trigger));
    // Camera inherits Behaviour's handlers; Behaviour's base Component has none.
    EXPECT_TRUE(handler.HasMessageCallback(CLASS_Camera, kOnBecameVisible.messageID));
    EXPECT_FALSE(handler.HasMessageCallback(CLASS_Component, kOnBecameVisible.messageID));
    // The script behaviour takes every message that goes to scripts, and nothing else; the mis-declared
    // handler it inherits from Component keeps it from OnTriggerEnter.
    for (int m = 0; m < handler.GetMessageCount(); ++m)
    {
        if (m == trigger)
            continue;
        bool toScripts = handler.MessageIDToMessageIdentifier(m).options & MessageIdentifier::kSendToScripts;
        bool ownOfBehaviour = m == kOnBecameVisible.messageID || m == kOnLevelWasLoaded.messageID;
        // True either because the general handler takes messages meant for scripts, or because one
        // of the two handlers registered for Behaviour was inherited.
        EXPECT_EQ(handler.HasMessageCallback(CLASS_ScriptBehaviour, m), toScripts || ownOfBehaviour) << m;
    }
    EXPECT_FALSE(handler.HasMessageCallback(CLASS_ScriptBehaviour, trigger));
    EXPECT_FALSE(handler.HasMessageCallback(CLASS_ScriptBehaviour, kOnTransformChanged.messageID));
    // An unknown class id and a negative message number are answered with false and are not used
    // as an index.
    EXPECT_FALSE(handler.HasMessageCallback(9999, trigger));
    EXPECT_FALSE(handler.HasMessageCallback(CLASS_Transform, -1));

    // Dispatch: the class's own handler first, the general handler otherwise.
    gDelivered.clear();
    MessageData data;
    data.SetInt(7);
    // The receiver may be null because the recording handlers never look at it.
    EXPECT_TRUE(handler.SendMessage(CLASS_Transform, nullptr, trigger, data));
    EXPECT_FALSE(handler.SendMessage(CLASS_Component, nullptr, trigger, data));
    handler.HandleMessage(CLASS_ScriptBehaviour, nullptr, kOnLevelWasLoaded.messageID, data);
    handler.HandleMessage(CLASS_ScriptBehaviour, nullptr, kOnApplicationQuit.messageID, data);
    // Four calls leave three entries, as Component had nothing to call. The script behaviour used
    // its inherited handler for the level message and the general one for quitting.
    EXPECT_EQ(gDelivered, (std::vector<std::string>{"OnTriggerEnter:7", "OnLevelWasLoaded:7", "general:OnApplicationQuit"}));

    // Will-handle asks the general handler's test for messages without an own handler.
    EXPECT_TRUE(handler.WillHandleMessage(nullptr, CLASS_ScriptBehaviour, kOnLevelWasLoaded.messageID));
    // The general handler did receive this message above, but its test accepts only
    // OnBecameVisible, so the answer is no.
    EXPECT_FALSE(handler.WillHandleMessage(nullptr, CLASS_ScriptBehaviour, kOnApplicationQuit.messageID));
    EXPECT_FALSE(handler.WillHandleMessage(nullptr, CLASS_ScriptBehaviour, kOnTransformChanged.messageID));
    EXPECT_FALSE(handler.WillHandleMessage(nullptr, CLASS_Component, kOnBecameVisible.messageID));
}

TEST(Messages, MessageDataCarriesEachParameterKind)
{
    MessageData data;
    data.SetFloat(2.5f);
    EXPECT_EQ(data.type, kMessageParamFloat);
    EXPECT_EQ(data.GetFloat(), 2.5f);
    // The same object is reused on purpose: each setter replaces both the value and the type left
    // by the one before.
    data.SetBool(true);
    EXPECT_TRUE(data.GetBool());
    data.SetInt(-3);
    EXPECT_EQ(data.GetInt(), -3);
    // The address is only stored and compared, never followed.
    Object* fake = reinterpret_cast<Object*>(uintptr_t(0x12340));
    data.SetObject(fake, CLASS_GameObject);
    EXPECT_EQ(data.GetObject(), fake);
    // For an object the type field holds the class id that was passed in, not one read from the
    // object.
    EXPECT_EQ(data.type, CLASS_GameObject);
}
