#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/PlatformLayer/MessageQueue.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/Testing/TestScripts.h"

namespace
{
// Native code's messages reach every script of the named object that has the method, in component
// order, with the text; what cannot be delivered is said on the console and dropped.
TEST(NativeMessages, EveryReceiverOfTheObjectHearsTheTextAndUndeliverableOnesAreSaid)
{
    ScriptWorld world;
    GameObject& menu = world.MakeObject("menu", Script::ClassOf<Tests::Receiver>());
    world.AddScript(menu, Script::ClassOf<Tests::Receiver>());
    GameObject& title = world.MakeObject("title", Script::ClassOf<Tests::Receiver>());
    title.GetTransform().SetParent(&menu.GetTransform());
    ScriptLog().clear();
    LogCapture capture;

    ZanthSendMessage("menu", "Hear", "hello");
    ZanthSendMessage("menu/title", "Hear", nullptr);
    ZanthSendMessage(nullptr, "Hear", "lost");
    ZanthSendMessage("menu", "Missing", "x");
    DeliverQueuedMessages();

    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{"menu:Hear 'hello'", "menu:Hear 'hello'", "title:Hear ''"}))
        << "a null text is the empty string";
    const std::string console = capture.Console();
    EXPECT_NE(console.find("SendMessage: object  not found!\n"), std::string::npos) << console;
    EXPECT_NE(console.find("SendMessage: object menu does not have receiver for function Missing!\n"),
              std::string::npos)
        << console;
    EXPECT_EQ(GetMessageQueue().Size(), 0u);

    // An inactive object is not found.
    menu.SetActive(false);
    ScriptLog().clear();
    ZanthSendMessage("menu", "Hear", "asleep");
    DeliverQueuedMessages();
    EXPECT_TRUE(ScriptLog().empty());
    EXPECT_NE(capture.Console().find("SendMessage: object menu not found!\n"), std::string::npos);
}
} // namespace
