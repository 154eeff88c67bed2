// corlith_playsession: the player on built data, headless, driven by one part of the scripted play
// session instead of a person. The modules start from the player's own list; the frames run at a
// fixed frame time with the engine's generator seeded, touches come from the scripted touch source,
// and every frame waits until each backend request sent so far is answered, so the session is the
// same every run. It must sit beside a Data folder with the built-in resources, as the player does.
//   corlith_playsession <data folder> <user folder> <part> <frames folder>
//   corlith_playsession <data folder> <user folder> frames <count>
//   corlith_playsession <data folder> <user folder> screen <name> <width> <height> headless|window <frames>
//   corlith_playsession <data folder> <user folder> walk <name> <width> <height> headless|window <frames>
//   corlith_playsession <data folder> <user folder> paced <name> <width> <height> window <frames>
// A part prints one line "step <name>" for each named step it reaches and writes that frame to
// <frames folder>/<name>.png; "blocked <step>: <reason>" and exit code 3 when a step cannot be
// reached; and for each frame that loaded a level, "loading <scene> black <share> other <pixels>" of
// the frame that stood on the screen while it did (the cover, and its label, of a scene change). "frames" runs that many frames untouched and prints the mean frame time. "screen" walks to
// one of the frame benchmark's screens at that size (in a window on the display when asked), times
// that many frames there, then as many of a plain program drawing the screen's visible sprites once
// each, and prints one line "screen <name> ..." of both (the session's taps are made for 320 x 480:
// only the screens' own walks run at other sizes). "walk" times every frame of the walk to that screen
// and of that many frames there, prints a line "long ..." for each frame over 50 ms (its scene, how many
// frames into it, the cover the frame before left on screen, and what the frame spent on level loads,
// script heap collections, shader program builds, texture uploads, canvas layout, delayed calls (the
// Start of new behaviours), behaviours, rendering and the present, and the whole process's processor
// time in it), then one line "walk <name> ..." with the count and the longest. With PLAY_SESSION_DUMP set, each step also lists the active UI objects with their screen rectangles
// (for writing the script's taps). "paced" walks to the screen as "screen" does, then runs its timed
// frames as the player runs them in a window, on the display link's beat of the real clock with the
// game's time the real time, and prints one line "paced <name> ..." with the frames a second, the beats
// (a frame's start to the next one's), the frames' work and the plain program's frames.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Classes/AppController.h"
#include "Classes/PlayerModules/PlayerModules.h"
#include "Classes/ShellRunLoop.h"
#include "Classes/Tests/PlaySessionMeasure.h"
#include "Classes/Tests/PlaySessionScript.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Platform/EGL/EGLDisplayContext.h"
#include "Game/Backend/GSRequest.h"
#include "Platform/ScriptRuntime/String.h"
#include "Platform/ScriptRuntime/TextLibrary.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/PlatformLayer/PlatformLayer.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Utilities/AppFolders.h"
#include "Foundation/Utilities/CommandLine.h"
#include "Foundation/Utilities/FilePreferenceStore.h"
#include "Foundation/Utilities/FrameCosts.h"
#include "Foundation/Threads/SystemTime.h"
#include "Foundation/Utilities/PlatformServices.h"
#include "Runtime/PlatformLayer/OnScreenKeyboard.h"
#include "Runtime/PlatformLayer/Testing/ScriptedTouchSource.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/KeptFrame.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Screenshots.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ApplicationBindings.h"
#include "Runtime/UI/RectTransform.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UIApi.h"

namespace
{
using PlaySessionScript::kFramesPerSecond;
using PlaySessionScript::kHeight;
using PlaySessionScript::kSeed;
using PlaySessionScript::kWidth;

// The wall clock from the session's date, a game frame at a time.
class SessionClock final : public System::IWallClock
{
public:
    explicit SessionClock(const int& frames) : m_Frames(frames) {}
    int64_t UtcTicks() const override
    {
        using System::DateTime;
        return DateTime::kUnixEpochTicks + PlaySessionScript::kEpochSeconds * DateTime::kTicksPerSecond +
               int64_t(m_Frames) * DateTime::kTicksPerSecond / kFramesPerSecond;
    }

private:
    const int& m_Frames;
};

class Driver final : public PlaySessionScript::Session
{
public:
    Driver(ZanthAppController& controller, std::string framesFolder, int width, int height, bool window)
        : m_Controller(controller), m_FramesFolder(std::move(framesFolder)), m_Width(width), m_Height(height),
          m_Window(window)
    {
        System::SetIWallClock(&m_Clock);
    }
    ~Driver() override { System::SetIWallClock(nullptr); }

