/*
 * Runs the content's scene and prefab builders and turns the game objects they leave behind into
 * entries of data files. A builder does not list what it made, so the game objects alive before
 * and after it runs are compared. Prefabs go into the resources file and live as long as the
 * GameLevels object; the startup scene goes into the main data, and the remaining scenes are
 * built, written and destroyed one at a time. Behaviours in all of them share one script asset per
 * class, added to the resources file on first use, so that file has to be written after the
 * levels.
 */
#include "Tools/DataBuilder/GameLevels.h"

#include <set>

#include "Game/Corlith/Content/Content.h"
#include "ScriptApi/EngineObjects.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Strings/StringUtility.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Tools/DataBuilder/DataFile.h"
#include "Tools/DataBuilder/ScriptBehaviourWriter.h"

namespace
{
namespace Content = Corlith::Content;

std::set<InstanceID> AllGameObjects()
{
    DynamicArray<InstanceID> all(kMemTempAlloc);
    Object::FindInstanceIDsOfType(ClassID(GameObject), &all, false);
    return std::set<InstanceID>(all.begin(), all.end());
}

// The game objects made since the snapshot.
std::vector<GameObject*> MadeSince(const std::set<InstanceID>& before)
{
    // The set is walked in ascending id order, which decides the order of the objects in the file.
    std::vector<GameObject*> made;
    for (InstanceID id : AllGameObjects())
        if (before.count(id) == 0)
            if (auto* gameObject = static_cast<GameObject*>(Object::IDToPointerNoLock(id)))
                made.push_back(gameObject);
    return made;
}

// A game object without a transform has no parent to be destroyed with, so it counts as a root.
bool IsRoot(GameObject& gameObject)
{
    Transform* transform = gameObject.GetTransformComponent();
    return transform == nullptr || transform->GetParent() == nullptr;
}

void DestroyRoots(const std::vector<GameObject*>& objects)
{
    // Roots are picked out before anything is destroyed, because destroying one takes its children
    // along and leaves their pointers in the list dangling. Ids are kept instead of pointers so
    // that a root already gone is skipped.
    std::vector<InstanceID> roots;
    for (GameObject* gameObject : objects)
        if (IsRoot(*gameObject))
            roots.push_back(gameObject->GetInstanceID());
    for (InstanceID id : roots)
        if (Object* object = Object::IDToPointerNoLock(id))
            DestroyObjectImmediate(object);
}

// Scenes other than level 0, in the recipes' order; the empty placeholder is no scene of the game.
std::vector<const Content::SceneSource*> OtherScenes()
{
    std::vector<const Content::SceneSource*> scenes;
    for (const Content::SceneSource& scene : Content::Scenes())
        if (scene.name != Content::kStartupScene && scene.name != "Empty")
            scenes.push_back(&scene);
    return scenes;
}

std::string ScenePath(std::string_view name) { return "Assets/Scenes/" + std::string(name) + ".scene"; }
} // namespace

GameLevels::GameLevels(MadeObjects& made, DataFile& resources, ResourceManager& resourceManager)
    : m_Made(made), m_Resources(resources), m_ResourceManager(resourceManager)
{
}

GameLevels::~GameLevels()
{
    for (auto& [path, root] : m_Prefabs)
        if (root != nullptr)
            DestroyObjectImmediate(root);
}

std::vector<std::string> GameLevels::LevelPaths()
{
    // The position in this list is the level's index: the startup scene is 0, and the rest follow
    // in the order WriteOtherLevels numbers them.
    std::vector<std::string> paths{ScenePath(Content::kStartupScene)};
    for (const Content::SceneSource* scene : OtherScenes())
        paths.push_back(ScenePath(scene->name));
    return paths;
}

ScriptAsset* GameLevels::ScriptFor(ScriptingClassPtr klass)
{
    auto found = m_Scripts.find(klass);
    if (found != m_Scripts.end())
        return found->second;
    // The script writer puts the asset into the file itself, so the id is reserved first and
    // recorded afterwards; without the record, ReferTo could not map the script for other files.
    const int32_t localID = m_Resources.NextID();
    ScriptAsset* script = AddScriptAsset(m_Resources.Writer(), localID, klass);
    if (script != nullptr)
    {
        m_Made.Keep(script);
        m_Resources.Record(localID, *script);
    }
    // A failure is stored too, as null, so a class without a script asset is tried once only.
    m_Scripts[klass] = script;
    return script;
}

bool GameLevels::AddObjects(DataFile& file, const std::vector<GameObject*>& objects)
{
    bool complete = true;
    for (GameObject* gameObject : objects)
    {
        file.Add(*gameObject);
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Component* component = gameObject->GetComponentPtrAtIndex(i);
            if (component == nullptr)
                continue;
            // A behaviour added from code knows its class only: the file names its script asset.
            if (auto* behaviour = ObjectCast<ScriptBehaviour>(component))
                if (behaviour->GetScript().GetInstanceID() == 0)
                {
                    ScriptAsset* script = ScriptFor(behaviour->GetScriptClass());
                    if (script == nullptr)
                    {
                        // The behaviour is left out but the rest is still added; the result tells
                        // the caller that the file is incomplete.
                        complete = false;
                        continue;
                    }
                    behaviour->SetScript(PPtr<ScriptAsset>(script), behaviour->GetInstance());
                }
            file.Add(*component);
        }
    }
    return complete;
}

