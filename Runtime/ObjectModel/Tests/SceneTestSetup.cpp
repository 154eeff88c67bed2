/*
 * Turns what happens to components into text lines in one shared log, so that scene tests can
 * check which calls came and in what order. SceneRecorder logs its own virtual calls, while the
 * callbacks that SceneTest::SetUp registers log the messages sent to it. The fixture's helpers
 * build objects and note their ids, and TearDown uses those ids to destroy whatever is still
 * alive.
 */
#include "Runtime/ObjectModel/Tests/SceneTestSetup.h"

#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/SceneHooks.h"
#include "Runtime/Serialize/ObjectTransfer.h"

std::vector<std::string>& SceneLog()
{
    static std::vector<std::string> log;
    return log;
}

void SceneRecorder::RegisterClass() { RegisterObjectClass<SceneRecorder>(kConcreteClass); }

SceneRecorder::~SceneRecorder() { SceneLog().push_back("deleted:" + label); }

// The line is logged before the base class runs, so anything that call causes is logged after it.
// Label "a" with mode 1 gives "awake:a:1".
void SceneRecorder::AwakeFromLoad(AwakeFromLoadMode mode)
{
    SceneLog().push_back("awake:" + label + ":" + std::to_string(int(mode)));
    Super::AwakeFromLoad(mode);
}

void SceneRecorder::Deactivate(int mode)
{
    SceneLog().push_back("deactivate:" + label + ":" + std::to_string(mode));
    // The hook runs while the base class still has its part of the deactivation to do, so a test
    // can change things in the middle of it.
    if (onDeactivate != nullptr)
        onDeactivate(*this);
    Super::Deactivate(mode);
}

void SceneRecorder::WillDestroyComponent() { SceneLog().push_back("destroy:" + label); }

void SceneRecorder::Update()
{
    SceneLog().push_back("update:" + label);
    if (onUpdate != nullptr)
        onUpdate(*this);
}

// One bit is claimed, and only under the recorder's own class id, the one SetUp registers handlers
// for. A recorder standing in for another class claims no messages.
uint32_t SceneRecorder::CalculateSupportedMessages() { return m_ID == kClassID ? 8u : 0u; }

void SceneLinker::RegisterClass() { RegisterObjectClass<SceneLinker>(kConcreteClass); }

template<class TransferFunction>
void SceneLinker::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the field order of the stream, with the base class's fields
    // first; reading and writing share it.
    Super::Transfer(transfer);
    transfer.Transfer(m_Target, "m_Target");
    transfer.Transfer(m_Value, "m_Value");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(SceneLinker)

namespace
{
// The cast is unchecked and relies on these callbacks being registered for CLASS_SceneRecorder
// alone.
SceneRecorder& AsRecorder(Object* receiver) { return *static_cast<SceneRecorder*>(receiver); }

void RecordTransformChanged(Object* receiver, int, MessageData& data)
{
    SceneLog().push_back("changed:" + AsRecorder(receiver).label + ":" + std::to_string(data.GetInt()));
}
void RecordParentChanged(Object* receiver, int, MessageData&) { SceneLog().push_back("parent:" + AsRecorder(receiver).label); }
void RecordLayers(Object* receiver, int, MessageData&) { SceneLog().push_back("layers:" + AsRecorder(receiver).label); }
void RecordUser(Object* receiver, int, MessageData&)
{
    SceneRecorder& recorder = AsRecorder(receiver);
    SceneLog().push_back("user:" + recorder.label);
    if (recorder.leaveOnUserMessage != nullptr)
        recorder.leaveOnUserMessage->Clear();
}
} // namespace

void SceneTest::SetUp()
{
    StartObjectModelForTests();
    GameObject::RegisterMessageHandler(CLASS_SceneRecorder, kOnTransformChanged, &RecordTransformChanged, kMessageParamInt);
    GameObject::RegisterMessageHandler(CLASS_SceneRecorder, kOnTransformParentChanged, &RecordParentChanged, 0);
    GameObject::RegisterMessageHandler(CLASS_SceneRecorder, kOnLayersChanged, &RecordLayers, 0);
    GameObject::RegisterMessageHandler(CLASS_SceneRecorder, kOnDidModifyAvatar, &RecordUser, 0);
    GameObject::InitializeMessageHandlers();
    SetISceneScripting(nullptr);
    SetISceneCanvas(nullptr);
    SetDisableImmediateDestruction(false);
    SceneLog().clear();
}

void SceneTest::TearDown()
{
    DestroyAll();
    SetISceneScripting(nullptr);
    SetISceneCanvas(nullptr);
    // Comes after DestroyAll, because each recorder destroyed there still logs at least its
    // "deleted" line.
    SceneLog().clear();
}

GameObject& SceneTest::MakeObject(const char* name)
{
    GameObject& gameObject = CreateGameObjectWithHideFlags(name, 0, 0, "Transform", nullptr);
    // The id is kept and not the pointer, since a test may destroy the object itself; the id then
    // finds no object and is skipped.
    m_Made.push_back(gameObject.GetInstanceID());
    return gameObject;
}

GameObject& SceneTest::MakeChild(GameObject& parent, const char* name, bool selfActive)
{
    GameObject& child = MakeObject(name);
    child.GetTransform().SetParent(parent.GetTransformComponent(), 0);
    if (selfActive)
        child.Activate();
    return child;
}

SceneRecorder& SceneTest::AddRecorder(GameObject& gameObject, const char* label, int classID)
{
    // Built directly and not through Object::Produce, because the class id may be that of another
    // class while the object must still be a SceneRecorder. The instance id is therefore assigned
    // by hand before the recorder is attached.
    SceneRecorder* recorder = ZANTH_NEW(SceneRecorder, kMemBaseObject)(kMemBaseObject, kCreateObjectDefault, classID);
    Object::AllocateAndAssignInstanceID(recorder);
    recorder->label = label;
    gameObject.AddComponentInternal(recorder);
    return *recorder;
}

// Works in two passes and looks each id up anew, since destroying one object may take others with
// it. For a root and its child, the first pass destroys the root and passes over the child, which
// has a parent; the second pass destroys the child only if it is still alive.
void SceneTest::DestroyAll()
{
    LogCapture quiet;
    // Roots first would take their children along; any order works since dead ids are skipped.
    for (InstanceID id : m_Made)
        if (GameObject* gameObject = ObjectCast<GameObject>(Object::IDToPointerNoLock(id)))
        {
            Transform* transform = gameObject->GetTransformComponent();
            if (transform == nullptr || transform->GetParent() == nullptr)
                DestroyObjectImmediate(gameObject);
        }
    // Also catches an object whose parent was not made by the fixture, which the first pass leaves
    // alone.
    for (InstanceID id : m_Made)
        if (GameObject* gameObject = ObjectCast<GameObject>(Object::IDToPointerNoLock(id)))
            DestroyObjectImmediate(gameObject);
    m_Made.clear();
}