    bool Frames(int count) override
    {
        for (int i = 0; i < count; ++i)
            if (!Frame())
                return false;
        return true;
    }

    bool FramesUntil(const std::function<bool()>& condition, int maxFrames) override
    {
        for (int i = 0; i < maxFrames; ++i)
        {
            if (condition())
                return true;
            if (!Frame())
                return false;
        }
        return condition();
    }

    std::string SceneName() const override { return GetLoadedLevelName().c_str(); }
    int ScreenWidth() const override { return m_Width; }
    int ScreenHeight() const override { return m_Height; }
    float PixelsAWorldUnit() const override
    {
        ZanthEngine::Camera* camera = ZanthEngine::Camera::get_main();
        if (camera == nullptr || !ZanthEngine::Object::op_Implicit(camera) || camera->get_orthographicSize() <= 0)
            return 0;
        return float(m_Height) / (2 * camera->get_orthographicSize());
    }

    // A finger down at the point in one frame and up in the next (y from the top of the screen).
    bool Tap(float x, float y) override
    {
        m_Touches->Post({ScriptedTouch{1, kTouchBegan, x, y, 1}});
        if (!Frame())
            return false;
        m_Touches->Post({ScriptedTouch{1, kTouchEnded, x, y, 1}});
        return Frame();
    }

    // Down, two moves and up in four frames: far and fast enough for a swipe, too short to hold a drag.
    bool Swipe(float dx, float dy) override
    {
        const float x = float(m_Width) / 2.0f, y = float(m_Height) / 2.0f;
        const ScriptedTouch strokes[] = {{1, kTouchBegan, x, y, 1},
                                         {1, kTouchMoved, x + dx / 2, y + dy / 2, 1},
                                         {1, kTouchMoved, x + dx, y + dy, 1},
                                         {1, kTouchEnded, x + dx, y + dy, 1}};
        for (const ScriptedTouch& touch : strokes)
        {
            m_Touches->Post({touch});
            if (!Frame())
                return false;
        }
        return true;
    }

    bool TapObject(const std::string& name) override
    {
        RectTransform* rect = RectOf(name);
        if (rect == nullptr)
            return false;
        // An overlay canvas lays its elements out in screen pixels, y from the bottom.
        const Rectf& local = rect->GetRect();
        const Vector3f middle = rect->GetLocalToWorldMatrix().MultiplyPoint3(
            Vector3f(local.x + local.width / 2, local.y + local.height / 2, 0));
        return Tap(middle.x, float(m_Height) - middle.y);
    }

    bool Shows(const std::string& name) const override { return RectOf(name) != nullptr; }

    std::string WhyNotPressable(const std::string& name) const override
    {
        ZanthEngine::GameObject* found = FindShown(name);
        if (found == nullptr)
            return name + " is not shown";
        auto* button = found->GetComponent<ZanthEngine::UI::Button>();
        if (button == nullptr)
            return name + " is no button (the scene places it without a Button component)";
        if (!button->IsInteractable())
            return name + " is not interactable";
        return {};
    }

    bool Type(const std::string& text) override
    {
        OnScreenKeyboardModel& keyboard = GetOnScreenKeyboard();
        if (!keyboard.IsActive())
            return false;
        // a key a frame, as fingers type: the field reads the keyboard's text once a frame
        for (unsigned char c : text)
        {
            keyboard.Type(c);
            if (!Frame())
                return false;
        }
        keyboard.Type(13);
        return Frame();
    }

    bool Capture(const std::string& step) override
    {
        int width = 0, height = 0;
        const std::vector<uint8_t>& pixels = m_Controller.GetKeptFrame(width, height);
        const std::string path = m_FramesFolder + "/" + step + ".png";
        if (pixels.empty() || !WriteScreenshotPNG(path.c_str(), pixels.data(), width, height))
            return false;
        std::printf("step %s\n", step.c_str());
        if (std::getenv("PLAY_SESSION_DUMP") != nullptr)
            DumpInterface(m_Height);
        std::fflush(stdout);
        return true;
    }

