/*
 * Measures what a frame costs: frame time summaries, processor time read from /proc, sprite
 * rectangles on the screen, counted overdraw and a bare OpenGL ES baseline. The rectangles from
 * VisibleSpriteRects feed the overdraw estimate, the ranking of sprite groups and the geometry the
 * baseline draws. CountOverdraw works by subtraction: it hides one group at a time, runs whole
 * frames through the caller's callback and compares the counted fragments. GroupNameOf ties the
 * two halves together, since a group picked by its rectangles is found again by the same name. The
 * baseline changes GL state and the present hook, so it belongs after the frames of the session
 * that are to be measured.
 */
#include "Classes/Tests/PlaySessionMeasure.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <map>
#include <unistd.h>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLFunctions.h"
#include "Platform/EGL/OverdrawCounter.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/UI/Canvas.h"

namespace PlaySessionMeasure
{
// Takes its list by value, so the sort leaves the caller's frame order alone. An empty list gives
// zeros for all three figures, which is also how a baseline that could not be built shows up in a
// report.
FrameStats Summarize(std::vector<double> milliseconds)
{
    FrameStats stats;
    if (milliseconds.empty())
        return stats;
    std::sort(milliseconds.begin(), milliseconds.end());
    const std::size_t n = milliseconds.size();
    // An even count has no middle element, so the two around the middle are averaged: 10, 20, 30,
    // 40 gives 25.
    stats.median = n % 2 ? milliseconds[n / 2] : (milliseconds[n / 2 - 1] + milliseconds[n / 2]) / 2;
    // The index is cut down to a whole number: 200 frames read index 198, the second longest. With
    // 100 frames or fewer it lands on the last element, so p99 then equals the longest.
    stats.p99 = milliseconds[std::min(n - 1, std::size_t(double(n) * 0.99))];
    stats.longest = milliseconds.back();
    return stats;
}

namespace
{
// utime + stime of a /proc stat line, in clock ticks.
uint64_t StatTicks(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
        return 0;
    char line[1024] = {};
    // One byte less than the buffer is asked for, so the terminator written at line[read] stays
    // inside it.
    const std::size_t read = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    line[read] = 0;
    // the name in parentheses may hold spaces: count the fields after its closing one
    const char* at = std::strrchr(line, ')');
    if (at == nullptr)
        return 0;
    unsigned long long utime = 0, stime = 0;
    // Two characters past the parenthesis is the state letter. The eleven starred conversions skip
    // from it to the fault counters, and utime and stime come next. Starred fields are not counted
    // in the result, so 2 means both times were read.
    if (std::sscanf(at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return 0;
    return utime + stime;
}

// Compares the first eight characters, so a worker with a number after the prefix matches too, and
// so does the line break fgets keeps. A thread that ended before its file was opened counts as no
// match.
bool IsRasteriserThread(const std::string& task)
{
    FILE* file = std::fopen((task + "/comm").c_str(), "r");
    if (file == nullptr)
        return false;
    char name[64] = {};
    const bool read = std::fgets(name, sizeof name, file) != nullptr;
    std::fclose(file);
    return read && std::strncmp(name, "llvmpipe", 8) == 0;
}
} // namespace

ProcessorTimes ReadProcessorTimes()
{
    // Nanoseconds in one clock tick. At 100 ticks a second a tick is 10,000,000 ns, so 250 ticks
    // become 2.5 seconds, and work shorter than a tick may not show in a difference of two
    // readings.
    const double tick = 1e9 / double(sysconf(_SC_CLK_TCK));
    ProcessorTimes times;
    times.process = uint64_t(double(StatTicks("/proc/self/stat")) * tick);
    // The process figure already includes its threads; this walk picks out the rasteriser's part
    // of it. If the folder cannot be opened, that part stays 0.
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(tasks))
        {
            // Skips the "." and ".." entries; the others are thread ids.
            if (entry->d_name[0] == '.')
                continue;
            const std::string task = std::string("/proc/self/task/") + entry->d_name;
            if (IsRasteriserThread(task))
                times.rasteriser += uint64_t(double(StatTicks(task + "/stat")) * tick);
        }
        closedir(tasks);
    }
    return times;
}

std::string GroupNameOf(SpriteRenderer& renderer)
{
    std::string name = renderer.GetGameObject().GetName();
    if (Sprite* sprite = renderer.GetSprite())
    {
        // An animation's frames count as one picture.
        std::string picture = sprite->GetName();
        // Strips digits and underscores from the end, so "walk_01" and "walk_02" both become
        // "walk". The cast is needed because isdigit is undefined for a negative char.
        while (!picture.empty() && (std::isdigit(static_cast<unsigned char>(picture.back())) || picture.back() == '_'))
            picture.pop_back();
        name += " " + picture;
    }
    return name;
}

// Gives one rectangle for each pair of sprite and camera that sees it, so a sprite seen by two
// cameras appears twice, as it is drawn twice. The rectangles are bounding boxes: transparent
// corners of a picture count as covered.
std::vector<ScreenRect> VisibleSpriteRects(int width, int height)
{
    std::vector<Camera*> cameras;
    for (InstanceID id : GetRenderManager().GetOnscreenCameras())
        if (Camera* camera = PPtr<Camera>(id))
            cameras.push_back(camera);
    DynamicArray<Object*, alignof(Object*)> found;
    Object::FindObjectsOfType(ClassID(SpriteRenderer), &found, true);
    std::vector<ScreenRect> rects;
    for (Object* object : found)
    {
        auto* renderer = static_cast<SpriteRenderer*>(object);
        if (!renderer->IsInScene() || renderer->GetSprite() == nullptr)
            continue;
        AABB bounds;
        renderer->GetWorldAABB(bounds);
        Vector3f corners[8];
        bounds.GetVertices(corners);
        for (Camera* camera : cameras)
        {
            // The culling mask has one bit a layer: a renderer on layer 5 is kept when bit 5 is
            // set.
            if ((camera->GetCullingMask() & (1u << renderer->GetGameObject().GetLayer())) == 0)
                continue;
            // Starts inside out, so the first projected corner replaces all four sides.
            ScreenRect rect{1e30f, 1e30f, -1e30f, -1e30f, {}};
            for (const Vector3f& corner : corners)
            {
                // All eight corners are projected, because under a turned camera any of them may
                // be the outermost on the screen.
                const Vector3f at = camera->WorldToScreenPoint(corner);
                rect = {std::min(rect.x0, at.x), std::min(rect.y0, at.y), std::max(rect.x1, at.x), std::max(rect.y1, at.y), {}};
            }
            // Clipping turns a rectangle off the screen inside out: x from -50 to -10 becomes x0 =
            // 0 and x1 = -10, which the size test below drops. The name is set after this step
            // because each rebuild of the rectangle empties it.
            rect = {std::max(rect.x0, 0.0f), std::max(rect.y0, 0.0f), std::min(rect.x1, float(width)),
                    std::min(rect.y1, float(height)), {}};
            rect.name = GroupNameOf(*renderer);
            if (rect.x1 > rect.x0 && rect.y1 > rect.y0)
                rects.push_back(rect);
        }
    }
    return rects;
}

// Overlaps are added, not merged: on a 320 x 480 screen, two sprites that each fill it give 2.0.
double SpriteOverdraw(const std::vector<ScreenRect>& rects, int width, int height)
{
    double area = 0;
    for (const ScreenRect& r : rects)
        area += double(r.x1 - r.x0) * double(r.y1 - r.y0);
    return area / (double(width) * double(height));
}

void PrintLargestSprites(const std::vector<ScreenRect>& rects, int width, int height)
{
    // Holds the summed screen share and the number of rectangles for each name.
    std::map<std::string, std::pair<double, int>> byName;
    for (const ScreenRect& r : rects)
    {
        auto& entry = byName[r.name];
        entry.first += double(r.x1 - r.x0) * double(r.y1 - r.y0) / (double(width) * double(height));
        ++entry.second;
    }
    std::vector<std::pair<double, std::string>> largest;
    for (const auto& [name, entry] : byName)
        largest.push_back({entry.first, name + " x" + std::to_string(entry.second)});
    // Sorting through reverse iterators puts the largest share first; equal shares fall back to
    // the name.
    std::sort(largest.rbegin(), largest.rend());
    for (std::size_t i = 0; i < largest.size() && i < 12; ++i)
        std::printf("  covers %.2f screens: %s\n", largest[i].first, largest[i].second.c_str());
}

namespace
{
// Resolves the on-screen camera ids to pointers, leaving out the ids that no longer resolve.
std::vector<Camera*> OnscreenCameras()
{
    std::vector<Camera*> cameras;
    for (InstanceID id : GetRenderManager().GetOnscreenCameras())
        if (Camera* camera = PPtr<Camera>(id))
            cameras.push_back(camera);
    return cameras;
}

// One frame every camera draws whole: a background colour that differs in its last bit makes each kept
// frame draw everything again. Then the colours go back, and a still frame follows, so that the kept
// frames do not take the session for a moving one.
OverdrawFigures CountWholeFrame(const std::function<void()>& frame)
{
    const std::vector<Camera*> cameras = OnscreenCameras();
    std::vector<ColorRGBAf> colors;
    for (Camera* camera : cameras)
    {
        colors.push_back(camera->GetBackgroundColor());
        ColorRGBAf nudged = colors.back();
        // Moves red to the next float towards 2: a different value to a comparison, but no visible
        // change.
        nudged.r = std::nextafter(nudged.r, 2.0f);
        camera->SetBackgroundColor(nudged);
    }
    frame();
    // Copied before the two frames below run, since those are counted as well.
    const OverdrawFigures figures = GetLastOverdrawFrame();
    for (std::size_t i = 0; i < cameras.size(); ++i)
        cameras[i]->SetBackgroundColor(colors[i]);
    // The first of these frames sees the colours change back; the second finds them unchanged.
    frame();
    frame();
    return figures;
}
} // namespace

// Counts in a fixed order: the held frames, one whole frame as the reference, a whole frame
// without each large group, then one without the canvases. Each group is shown again before the
// next is hidden, so every difference is taken against the same full scene.
CountedOverdraw CountOverdraw(const std::function<void()>& frame, int heldFrames, int width, int height,
                              std::size_t groups)
{
    CountedOverdraw counted;
    // Testing heldFrames first also keeps the divisions below from dividing by zero. On this
    // return, counted stays false and the figures stay 0.
    if (heldFrames < 1 || !StartCountingOverdraw())
        return counted;
    for (int i = 0; i < heldFrames; ++i)
    {
        frame();
        const OverdrawFigures& figures = GetLastOverdrawFrame();
        // Each frame adds its share of the mean: 2, 3 and 4 fragments over three frames add up to
        // 3.
        counted.held += figures.FragmentsPerPixel() / heldFrames;
        counted.heldAbove2 += figures.ShareDrawnMoreThan(2) / heldFrames;
        counted.heldAbove4 += figures.ShareDrawnMoreThan(4) / heldFrames;
    }
    const OverdrawFigures whole = CountWholeFrame(frame);
    counted.whole = whole.FragmentsPerPixel();
    counted.wholeAbove2 = whole.ShareDrawnMoreThan(2);
    counted.wholeAbove4 = whole.ShareDrawnMoreThan(4);

    // The groups whose rectangles cover the most, each drawn away for one whole frame.
    std::map<std::string, double> area;
    for (const ScreenRect& r : VisibleSpriteRects(width, height))
        area[r.name] += double(r.x1 - r.x0) * double(r.y1 - r.y0);
    std::vector<std::pair<double, std::string>> largest;
    for (const auto& [name, covered] : area)
        largest.push_back({covered, name});
    std::sort(largest.rbegin(), largest.rend());
    // Keeps the largest groups, or all of them when there are fewer than asked for; resizing to
    // groups alone would add empty names.
    largest.resize(std::min(largest.size(), groups));
    double grouped = 0;
    for (const auto& [covered, name] : largest)
    {
        // Found again each time: the frames may destroy objects.
        DynamicArray<Object*, alignof(Object*)> found;
        Object::FindObjectsOfType(ClassID(SpriteRenderer), &found, true);
        std::vector<PPtr<SpriteRenderer>> hidden;
        for (Object* object : found)
        {
            auto* renderer = static_cast<SpriteRenderer*>(object);
            // Takes the enabled renderers alone, so that showing the group again does not switch
            // on one the game had off.
            if (renderer->GetEnabled() && renderer->IsInScene() && GroupNameOf(*renderer) == name)
            {
                renderer->SetEnabled(false);
                // Kept by instance id, not by pointer: a renderer destroyed during the frames
                // resolves to null below and is passed over.
                hidden.push_back(PPtr<SpriteRenderer>(renderer->GetInstanceID()));
            }
        }
        const double without = CountWholeFrame(frame).FragmentsPerPixel();
        for (PPtr<SpriteRenderer> renderer : hidden)
            if (SpriteRenderer* alive = renderer)
                alive->SetEnabled(true);
        // What the group draws is the whole frame less the frame without it: 5.2 less 3.9 is 1.3
        // fragments a pixel. The number after the x counts hidden renderers, including any off the
        // screen, so it can differ from the rectangle count in PrintLargestSprites.
        counted.groups.push_back({name + " x" + std::to_string(hidden.size()), counted.whole - without});
        grouped += counted.whole - without;
    }
    // The canvases, drawn over the cameras every frame.
    DynamicArray<Object*, alignof(Object*)> canvases;
    Object::FindObjectsOfType(ClassID(Canvas), &canvases, true);
    std::vector<PPtr<Canvas>> hidden;
    for (Object* object : canvases)
        if (auto* canvas = static_cast<Canvas*>(object); canvas->GetEnabled())
        {
            canvas->SetEnabled(false);
            hidden.push_back(PPtr<Canvas>(canvas->GetInstanceID()));
        }
    const double withoutCanvases = CountWholeFrame(frame).FragmentsPerPixel();
    for (PPtr<Canvas> canvas : hidden)
        if (Canvas* alive = canvas)
            alive->SetEnabled(true);
    counted.groups.push_back({"the canvases x" + std::to_string(hidden.size()), counted.whole - withoutCanvases});
    grouped += counted.whole - withoutCanvases;
    // The remainder makes the list add up to the whole frame: 5.2 with 2.7 in the groups above
    // leaves 2.5 here.
    counted.groups.push_back({"everything else (the kept frames' copies, the other sprites)", counted.whole - grouped});
    StopCountingOverdraw();
    frame();
    counted.counted = true;
    return counted;
}

void PrintCountedGroups(const CountedOverdraw& counted)
{
    for (const auto& [name, perPixel] : counted.groups)
        std::printf("  draws %.2f fragments a pixel: %s\n", perPixel, name.c_str());
}

namespace
{
// Returns 0 when the source does not compile; GL never gives that name to a shader.
GLuint Compile(GLenum kind, const char* source)
{
    const GLuint shader = gGL.glCreateShader(kind);
    gGL.glShaderSource(shader, 1, &source, nullptr);
    gGL.glCompileShader(shader);
    GLint ok = 0;
    gGL.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok ? shader : 0;
}

const char* const kVertex = "#version 300 es\n"
                            "in vec2 position; in vec2 uv; out vec2 v_uv;\n"
                            "void main() { v_uv = uv; gl_Position = vec4(position, 0.0, 1.0); }\n";
// An ES fragment shader has no default precision for floats, so it does not compile without the
// precision statement.
const char* const kFragment = "#version 300 es\n"
                              "precision mediump float; uniform sampler2D tex; in vec2 v_uv; out vec4 color;\n"
                              "void main() { color = texture(tex, v_uv); }\n";
} // namespace

// Needs a current GL context. The rectangles are blended in list order in a single draw call, so
// this is roughly the least work that fills the same pixels. An empty list still times the clear
// and the present.
std::vector<double> RunPlainBaseline(const std::vector<ScreenRect>& rects, int width, int height, int frames)
{
    const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertex), fragment = Compile(GL_FRAGMENT_SHADER, kFragment);
    if (vertex == 0 || fragment == 0)
        return {};
    const GLuint program = gGL.glCreateProgram();
    gGL.glAttachShader(program, vertex);
    gGL.glAttachShader(program, fragment);
    // Locations bound by name take effect at the next link, so they must be set before it; the
    // attribute pointers below rely on 0 and 1.
    gGL.glBindAttribLocation(program, 0, "position");
    gGL.glBindAttribLocation(program, 1, "uv");
    gGL.glLinkProgram(program);
    GLint linked = 0;
    gGL.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
        return {};
    // a sprite-sized picture with soft edges, so blending does real work
    constexpr int kSize = 64;
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            uint8_t* p = &pixels[std::size_t(y * kSize + x) * 4];
            p[0] = uint8_t(x * 4), p[1] = uint8_t(y * 4), p[2] = 128;
            // Alpha grows with the distance to the nearest edge: 64 on the border, 144 ten pixels
            // in, and full from 24 pixels in, where 64 + 192 is capped at 255.
            p[3] = uint8_t(std::min(255, 64 + 8 * std::min(std::min(x, kSize - 1 - x), std::min(y, kSize - 1 - y))));
        }
    GLuint texture = 0;
    gGL.glGenTextures(1, &texture);
    gGL.glActiveTexture(GL_TEXTURE0);
    gGL.glBindTexture(GL_TEXTURE_2D, texture);
    gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The default minifying filter reads mipmaps. Just level 0 is uploaded, so without this line
    // the texture would be incomplete and sample as black.
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // two triangles a rectangle, in clip space, uploaded once
    std::vector<float> vertices;
    // Six vertices of four floats each (x, y, u, v) make 24 floats a rectangle.
    vertices.reserve(rects.size() * 24);
    for (const ScreenRect& r : rects)
    {
        // Maps pixels to the range -1 to 1: on a width of 320, x = 80 becomes -0.5. Both spaces
        // have y going up, so nothing is flipped.
        const float x0 = r.x0 / float(width) * 2 - 1, x1 = r.x1 / float(width) * 2 - 1;
        const float y0 = r.y0 / float(height) * 2 - 1, y1 = r.y1 / float(height) * 2 - 1;
        const float quad[] = {x0, y0, 0, 0, x1, y0, 1, 0, x1, y1, 1, 1, x0, y0, 0, 0, x1, y1, 1, 1, x0, y1, 0, 1};
        vertices.insert(vertices.end(), std::begin(quad), std::end(quad));
    }
    GLuint array = 0, buffer = 0;
    gGL.glGenVertexArrays(1, &array);
    gGL.glBindVertexArray(array);
    gGL.glGenBuffers(1, &buffer);
    gGL.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    gGL.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
    gGL.glEnableVertexAttribArray(0);
    gGL.glEnableVertexAttribArray(1);
    // A vertex takes 16 bytes, with the texture coordinates 8 bytes in. The call records the
    // buffer bound at that moment, so the buffer must be bound first.
    gGL.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    gGL.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
    gGL.glUseProgram(program);
    gGL.glUniform1i(gGL.glGetUniformLocation(program, "tex"), 0);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, GetMainFramebufferName());
    gGL.glViewport(0, 0, width, height);
    // The player's frames may leave any of these tests or a colour mask on, and fragments dropped
    // by them would make the baseline look cheaper than it is.
    gGL.glDisable(GL_DEPTH_TEST);
    gGL.glDisable(GL_CULL_FACE);
    gGL.glDisable(GL_SCISSOR_TEST);
    gGL.glDisable(GL_STENCIL_TEST);
    gGL.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gGL.glEnable(GL_BLEND);
    gGL.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    SetIPresentHook(nullptr);
    std::vector<double> times;
    for (int frame = 0; frame < frames; ++frame)
    {
        const auto start = std::chrono::steady_clock::now();
        gGL.glClearColor(0.1f, 0.2f, 0.3f, 1);
        gGL.glClear(GL_COLOR_BUFFER_BIT);
        gGL.glDrawArrays(GL_TRIANGLES, 0, GLsizei(rects.size() * 6));
        // Presenting is inside the timed span, so any wait in it counts as part of the frame.
        PresentMainSurface();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    gGL.glDisable(GL_BLEND);
    gGL.glBindVertexArray(0);
    gGL.glDeleteVertexArrays(1, &array);
    gGL.glDeleteBuffers(1, &buffer);
    gGL.glDeleteTextures(1, &texture);
    gGL.glDeleteProgram(program);
    gGL.glDeleteShader(vertex);
    gGL.glDeleteShader(fragment);
    return times;
}
} // namespace PlaySessionMeasure
