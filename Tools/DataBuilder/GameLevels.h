#pragma once

#include <map>
#include <string>
#include <vector>

#include "Runtime/Scripting/ScriptingTypes.h"

class DataFile;
class GameObject;
class Object;
class ResourceManager;
class MadeObjects;
class ScriptAsset;

// The game's scenes and prefabs, built from the content recipes in the engine and written with the
// engine's writer: the prefabs into the resources file under their resource paths, the start-up scene
// as level 0 (in "mainData", beside the global managers), and every other scene as a level of its own
// ("level0", "level1", ... with an empty "sharedassetsN.assets" each), named in the build settings by
// the scene's name. The behaviours' script assets go into the resources file. The engine's object
// system and the script manager (with the game's images) must be running, and the resource manager
// must be the context's, so that the recipes find the prefabs.
class GameLevels
{
public:
    GameLevels(MadeObjects& made, DataFile& resources, ResourceManager& resourceManager);
    ~GameLevels();

    // The build settings' scene paths, level 0 first.
    static std::vector<std::string> LevelPaths();

    // Builds every prefab into the resources file and lists it by path; the prefab roots by path.
    bool AddPrefabs();
    GameObject* Prefab(const std::string& path) const;
    // A prefab the builder makes itself (an atlas of a theme) under an inactive root, written and listed
    // like the content's.
    bool AddPrefab(const std::string& path, GameObject& root);

    // Level 0 into the file (kept until it is written).
    bool AddStartupLevel(DataFile& mainData);
    // Every other level, each written at once and destroyed; the files refer to the others given.
    bool WriteOtherLevels(const std::string& folder, const std::vector<const DataFile*>& others);

    // The script asset of the class, made in the resources file on first use.
    ScriptAsset* ScriptFor(ScriptingClassPtr klass);

private:
    bool AddAsPrefab(const std::string& path, GameObject& root, const std::vector<GameObject*>& objects);
    // The objects made since the snapshot, each game object with its components, into the file.
    bool AddObjects(DataFile& file, const std::vector<GameObject*>& objects);

    MadeObjects& m_Made;
    DataFile& m_Resources;
    ResourceManager& m_ResourceManager;
    std::map<ScriptingClassPtr, ScriptAsset*> m_Scripts;
    std::map<std::string, GameObject*> m_Prefabs;
    bool m_ScriptsFailed = false;
};