    void OpenEverySize() override
    {
        // the massive size opens at level 7
        Corlith::PlayerRecord::lvl = std::max(Corlith::PlayerRecord::lvl, 7);
    }

    void Dump() const { DumpInterface(m_Height); }
    void Start() { m_Touches = std::make_unique<ScriptedTouchSource>(float(m_Width), float(m_Height)); }
    // Times that many frames where the session stands: each frame's time, the rasteriser threads' share
    // of the process's processor time over them, and that time a frame (ms: steadier than the wall clock
    // on a loaded machine).
    std::vector<double> TimeFrames(const std::string& screen, int count, double& rasteriserShare,
                                   double& processorMilliseconds)
    {
        m_Timed.clear();
        m_TimedWork.clear();
        m_Timing = true;
        const PlaySessionMeasure::ProcessorTimes before = PlaySessionMeasure::ReadProcessorTimes();
        PlaySessionScript::TimedFrames(screen, *this, count);
        const PlaySessionMeasure::ProcessorTimes after = PlaySessionMeasure::ReadProcessorTimes();
        m_Timing = false;
        const uint64_t process = after.process - before.process;
        rasteriserShare = process > 0 ? double(after.rasteriser - before.rasteriser) / double(process) : 0;
        processorMilliseconds = double(process) / 1e6 / double(count);
        return m_Timed;
    }
    // From now on the frames run as the player runs them in a window: each on the display link's beat of
    // the real clock, the game's time the real time. Timed frames then record their beat (a frame's
    // start to the next one's, the wait included) and, apart, their work.
    void Pace()
    {
        m_Paced = true;
        GetTimeManager().SetCaptureFrameRate(0);
    }
    const std::vector<double>& TimedWork() const { return m_TimedWork; }
    double FrameMilliseconds() const { return m_Frames > 0 ? m_FrameSeconds * 1000.0 / m_Frames : 0; }
    // From now on every frame is timed and each one over the bound is printed with what it spent.
    void WatchLongFrames(double boundMilliseconds)
    {
        m_LongBound = boundMilliseconds;
        m_Walked.clear();
    }
    const std::vector<double>& Walked() const { return m_Walked; }
    const std::string& LongestScene() const { return m_LongestScene; }
    bool Lost() const { return m_Lost; }

private:
    static void DumpInterface(int screenHeight)
    {
        DynamicArray<Object*, alignof(Object*)> rects;
        Object::FindObjectsOfType(ClassID(RectTransform), &rects, true);
        for (Object* object : rects)
        {
            auto* rect = static_cast<RectTransform*>(object);
            GameObject& owner = rect->GetGameObject();
            if (!owner.IsActive())
                continue;
            std::string path = owner.GetName();
            for (Transform* up = rect->GetParent(); up != nullptr; up = up->GetParent())
                path = std::string(up->GetGameObject().GetName()) + "/" + path;
            const Rectf& local = rect->GetRect();
            const Matrix4x4f world = rect->GetLocalToWorldMatrix();
            const Vector3f a = world.MultiplyPoint3(Vector3f(local.x, local.y, 0));
            const Vector3f b = world.MultiplyPoint3(Vector3f(local.x + local.width, local.y + local.height, 0));
            std::printf("  ui %s [%.0f,%.0f - %.0f,%.0f]\n", path.c_str(), a.x, float(screenHeight) - b.y, b.x,
                        float(screenHeight) - a.y);
        }
    }

