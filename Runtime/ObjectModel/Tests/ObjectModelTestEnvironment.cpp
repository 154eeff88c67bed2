#include "Runtime/ObjectModel/Tests/ObjectModelTestEnvironment.h"

#include <gtest/gtest.h>

#include "Runtime/Foundation/Testing/MemoryTestSetup.h"
#include "Runtime/Foundation/Utilities/ConstantString.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Tests/TestObjects.h"

void TestObjectA::RegisterClass() { RegisterObjectClass<TestObjectA>(false); }
void TestObjectB::RegisterClass() { RegisterObjectClass<TestObjectB>(false); }

void StartObjectModelForTests()
{
    static const bool started = [] {
        EnsureEngineMemoryInitialized();
        CommonStringTable::Initialize();
        Object::StaticInitialize();
        RegisterAllClasses();
        Object::RegisterClassCallbacks(CLASS_TestObjectB, &TestObjectB::RegisterClass, nullptr, nullptr, nullptr);
        Object::RegisterClassCallbacks(CLASS_TestObjectA, &TestObjectA::RegisterClass, nullptr, nullptr, nullptr);
        Object::InitializeAllClasses();
        Object::CallInitializeCallbacks();
        Object::CallPostInitializeCallbacks();
        CreateMessageHandler();
        GetMessageHandler().InitializeMessageIdentifiers();
        return true;
    }();
    (void)started;
}

namespace
{
class ObjectModelEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { StartObjectModelForTests(); }
};

const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new ObjectModelEnvironment);
} // namespace
