/*
 * Puts the maze's plain C++ world into an engine scene. The view makes game objects and hands them
 * back wrapped in owning MazeObject subclasses, whose setters update the base object first and
 * then the engine component, while the host answers questions and passes on requests through
 * PlayerRecord and the other services. Managed objects are reached through GC handles, because
 * native memory is not scanned by the collector. Either side can go first: the wrappers test for
 * engine objects that have been destroyed, and a relay component forgets its owner when the owner
 * dies. Two behaviours own a maze and a replay, step them each frame and delete them in OnDestroy.
 * The classes registered at the end must be known to the script runtime before these components
 * are added.
 */
#include "Game/Corlith/Maze/MazeScene.h"

#include <algorithm>

#include "Game/Backend/BackendResponses.h"
#include "Game/Backend/GSData.h"
#include "Game/Corlith/Maze/Doodle.h"
#include "Game/Corlith/Maze/Effects/Explosion.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Maze/Replay.h"
#include "Game/Corlith/PlayModes/SolveLogic.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/GameEvents.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/ScreenShake.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/GlyphKit/GlyphText.h"
#include "Game/GlyphKit/GlyphTextFont.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Colors.h"
#include "ScriptApi/Quaternion.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/Vectors.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

namespace
{
// A managed object kept alive from native memory.
template <class T>
class Held
{
public:
    Held() = default;
    // A null object takes no handle, so m_handle stays 0 and Get answers null without asking the
    // runtime.
    explicit Held(T* object) : m_handle(object ? ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(object)) : 0) {}
    ~Held() { Reset(); }
    // A copy would carry the same handle, and the second destructor would free it again.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    // The target is asked for through the handle on every call; no raw managed pointer is kept
    // here. The handle keeps the managed object from being collected, but the engine may still
    // have destroyed what it stands for, so callers that use the object test it with IsAlive.
    T* Get() const { return m_handle ? reinterpret_cast<T*>(ScriptingGCHandleGetTarget(m_handle)) : nullptr; }
    void Reset()
    {
        if (m_handle)
            ScriptingGCHandleFree(m_handle);
        // Back to 0 after the free, so a second Reset, such as the one in the destructor, does
        // nothing.
        m_handle = 0;
    }
    void Assign(T* object)
    {
        // The old handle is freed first; overwriting it would leave its object pinned for good.
        Reset();
        m_handle = object ? ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(object)) : 0;
    }

private:
    // 0 means that nothing is held.
    ScriptingGCHandle m_handle = 0;
};

// The pointer test comes first, as op_Implicit is the engine's own test and answers false for an
// object that was destroyed while its managed shell lives on. A plain null test would miss that
// case.
bool IsAlive(ZE::Object* object) { return object != nullptr && ZE::Object::op_Implicit(object); }

// The play controllers are declared with the player state and defined by their play modes; they
// are behaviours, so the engine's null test applies to them as to any engine object.
template <class T>
bool ControllerAlive(T* controller)
{
    return controller != nullptr && IsAlive(reinterpret_cast<ZE::Object*>(controller));
}
} // namespace

// Runs the native frame callbacks of a drawn object when its animation shows a frame that has one.
struct MazeFrameRelay : ZE::ScriptBehaviour
{
    void OnFrame();
    // A plain pointer to native memory, which the collector does not follow. The owner's
    // destructor sets it to null, since the component can still be called after its owner is gone.
    MazeObject* owner;
    ZANTH_MANAGED_CLASS(MazeFrameRelay);
};

namespace
{
// A drawn piece: a game object with a sprite renderer, plus an animation and a relay added on
// demand. It owns the game object and destroys it with itself. The overrides call the base first,
// so the native state stays current even when the engine object has already gone and the second
// half is skipped.
class SceneMazeObject : public MazeObject
{
public:
    SceneMazeObject(ZE::GameObject* gameObject, ZE::SpriteRenderer* renderer)
        : m_gameObject(gameObject), m_transform(gameObject->get_transform()), m_renderer(renderer)
    {
    }
    ~SceneMazeObject() override
    {
        // Cut before the game object is destroyed: the relay may still receive a frame callback
        // afterwards, and OnFrame would then read a deleted owner.
        if (MazeFrameRelay* relay = m_relay.Get())
            relay->owner = nullptr;
        // The engine may have destroyed the game object already, for example with its scene, so it
        // is tested before being destroyed here.
        if (ZE::GameObject* gameObject = m_gameObject.Get(); IsAlive(gameObject))
            ZE::Object::Destroy(gameObject);
    }