    // The active object at the path; a step "Name[n]" takes the n-th active child of that name (copies
    // of one prefab share their name), counted from 0 in the order of the children.
    static ZanthEngine::GameObject* FindShown(const std::string& path)
    {
        if (path.find('[') == std::string::npos)
            return ZanthEngine::GameObject::Find(Script::NewString(path.c_str()));
        const std::size_t first = path.find('/');
        ZanthEngine::GameObject* at = ZanthEngine::GameObject::Find(Script::NewString(path.substr(0, first).c_str()));
        for (std::size_t begin = first; at != nullptr && begin != std::string::npos;)
        {
            const std::size_t end = path.find('/', begin + 1);
            std::string step = path.substr(begin + 1, end == std::string::npos ? std::string::npos : end - begin - 1);
            int wanted = 0;
            if (const std::size_t open = step.find('['); open != std::string::npos)
            {
                wanted = std::atoi(step.c_str() + open + 1);
                step.resize(open);
            }
            ZanthEngine::Transform* parent = at->get_transform();
            at = nullptr;
            for (int32_t i = 0; i < parent->get_childCount() && at == nullptr; ++i)
            {
                ZanthEngine::GameObject* child = parent->GetChild(i)->get_gameObject();
                if (child->get_activeInHierarchy() && std::string(Script::ToUTF8(child->get_name()).c_str()) == step && wanted-- == 0)
                    at = child;
            }
            begin = end;
        }
        return at;
    }

    static RectTransform* RectOf(const std::string& name)
    {
        ZanthEngine::GameObject* found = FindShown(name);
        auto* native = found != nullptr ? static_cast<GameObject*>(ScriptingObjectToObject(found)) : nullptr;
        return native != nullptr ? native->QueryComponent<RectTransform>() : nullptr;
    }

    // The process's processor time in the last frame run (ms).
    double m_FrameProcessor = 0;
    long m_FrameMajorFaults = 0;
    long long m_FrameDiskReads = 0;

