/*
 * Runs the real game inside a test process, frame by frame and under the test's control. The
 * engine is started once per process; each host then installs its own managers, resources and
 * prefabs, and on request audio capture, a graphics device and a local backend server. Scene
 * changes asked for by the game are noted and carried out at the start of a later frame, and each
 * frame waits for the backend's answers, so runs repeat exactly. The destructor undoes all this in
 * a fixed order. Managers and statics are process-wide, so hosts must follow one another, never
 * overlap.
 */
#include "Game/Corlith/Testing/SceneHost.h"

#include <cctype>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Classes/PlayerModules/PlayerModules.h"
#include "Game/Backend/BackendRequests.h"
#include "Game/Backend/GS.h"
#include "Game/Backend/GSRequest.h"
#include "Game/Backend/GemStackSettings.h"
#include "Game/Backend/GemStackZanth.h"
#include "Game/Corlith/CorlithClasses.h"
#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/ScreenShake.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/GameEvents.h"
#include "Tools/BackendServer/GameEvents.h"
#include "Game/Corlith/Services/SceneLoading.h"
#include "Game/GlyphKit/GlyphKitConstants.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/TextureApi.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitDecoders.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Text/Font.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Foundation/Utilities/PlatformServices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/TextAsset.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/ScriptBehaviours/ScriptableObjects.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ApplicationBindings.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/UI/Canvas.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/UIApi.h"
#include "Tools/BackendServer/BackendServer.h"
#include "Tools/BackendServer/Json.h"