    ZE::Transform* Transform() const { return m_transform.Get(); }

    void SetSprite(const std::string& name) override
    {
        MazeObject::SetSprite(name);
        if (ZE::SpriteRenderer* renderer = m_renderer.Get(); IsAlive(renderer))
            renderer->set_sprite(SpriteStore::GetSprite(name.c_str()));
    }
    void SetAnimation(const std::vector<std::string>& newFrames, bool startAtRandomFrame) override
    {
        MazeObject::SetAnimation(newFrames, startAtRandomFrame);
        // Asking for the animation adds the component if there is none yet. Null means that the
        // game object is gone, and the frames then stay in the base alone.
        if (SpriteAnimation* animation = Animation())
            animation->SetAnimation(newFrames, startAtRandomFrame);
    }
    void SetCallbackForFrame(std::function<void()> callback, int32_t frame) override
    {
        // The base takes the callback by move, so the parameter must not be used below this line.
        // The engine's animation is given the relay instead, and OnFrame looks up what to run in
        // the owner's frameCallbacks.
        MazeObject::SetCallbackForFrame(std::move(callback), frame);
        SpriteAnimation* animation = Animation();
        if (animation == nullptr)
            return;
        MazeFrameRelay* relay = m_relay.Get();
        // One relay serves all frames of this piece. It is added with the first callback, so
        // pieces without callbacks carry no extra component.
        if (relay == nullptr)
        {
            // The game object is not tested again: the animation was just found alive, and a
            // component does not outlive its game object.
            relay = m_gameObject.Get()->AddComponent<MazeFrameRelay>();
            relay->owner = this;
            m_relay.Assign(relay);
        }
        // The method is found by its name, which must match the OnFrame registered for
        // MazeFrameRelay at the end of this file.
        animation->SetCallbackForFrame(MakeCallback(relay, "OnFrame"), frame);
    }
    int32_t CurrentIndex() const override
    {
        // Reads the held animation directly instead of through Animation(), which would add a
        // component as a side effect of a query. A piece without an animation answers with the
        // base's index.
        SpriteAnimation* animation = m_animation.Get();
        return animation != nullptr ? animation->currentIndex : MazeObject::CurrentIndex();
    }
    void SetPosition(const Vector3f& v) override
    {
        MazeObject::SetPosition(v);
        if (ZE::Transform* t = Transform())
            t->set_position(ZE::Vector3(v.x, v.y, v.z));
    }
    void SetLocalPosition(const Vector3f& v) override
    {
        MazeObject::SetLocalPosition(v);
        if (ZE::Transform* t = Transform())
            t->set_localPosition(ZE::Vector3(v.x, v.y, v.z));
    }
    void SetRotation(const Quaternionf& q) override
    {
        MazeObject::SetRotation(q);
        if (ZE::Transform* t = Transform())
            t->set_rotation(ZE::Quaternion(q.x, q.y, q.z, q.w));
    }
    void SetLocalRotation(const Quaternionf& q) override
    {
        MazeObject::SetLocalRotation(q);
        if (ZE::Transform* t = Transform())
            t->set_localRotation(ZE::Quaternion(q.x, q.y, q.z, q.w));
    }
    void SetScale(const Vector3f& v) override
    {
        MazeObject::SetScale(v);
        if (ZE::Transform* t = Transform())
            t->set_localScale(ZE::Vector3(v.x, v.y, v.z));
    }
    void SetEnabled(bool value) override
    {
        MazeObject::SetEnabled(value);
        // Switches just the renderer. The game object stays active, so its children and its
        // animation are not switched off along with it.
        if (ZE::SpriteRenderer* renderer = m_renderer.Get(); IsAlive(renderer))
            renderer->set_enabled(value);
    }
    void SetColor(const ColorRGBAf& c) override
    {
        MazeObject::SetColor(c);
        if (ZE::SpriteRenderer* renderer = m_renderer.Get(); IsAlive(renderer))
            renderer->set_color(ZE::Color(c.r, c.g, c.b, c.a));
    }

private:
    // The frame animation, added with the first animation (static pieces have none).
    SpriteAnimation* Animation()
    {
        SpriteAnimation* animation = m_animation.Get();
        ZE::GameObject* gameObject = m_gameObject.Get();
        // Adds the component once and holds it. Nothing is added to a dead game object.
        if (animation == nullptr && IsAlive(gameObject))
        {
            animation = gameObject->AddComponent<SpriteAnimation>();
            m_animation.Assign(animation);
        }
        // Covers an animation that was added earlier and has since been destroyed with its game
        // object: the handle still finds the managed shell, but callers get null.
        return IsAlive(animation) ? animation : nullptr;
    }