bool GameLevels::AddPrefabs()
{
    bool complete = true;
    for (const Content::PrefabSource& source : Content::Prefabs())
    {
        if (source.path == "Empty")
            continue;
        // Taken anew for each prefab, so that the difference holds this prefab's objects and not
        // those of earlier ones.
        const std::set<InstanceID> before = AllGameObjects();
        ZanthEngine::GameObject* built = source.build();
        auto* root = static_cast<GameObject*>(ScriptingObjectToObject(built));
        if (root == nullptr)
        {
            ZANTH_LOG_ERROR("The prefab %s was not built", std::string(source.path).c_str());
            complete = false;
            continue;
        }
        // The &= does not short-circuit: later prefabs are still added after one has failed.
        complete &= AddAsPrefab(std::string(source.path), *root, MadeSince(before));
    }
    return complete;
}

bool GameLevels::AddAsPrefab(const std::string& path, GameObject& root, const std::vector<GameObject*>& objects)
{
    // Assets, not scene objects: switched on without waking, as a loaded prefab is.
    for (GameObject* gameObject : objects)
    {
        gameObject->SetIsPersistent(true);
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (Component* component = gameObject->GetComponentPtrAtIndex(i))
                component->SetIsPersistent(true);
    }
    // Must follow the loop above, since the persistent flags are what keep this from waking the
    // objects. Only the root is switched; children keep their own state.
    root.SetActive(true);
    m_Prefabs[path] = &root;
    // The resource manager's key is lower case, while m_Prefabs keeps the path as given:
    // "Props/Lamp" is stored here as "props/lamp", but Prefab() finds it only as "Props/Lamp".
    m_ResourceManager.m_Container.insert({ToLower(EngineString(path.c_str())), PPtr<Object>(&root)});
    return AddObjects(m_Resources, objects);
}

GameObject* GameLevels::Prefab(const std::string& path) const
{
    auto found = m_Prefabs.find(path);
    return found != m_Prefabs.end() ? found->second : nullptr;
}

bool GameLevels::AddStartupLevel(DataFile& mainData)
{
    const Content::SceneSource* startup = Content::FindScene(Content::kStartupScene);
    if (startup == nullptr)
        return false;
    const std::set<InstanceID> before = AllGameObjects();
    startup->build();
    const std::vector<GameObject*> made = MadeSince(before);
    // The main data is written later by the caller, so the objects have to outlive this call.
    for (GameObject* gameObject : made)
        if (IsRoot(*gameObject))
            m_Made.KeepRoot(gameObject);
    return AddObjects(mainData, made);
}

bool GameLevels::WriteOtherLevels(const std::string& folder, const std::vector<const DataFile*>& others)
{
    int levelIndex = 1;
    for (const Content::SceneSource* scene : OtherScenes())
    {
        // The level file's number is one behind the index and the shared file's is not: index 1
        // gives "level0" and "sharedassets1.assets".
        DataFile level("level" + std::to_string(levelIndex - 1), "level" + std::to_string(levelIndex - 1));
        const std::string sharedName = "sharedassets" + std::to_string(levelIndex) + ".assets";
        DataFile shared(sharedName, sharedName);
        PreloadData* preload = Make<PreloadData>();
        shared.Add(*preload);

        const std::set<InstanceID> before = AllGameObjects();
        scene->build();
        const std::vector<GameObject*> made = MadeSince(before);
        // Comes before ReferTo, because adding the objects can create script assets in the
        // resources file, and ReferTo maps only what is recorded by then.
        bool written = AddObjects(level, made);
        for (const DataFile* other : others)
            level.ReferTo(*other);
        // An incomplete level is not written at all, and the shared file is written only after its
        // level succeeded.
        written = written && level.Write(folder) && shared.Write(folder);
        // Done before the result is checked, so a failed scene is cleaned up as well.
        DestroyRoots(made);
        Object::DestroyObject(preload);
        if (!written)
        {
            ZANTH_LOG_ERROR("The scene %s could not be written", std::string(scene->name).c_str());
            return false;
        }
        ++levelIndex;
    }
    return true;
}

bool GameLevels::AddPrefab(const std::string& path, GameObject& root)
{
    // The list grows while it is walked, hence the index instead of an iterator. Parents come
    // before children, level by level: a root with children A and B, and C under A, gives root, A,
    // B, C.
    std::vector<GameObject*> objects{&root};
    for (size_t i = 0; i < objects.size(); ++i)
        if (Transform* transform = objects[i]->GetTransformComponent())
            for (int child = 0; child < transform->GetChildCount(); ++child)
                if (GameObject* childObject = transform->GetChildPtr(child)->GetGameObjectPtr())
                    objects.push_back(childObject);
    return AddAsPrefab(path, root, objects);
}
