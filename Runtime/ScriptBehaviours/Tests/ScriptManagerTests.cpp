/*
 * Drives the script class manager inside a live script world: the mapping between native class ids
 * and managed classes, the table of common classes, the list of script assets, and the behaviour
 * of managed wrappers once their native object is destroyed. The fixture holds a ScriptWorld, and
 * its tests reach the manager through world.manager. One test stands outside the fixture, because
 * it has to look at the log after the world has ended.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/Testing/TestScripts.h"
#include "ScriptApi/ScriptApiModule.h"

namespace
{
class ScriptManagerTest : public ::testing::Test
{
protected:
    // The test framework builds a new fixture object for each test, so a test can't count on
    // scripts or objects that another one made.
    ScriptWorld world;
};

TEST_F(ScriptManagerTest, NativeClassesMapToTheNearestManagedClassUpTheirBases)
{
    ScriptClassManager& manager = *world.manager;
    Script::Class* component = Script::ClassOf<ZanthEngine::Component>();
    EXPECT_EQ(manager.GetClassForClassID(ClassID(Component)), component);
    EXPECT_EQ(manager.GetClassForClassID(ClassID(Transform)), Script::ClassOf<ZanthEngine::Transform>());
    // A native class without a managed counterpart takes that of its closest base that has one.
    // LODGroup therefore yields Component, while AudioReverbZone further down stops earlier, at
    // Behaviour.
    EXPECT_EQ(manager.GetClassForClassID(ClassID(LODGroup)), component) << "LODGroup has no class of its own";
    EXPECT_EQ(manager.GetClassForClassID(ClassID(ScriptBehaviour)), Script::ClassOf<ZanthEngine::ScriptBehaviour>());
    EXPECT_EQ(manager.GetClassIDForScriptingClassExact(component), ClassID(Component));
    // The exact lookup doesn't climb: a script's own class has no native id and gives -1. The free
    // function on the next line does climb, and so finds ScriptBehaviour for the same class.
    EXPECT_EQ(manager.GetClassIDForScriptingClassExact(Script::ClassOf<Tests::LifeCycle>()), -1);
    EXPECT_EQ(GetClassIDForScriptingClass(Script::ClassOf<Tests::LifeCycle>()), ClassID(ScriptBehaviour));
    EXPECT_EQ(manager.GetClassForClassID(ClassID(AudioListener)), Script::ClassOf<Tests::AudioListener>())
        << "the audio namespace is searched second";
    EXPECT_EQ(manager.GetClassForClassID(ClassID(AudioReverbZone)), Script::ClassOf<ZanthEngine::Behaviour>());
    EXPECT_EQ(manager.GetClassForClassID(ClassID(Object)), Script::ClassOf<ZanthEngine::Object>());
    EXPECT_EQ(manager.GetClassForClassID(-1), nullptr);
    EXPECT_EQ(manager.GetAssemblyImage(0), GetScriptApiImage());
    EXPECT_EQ(manager.IndexOfImage(Tests::GetTestImage()), 1);
    EXPECT_EQ(manager.IndexOfImage(nullptr), -1);
}

TEST_F(ScriptManagerTest, TheCommonTableBindsWhatIsBuiltAndIsSilentAboutModulesNotStarted)
{
    LogCapture capture;
    // The capture is opened before this call so that the loop below can inspect what the call
    // logs.
    world.manager->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    EXPECT_EQ(common.scriptBehaviour, Script::ClassOf<ZanthEngine::ScriptBehaviour>());
    EXPECT_EQ(common.coroutine, Script::ClassOf<ZanthEngine::Coroutine>());
    EXPECT_NE(common.moveNext, nullptr);
    EXPECT_NE(common.invokeMember, nullptr);
    EXPECT_GE(common.waitForSecondsSeconds, 8);
    // The GUI pass methods and the social platform's classes are required, but their modules are not
    // started here: nothing of theirs can be missing.
    for (const LogCapture::Entry& entry : capture.Entries())
    {
        EXPECT_EQ(entry.message.find("Unable to find"), std::string::npos) << entry.message;
        EXPECT_EQ(entry.message.find("RaycastHit]"), std::string::npos) << "optional entries stay silent";
    }
    // Entries of a module that isn't started stay null without a log message, so null is a normal
    // value that readers of the table must expect.
    EXPECT_EQ(common.beginGUI, nullptr);
    EXPECT_EQ(common.gcScoreData, nullptr);
    EXPECT_NE(common.vector3, nullptr);
}

// The log's stack door is the loaded script class manager's for its life, and shut without one.
TEST(ScriptManagerLogStack, TheLoadedManagerOpensTheLogsStackDoorUntilItGoes)
{
    {
        // The inner scope ends the world before the last check runs.
        ScriptWorld scripts;
        // On a reference to a polymorphic class, typeid gives the dynamic type. The check thus
        // holds only while an object of a derived class is installed, and the one after the scope
        // shows that the plain base object is back.
        EXPECT_NE(typeid(GetILogPreprocess()), typeid(ILogPreprocess));
    }
    EXPECT_EQ(typeid(GetILogPreprocess()), typeid(ILogPreprocess));
}

TEST_F(ScriptManagerTest, AScriptSetEntryWhoseObjectIsGoneIsDroppedByTheNextSearch)
{
    ScriptAsset* script = CreateScriptAssetForClass(Script::ClassOf<Tests::Receiver>());
    ScriptAsset* other = CreateScriptAssetForClass(Script::ClassOf<Tests::LifeCycle>());
    ScriptClassManager& manager = *world.manager;
    EXPECT_EQ(manager.FindScriptByClassName("Receiver"), script);
    EXPECT_EQ(manager.FindScriptByClass(Script::ClassOf<Tests::LifeCycle>()), other);
    size_t before = manager.GetScripts().size();
    Object::DestroyObject(script);
    // A name that matches nothing keeps the search from ending early at a hit, so this lookup also
    // serves to clear out the destroyed script's entry.
    EXPECT_EQ(manager.FindScriptByClassName("NoSuchScript"), nullptr);
    EXPECT_EQ(manager.GetScripts().size(), before - 1);
    EXPECT_EQ(manager.FindScriptByClassName("LifeCycle"), other);
    Object::DestroyObject(other);
}

// An engine object whose native side is gone compares equal to null, keeps its instance id, and every
// instance call through it raises NullReferenceException.
TEST_F(ScriptManagerTest, AWrapperOfADestroyedObjectEqualsNullAndKeepsItsInstanceID)
{
    GameObject& object = world.MakeObject("gone", Script::ClassOf<Tests::LifeCycle>());
    ScriptBehaviour* behaviour = object.QueryComponent<ScriptBehaviour>();
    auto* script = reinterpret_cast<Tests::LifeCycle*>(behaviour->GetInstance());
    // Fetched while the object is alive, since the same call raises an exception after the
    // destruction, as the loop at the end shows.
    ZanthEngine::GameObject* gameObject = script->get_gameObject();
    int id = behaviour->GetInstanceID();
    EXPECT_EQ(script->GetInstanceID(), id);
    EXPECT_FALSE(ZanthEngine::Object::op_Equality(script, nullptr));
    EXPECT_TRUE(ZanthEngine::Object::op_Implicit(gameObject));
    EXPECT_EQ(script->GetComponent<Tests::LifeCycle>(), script);
    EXPECT_EQ(reinterpret_cast<ZanthEngine::GameObject*>(ObjectToScriptingObject(&object)), gameObject)
        << "one wrapper per object";

    // Destroying the game object takes its behaviour along, so both wrappers lose their native
    // side at once.
    DestroyObjectImmediate(&object);
    EXPECT_TRUE(ZanthEngine::Object::op_Equality(script, nullptr));
    // Two different wrappers compare equal here because both count as null, not because they are
    // the same object.
    EXPECT_TRUE(ZanthEngine::Object::op_Equality(gameObject, script));
    EXPECT_FALSE(ZanthEngine::Object::op_Implicit(gameObject));
    EXPECT_EQ(script->GetInstanceID(), id);
    // The unary plus turns each lambda into a plain function pointer. Without it every lambda
    // would have a type of its own and the braced list would have no common element type.
    for (auto call : {+[](Tests::LifeCycle* s) { s->get_enabled(); }, +[](Tests::LifeCycle* s) { s->get_gameObject(); },
                      +[](Tests::LifeCycle* s) { s->StopAllCoroutines(); }})
    {
        try
        {
            call(script);
            ADD_FAILURE() << "no exception";
        }
        catch (System::Exception* exception)
        {
            // The handler takes any managed exception, which is thrown as a pointer, so the exact
            // kind has to be checked separately.
            EXPECT_TRUE(Script::IsInstance(exception, Script::ClassOf<System::NullReferenceException>()));
            EXPECT_EQ(Script::ToUTF8(exception->get_Message()), "");
        }
    }
}
} // namespace