    Held<ZE::GameObject> m_gameObject;
    Held<ZE::Transform> m_transform;
    Held<ZE::SpriteRenderer> m_renderer;
    Held<SpriteAnimation> m_animation;
    // Empty until the first frame callback is set.
    Held<MazeFrameRelay> m_relay;
};

// A label of the 3D text kit: position, scale, colour and text go to its game object and text.
class SceneTextObject : public MazeObject
{
public:
    SceneTextObject(ZE::GameObject* gameObject, GlyphKit::GlyphText* label)
        : m_gameObject(gameObject), m_transform(gameObject->get_transform()), m_text(label)
    {
        // A label that sets no colour of its own keeps the prefab's.
        const ZE::Color c = label->get_color();
        // Written straight to the base's field instead of through SetColor, as the label already
        // shows this colour.
        color = ColorRGBAf(c.r, c.g, c.b, c.a);
    }
    ~SceneTextObject() override
    {
        if (ZE::GameObject* gameObject = m_gameObject.Get(); IsAlive(gameObject))
            ZE::Object::Destroy(gameObject);
    }
    void SetPosition(const Vector3f& v) override
    {
        MazeObject::SetPosition(v);
        if (ZE::Transform* t = m_transform.Get())
            t->set_position(ZE::Vector3(v.x, v.y, v.z));
    }
    void SetScale(const Vector3f& v) override
    {
        MazeObject::SetScale(v);
        // Position, scale, colour and text are the setters overridden here. Any other MazeObject
        // setter, such as the one for rotation or for enabling, reaches the base alone and does
        // not move or hide the label.
        if (ZE::Transform* t = m_transform.Get())
            t->set_localScale(ZE::Vector3(v.x, v.y, v.z));
    }
    void SetColor(const ColorRGBAf& c) override
    {
        MazeObject::SetColor(c);
        if (GlyphKit::GlyphText* label = m_text.Get(); IsAlive(label))
            label->set_color(ZE::Color(c.r, c.g, c.b, c.a));
    }
    void SetText(const std::string& value) override
    {
        MazeObject::SetText(value);
        if (GlyphKit::GlyphText* label = m_text.Get(); IsAlive(label))
            label->set_text(Script::NewString(value.c_str()));
    }

private:
    Held<ZE::GameObject> m_gameObject;
    Held<ZE::Transform> m_transform;
    Held<GlyphKit::GlyphText> m_text;
};

// The factory for drawn objects. It keeps nothing of what it makes: each New method returns the
// owning pointer, and dropping that pointer destroys the game object in the scene.
class SceneMazeView : public IMazeView
{
public:
    MazeObjectPtr NewTextLabel(const std::string& text) override
    {
        // The label prefab, its font and material are content; without them a bare 3D text stands in.
        ZE::GameObject* gameObject = nullptr;
        // A missing prefab leaves gameObject null, and so does one whose instance is no
        // GameObject; both fall through to the bare object below.
        if (ZE::Object* prefab = ZE::Resources::Load(Script::NewString("TextLabelPrefab")))
            gameObject = Script::As<ZE::GameObject>(ZE::Object::Instantiate(prefab));
        if (gameObject == nullptr)
        {
            gameObject = ZE::GameObject::New("TextLabel");
            gameObject->AddComponent<GlyphKit::GlyphText>();
        }
        auto* mesh = gameObject->GetComponent<GlyphKit::GlyphText>();
        // Reached when the prefab's instance lacks the text component; the bare object made above
        // has just been given one.
        if (mesh == nullptr)
            mesh = gameObject->AddComponent<GlyphKit::GlyphText>();
        // A font that is missing or of another type leaves the label with the one it has. The
        // material is handled the same way.
        if (auto* font = Script::As<GlyphKit::GlyphTextFont>(ZE::Resources::Load(Script::NewString("LabelFont"))))
            mesh->set_font(font);
        if (auto* material = Script::As<ZE::Material>(ZE::Resources::Load(Script::NewString("LabelFontMaterial"))))
            mesh->set_fontMaterial(material);
        auto label = std::make_unique<SceneTextObject>(gameObject, mesh);
        label->SetPosition(Vector3f(0, 0, -1));
        // Position and text go through the wrapper rather than to the mesh, so the native copy and
        // the label agree from the start.
        label->SetText(text);
        return label;
    }

