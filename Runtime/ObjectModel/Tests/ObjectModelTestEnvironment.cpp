/*
 * Registers the test-only classes through an engine module of their own and starts the engine with
 * it before the first test runs. A global initializer hands gtest an environment whose SetUp calls
 * StartObjectModelForTests; the scene fixture calls the same function again before each test,
 * which works because the start is idempotent.
 */
#include "Runtime/ObjectModel/Tests/ObjectModelTestEnvironment.h"

#include <gtest/gtest.h>

#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Tests/SceneTestSetup.h"
#include "Runtime/ObjectModel/Tests/TestObjects.h"

void TestObjectA::RegisterClass() { RegisterObjectClass<TestObjectA>(kConcreteClass); }
void TestObjectB::RegisterClass() { RegisterObjectClass<TestObjectB>(kConcreteClass); }

namespace
{
void RegisterTestClasses()
{
    // TestObjectB derives from TestObjectA yet is handed over first, so class registration can't
    // rely on base classes arriving before derived ones.
    Object::RegisterClassCallbacks(CLASS_TestObjectB, &TestObjectB::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(CLASS_TestObjectA, &TestObjectA::RegisterClass, nullptr, nullptr, nullptr);
    // The scene fixtures' classes too: registered at the start, every process holds the same classes
    // whichever tests it runs.
    Object::RegisterClassCallbacks(CLASS_SceneRecorder, &SceneRecorder::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(CLASS_SceneLinker, &SceneLinker::RegisterClass, nullptr, nullptr, nullptr);
}

const EngineModule kObjectModelTestModule = {.name = "ObjectModelTests", .registerClasses = &RegisterTestClasses};
} // namespace

void StartObjectModelForTests()
{
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kObjectModelTestModule};
    StartEngineForTests(kModules);
}

namespace
{
class ObjectModelEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { StartObjectModelForTests(); }
};

// The call has to happen before the tests are run, which the initializer of a global ensures.
// gtest takes ownership of the environment, so nothing here deletes it.
const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new ObjectModelEnvironment);
} // namespace
