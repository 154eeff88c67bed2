#pragma once

// The game's tests stand up scenes with the game's behaviours on the real engine through one host:
// the player's whole module list started once (headless), the managers a scene needs, a fixed frame
// time, the engine's shared generator seeded, the content prefabs and the catalogue as resources,
// scene changes that build the content scenes in memory, optionally the headless OpenGL ES 3
// context for pixels, and optionally the local backend server answering the game's events by key.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/ScriptRuntime/Metadata.h"
#include "Runtime/ObjectModel/Object.h"
#include "ScriptApi/Colors.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/RenderingApi.h"

class GameObject;
class Component;

namespace Zanth
{
class BackendServer;
}
namespace ZanthEngine
{
struct AudioClip;
}

namespace Corlith
{
namespace Testing
{
struct HostPixel
{
    int r, g, b, a;
};

// One game event as the server received it.
struct ReceivedEvent
{
    std::string key;
    std::string userId;
    std::string json; // the whole request
    // Attribute readers: the text, or the number, under the key ("" / absent when missing).
    std::string Text(std::string_view attribute) const;
    std::optional<double> Number(std::string_view attribute) const;
    bool Has(std::string_view attribute) const;
};

// The image of the tests' own behaviours; the host's script manager lists it after the game's.
constexpr const char* kTestImageName = "CorlithTests.dll";

class SceneHost
{
public:
    struct Options
    {
        int framesPerSecond = 60;   // the fixed frame time is its inverse
        std::uint32_t seed = 1;     // of the engine's shared generator
        bool graphics = false;      // the headless OpenGL ES 3 context (64 x 64); skipped when absent
        bool backend = false;       // the local server, a session and a logged-in player
        bool audio = false;         // an audio manager on the capture output, mixed when asked
        // With backend: the local server's game scripts answer the game's events (still recorded;
        // an answer set with AnswerEvent or FailEvent takes their place).
        bool gameServer = false;
        // A screen of that size in pixels while the host stands (0: the process's screen as it is).
        int screenWidth = 0, screenHeight = 0;
    };

    explicit SceneHost(Options options);
    SceneHost() : SceneHost(Options{}) {}
    ~SceneHost();
    SceneHost(const SceneHost&) = delete;
    SceneHost& operator=(const SceneHost&) = delete;

    // The host that is standing, or null.
    static SceneHost* Current();
    // The image kTestImageName (the engine started first), for the tests to register their classes
    // into before they stand up a host.
    static Script::Image* TestImage();
    // The host has no built-in resources: gives every sprite renderer there is the sprite material
    // (built once from the built-in shader's source, kept for the process).
    static void UseSpriteMaterialOnEverySprite();
    // A sprite of one colour named as given, width x height pixels at pixelsPerUnit a world unit, centred.
    static ZanthEngine::Sprite* OneColourSprite(const char* name, int width, int height, ZanthEngine::Color colour,
                                                float pixelsPerUnit = 100);

    // ---- frames ----
    // One frame of the player loop at the fixed frame time (scene changes asked for meanwhile are
    // carried out first). With the backend the frame holds, before and after, until every request
    // sent so far is answered (answers the server is told to hold excepted), so a request's
    // callbacks run in the frame after the one that sent it.
    void Frame();
    void Frames(int count);
    // Frames until at least that many game seconds have passed since the call.
    void Seconds(float seconds);
    // Frames until the condition holds; between frames other threads may work. False after
    // maxFrames.
    bool FramesUntil(const std::function<bool()>& condition, int maxFrames = 4000);
    float FrameTime() const { return 1.0f / float(m_Options.framesPerSecond); }

    // ---- objects ----
    // A new game object in the scene (removed with the scene or the host).
    ZanthEngine::GameObject* NewGameObject(const char* name);
    // A behaviour of a registered class added the way the engine adds one (Awake now, Start before
    // its first Update).
    template <class T>
    T* AddBehaviour(ZanthEngine::GameObject* gameObject)
    {
        return reinterpret_cast<T*>(AddBehaviourOfClass(gameObject, Script::ClassOf<T>()));
    }
    static ZanthEngine::GameObject* Find(const char* name);
    // An engine component by class name (one the engine API has no managed class for, such as the
    // audio listener).
    static void AddEngineComponent(ZanthEngine::GameObject* gameObject, const char* className);
    // A new engine asset of that class (removed with the host), as its managed object.
    ZanthEngine::Object* MakeEngineAsset(const char* className);
    // The scene's canvas, the object named "Canvas" (an overlay canvas over the screen).
    ZanthEngine::GameObject* MakeCanvas();
    // An orthographic main camera at (x, y, -10) seeing `height` world units, clearing to the colour.
    ZanthEngine::Camera* MakeCamera(float height, float x = 0, float y = 0,
                                    ZanthEngine::Color background = ZanthEngine::Color(0, 0, 0, 1));