    MazeObjectPtr NewObject(MazeObject* parent) override
    {
        ZE::GameObject* gameObject = ZE::GameObject::New("MazePiece");
        auto* renderer = gameObject->AddComponent<ZE::SpriteRenderer>();
        auto object = std::make_unique<SceneMazeObject>(gameObject, renderer);
        // The cast gives null for a null parent and for one that is no SceneMazeObject, such as a
        // text label; the piece then stays without a parent.
        if (auto* parentObject = dynamic_cast<SceneMazeObject*>(parent))
            gameObject->get_transform()->SetParent(parentObject->Transform(), false);
        return object;
    }

    MazeObjectPtr NewDoodleSprite(DoodleTexture& picture) override
    {
        ZE::Texture2D* texture = ZE::Texture2D::New(picture.width(), picture.height());
        for (int32_t y = 0; y < picture.height(); ++y)
            for (int32_t x = 0; x < picture.width(); ++x)
            {
                const ColorRGBAf c = picture.GetPixel(x, y);
                texture->SetPixel(x, y, ZE::Color(c.r, c.g, c.b, c.a));
            }
        // SetPixel changes the texture's copy in memory; Apply sends all the pixels to the
        // graphics side at once, so it belongs after the loops.
        texture->Apply();
        ZE::GameObject* gameObject = ZE::GameObject::New("Doodle");
        auto* renderer = gameObject->AddComponent<ZE::SpriteRenderer>();
        // The rectangle spans the whole picture and the pivot of 0.5, 0.5 is its centre, so the
        // piece's position is the middle of the drawing.
        renderer->set_sprite(ZE::Sprite::Create(texture, ZE::Rect(0, 0, float(picture.width()), float(picture.height())),
                                                ZE::Vector2(0.5f, 0.5f), 100));
        return std::make_unique<SceneMazeObject>(gameObject, renderer);
    }

