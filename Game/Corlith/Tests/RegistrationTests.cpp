// The game's script classes as registered: every member's types resolve to classes.

#include <gtest/gtest.h>

#include <string>

#include "Game/Corlith/CorlithClasses.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/ScriptRuntime/Metadata.h"

namespace
{
// A type left null was logged as not registered when its member was added (a class registered before
// the classes it uses), and calls through that member cannot be typed.
TEST(CorlithRegistration, EveryMemberOfTheGamesClassesHasItsTypes)
{
    Corlith::Testing::SceneHost host; // the player's modules started, the game's image among them
    const Script::Image* image = Script::FindImage(Corlith::kImageName);
    ASSERT_NE(image, nullptr);
    ASSERT_FALSE(image->classes.empty());
    std::string missing;
    for (const Script::Class* klass : image->classes)
    {
        const std::string name = std::string(klass->nameSpace) + "." + klass->name + "::";
        for (const Script::Field* field : klass->fields)
            if (field->type == nullptr)
                missing += name + field->name + "\n";
        for (const Script::Method* method : klass->methods)
        {
            bool resolved = method->returnType != nullptr;
            for (const Script::Class* parameter : method->parameters)
                resolved = resolved && parameter != nullptr;
            if (!resolved)
                missing += name + method->name + "\n";
        }
    }
    EXPECT_EQ(missing, "");
}
} // namespace
