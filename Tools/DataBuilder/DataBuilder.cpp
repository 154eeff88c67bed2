#include "Tools/DataBuilder/DataBuilder.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "Runtime/AssetFiles/SerializedFileWriter.h"
#include "Runtime/Foundation/Files/File.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"

namespace
{
template<class T>
T* Make()
{
    return static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// Objects added to the writers; destroyed when the data is written.
class Scene
{
public:
    ~Scene()
    {
        for (GameObject* root : m_Roots)
            DestroyObjectImmediate(root);
        for (Object* object : m_Objects)
            Object::DestroyObject(object);
    }
    template<class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }
    // A game object with a transform under the parent, both added to the writer from the local id on.
    GameObject& AddGameObject(SerializedFileWriter& writer, int32_t& localID, const char* name, GameObject* parent)
    {
        GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
        if (parent != nullptr)
            gameObject.GetTransform().SetParent(&parent->GetTransform());
        else
            m_Roots.push_back(&gameObject);
        writer.AddObject(localID++, gameObject);
        writer.AddObject(localID++, gameObject.GetTransform());
        return gameObject;
    }

private:
    std::vector<Object*> m_Objects;
    std::vector<GameObject*> m_Roots;
};

PreloadData* MakeAsset(Scene& scene, const char* name)
{
    PreloadData* asset = scene.Keep(Make<PreloadData>());
    asset->SetName(name);
    return asset;
}
} // namespace

bool BuildSampleData(const std::string& folder)
{
    CreateDirectory(folder);
    Scene scene;

    // Shared assets of level 0: the preload list, a tile set and the palette it uses.
    SerializedFileWriter shared0;
    PreloadData* tiles = MakeAsset(scene, "MazeTiles");
    PreloadData* palette = MakeAsset(scene, "Palette");
    tiles->m_Assets.push_back(PPtr<Object>(palette));
    PreloadData* preload0 = scene.Keep(Make<PreloadData>());
    preload0->m_Assets = {PPtr<Object>(tiles), PPtr<Object>(palette)};
    shared0.AddObject(1, *preload0);
    shared0.AddObject(2, *tiles);
    shared0.AddObject(3, *palette);

    // mainData: the global managers, then level 0.
    SerializedFileWriter mainData;
    int32_t localID = 1;
    PlayerSettings* player = scene.Keep(Make<PlayerSettings>());
    player->productName = "Corlith";
    BuildSettings* build = scene.Keep(Make<BuildSettings>());
    build->levels = {"Assets/Scenes/Menu.scene", "Assets/Scenes/Maze.scene"};
    build->usesOnMouseEvents = false;
    RegisterDefaultTagsAndLayers();
    // The script manager opens the engine API's image when it wakes.
    ScriptClassManager* scripts = scene.Keep(Make<ScriptClassManager>());
    scripts->GetAssemblyNames().push_back("ZanthEngine.dll");
    for (Object* manager : std::initializer_list<Object*>{player, scene.Keep(Make<TimeManager>()), build,
                                                          scene.Keep(Make<QualitySettings>()), scene.Keep(Make<TagManager>()),
                                                          scene.Keep(Make<ResourceManager>()), scene.Keep(Make<DelayedCallManager>()),
                                                          scene.Keep(Make<ScriptMapper>()), scripts,
                                                          scene.Keep(Make<GraphicsSettings>())})
        mainData.AddObject(localID++, *manager);
    int32_t shared0File = mainData.AddExternalReference("sharedassets0.assets");
    mainData.MapInstanceID(tiles->GetInstanceID(), shared0File, 2);
    GameObject& menu = scene.AddGameObject(mainData, localID, "Menu", nullptr);
    scene.AddGameObject(mainData, localID, "Title", &menu);
    scene.AddGameObject(mainData, localID, "PlayButton", &menu);
    scene.AddGameObject(mainData, localID, "Main Camera", nullptr);

    // Level 1 ("level0") and its shared assets, which use the tile set of level 0's.
    SerializedFileWriter shared1;
    PreloadData* items = MakeAsset(scene, "MazeItems");
    PreloadData* preload1 = scene.Keep(Make<PreloadData>());
    preload1->m_Assets = {PPtr<Object>(tiles), PPtr<Object>(items)};
    int32_t fromShared1 = shared1.AddExternalReference("sharedassets0.assets");
    shared1.MapInstanceID(tiles->GetInstanceID(), fromShared1, 2);
    shared1.MapInstanceID(palette->GetInstanceID(), fromShared1, 3);
    shared1.AddObject(1, *preload1);
    shared1.AddObject(2, *items);

    SerializedFileWriter level1;
    localID = 1;
    GameObject& maze = scene.AddGameObject(level1, localID, "Maze", nullptr);
    scene.AddGameObject(level1, localID, "Hero", &maze);
    scene.AddGameObject(level1, localID, "Exit", &maze);
    scene.AddGameObject(level1, localID, "Main Camera", nullptr);

    // The engine's own shaders, at the local ids the built-in resource table names them by.
    SerializedFileWriter resources;
    const struct
    {
        int32_t fileID;
        const char* name;
    } builtinShaders[] = {{17, "Internal-ErrorShader.shader"}, {68, "Internal-Clear.shader"}, {10753, "Sprites-Default.shader"}};
    bool shadersRead = true;
    for (const auto& entry : builtinShaders)
    {
        std::ifstream file(std::string(ZANTH_BUILTIN_SHADERS_DIR) + "/" + entry.name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        shadersRead &= file.good() || file.eof();
        Shader* shader = scene.Keep(Make<Shader>());
        shader->SetText(EngineString(text.str().c_str()));
        shader->SetName(entry.name);
        resources.AddObject(entry.fileID, *shader);
    }

    return shadersRead && resources.WriteToFile((folder + "/zanth default resources").c_str()) &&
           shared0.WriteToFile((folder + "/sharedassets0.assets").c_str()) &&
           mainData.WriteToFile((folder + "/mainData").c_str()) &&
           shared1.WriteToFile((folder + "/sharedassets1.assets").c_str()) &&
           level1.WriteToFile((folder + "/level0").c_str());
}