    // Decodes image bytes with the engine's loader and copies the pixels into the picture. The
    // picture is not touched until the last line, so bytes that are empty, undecodable or too
    // large leave it as it was and return false.
    bool DecodeImage(const std::vector<uint8_t>& bytes, DoodleTexture& picture) override
    {
        // An empty array has no element 0, whose address is taken for the copy below.
        if (bytes.empty())
            return false;
        // The size here is just a start: LoadImage gives the texture the size of the image, which
        // is why width and height are read back after it.
        ZE::Texture2D* texture = ZE::Texture2D::New(4, 4, ZE::TextureFormat::ARGB32, false);
        // The texture goes on every return: each read of a drawing would keep one otherwise.
        struct Destroyer
        {
            ZE::Texture2D* texture;
            ~Destroyer() { ZE::Object::Destroy(texture); }
        } destroyer{texture};
        System::Array* data = Script::NewArray<uint8_t>(int32_t(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), &data->At<uint8_t>(0));
        if (!texture->LoadImage(data))
            return false;
        const int32_t w = texture->get_width(), h = texture->get_height();
        // Checked before the pixel buffer is sized, so the allocation below is bounded by kMaxSide
        // on both sides.
        if (w > DoodleTexture::kMaxSide || h > DoodleTexture::kMaxSide)
        {
            ZANTH_LOG_ERROR("A drawing of %d x %d pixels is refused; at most %d x %d are read.", w, h, DoodleTexture::kMaxSide,
                            DoodleTexture::kMaxSide);
            return false;
        }
        // Row by row: pixel x, y lies at x + y * w. In a picture 3 pixels wide, pixel 2, 1 is at 2
        // + 1 * 3 = 5. The product is formed in size_t, not in int32_t.
        std::vector<ColorRGBA32> pixels(std::size_t(w) * std::size_t(h));
        // Clamps, scales and rounds to the nearest byte. 0.5 gives 127.5 + 0.5 = 128, and 1.0
        // gives 255.5, which is cut to 255; without the clamp a larger value would not fit the
        // byte.
        auto byte = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
            {
                const ZE::Color c = texture->GetPixel(x, y);
                pixels[std::size_t(x) + std::size_t(y) * std::size_t(w)] = ColorRGBA32{byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
            }
        return picture.Resize(w, h, std::move(pixels));
    }
};

// Answers the maze's questions about the play state. It has no fields: each answer is read from
// PlayerRecord, a service or the current screen at the moment of the call, so a change there shows
// at once.
class SceneMazeHost : public IMazeHost
{
public:
    bool BuildModeRunning() const override { return ControllerAlive(PlayerRecord::buildLogic); }
    bool SolveScreenAlive() const override { return ControllerAlive(PlayerRecord::solveLogic); }
    // The alive test must come first: it stops the expression before paused is read through a null
    // pointer. ReplayPaused works the same way.
    bool SolvePaused() const override { return SolveScreenAlive() && PlayerRecord::solveLogic->paused; }
    bool ReplayScreenAlive() const override { return ControllerAlive(PlayerRecord::replayLogic); }
    bool ReplayPaused() const override { return ReplayScreenAlive() && PlayerRecord::replayLogic->paused; }
    bool Testing() const override { return PlayerRecord::testing; }
    bool Publishing() const override { return PlayerRecord::publishing; }
    int32_t AppVersion() const override { return PlayerRecord::appVersion; }
    std::string UserId() const override { return PlayerRecord::userId; }
    std::string UserDisplayName() const override { return PlayerRecord::userDisplayName; }
    std::string DefaultMazeTitle() const override { return PlayerRecord::defaultMazeTitle; }
    std::vector<std::string> UnlockedPrizes() const override { return PlayerRecord::unlockedPrizes; }
    DictPtr GetPathData() const override { return Data::GetPathData(); }
    Vector3f CameraPosition() const override
    {
        ZE::Camera* camera = ZE::Camera::get_main();
        // With no main camera in the scene the origin is returned, which a caller can't tell from
        // a camera that stands there.
        if (!IsAlive(camera))
            return Vector3f::zero;
        const ZE::Vector3 p = camera->get_transform()->get_position();
        return Vector3f(p.x, p.y, p.z);
    }
    // The solve screen's own parts: its reward rule, the guide and the item buttons.
    bool SolveWithoutCoinsAndPrizes() const override
    {
        // Outside the solve screen there is no current SolveLogic: this answers false, and the
        // guide and item button methods below do nothing.
        SolveLogic* solve = SolveLogic::Current();
        return solve != nullptr && solve->noCoinsAndPrizes;
    }
    void ShowSage(const std::string& text, float delay) override
    {
        if (SolveLogic* solve = SolveLogic::Current())
            solve->ShowSage(text, delay);
    }
    void HideSage() override
    {
        if (SolveLogic* solve = SolveLogic::Current())
            solve->HideSage();
    }
    void ShowItemButton(const std::string& position, const std::string& thumb) override
    {
        if (SolveLogic* solve = SolveLogic::Current())
            solve->ShowButton(position, SpriteStore::GetSprite(thumb.c_str()));
    }
    void HideItemButtons() override
    {
        if (SolveLogic* solve = SolveLogic::Current())
            for (const char* position : {"topRight", "left", "right", "top", "bottom"})
                solve->HideButton(position);
    }
    void PlaySound(const std::string& name) override { MainAudio::PlaySound(name.c_str()); }
    void ShakeScreen(float amount, float decay) override { ScreenShake::Shake(amount, decay); }
    void MakeExplosion(const Vector2f& position, const DictPtr& explosionData, Maze& maze) override
    {
        Explosion::MakeAnExplosion(position, explosionData, maze);
    }
    // The int form has to leave max out: the maze code draws with 0 and a container's size, and
    // uses the result as an index without a further test.
    int32_t RandomRange(int32_t min, int32_t max) override { return ZE::Random::Range(min, max); }
    float RandomRange(float min, float max) override { return ZE::Random::Range(min, max); }
    bool HasFailedMaze(const std::string& mazeId) const override
    {
        // A linear search for the exact id.
        return std::find(PlayerRecord::failedMazes.begin(), PlayerRecord::failedMazes.end(), mazeId) != PlayerRecord::failedMazes.end();
    }
    // Appends without looking, so the same id can stand in the list more than once; HasFailedMaze
    // tells whether it is there already.
    void AddFailedMaze(const std::string& mazeId) override { PlayerRecord::failedMazes.push_back(mazeId); }
    // A null id is stored as an empty string, which is how "no current replay" reads from
    // PlayerRecord.
    void SetCurrentReplayId(const std::string* replayId) override { PlayerRecord::currentReplayId = replayId ? *replayId : std::string(); }
    void SendSaveReplay(const GSDict& replay, int32_t firstFailure, std::function<void(bool)> completion) override
    {
        GameEventRequest request(GameEvents::kSaveReplay);
        request.Set(GameEvents::Keys::kReplay, GSRequestData::FromDictionary(replay));
        request.Set(GameEvents::Keys::kFirstFailure, firstFailure);
        // The completion is told whether the save failed: true means that the response has errors.
        // It is captured by value, because the response can arrive after this method has returned,
        // and it is called without a test, so callers must not pass an empty function.
        request.Send([completion](const LogEventResponse& response) { completion(response.HasErrors()); });
    }
    ReplayRecorder* GetReplayRecorder() const override { return PlayerRecord::replayRecorder; }
};

// Both have static storage, so the references handed out below stay valid while the program runs.
SceneMazeHost s_sceneHost;
SceneMazeView s_sceneView;
} // namespace

// The one entry point for all frame callbacks of a piece. The engine's call does not say which
// frame fired, so the frame is read from the owner and matched against the stored entries.
void MazeFrameRelay::OnFrame()
{
    if (owner == nullptr)
        return;
    const int32_t frame = owner->CurrentIndex();
    // A copy, since a callback may set further callbacks or delete the piece. The loop then uses
    // the copy and the frame read before it, and touches neither the owner nor its container
    // again.
    auto callbacks = owner->frameCallbacks;
    for (auto& [at, callback] : callbacks)
        if (at == frame && callback)
            callback();
}

IMazeHost& GetSceneMazeHost() { return s_sceneHost; }
IMazeView& GetSceneMazeView() { return s_sceneView; }

// Hands the maze over to a new game object. The managed field can't be a unique_ptr, so ownership
// is released into the raw pointer and OnDestroy is what deletes the maze; destroying the game
// object is therefore the way to end it.
MazeBehaviour* MazeBehaviour::Attach(std::unique_ptr<Maze> maze)
{
    ZE::GameObject* gameObject = ZE::GameObject::New("Maze");
    auto* behaviour = gameObject->AddComponent<MazeBehaviour>();
    behaviour->m_maze = maze.release();
    return behaviour;
}

void MazeBehaviour::Start()
{
    if (m_maze != nullptr)
        m_maze->Start();
}

void MazeBehaviour::Update()
{
    // The time step is passed in from here, so the maze is stepped by the length of the engine's
    // frame.
    if (m_maze != nullptr)
        m_maze->Update(ZE::Time::get_deltaTime());
}

void MazeBehaviour::OnDestroy()
{
    delete m_maze;
    // A later GetMaze or Update finds null instead of a deleted maze. References to the maze taken
    // earlier are dead from here on.
    m_maze = nullptr;
}

// The same handover as for the maze: the behaviour owns the replay until OnDestroy.
ReplayBehaviour* ReplayBehaviour::Attach(std::unique_ptr<Replay> replay)
{
    ZE::GameObject* gameObject = ZE::GameObject::New("Replay");
    auto* behaviour = gameObject->AddComponent<ReplayBehaviour>();
    behaviour->m_replay = replay.release();
    return behaviour;
}

void ReplayBehaviour::Update()
{
    // Unlike the maze, the replay is given no time step.
    if (m_replay != nullptr)
        m_replay->Update();
}

void ReplayBehaviour::OnDestroy()
{
    delete m_replay;
    m_replay = nullptr;
}

// The class goes by the name Maze in the runtime, not by the name of its C++ struct. Start, Update
// and OnDestroy are registered because the engine finds them by name.
ZANTH_REGISTER(MazeBehaviour)
{
    c.Name("Corlith", "Maze").Parent<ZE::ScriptBehaviour>();
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(OnDestroy);
}

ZANTH_REGISTER(ReplayBehaviour)
{
    c.Name("Corlith", "Replay").Parent<ZE::ScriptBehaviour>();
    ZANTH_METHOD(Update);
    ZANTH_METHOD(OnDestroy);
}

ZANTH_REGISTER(MazeFrameRelay)
{
    c.Name("Corlith", "MazeFrameRelay").Parent<ZE::ScriptBehaviour>();
    // The name that SetCallbackForFrame passes to MakeCallback; the two must be changed together.
    ZANTH_METHOD(OnFrame);
}

// Must run before the first Attach and the first frame callback, as both add components of these
// classes.
void RegisterMazeClasses(Script::Image* image)
{
    Script::RegisterClass<MazeBehaviour>(image);
    Script::RegisterClass<ReplayBehaviour>(image);
    Script::RegisterClass<MazeFrameRelay>(image);
}
} // namespace Corlith