    // The answers of every request sent so far are in before the frame runs; the bound only turns a
    // lost answer into a failure instead of a hang.
    bool HoldForAnswers()
    {
        const auto start = std::chrono::steady_clock::now();
        while (GSRequest::InFlightCount() > 0)
        {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(120))
            {
                std::printf("lost %zu backend request(s) unanswered\n", GSRequest::InFlightCount());
                m_Lost = true;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    // The sound plays by the game clock: one frame's worth is mixed after each frame, so a clip ends
    // (and the music picks its next one) at the same frame every run.
    void MixFrameOfSound()
    {
        AudioManager* audio = GetAudioManagerPtr();
        AudioKit::System* kit = audio != nullptr ? audio->GetKitSystem() : nullptr;
        if (kit == nullptr)
            return;
        constexpr uint32_t kFrames = AudioKit::kOutputRate / kFramesPerSecond;
        m_Mixed.resize(std::size_t(kFrames) * 8);
        kit->mixCapture(m_Mixed.data(), kFrames);
    }

    // How far the scene change's cover stands (0 to 1), or -1 without one.
    static float CoverShown()
    {
        using Corlith::SceneManager;
        const auto shown = [](auto* overlay) {
            return overlay != nullptr && ZanthEngine::Object::op_Implicit(overlay) && overlay->group != nullptr;
        };
        if (shown(SceneManager::dimmer))
            return SceneManager::dimmer->group->get_alpha();
        if (shown(SceneManager::undimmer))
            return SceneManager::undimmer->group->get_alpha();
        return -1;
    }

    // The process's page faults that read from the disk so far.
    static long MajorFaults()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_majflt;
    }

    // The bytes the process has had read from the disk so far (its reads and page faults together, the
    // page cache's hits not counted); -1 where the system does not say.
    static long long DiskReadBytes()
    {
        FILE* io = std::fopen("/proc/self/io", "r");
        if (io == nullptr)
            return -1;
        long long bytes = -1;
        char line[128];
        while (std::fgets(line, sizeof line, io) != nullptr)
            if (std::sscanf(line, "read_bytes: %lld", &bytes) == 1)
                break;
        std::fclose(io);
        return bytes;
    }

    static double ProcessorMilliseconds()
    {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

    // One walked frame: kept, and printed with its costs when it is long.
    void NoteWalkedFrame(double milliseconds, const FrameCostTotal (&before)[int(FrameCost::kCount)], float cover)
    {
        const std::string scene = SceneName();
        if (scene != m_WalkScene)
            m_WalkScene = scene, m_FramesInScene = 0;
        ++m_FramesInScene;
        if (m_Walked.empty() || milliseconds > *std::max_element(m_Walked.begin(), m_Walked.end()))
            m_LongestScene = scene + " +" + std::to_string(m_FramesInScene);
        m_Walked.push_back(milliseconds);
        if (milliseconds <= m_LongBound)
            return;
        std::printf("long %zu %.1f scene %s +%d cover %.2f", m_Walked.size(), milliseconds, scene.c_str(),
                    m_FramesInScene, cover);
        for (int i = 0; i < int(FrameCost::kCount); ++i)
        {
            const FrameCostTotal after = GetFrameCost(FrameCost(i));
            if (after.count != before[i].count)
                std::printf(" %s %llu/%.1f", GetFrameCostName(FrameCost(i)),
                            static_cast<unsigned long long>(after.count - before[i].count),
                            double(after.nanoseconds - before[i].nanoseconds) / 1e6);
        }
        const PlayerFrameStats& stats = GetLastPresentedFrameStats();
        const auto ms = [](uint64_t ticks) { return double(AbsoluteTimeToNanoseconds(ticks)) / 1e6; };
        // the delayed calls hold the Start of new behaviours
        // the whole process's processor time in the frame, its threads together: far below the frame's
        // length, the frame waited (or the machine ran something else); and the page faults that waited
        // for the disk (code or mapped data the machine's memory pressure had evicted)
        PrintKeptFrames();
        std::printf(" start %.1f behaviours %.1f rendering %.1f present %.1f processor %.1f faults %ld read %lld KiB\n",
                    ms(stats.delayedCalls), ms(stats.behaviours), ms(stats.rendering), ms(stats.presenting),
                    m_FrameProcessor, m_FrameMajorFaults, m_FrameDiskReads / 1024);
        std::fflush(stdout);
    }

    // How each camera drew the frame: through its kept picture (moved with a scroll or not) and how many
    // of its pixels it drew again, or straight to the screen.
    static void PrintKeptFrames()
    {
        DynamicArray<Object*, alignof(Object*)> cameras;
        Object::FindObjectsOfType(ClassID(Camera), &cameras, false);
        for (Object* object : cameras)
        {
            auto* camera = static_cast<::Camera*>(object);
            if (!camera->GetEnabled() || !camera->GetGameObject().IsActive())
                continue;
            const KeptFrameStats kept = GetKeptFrameStats(camera->GetRenderLoop());
            if (kept.kept)
                std::printf(" camera %s kept%s %lld px", camera->GetGameObject().GetName(), kept.scrolled ? " scrolled" : "",
                            static_cast<long long>(kept.redrawnPixels));
            else
                std::printf(" camera %s straight", camera->GetGameObject().GetName());
        }
    }

    // The frame on the screen while a level loads: the share of its pixels that are black and how many
    // are not. Kept frames only (a part's run).
    void NoteShownFrame(uint64_t loadsBefore)
    {
        int width = 0, height = 0;
        const std::vector<uint8_t>& pixels = m_Controller.GetKeptFrame(width, height);
        if (pixels.empty())
            return;
        if (GetFrameCost(FrameCost::kLevelLoad).count != loadsBefore && m_ShownPixels > 0)
            std::printf("loading %s black %.3f other %lld\n", SceneName().c_str(),
                        double(m_ShownBlack) / double(m_ShownPixels), static_cast<long long>(m_ShownPixels - m_ShownBlack));
        m_ShownPixels = int64_t(width) * height;
        m_ShownBlack = 0;
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
            m_ShownBlack += pixels[i] < 8 && pixels[i + 1] < 8 && pixels[i + 2] < 8;
    }

    bool Frame()
    {
        if (m_Lost || !HoldForAnswers())
            return false;
        const uint64_t loadsBefore = GetFrameCost(FrameCost::kLevelLoad).count;
        // a window's own events (its mapping and focus) as the shell's run loop would read them
        if (m_Window && !m_Paced && !ProcessMainWindowEvents())
            return false;
        FrameCostTotal costs[int(FrameCost::kCount)];
        const float cover = m_LongBound > 0 ? CoverShown() : -1;
        if (m_LongBound > 0)
            for (int i = 0; i < int(FrameCost::kCount); ++i)
                costs[i] = GetFrameCost(FrameCost(i));
        const auto start = std::chrono::steady_clock::now();
        const double processorBefore = ProcessorMilliseconds();
        const long faultsBefore = MajorFaults();
        const long long readBefore = m_LongBound > 0 ? DiskReadBytes() : -1;
        if (m_Paced)
        {
            // the loop's passes until the display link's frame has run and the wait for the next beat is over
            const int framesBefore = m_Controller.GetFramesRun();
            while (m_Controller.GetFramesRun() == framesBefore)
                if (!m_Controller.GetRunLoop().RunOnce())
                    return false;
        }
        else
            m_Controller.RunFrame(false);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        m_FrameProcessor = ProcessorMilliseconds() - processorBefore;
        m_FrameMajorFaults = MajorFaults() - faultsBefore;
        m_FrameDiskReads = readBefore >= 0 ? DiskReadBytes() - readBefore : 0;
        const double work = double(m_Controller.GetLastFrameWorkNanoseconds()) / 1e6;
        if (m_LongBound > 0)
            NoteWalkedFrame(m_Paced ? work : seconds * 1000.0, costs, cover);
        if (!m_Timing && m_LongBound <= 0)
            NoteShownFrame(loadsBefore);
        MixFrameOfSound();
        m_FrameSeconds += seconds;
        if (m_Timing)
        {
            m_Timed.push_back(seconds * 1000.0);
            m_TimedWork.push_back(work);
        }
        // The session paces itself: its time between frames is the shell's after a paced frame (a paced
        // run's loop does it).
        if (!m_Paced)
            ZanthBetweenFrames();
        ++m_Frames;
        return !m_Controller.GetRunLoop().IsStopped();
    }

    ZanthAppController& m_Controller;
    std::string m_FramesFolder;
    std::unique_ptr<ScriptedTouchSource> m_Touches;
    std::vector<float> m_Mixed;
    int m_Width;
    int m_Height;
    bool m_Window;
    bool m_Timing = false;
    bool m_Paced = false;
    std::vector<double> m_Timed;
    std::vector<double> m_TimedWork;
    double m_FrameSeconds = 0;
    int m_Frames = 0;
    SessionClock m_Clock{m_Frames};
    bool m_Lost = false;
    double m_LongBound = 0;
    std::vector<double> m_Walked;
    std::string m_WalkScene;
    int m_FramesInScene = 0;
    std::string m_LongestScene;
    int64_t m_ShownPixels = 0;
    int64_t m_ShownBlack = 0;
};

// What one run does: a part of the session, frames untouched, or a screen of the frame benchmark.
struct RunRequest
{
    std::string part;
    std::string framesFolder;
    int frames = 0;
    std::string screen;
    int width = kWidth;
    int height = kHeight;
    bool window = false;
    bool walk = false;
    bool paced = false;
};

// A frame longer than this is a hitch: it shows (a third of a second at 30 frames a second is lost).
constexpr double kLongFrameMilliseconds = 50;

// Every frame from the start of the player to the screen and that many frames there.
void WalkToScreen(Driver& driver, const RunRequest& request, std::string& blocked, int& exitCode)
{
    // PLAY_SESSION_LONG_FRAME lists the frames over another bound too (the count stays over 50 ms)
    const char* bound = std::getenv("PLAY_SESSION_LONG_FRAME");
    driver.WatchLongFrames(bound != nullptr && std::atof(bound) > 0 ? std::atof(bound) : kLongFrameMilliseconds);
    if (!PlaySessionScript::ReachScreen(request.screen, driver, blocked) || !driver.Frames(request.frames))
        exitCode = 3;
    const std::vector<double>& walked = driver.Walked();
    const PlaySessionMeasure::FrameStats stats = PlaySessionMeasure::Summarize(walked);
    const auto over = std::count_if(walked.begin(), walked.end(), [](double ms) { return ms > kLongFrameMilliseconds; });
    std::printf("walk %s %dx%d %s frames %zu over50 %td median %.2f longest %.2f at %s\n", request.screen.c_str(),
                request.width, request.height, request.window ? "window" : "headless", walked.size(), over,
                stats.median, stats.longest, driver.LongestScene().c_str());
}

void MeasureScreen(Driver& driver, const RunRequest& request)
{
    double share = 0, processor = 0;
    const PlaySessionMeasure::FrameStats game =
        PlaySessionMeasure::Summarize(driver.TimeFrames(request.screen, request.frames, share, processor));
    const std::vector<PlaySessionMeasure::ScreenRect> rects =
        PlaySessionMeasure::VisibleSpriteRects(request.width, request.height);
    if (std::getenv("PLAY_SESSION_DUMP") != nullptr)
        PlaySessionMeasure::PrintLargestSprites(rects, request.width, request.height);
    // Counted after the timed frames, which it would slow; three cycles of the pieces' 10 fps animation.
    const PlaySessionMeasure::CountedOverdraw counted = PlaySessionMeasure::CountOverdraw(
        [&] { driver.Frames(1); }, 9, request.width, request.height, 10);
    PlaySessionMeasure::PrintCountedGroups(counted);
    const PlaySessionMeasure::FrameStats plain = PlaySessionMeasure::Summarize(
        PlaySessionMeasure::RunPlainBaseline(rects, request.width, request.height, request.frames));
    std::printf("screen %s %dx%d %s frames %d median %.2f p99 %.2f longest %.2f rasteriser %.0f%% "
                "cpu %.2f sprites %zu overdraw %.1f counted %.2f above2 %.1f%% above4 %.1f%% whole %.2f "
                "wholeabove2 %.1f%% wholeabove4 %.1f%% baseline median %.2f p99 %.2f longest %.2f\n",
                request.screen.c_str(), request.width, request.height, request.window ? "window" : "headless",
                request.frames, game.median, game.p99, game.longest, share * 100.0, processor, rects.size(),
                PlaySessionMeasure::SpriteOverdraw(rects, request.width, request.height), counted.held,
                counted.heldAbove2 * 100.0, counted.heldAbove4 * 100.0, counted.whole, counted.wholeAbove2 * 100.0,
                counted.wholeAbove4 * 100.0, plain.median, plain.p99, plain.longest);
}

// The screen's frames as the player runs them in a window (the display link's beat, the real clock):
// the frames a second, the beats and the frames' work, then the plain program's frames unpaced.
void MeasurePaced(Driver& driver, const RunRequest& request)
{
    driver.Pace();
    // PLAY_SESSION_LONG_FRAME lists the frames whose work is over that bound (ms), with what it spent
    if (const char* bound = std::getenv("PLAY_SESSION_LONG_FRAME"); bound != nullptr && std::atof(bound) > 0)
        driver.WatchLongFrames(std::atof(bound));
    double share = 0, processor = 0;
    const std::vector<double> beats = driver.TimeFrames(request.screen, request.frames, share, processor);
    double seconds = 0;
    for (double ms : beats)
        seconds += ms / 1000.0;
    const PlaySessionMeasure::FrameStats beat = PlaySessionMeasure::Summarize(beats);
    const PlaySessionMeasure::FrameStats work = PlaySessionMeasure::Summarize(driver.TimedWork());
    const std::vector<PlaySessionMeasure::ScreenRect> rects =
        PlaySessionMeasure::VisibleSpriteRects(request.width, request.height);
    const PlaySessionMeasure::FrameStats plain = PlaySessionMeasure::Summarize(
        PlaySessionMeasure::RunPlainBaseline(rects, request.width, request.height, request.frames));
    std::printf("paced %s %dx%d window frames %zu fps %.2f beatmedian %.2f beatp99 %.2f beatlongest %.2f "
                "median %.2f p99 %.2f longest %.2f rasteriser %.0f%% cpu %.2f sprites %zu "
                "baseline median %.2f p99 %.2f longest %.2f\n",
                request.screen.c_str(), request.width, request.height, beats.size(),
                seconds > 0 ? double(beats.size()) / seconds : 0, beat.median, beat.p99, beat.longest, work.median,
                work.p99, work.longest, share * 100.0, processor, rects.size(), plain.median, plain.p99, plain.longest);
}

int RunSession(const std::string& data, const RunRequest& request)
{
    // No real-time mixing: the session mixes the sound itself, frame by frame.
    AudioManager::SetOutputOverride(AudioKit::kOutputCapture);
    FilePreferenceStore preferences{FilePreferenceStore::DefaultPath()};
    SetIPreferenceStore(&preferences);
    AppLaunchSettings launch;
    launch.dataFolder = data.c_str();
    launch.applicationFolder = GetApplicationBundlePath();
    launch.width = request.width;
    launch.height = request.height;
    launch.window = request.window;
    launch.frames = -1;
    // Steps read the frame just drawn; a timed run keeps none.
    launch.keepLastFrame = request.frames == 0;
    launch.levelLoaded = [] { GetTimeManager().SetCaptureFrameRate(kFramesPerSecond); };
    int exitCode = 0;
    {
        ZanthAppController controller(std::move(launch));
        if (!controller.DidFinishLaunching())
            return 1;
        SeedScriptRandom(kSeed);
        Driver driver(controller, request.framesFolder, request.width, request.height, request.window);
        controller.StartZanth();
        driver.Start();
        std::string blocked;
        if (request.walk)
            WalkToScreen(driver, request, blocked, exitCode);
        else if (!request.screen.empty())
        {
            if (!PlaySessionScript::ReachScreen(request.screen, driver, blocked))
                exitCode = 3;
            else if (request.paced)
                MeasurePaced(driver, request);
            else
                MeasureScreen(driver, request);
        }
        else if (request.frames > 0)
        {
            driver.Frames(request.frames);
            std::printf("Frame time: %.3f ms over %d frames\n", driver.FrameMilliseconds(), request.frames);
        }
        else if (!PlaySessionScript::RunPart(request.part, driver, blocked))
            exitCode = 3;
        if (exitCode == 3)
        {
            std::printf("blocked %s%s\n", blocked.c_str(), driver.Lost() ? " (a backend answer was lost)" : "");
            if (std::getenv("PLAY_SESSION_DUMP") != nullptr)
                driver.Dump();
        }
        std::fflush(stdout);
        controller.WillTerminate();
    }
    SetIPreferenceStore(nullptr);
    return exitCode;
}
} // namespace

int main(int argc, char** argv)
{
    // A last "-threadedRendering" runs the device on a render thread, as the player's switch does.
    if (argc > 1 && std::strcmp(argv[argc - 1], "-threadedRendering") == 0)
    {
        SetGfxDeviceCreationFlags(kGfxCreateThreaded | kGfxCreatePresentOnMainThread);
        --argc;
    }
    RunRequest request;
    if (argc == 5 && std::strcmp(argv[3], "frames") == 0)
        request.frames = std::atoi(argv[4]);
    else if (argc == 5)
        request.part = argv[3], request.framesFolder = argv[4];
    else if (argc == 9 && (std::strcmp(argv[3], "screen") == 0 || std::strcmp(argv[3], "walk") == 0 ||
                           std::strcmp(argv[3], "paced") == 0))
    {
        request.walk = std::strcmp(argv[3], "walk") == 0;
        request.paced = std::strcmp(argv[3], "paced") == 0;
        request.screen = argv[4];
        request.width = std::atoi(argv[5]);
        request.height = std::atoi(argv[6]);
        request.window = std::strcmp(argv[7], "window") == 0;
        request.frames = std::atoi(argv[8]);
        if (request.width <= 0 || request.height <= 0 || (!request.window && std::strcmp(argv[7], "headless") != 0) ||
            (request.paced && !request.window))
            request.frames = 0;
    }
    if (argc != 5 && request.frames <= 0)
    {
        std::fprintf(stderr, "usage: corlith_playsession <data folder> <user folder> <part> <frames folder>\n"
                             "       corlith_playsession <data folder> <user folder> frames <count>\n"
                             "       corlith_playsession <data folder> <user folder> screen <name> <width> <height> "
                             "headless|window <frames>\n"
                             "       corlith_playsession <data folder> <user folder> walk <name> <width> <height> "
                             "headless|window <frames>\n"
                             "       corlith_playsession <data folder> <user folder> paced <name> <width> <height> "
                             "window <frames>\n"
                             "       (any of them with -threadedRendering last)\n");
        return 2;
    }
    if (request.part.empty() && request.frames <= 0)
        return 2;
    if (!PlayerInitializeProcess(kPlayerModules, kPlayerModuleCount))
        return 1;
    // In a window the player runs as it does for a person, out of batch mode.
    const char* const engineArguments[] = {argv[0], "-batchmode", nullptr};
    SetupArgv(request.window ? 1 : 2, engineArguments);
    SetApplicationFolderRoot(argv[2]);
    const int exitCode = RunSession(argv[1], request);
    PlayerShutdownProcess();
    ShutdownApplicationGraphics();
    return exitCode;
}