    // ---- resources ----
    // Resources.Load finds it under the path (any case), in place of whatever was there (the content's).
    void AddResource(const std::string& path, Object* object);
    void AddResource(const std::string& path, ZanthEngine::Object* object);
    // A prefab built under an inactive root: it becomes an asset (asleep, not in the scene) under the
    // path, and Instantiate makes live copies of it.
    void AddPrefab(const std::string& path, ZanthEngine::GameObject* root);
    // A text asset (the catalogue is the one under "data").
    void AddTextAsset(const std::string& path, const std::string& text);
    // The catalogue: the text asset "data" and the parsed catalogue.
    void LoadCatalogue(const std::string& json);
    // One-colour sprites for every name the loaded catalogue's data holds: each theme's atlas, the
    // interface's ("uiAtlas", with the names the code uses), the hero's frames in every look under "Sprites/".
    void AddCatalogueSprites();

    // ---- scenes ----
    // The scene now loaded (by the host's loader), "" before any.
    const std::string& SceneName() const { return m_Scene; }
    // Replaces the scene at once by the content scene of that name (an empty scene when the content
    // has none); kept objects stay.
    void LoadScene(const std::string& name);
    // The scene loads the game asked for, in order.
    const std::vector<std::string>& SceneLoads() const { return m_SceneLoads; }
    // While held, asked loads are recorded but not carried out (a slow load); releasing carries out
    // the last one at the next frame.
    void HoldSceneLoads(bool hold) { m_HoldLoads = hold; }

    // ---- touches ----
    // The touches of the frames from now on, as the platform reports them (index order).
    struct HostTouch
    {
        int fingerId;
        float x, y, dx, dy;
        int phase; // Began 0, Moved 1, Stationary 2, Ended 3, Canceled 4
    };
    void SetTouches(std::vector<HostTouch> touches);

    // ---- pixels ----
    bool HasGraphics() const { return m_Graphics; }
    // Draws the cameras and overlay canvases into the 64 x 64 frame buffer.
    void Render();
    HostPixel ReadPixel(int x, int y) const;

    // ---- audio ----
    // A clip of mono samples at 44100 Hz, named.
    ZanthEngine::AudioClip* MakeClip(const char* name, const std::vector<float>& samples);
    // Frames of the mix (interleaved stereo), mixed now on this thread; empty without audio.
    std::vector<float> Mix(std::uint32_t frames);
    // The root mean square of one channel of a mix.
    static double Rms(const std::vector<float>& stereo);

    // ---- backend ----
    Zanth::BackendServer& Server();
    const std::string& UserId() const { return m_UserId; }
    // The script data the server answers an event with (a JSON object text); "{}" by default.
    // An `error` answer instead when asked.
    void AnswerEvent(std::string_view key, const std::string& scriptDataJson);
    void FailEvent(std::string_view key);
    // The game events received, in order (all, or those of one key).
    std::vector<ReceivedEvent> Events(std::string_view key = {}) const;

private:
    System::Object* AddBehaviourOfClass(ZanthEngine::GameObject* gameObject, Script::Class* klass);
    void StartBackend();
    void HoldForAnswers();
    void DoPendingSceneLoad();
    void UnloadScene();

    struct ServerState;

    Options m_Options;
    bool m_Graphics = false;
    // The screen the host replaced, put back at its end.
    bool m_MadeScreen = false;
    float m_OldScreenWidth = 0, m_OldScreenHeight = 0;
    std::vector<InstanceID> m_Managers;
    std::vector<InstanceID> m_Assets;
    std::string m_Scene;
    std::vector<std::string> m_SceneLoads;
    std::string m_PendingScene;
    bool m_HasPendingScene = false;
    bool m_HoldLoads = false;
    class HostTouches;
    std::unique_ptr<HostTouches> m_Touches;
    std::unique_ptr<Zanth::BackendServer> m_Server;
    std::shared_ptr<ServerState> m_ServerState;
    std::string m_UserId;
    class HostSceneLoader;
    std::unique_ptr<HostSceneLoader> m_Loader;
    friend class HostSceneLoader;
};
} // namespace Testing
} // namespace Corlith