namespace Corlith
{
namespace Testing
{
namespace
{
namespace fs = std::filesystem;

// Set by the constructor and cleared at the very end of the destructor; null between hosts.
SceneHost* g_currentHost = nullptr;

// The game's class-wide state lives for a whole run of the game; every host starts a run anew.
void ResetGameStatics()
{
    // Called at both ends of a host's life. At the end it runs after the scene and the assets are
    // destroyed, so that none of these pointers is left naming a dead object for the next host.
    PlayerRecord::ResetStatics();
    for (ZanthEngine::GameObject** prefab :
         {&Dialogs::dialogPrefab, &Dialogs::yesNoPrefab, &Dialogs::multiButtonPrefab, &Dialogs::multiButtonButtonPrefab,
          &Dialogs::smallMultiButtonButtonPrefab, &Dialogs::inputPrefab, &Dialogs::doodlePrefab, &Dialogs::activityPrefab,
          &Dialogs::shopPrefab, &Dialogs::missionsPrefab, &Dialogs::sagePrefab, &Dialogs::sageSmallPrefab,
          &Dialogs::currentSage, &SceneManager::dimmerPrefab, &SceneManager::undimmerPrefab})
        *prefab = nullptr;
    SceneManager::dimmer = nullptr;
    SceneManager::undimmer = nullptr;
    SpriteStore::sprites = nullptr;
    SpriteStore::notPackedSprites = nullptr;
    MainAudio::singleton = nullptr;
    ScreenShake::singleton = nullptr;
}

fs::path HostRoot()
{
    // The process id keeps test programs running side by side out of each other's folders. The
    // path is worked out once, so a child forked later still has its parent's.
    static const fs::path root = fs::temp_directory_path() / ("corlith-scenes-" + std::to_string(::getpid()));
    return root;
}

// Kept through the scenes' unloading of unused assets: these live for the whole process.
constexpr int kHostDontUnload = 4;

Shader* BuiltinShaderSource(const char* fileName)
{
    std::ifstream file(std::string(ZANTH_BUILTIN_SHADERS_DIR) + "/" + fileName, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    auto* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(shader);
    shader->SetHideFlags(kHostDontUnload);
    shader->SetScriptText(EngineString(text.str().c_str()));
    return shader;
}

// One for the process: the hosts empty the manager context, so each host with graphics installs it again.
ScriptMapper* HostUIShaders()
{
    static ScriptMapper* mapper = [] {
        auto* made = static_cast<ScriptMapper*>(
            Object::Produce(ClassID(ScriptMapper), 0, kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(made);
        made->SetHideFlags(kHostDontUnload);
        // Static, so that the exit handler below, which captures nothing, can reach them.
        static Shader* shaders[2] = {BuiltinShaderSource("UI-Default.shader"),
                                     BuiltinShaderSource("UI-DefaultFont.shader")};
        made->AddShader(*shaders[0], EngineString("UI/Default"));
        made->AddShader(*shaders[1], EngineString("UI/Default Font"));
        // Kept from every sweep, so they go before the engine's own exit clean-up (registered earlier,
        // run later), while the memory they hold can still be given back.
        std::atexit([] {
            for (Shader*& shader : shaders)
            {
                Object::DestroyObject(shader);
                shader = nullptr;
            }
            // The slot is emptied only if it still holds this mapper; the destructor of a host has
            // usually cleared it already.
            if (GetManagerPtrFromContext(ManagerContext::kScriptMapper) == mapper)
                SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
            Object::DestroyObject(mapper);
        });
        return made;
    }();
    return mapper;
}

// The built-in resources the engine's graphics start-up reads at once (the error and clear shaders,
// the sprite renderers' default material) are in the player's resource file, which the host has not:
// they are made here, empty before the start-up (the material at the id its row gets) and filled from
// the shaders' sources once a host has a device.
struct HostBuiltins
{
    Shader* errorShader = nullptr;
    Shader* clearShader = nullptr;
    // Null until FillHostBuiltins makes it; the two shaders above exist, without a source, from
    // the engine's start.
    Shader* spriteShader = nullptr;
    ::Material* spriteMaterial = nullptr;
    // Stays set for the rest of the process, as the shaders outlive the hosts.
    bool filled = false;
};
HostBuiltins& Builtins()
{
    static HostBuiltins builtins;
    return builtins;
}

constexpr int64_t kSpriteMaterialFileID = 10754;
// The id links two places that must agree: HostBuiltinIDs hands it out for the material's row, and
// PrepareHostBuiltins creates the material under it. If they differed, the row would name no
// object.
constexpr InstanceID kSpriteMaterialID = InstanceID(1 << 28);

// The rows' ids while the table is filled: only the sprite material's row names an object.
struct HostBuiltinIDs : IManagerFiles
{
    InstanceID InstanceIDFromPathAndLocalID(const char*, int64_t localID) override
    {
        // An id of 0 marks the row as naming no object.
        return localID == kSpriteMaterialFileID ? kSpriteMaterialID : InstanceID(0);
    }
};

Shader* EmptyHostShader()
{
    auto* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(shader);
    shader->SetHideFlags(kHostDontUnload);
    return shader;
}

void PrepareHostBuiltins()
{
    HostBuiltins& builtins = Builtins();
    // The objects' addresses are settled here and only their sources come later, so the pointers
    // given to SetBuiltinShaders remain good when FillHostBuiltins fills them.
    builtins.errorShader = EmptyHostShader();
    builtins.clearShader = EmptyHostShader();
    Shader::SetBuiltinShaders(builtins.errorShader, builtins.clearShader);
    builtins.spriteMaterial = static_cast<::Material*>(
        Object::Produce(::Material::kClassID, kSpriteMaterialID, kMemBaseObject, kCreateObjectDefault));
    builtins.spriteMaterial->SetHideFlags(kHostDontUnload);
    // Like the UI shaders: gone before the engine's own exit clean-up.
    std::atexit([] {
        HostBuiltins& made = Builtins();
        // The engine's pointers are withdrawn before the objects go, and in the list below the
        // material goes before the shader it uses.
        Shader::SetBuiltinShaders(nullptr, nullptr);
        for (Object* object : std::initializer_list<Object*>{made.spriteMaterial, made.spriteShader, made.errorShader,
                                                             made.clearShader})
            Object::DestroyObject(object);
        made = HostBuiltins{};
    });
}

void FillHostBuiltins()
{
    HostBuiltins& builtins = Builtins();
    // Later hosts find the work done. Without a material the engine's start never got as far as
    // PrepareHostBuiltins, and there is nothing to fill.
    if (builtins.filled || builtins.spriteMaterial == nullptr)
        return;
    builtins.filled = true;
    for (auto [shader, file] : {std::pair{builtins.errorShader, "Internal-ErrorShader.shader"},
                                std::pair{builtins.clearShader, "Internal-Clear.shader"}})
    {
        std::ifstream source(std::string(ZANTH_BUILTIN_SHADERS_DIR) + "/" + file, std::ios::binary);
        std::stringstream text;
        text << source.rdbuf();
        shader->SetScriptText(EngineString(text.str().c_str()));
    }
    // The sprite shader comes before the two lines below because the material takes its name from
    // it as well as its program.
    builtins.spriteShader = BuiltinShaderSource("Sprites-Default.shader");
    builtins.spriteMaterial->SetName(builtins.spriteShader->GetName());
    builtins.spriteMaterial->SetShader(builtins.spriteShader);
}

::Material* HostSpriteMaterial()
{
    FillHostBuiltins();
    return Builtins().spriteMaterial;
}

void StartPlayerEngineOnce()
{
    // The static's initialiser runs once for the process and its result is kept: a failed start is
    // not tried again, and each later call reports it anew.
    static const bool started = [] {
        // Preferences, the device identifier and credentials stay inside the test's folder.
        fs::remove_all(HostRoot());
        fs::create_directories(HostRoot());
        // Registered before the engine's own exit clean-up, so it runs after it: whatever the engine
        // writes on its way out lands in the folder before the folder goes. A forked child shares the
        // name and leaves it to its parent.
        static const pid_t owner = ::getpid();
        std::atexit([] {
            if (::getpid() != owner)
                return;
            std::error_code ignored;
            fs::remove_all(HostRoot(), ignored);
        });
        SetApplicationFolderRoot(HostRoot().string());
        if (!PlayerInitializeProcess(kPlayerModules, kPlayerModuleCount) || !InitializeEngineNoGraphics())
            return false;
        // The graphics half as the player runs it: without it the post-initialize steps, the message
        // tables (no component hears a transform change) and the built-in resources are missing.
        PrepareHostBuiltins();
        static HostBuiltinIDs ids;
        IManagerFiles& files = GetIManagerFiles();
        SetIManagerFiles(&ids);
        const bool graphics = InitializeEngineGraphics();
        SetIManagerFiles(&files);
        return graphics;
    }();
    ASSERT_TRUE(started) << "the player's engine did not start";
}

template <class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

std::string Lowered(const std::string& path)
{
    std::string key = path;
    for (char& ch : key)
        ch = char(std::tolower((unsigned char)ch));
    return key;
}

// Marks the object, its components and its whole tree below. UnloadScene passes over persistent
// objects, which is how prefabs survive scene changes; a child left unmarked would count as part
// of a scene.
void MarkPersistent(GameObject& gameObject)
{
    gameObject.SetIsPersistent(true);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Component* component = gameObject.GetComponentPtrAtIndex(i))
            component->SetIsPersistent(true);
    if (Transform* transform = gameObject.GetTransformComponent())
        for (int i = 0; i < transform->GetChildCount(); ++i)
            if (Transform* child = transform->GetChildPtr(i))
                if (GameObject* childObject = child->GetGameObjectPtr())
                    MarkPersistent(*childObject);
}

// UnloadScene asks this about root objects, so a kept object's children stay along with it.
bool IsKept(InstanceID id)
{
    for (InstanceID kept : GetLoadedLevelState().keptObjects)
        if (kept == id)
            return true;
    return false;
}

// The sprite names of a catalogue, as its data is built: the values under the keys that name sprites
// (however deeply listed), outside the keys whose values never do. Names with placeholders ("[1]" a
// body prefix, "[2]" a head prefix, "[3]" a skin) are the hero's frames, single sprites.
struct CatalogueSprites
{
    std::map<std::string, std::set<std::string>> atlases; // the themes' own, and "uiAtlas" for the rest
    std::set<std::string> singles;                         // by name under "Sprites/"
};

// `naming` becomes true below a key that names sprites and stays true for all that is nested
// there, while the keys that never name any cut off their branch even inside a naming one. For
// {"animations": {"walk": ["a", "[1]b"]}}, "a" goes to the names and "[1]b" to the templates.
void CollectSpriteNames(const GSValue& value, bool naming, std::set<std::string>& names,
                        std::set<std::string>& templates)
{
    static const std::set<std::string, std::less<>> kNaming = {
        "animations", "frames", "thumb", "shadow", "shadowSprite", "sprites", "fragments", "defaultFragments", "edge",
        "floor", "bottomEdge", "topCorner", "bottomCorner", "wallEdge", "wallCorner", "leftFootsteps", "rightFootsteps",
        "flyFrames", "deathFrames", "animateOnce"};
    static const std::set<std::string, std::less<>> kNamingNothing = {"actions", "carrierActions", "nextActions", "sound",
                                                                      "missions", "stats", "shares"};
    // Empty strings are dropped, and a bracket anywhere in the string makes it a template.
    if (value.IsString() && naming && !value.AsString().empty())
        (value.AsString().find('[') != std::string::npos ? templates : names).insert(value.AsString());
    else if (value.IsList())
        for (const GSValue& item : *value.AsList().list)
            CollectSpriteNames(item, naming, names, templates);
    else if (value.IsDict())
        for (const auto& [key, item] : *value.AsDict().dict)
            if (kNamingNothing.count(key) == 0)
                CollectSpriteNames(item, naming || kNaming.count(key) != 0, names, templates);
}

CatalogueSprites CollectCatalogueSprites(const GSDict& catalogue)
{
    CatalogueSprites sprites;
    std::set<std::string> templates;
    // Each theme gets an atlas entry of its own, even one that names no sprites, while the
    // templates of all themes and of the rest gather in one set.
    for (const auto& [key, value] : catalogue)
        if (key == "themes" && value.IsDict())
            for (const auto& [theme, data] : *value.AsDict().dict)
                CollectSpriteNames(data, false, sprites.atlases[theme], templates);
        else
            CollectSpriteNames(value, false, sprites.atlases["uiAtlas"], templates);
    // The walk above sees catalogue values alone, so the names in kCodeSpriteNames have to be
    // added by hand.
    for (const char* name : kCodeSpriteNames)
        sprites.atlases["uiAtlas"].insert(name);
    std::vector<std::string> prefixes;
    if (const GSValue* series = catalogue.Find("characters"); series != nullptr && series->IsDict())
        for (const auto& [seriesName, members] : *series->AsDict().dict)
        {
            if (!members.IsDict())
                continue;
            for (const auto& [name, character] : *members.AsDict().dict)
                if (const GSValue* prefix = character.IsDict() ? character.AsDict().dict->Find("prefix") : nullptr;
                    prefix != nullptr && prefix->IsString() && !prefix->AsString().empty())
                    prefixes.push_back(prefix->AsString());
        }
    // Every way of filling the placeholders, one after the other.
    for (const std::string& frame : templates)
    {
        // Each round replaces one placeholder in every name made so far, so the options multiply.
        // With the prefixes "p" and "q", "[1]x[3]" becomes "pBodyPartx[3]" and "qBodyPartx[3]" in
        // round 1, is unchanged in round 2, and ends as six names after the three skins of round
        // 3. With no prefixes at all, a template that holds "[1]" or "[2]" yields nothing.
        std::vector<std::string> names{frame};
        for (int n = 1; n <= 3; ++n)
        {
            std::vector<std::string> options;
            if (n == 3)
                for (int skin = 1; skin <= 3; ++skin)
                    options.push_back("skin" + std::to_string(skin));
            else
                for (const std::string& prefix : prefixes)
                    options.push_back(prefix + (n == 1 ? "BodyPart" : "HeadPart"));
            const std::string placeholder = "[" + std::to_string(n) + "]";
            std::vector<std::string> filled;
            for (const std::string& name : names)
            {
                const std::size_t at = name.find(placeholder);
                // A name without this placeholder passes through once, not once per option.
                if (at == std::string::npos)
                    filled.push_back(name);
                else
                    for (const std::string& option : options)
                        filled.push_back(std::string(name).replace(at, placeholder.size(), option));
            }
            names = std::move(filled);
        }
        sprites.singles.insert(names.begin(), names.end());
    }
    return sprites;
}
} // namespace

// ---- the server's side ----
struct SceneHost::ServerState
{
    // Guards the three members below: the server calls the handlers while the test's own thread
    // waits or goes on, and that thread sets the answers and reads the events.
    mutable std::mutex mutex;
    std::vector<ReceivedEvent> events;
    std::map<std::string, std::string, std::less<>> answers;
    std::map<std::string, bool, std::less<>> failing;
};

std::string ReceivedEvent::Text(std::string_view attribute) const
{
    // The text is parsed anew on each call; a body that does not parse gives an empty string here,
    // and no value in the two readers below.
    auto value = Zanth::BackendJson::Parse(json);
    return value ? value->GetString(attribute) : std::string();
}

std::optional<double> ReceivedEvent::Number(std::string_view attribute) const
{
    auto value = Zanth::BackendJson::Parse(json);
    return value ? value->GetNumber(attribute) : std::nullopt;
}

bool ReceivedEvent::Has(std::string_view attribute) const
{
    auto value = Zanth::BackendJson::Parse(json);
    return value && value->Find(attribute) != nullptr;
}

// Scene changes of the game build the content scene at the start of the host's next frame.
class SceneHost::HostSceneLoader : public ISceneLoading
{
public:
    explicit HostSceneLoader(SceneHost& host) : m_Host(host) {}
    void LoadScene(std::string_view name) override
    {
        // The list keeps each request in order, but just one scene can be pending: when the game
        // asks for two before the next frame, both are listed and the second is built.
        m_Host.m_SceneLoads.emplace_back(name);
        m_Host.m_PendingScene = std::string(name);
        m_Host.m_HasPendingScene = true;
    }

private:
    SceneHost& m_Host;
};

class SceneHost::HostTouches : public ITouchInput
{
public:
    int GetTouchCount() override { return int(touches.size()); }
    bool GetTouch(int index, TouchRecord& touch) override
    {
        if (index < 0 || std::size_t(index) >= touches.size())
            return false;
        const HostTouch& t = touches[std::size_t(index)];
        touch.fingerId = t.fingerId;
        // Raw and adjusted positions are the same here, as the host does no scaling of touches.
        touch.position[0] = touch.rawPosition[0] = t.x;
        touch.position[1] = touch.rawPosition[1] = t.y;
        touch.positionDelta[0] = t.dx;
        touch.positionDelta[1] = t.dy;
        touch.phase = t.phase;
        return true;
    }
    std::vector<HostTouch> touches;
    // The input that was installed before, put back by the host's destructor.
    ITouchInput* previous = nullptr;
};

SceneHost::SceneHost(Options options) : m_Options(options)
{
    StartPlayerEngineOnce();
    g_currentHost = this;
    // Emptied first, so that nothing left from the engine's start or an earlier host is taken for
    // one of this host's managers.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetManagerPtrInContext(slot, nullptr);
    auto* time = Produce<TimeManager>();
    auto* delayed = Produce<DelayedCallManager>();
    auto* resources = Produce<ResourceManager>();
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, delayed);
    SetManagerPtrInContext(ManagerContext::kResourceManager, resources);
    time->ResetTime();
    // Game time then moves by a fixed step per frame, whatever the real time spent: at 50 frames
    // per second each frame adds 0.02 s, even if it took a second to run.
    time->SetCaptureFrameRate(m_Options.framesPerSecond);
    auto* manager = Produce<ScriptClassManager>();
    for (const char* assembly : {"ZanthEngine.dll", GemStackBinding::kImageName, GlyphKit::kImageName, kImageName, kTestImageName})
        manager->GetAssemblyNames().push_back(EngineString(assembly));
    {
        LogCapture quiet;
        manager->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    }
    // Ids are kept, not pointers, so the destructor can find out whether a manager still exists.
    // The order counts as well: they are destroyed from the last to the first.
    for (Object* made : std::initializer_list<Object*>{time, delayed, resources, manager})
        m_Managers.push_back(made->GetInstanceID());
    if (m_Options.audio)
    {
        // Chosen before the audio manager wakes, so that it opens the capture output, which Mix
        // reads, and not the machine's sound device.
        AudioManager::SetOutputOverride(AudioKit::kOutputCapture);
        auto* audio = Produce<AudioManager>();
        SetManagerPtrInContext(ManagerContext::kAudioManager, audio);
        audio->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
        m_Managers.push_back(audio->GetInstanceID());
    }
    if (m_Options.screenWidth > 0 && m_Options.screenHeight > 0)
    {
        // Remembers which of two ways back the destructor takes: release the screen manager made
        // here, or give one that was there already its old size.
        m_MadeScreen = GetScreenManagerPtr() == nullptr;
        if (m_MadeScreen)
            SetScreenManager(new ScreenManager());
        m_OldScreenWidth = float(GetScreenManagerPtr()->GetWidth());
        m_OldScreenHeight = float(GetScreenManagerPtr()->GetHeight());
        GetScreenManagerPtr()->SetWidthHeight(float(m_Options.screenWidth), float(m_Options.screenHeight));
    }
    // The same seed gives the same draws, so a test that depends on random choices repeats.
    SeedScriptRandom(m_Options.seed);
    ResetLoadedLevelState(-1);
    ZanthEngine::PlayerPrefs::DeleteAll();
    Data::set_data(nullptr);
    ResetGameStatics();

    // The built-in font the content's text fields name, as the player's built-in resources hold it
    // (a field takes no keyboard without its text, and the scene changes look at every text's font).
    auto* font = Produce<Font>();
    font->Reset();
    font->SetName("Arial");
    AddResource("Arial.ttf", font);

    // The content prefabs, as the build places them among the resources.
    for (const Content::PrefabSource& prefab : Content::Prefabs())
        AddPrefab(std::string(prefab.path), prefab.build());

    m_Loader = std::make_unique<HostSceneLoader>(*this);
    SetISceneLoading(m_Loader.get());

    if (m_Options.graphics)
    {
        GfxDeviceGLES30* device = EnsureGLES30Device();
        if (device != nullptr)
        {
            // Set only when a device was obtained. A host that asked for graphics and got none
            // runs on, and its Render does nothing.
            m_Graphics = true;
            SetGfxDevice(device);
            device->InvalidateState();
            RenderTexture::SetActive(nullptr);
            device->SetViewport(0, 0, kTestWidth, kTestHeight);
            GetRenderManager().SetWindowRect(Rectf(0, 0, kTestWidth, kTestHeight));
            // The engine started before there was a device, so its built-in textures (the UI's white
            // one among them) are made now; without a data folder the canvases find their shaders
            // through a mapper of the built-in shader sources.
            InitBuiltinTextures();
            FillHostBuiltins();
            SetManagerPtrInContext(ManagerContext::kScriptMapper, HostUIShaders());
        }
    }
    // Has to come last: starting the backend adds a resource and runs frames, which need the
    // managers, the prefabs and the scene loader set up above.
    if (m_Options.backend)
        StartBackend();
}

SceneHost::~SceneHost()
{
    // Declared first, so it is destroyed last and covers the log lines of the whole teardown.
    LogCapture quiet;
    // The client closes its session while the server still runs and the scene's objects still
    // exist; the server stops after it.
    GS::ShutDown();
    GSMessageHandler::_AllMessages = nullptr;
    // The session's last credentials are on the disk before the next host or the exit.
    GemStackBinding::FlushCredentials();
    if (m_Server)
        m_Server->Stop();
    SetISceneLoading(nullptr);
    if (m_Touches)
        SetITouchInput(m_Touches->previous);
    // Comes before UnloadScene because that reads the list of kept objects from this state.
    ResetLoadedLevelState(-1);
    UnloadScene();
    // Looked up by id because an asset can be gone already, or be listed twice when a test adds a
    // clip from MakeClip as a resource too; the second lookup then finds nothing.
    for (InstanceID id : m_Assets)
        if (Object* object = Object::IDToPointerNoLock(id))
            DestroyObjectImmediate(object);
    Renderer::UpdatePendingRenderers();
    GetRenderManager().SetCurrentCamera(nullptr);
    for (auto it = m_Managers.rbegin(); it != m_Managers.rend(); ++it)
        if (Object* object = Object::IDToPointerNoLock(*it))
            Object::DestroyObject(object);
    if (m_Options.audio)
        AudioManager::SetOutputOverride(AudioKit::kOutputAuto);
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetManagerPtrInContext(slot, nullptr);
    // The in-memory preferences hold engine strings: the last test's must not outlive the heaps at exit.
    ZanthEngine::PlayerPrefs::DeleteAll();
    Data::set_data(nullptr);
    ResetGameStatics();
    // Collects after the statics are cleared, since what they still pointed to could not be freed
    // before.
    ScriptingGCCollect();
    if (m_Options.screenWidth > 0 && m_Options.screenHeight > 0)
    {
        if (m_MadeScreen)
            ReleaseScreenManager();
        else if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SetWidthHeight(m_OldScreenWidth, m_OldScreenHeight);
    }
    g_currentHost = nullptr;
}

SceneHost* SceneHost::Current() { return g_currentHost; }

Script::Image* SceneHost::TestImage()
{
    // The image needs the script runtime, and a test program may ask for it before it makes its
    // first host.
    StartPlayerEngineOnce();
    static Script::Image* image = Script::CreateImage(kTestImageName);
    return image;
}

// Reaches the sprite renderers found at the moment of the call; for sprites made later it has to
// be called again.
void SceneHost::UseSpriteMaterialOnEverySprite()
{
    auto* managed = reinterpret_cast<ZanthEngine::Material*>(ObjectToScriptingObject(HostSpriteMaterial()));
    System::Array* renderers = ZanthEngine::Object::FindObjectsOfType(Script::TypeOf<ZanthEngine::SpriteRenderer>());
    for (int32_t i = 0; i < renderers->get_Length(); ++i)
        renderers->At<ZanthEngine::SpriteRenderer*>(i)->set_sharedMaterial(managed);
}

// ---- frames ----
void SceneHost::Frame()
{
    // Before too: the test's own requests, sent between frames, land in this one.
    if (m_Server)
        HoldForAnswers();
    // While m_HoldLoads is set the request just stays pending, so a test can look at the old scene
    // after the game has asked for a new one.
    if (m_HasPendingScene && !m_HoldLoads)
        DoPendingSceneLoad();
    PlayerLoop(true, true);
    // Waits for what the game sent during this frame, so those answers are queued when the next
    // frame begins.
    if (m_Server)
        HoldForAnswers();
}

void SceneHost::HoldForAnswers()
{
    // Every request sent so far is answered and its callbacks are queued before the next frame, so
    // answers land in the same frame however loaded the machine is; answers the test has the server
    // hold are not waited for. The bound only turns a lost answer into a failure instead of a hang.
    constexpr auto kBound = std::chrono::seconds(120);
    const auto start = std::chrono::steady_clock::now();
    // Compares counts, not single requests: with three in flight and one held by the server, the
    // loop ends once two are answered.
    while (GSRequest::InFlightCount() > m_Server->HeldCount())
    {
        if (std::chrono::steady_clock::now() - start > kBound)
        {
            ADD_FAILURE() << "the frame held " << kBound.count() << " s and " << GSRequest::InFlightCount()
                          << " backend request(s) are still unanswered";
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void SceneHost::Frames(int count)
{
    for (int i = 0; i < count; ++i)
        Frame();
}

void SceneHost::Seconds(float seconds)
{
    // The end is set a hundredth of a frame early, so that rounding in the summed time cannot cost
    // an extra frame. At 50 frames per second, one second from time 0 aims at 0.9998 and ends with
    // frame 50, even if the clock then reads a hair under 1.
    const float until = ZanthEngine::Time::get_time() + seconds - FrameTime() * 0.01f;
    int guard = 0;
    // At least one frame runs, even for 0 seconds. The guard ends the loop after a million frames
    // should game time stand still.
    do
        Frame();
    while (ZanthEngine::Time::get_time() < until && ++guard < 1000000);
}

bool SceneHost::FramesUntil(const std::function<bool()>& condition, int maxFrames)
{
    for (int i = 0; i < maxFrames; ++i)
    {
        // Checked before each frame and once more after the last, so a condition that already
        // holds costs no frame, and one met by the last frame still counts.
        if (condition())
            return true;
        Frame();
        // Lets real time pass for work on other threads; game time does not move during the sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

// ---- objects ----
ZanthEngine::GameObject* SceneHost::NewGameObject(const char* name)
{
    return ZanthEngine::GameObject::New(name);
}

System::Object* SceneHost::AddBehaviourOfClass(ZanthEngine::GameObject* gameObject, Script::Class* klass)
{
    auto* native = static_cast<GameObject*>(ScriptingObjectToObject(gameObject));
    EngineString error;
    Component* component = AddComponent(*native, ClassID(ScriptBehaviour), klass, &error);
    // A failure is noted with the engine's message, but the test goes on and gets null back.
    EXPECT_NE(component, nullptr) << error.c_str();
    return component != nullptr ? static_cast<ScriptBehaviour*>(component)->GetInstance() : nullptr;
}

void SceneHost::AddEngineComponent(ZanthEngine::GameObject* gameObject, const char* className)
{
    EngineString error;
    auto* native = static_cast<GameObject*>(ScriptingObjectToObject(gameObject));
    EXPECT_NE(AddComponentByName(*native, className, &error), nullptr) << error.c_str();
}

ZanthEngine::Object* SceneHost::MakeEngineAsset(const char* className)
{
    Object* asset = Object::Produce(Object::StringToClassID(className), 0, kMemBaseObject, kCreateObjectDefault);
    // The host owns the asset and destroys it at its end. It has no resource path; a test that
    // wants to load it by name must also call AddResource.
    m_Assets.push_back(asset->GetInstanceID());
    return reinterpret_cast<ZanthEngine::Object*>(ObjectToScriptingObject(asset));
}

ZanthEngine::GameObject* SceneHost::Find(const char* name)
{
    return ZanthEngine::GameObject::Find(Script::NewString(name));
}

ZanthEngine::GameObject* SceneHost::MakeCanvas()
{
    ZanthEngine::GameObject* canvas = NewGameObject("Canvas");
    canvas->AddComponent<ZanthEngine::RectTransform>();
    // A canvas made from code starts in world space; this one is the overlay over the host's screen.
    ::Canvas* native = ScriptingObjectTo<::Canvas>(canvas->AddComponent<ZanthEngine::Canvas>());
    native->SetRenderMode(::Canvas::kScreenSpaceOverlay);
    // Updates the canvas's rectangle now, without waiting for a frame, so a test can lay out
    // children at once.
    native->UpdateCanvasRectTransform(true);
    return canvas;
}

ZanthEngine::Camera* SceneHost::MakeCamera(float height, float x, float y, ZanthEngine::Color background)
{
    // An orthographic camera's size is half the height it shows: a height of 10 is passed as 5.
    return Content::MakeMainCamera(x, y, -10, height / 2, background);
}

ZanthEngine::Sprite* SceneHost::OneColourSprite(const char* name, int width, int height, ZanthEngine::Color colour,
                                                float pixelsPerUnit)
{
    // The sprite's size in the world is its pixels over pixelsPerUnit, so 32 x 32 at 32 covers one
    // unit square, centred on its object by the pivot of 0.5.
    ZanthEngine::Texture2D* texture = ZanthEngine::Texture2D::New(width, height);
    // One call for the whole texture: a catalogue's worth of sprites is made for every host.
    System::Array* pixels = Script::NewArray<ZanthEngine::Color>(width * height);
    for (int32_t i = 0; i < width * height; ++i)
        pixels->At<ZanthEngine::Color>(i) = colour;
    texture->SetPixels(pixels);
    // The pixels set above reach the texture used for drawing only with this call.
    texture->Apply();
    ZanthEngine::Sprite* sprite = ZanthEngine::Sprite::Create(texture, ZanthEngine::Rect(0, 0, float(width), float(height)),
                                                              ZanthEngine::Vector2(0.5f, 0.5f), pixelsPerUnit);
    sprite->set_name(Script::NewString(name));
    return sprite;
}

// ---- resources ----
void SceneHost::AddResource(const std::string& path, Object* object)
{
    m_Assets.push_back(object->GetInstanceID());
    // a test's resource stands in for the content's under the same path (the old one is freed with the host)
    const EngineString key(Lowered(path).c_str());
    ResourceManager::Container& container = GetResourceManager()->m_Container;
    // An insert alone would not take the earlier entry away, so a test's resource could not
    // replace the content's.
    container.erase(key);
    container.insert(std::make_pair(key, PPtr<Object>(object)));
}

void SceneHost::AddResource(const std::string& path, ZanthEngine::Object* object)
{
    AddResource(path, ScriptingObjectToObject(object));
}

void SceneHost::AddPrefab(const std::string& path, ZanthEngine::GameObject* root)
{
    auto* native = static_cast<GameObject*>(ScriptingObjectToObject(root));
    // Done before the object is made active: active but not yet persistent, it would wake as part
    // of the scene.
    MarkPersistent(*native);
    native->SetActive(true); // stays asleep: a persistent object is no scene object
    AddResource(path, native);
}

void SceneHost::AddTextAsset(const std::string& path, const std::string& text)
{
    auto* asset = Produce<TextAsset>();
    asset->SetName(path.c_str());
    asset->SetScriptText(EngineString(text.c_str()));
    AddResource(path, asset);
}

void SceneHost::LoadCatalogue(const std::string& json)
{
    // The text goes in twice: as the resource "data", for code that loads it from there, and
    // parsed as the current data, for code that reads Data directly.
    AddTextAsset("data", json);
    Data::set_data(Data::Parse(json));
}

void SceneHost::AddCatalogueSprites()
{
    // Needs a catalogue: LoadCatalogue has to come first, as the constructor leaves the data null.
    const CatalogueSprites sprites = CollectCatalogueSprites(*Data::get_data());
    for (const auto& [atlas, names] : sprites.atlases)
    {
        ZanthEngine::GameObject* root = Content::NewPrefabRoot(atlas.c_str());
        auto* store = root->AddComponent<AtlasStore>();
        store->sprites = Script::NewArray<ZanthEngine::Sprite*>(int32_t(names.size()));
        int32_t i = 0;
        // The array has exactly one slot per name, so the index and the set run out together.
        for (const std::string& name : names)
            store->sprites->At<ZanthEngine::Sprite*>(i++) =
                OneColourSprite(name.c_str(), 32, 32, ZanthEngine::Color(0.2f, 0.6f, 0.3f, 1), 32);
        AddPrefab("Atlases/" + atlas, root);
    }
    // Red, while the atlas sprites are green, so a pixel read back tells which of the two kinds
    // was drawn.
    for (const std::string& name : sprites.singles)
        AddResource("Sprites/" + name, OneColourSprite(name.c_str(), 32, 32, ZanthEngine::Color(1, 0, 0, 1), 32));
}

// ---- scenes ----
void SceneHost::UnloadScene()
{
    // Works in two passes: it first lists the roots that are neither persistent nor kept, then
    // destroys them, each with its children. Destroying while walking the list would meet objects
    // that have just gone, and destroying one root may remove another, hence the second lookup by
    // id.
    DynamicArray<InstanceID> all(kMemTempAlloc);
    Object::FindInstanceIDsOfType(ClassID(GameObject), &all, false);
    std::vector<InstanceID> roots;
    for (InstanceID id : all)
    {
        auto* gameObject = static_cast<GameObject*>(Object::IDToPointerNoLock(id));
        if (gameObject == nullptr || gameObject->IsPersistent())
            continue;
        Transform* transform = gameObject->GetTransformComponent();
        if (transform != nullptr && transform->GetParent() != nullptr)
            continue;
        if (!IsKept(id))
            roots.push_back(id);
    }
    for (InstanceID id : roots)
        if (Object* object = Object::IDToPointerNoLock(id))
            DestroyObjectImmediate(object);
}

void SceneHost::LoadScene(const std::string& name)
{
    // Cleared before the scene is built: if the build itself asks for another scene, that request
    // stays pending for a later frame.
    m_HasPendingScene = false;
    UnloadScene();
    LoadedLevelState& state = GetLoadedLevelState();
    state.loadedLevelIndex = -1;
    state.loadedByName = true;
    state.loadedLevelName = EngineString(name.c_str());
    m_Scene = name;
    // A name with no content scene is no error here: the old scene is unloaded, the name is
    // recorded and the new scene is empty.
    if (const Content::SceneSource* scene = Content::FindScene(name))
        scene->build();
    // Told last, once the new scene's objects exist.
    if (TimeManager* time = GetTimeManagerPtr())
        time->DidLoadLevel();
}

void SceneHost::DoPendingSceneLoad()
{
    // A copy, because LoadScene takes a reference, and a scene change requested during the build
    // would overwrite m_PendingScene under it.
    const std::string name = m_PendingScene;
    LoadScene(name);
}

// ---- pixels ----
void SceneHost::Render()
{
    if (!m_Graphics)
        return;
    GfxDevice& device = GetGfxDevice();
    device.BeginFrame();
    // Cameras draw before the overlay canvases, so the interface ends up on top of the world.
    RunFramePhase(FramePhase::kCameras);
    RunFramePhase(FramePhase::kOverlayCanvases);
    device.EndFrame();
}

HostPixel SceneHost::ReadPixel(int x, int y) const
{
    const Pixel p = ReadTestPixel(x, y);
    return HostPixel{p.r, p.g, p.b, p.a};
}

// ---- touches ----
void SceneHost::SetTouches(std::vector<HostTouch> touches)
{
    // The host's input is installed at the first call, so tests that never touch keep the engine's
    // own. From then on it stays in place, even with an empty list.
    if (!m_Touches)
    {
        m_Touches = std::make_unique<HostTouches>();
        m_Touches->previous = &GetITouchInput();
        SetITouchInput(m_Touches.get());
    }
    // The touches last until the next call: nothing here moves them or changes their phase from
    // frame to frame, so a tap needs one call for its beginning and another for its end.
    m_Touches->touches = std::move(touches);
}

// ---- audio ----
ZanthEngine::AudioClip* SceneHost::MakeClip(const char* name, const std::vector<float>& samples)
{
    auto* clip = Produce<AudioClip>();
    // The samples are one channel at the kit's own rate, and go through a 16-bit WAV, so values
    // read back differ slightly from those given.
    std::vector<uint8_t> wav = AudioKit::EncodeWAV16(samples.data(), samples.size(), 1, AudioKit::kOutputRate);
    clip->SetAudioData(wav.data(), wav.size(), AudioKit::kSoundTypeWAV, 0, false);
    clip->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    clip->SetName(name);
    m_Assets.push_back(clip->GetInstanceID());
    return reinterpret_cast<ZanthEngine::AudioClip*>(ObjectToScriptingObject(clip));
}

std::vector<float> SceneHost::Mix(std::uint32_t frames)
{
    AudioManager* audio = static_cast<AudioManager*>(GetManagerPtrFromContext(ManagerContext::kAudioManager));
    if (!m_Options.audio || audio == nullptr || audio->GetKitSystem() == nullptr)
        return {};
    // Two floats per frame, left and right in turn: 100 frames give 200 values. A host without
    // audio returns an empty list.
    std::vector<float> out(std::size_t(frames) * 2);
    audio->GetKitSystem()->mixCapture(out.data(), frames);
    return out;
}

double SceneHost::Rms(const std::vector<float>& stereo)
{
    // Steps over pairs and measures the first channel alone, so a sound panned wholly to the
    // second reads as 0. For {0.5, 0, -0.5, 0} the sum is 0.5 over 2 frames, and the result is
    // 0.5.
    double sum = 0;
    for (std::size_t i = 0; i < stereo.size(); i += 2)
        sum += double(stereo[i]) * double(stereo[i]);
    return stereo.empty() ? 0 : std::sqrt(sum / double(stereo.size() / 2));
}

// ---- backend ----
Zanth::BackendServer& SceneHost::Server() { return *m_Server; }

void SceneHost::StartBackend()
{
    m_ServerState = std::make_shared<ServerState>();
    Zanth::BackendServer::Options options;
    // Must be the same value as the apiSecret given to the settings asset below, or client and
    // server would not agree.
    options.secret = "corlith-test-secret";
    options.log = [](const std::string&) {};
    options.record = true;
    m_Server = std::make_unique<Zanth::BackendServer>(std::move(options));
    std::string error;
    ASSERT_TRUE(m_Server->Start(&error)) << error;
    // Every game event of the table: recorded, answered with its configured script data (or by the
    // game's server scripts).
    std::map<std::string, Zanth::EventHandler, std::less<>> scripts;
    if (m_Options.gameServer)
        for (auto& [key, handler] : Zanth::GameServer::Handlers({}))
            scripts[key] = std::move(handler);
    for (const GameEvents::Event* event : GameEvents::kAll)
    {
        // A weak pointer, so the handlers do not keep the state alive; a call that comes after it
        // has gone gets an empty answer.
        std::weak_ptr<ServerState> weak = m_ServerState;
        // Empty when the game's server scripts are off or have no handler for this event; the
        // handler tests for that before calling it.
        Zanth::EventHandler script = scripts[std::string(event->key)];
        m_Server->SetEventHandler(std::string(event->key), [weak, script](const Zanth::EventCall& call) {
            Zanth::BackendJson::Value answer = Zanth::BackendJson::Value::MakeObject();
            std::shared_ptr<ServerState> state = weak.lock();
            if (!state)
                return answer;
            // Held until the handler returns, a script's run included, so events are handled one
            // at a time and their recorded order is the order they were handled in.
            std::lock_guard<std::mutex> lock(state->mutex);
            // Recorded before anything is decided, so a refused event shows up in Events as well.
            state->events.push_back(ReceivedEvent{std::string(call.eventKey), std::string(call.userId),
                                                  Zanth::BackendJson::Write(call.request)});
            const std::string key(call.eventKey);
            // The order of choice is: a failure set by the test, then an answer set by the test,
            // then the game's script, then an empty object. A test can thus override one event and
            // leave the rest to the scripts.
            if (state->failing[key])
            {
                Zanth::BackendJson::Value failure = Zanth::BackendJson::Value::MakeObject();
                failure.Set("error", Zanth::BackendJson::Value("refused by the test"));
                answer.Set("error", std::move(failure));
                return answer;
            }
            auto it = state->answers.find(key);
            if (it == state->answers.end() && script)
                return script(call);
            auto data = Zanth::BackendJson::Parse(it != state->answers.end() ? it->second : std::string("{}"));
            // Configured text that does not parse is answered as an empty object, not as an error.
            answer.Set("scriptData", data ? std::move(*data) : Zanth::BackendJson::Value::MakeObject());
            return answer;
        });
    }

    // The binding behaviour on a kept object, from a settings asset, as the start-up scene has it.
    GemStackBinding::SetCredentialFolder((HostRoot() / "credentials").string());
    GemStackSettings::Reset();
    auto* settings = static_cast<GemStackSettingsObject*>(
        CreateScriptableObjectFromClass(Script::ClassOf<GemStackSettingsObject>()));
    settings->apiKey = Script::NewString("K3Y");
    settings->apiSecret = Script::NewString("corlith-test-secret");
    // The address is known only once the server has started; {key} is left in the text as a
    // placeholder for the client to fill.
    settings->previewServiceUrlTemplate = Script::NewString((m_Server->Url() + "{key}").c_str());
    // The settings must be among the resources before the behaviour is added below, which is to
    // find them there.
    AddResource(GemStackSettings::gemstackSettingsAssetName, ScriptingObjectToObject(settings));
    ZanthEngine::GameObject* backend = NewGameObject("Backend");
    ZanthEngine::Object::DontDestroyOnLoad(backend);
    AddBehaviourOfClass(backend, Script::ClassOf<GemStackZanth>());
    // The behaviour starts the session in its first frame; the handshake is awaited outside frames,
    // so the session always begins after the same frames however long it takes.
    Frame();
    const auto start = std::chrono::steady_clock::now();
    while (!GS::Available() && std::chrono::steady_clock::now() - start < std::chrono::seconds(120))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(GS::Available()) << "no backend session after 120 s";
    Frame();
    std::optional<AuthenticationResponse> login;
    // The answer is written into the local `login` through a reference, so this function has to
    // stay and wait for it.
    DeviceAuthenticationRequest().Send([&](AuthenticationResponse response) { login.emplace(response); });
    ASSERT_TRUE(FramesUntil([&] { return login.has_value(); })) << "no login answer";
    ASSERT_FALSE(login->HasErrors()) << login->JSONString();
    m_UserId = login->UserId() ? *login->UserId() : std::string();
}

void SceneHost::AnswerEvent(std::string_view key, const std::string& scriptDataJson)
{
    std::lock_guard<std::mutex> lock(m_ServerState->mutex);
    m_ServerState->answers[std::string(key)] = scriptDataJson;
    // Also lifts an earlier FailEvent, so a test can refuse an event first and answer it
    // afterwards.
    m_ServerState->failing[std::string(key)] = false;
}

void SceneHost::FailEvent(std::string_view key)
{
    std::lock_guard<std::mutex> lock(m_ServerState->mutex);
    // Leaves a configured answer stored; the failure outranks it until AnswerEvent is called for
    // the same key.
    m_ServerState->failing[std::string(key)] = true;
}

std::vector<ReceivedEvent> SceneHost::Events(std::string_view key) const
{
    std::vector<ReceivedEvent> out;
    // A host without a backend has received nothing and returns an empty list.
    if (!m_ServerState)
        return out;
    std::lock_guard<std::mutex> lock(m_ServerState->mutex);
    // An empty key selects all events. Copies are handed out, so the caller can read them while
    // the server goes on adding more.
    for (const ReceivedEvent& event : m_ServerState->events)
        if (key.empty() || event.key == key)
            out.push_back(event);
    return out;
}
} // namespace Testing
} // namespace Corlith
