#include <gtest/gtest.h>

#include <string>

#include "Platform/ScriptRuntime/Metadata.h"

namespace
{
// Every field, parameter and return type of every registered class resolved to a class: one left null
// was logged as not registered when its member was added, and its calls cannot be typed.
TEST(UIRegistration, EveryMemberOfTheEngineClassesHasItsTypes)
{
    std::string missing;
    for (int i = 0; i < Script::GetImageCount(); ++i)
        for (const Script::Class* klass : Script::GetImageAt(i)->classes)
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
    const Script::Class* edge = Script::FindClassInAllImages("ZanthEngine", "RectTransform/Edge");
    ASSERT_NE(edge, nullptr);
    EXPECT_TRUE(edge->isEnum);
}
} // namespace
