/*
 * Gives the OpenGL ES devices their main context, optional entry points, capability strings and
 * extension lookup. Extension queries go through a cached pointer to the driver's list, which
 * belongs to one context and has to be reset when another takes over. ReadGLStrings needs a
 * current context; it reads strings and limits, loads the entry points, and then derives the debug
 * and alpha test flags from the pointers it got.
 */
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"

#include <cstring>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

GLExtensionEntryPoints gGLExtensions;

namespace
{
EGLContextSettings gContextSettings;
const char* gExtensionCache = nullptr;

// The extension list is asked first because an address proves little: EGL may return one for a
// function the context does not support.
void* Entry(const char* extension, const char* name)
{
    return QueryGLExtension(extension) ? GetCheckedGLExtensionProc(name) : nullptr;
}

// For 3.2, a 3.1 context fails on the minor number, while a 4.0 context passes on the major number
// alone.
bool IsAtLeastVersion(int major, int minor)
{
    const int haveMajor = GetMainContextMajorVersion();
    return haveMajor > major || (haveMajor == major && GetMainContextMinorVersion() >= minor);
}

// glGetString returns null on failure, for instance without a current context, and a string cannot
// be built from null.
EngineString DriverString(GLenum name)
{
    const GLubyte* text = gGL.glGetString(name);
    return EngineString(text ? reinterpret_cast<const char*>(text) : "<unknown>");
}
} // namespace

void SetMainGLContextSettings(const EGLContextSettings& settings)
{
    gContextSettings = settings;
}

bool InitializeMainGLContext(int majorVersion)
{
    // The version is changed in a copy, so the stored settings stay as they were given. A main
    // context that already exists is kept, whatever version was asked for.
    EGLContextSettings settings = gContextSettings;
    settings.majorVersion = majorVersion;
    settings.minorVersion = 0;
    if (!IsMainEGLContextCreated() && !CreateMainEGLContext(settings))
        return false;
    return MakeMainEGLContextCurrent();
}

bool IsGLContextValid()
{
    return true;
}

bool CheckGLContextLost(bool* lost)
{
    *lost = false;
    return true;
}

void MakeMainGLContextCurrent()
{
    MakeMainEGLContextCurrent();
}

void ClearCurrentGLContext()
{
    ClearCurrentEGLContext();
}

int ReleaseMainGLContext(int deviceKind)
{
    return deviceKind;
}

void LoadGLExtensionEntryPoints(GLExtensionEntryPoints& entries)
{
    const bool markers = QueryGLExtension("GL_EXT_debug_marker");
    entries.pushGroupMarker = markers ? GetCheckedGLExtensionProc("glPushGroupMarkerEXT") : nullptr;
    entries.popGroupMarker = markers ? GetCheckedGLExtensionProc("glPopGroupMarkerEXT") : nullptr;
    entries.alphaFuncQCOM = Entry("GL_QCOM_alpha_test", "glAlphaFuncQCOM");
    entries.queryCounter = Entry("GL_EXT_disjoint_timer_query", "glQueryCounterEXT");
    // The two timer entries fall back to the NV extension separately, each only when its EXT
    // lookup gave null.
    if (!entries.queryCounter)
        entries.queryCounter = Entry("GL_NV_timer_query", "glQueryCounterNV");
    entries.getQueryObjectui64v = Entry("GL_EXT_disjoint_timer_query", "glGetQueryObjectui64vEXT");
    if (!entries.getQueryObjectui64v)
        entries.getQueryObjectui64v = Entry("GL_NV_timer_query", "glGetQueryObjectui64vNV");
    entries.debugMessageControl = Entry("GL_KHR_debug", "glDebugMessageControlKHR");
    entries.debugMessageCallback = Entry("GL_KHR_debug", "glDebugMessageCallbackKHR");
    entries.framebufferParameteriMESA = Entry("GL_MESA_framebuffer_flip_y", "glFramebufferParameteriMESA");
    // The core names are tried only when both KHR lookups came back empty, so the pair is not
    // mixed from two sources.
    if (!entries.debugMessageControl && !entries.debugMessageCallback && IsAtLeastVersion(3, 2))
    {
        // Core in OpenGL ES 3.2.
        entries.debugMessageControl = GetCheckedGLExtensionProc("glDebugMessageControl");
        entries.debugMessageCallback = GetCheckedGLExtensionProc("glDebugMessageCallback");
    }
}

EngineString ParseGLDriverVersion(const char* version)
{
    if (!version)
        return "n/a";
    const char* cursor = version;
    const char* tokens[3];
    // Finds the first three words and skips repeated spaces between them. "OpenGL ES" has only
    // two, so it ends in "n/a".
    for (int i = 0; i < 3; ++i)
    {
        while (*cursor == ' ')
            ++cursor;
        if (!*cursor)
            return "n/a";
        tokens[i] = cursor;
        while (*cursor && *cursor != ' ')
            ++cursor;
    }
    // The compared lengths include the following space, so "OpenGL" and "ES" must be whole words.
    if (std::strncmp(tokens[0], "OpenGL ", 7) != 0 || std::strncmp(tokens[1], "ES ", 3) != 0 ||
        !(tokens[2][0] >= '0' && tokens[2][0] <= '9'))
        return "n/a";
    // For "OpenGL ES 3.0 build 7" the cursor stands after "3.0", and the result is "build 7". With
    // nothing after the version number the result is empty, not "n/a".
    if (*cursor == ' ')
        ++cursor;
    return EngineString(cursor);
}

float ComputeVideoMemoryMB(int physicalMemoryMB)
{
    // 3000 MB gives a quarter of 750 and a result of 1024; 2048 MB gives exactly 512. Below 4 MB
    // the quarter is 0 and the result is 1.
    int quarter = physicalMemoryMB / 4;
    int power = 1;
    while (power < quarter)
        power <<= 1;
    return float(power);
}

void ReadGLStrings(GraphicsCaps& caps)
{
    caps.driverVersionString.clear();
    caps.rendererString = DriverString(GL_RENDERER);
    caps.vendorString = DriverString(GL_VENDOR);
    caps.versionString = DriverString(GL_VERSION);
    caps.driverVersionString = ParseGLDriverVersion(caps.versionString.c_str());
    caps.shaderLanguageString = caps.versionString;

    caps.videoMemoryMB = ComputeVideoMemoryMB(GetPhysicalMemoryMB());
    GLint value = 0;
    gGL.glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &value);
    caps.gles.maxAttributes = value;
    // The value is zeroed before each query because GL leaves it untouched when it rejects the
    // name; otherwise the previous limit would be stored again.
    value = 0;
    gGL.glGetIntegerv(GL_MAX_VARYING_VECTORS, &value);
    caps.gles.maxVaryings = value;
    value = 0;
    gGL.glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &value);
    caps.gles.maxVertexTextureUnits = value;
    // hasMultisample and samplesQuery are inputs here, so they must be filled in before this call.
    if (caps.gles.hasMultisample)
    {
        value = 0;
        gGL.glGetIntegerv(caps.gles.samplesQuery ? caps.gles.samplesQuery : GL_MAX_SAMPLES, &value);
        caps.gles.maxSamples = value;
    }

    const char* renderer = caps.rendererString.c_str();
    caps.gles.isPvrGpu = std::strstr(renderer, "PowerVR") != nullptr;
    caps.gles.isMaliGpu = std::strstr(renderer, "Mali") != nullptr;
    caps.gles.isAdrenoGpu = std::strstr(renderer, "Adreno") != nullptr;
    caps.gles.isTegraGpu = std::strstr(renderer, "Tegra") != nullptr;
    caps.gles.isIntelGpu = std::strstr(renderer, "Intel") != nullptr;
    caps.gles.isPvrGpu = true;
    caps.gles.fullClearAtFrameStart = true;

    LoadGLExtensionEntryPoints(gGLExtensions);
    caps.gles.hasDebugMarkers = gGLExtensions.pushGroupMarker && gGLExtensions.popGroupMarker;
    caps.gles.hasAlphaTestQCOM = gGLExtensions.alphaFuncQCOM != nullptr;
    // The extension itself must be listed, so the core 3.2 entry points alone do not set this
    // flag.
    caps.gles.hasDebugKHR = QueryGLExtension("GL_KHR_debug") && gGLExtensions.debugMessageControl &&
                            gGLExtensions.debugMessageCallback;
    caps.gles.preferBufferMapping = false;
    caps.gles.requireSharedContextFlush = false;

    PrintConsole("Renderer: %s\n", caps.rendererString.c_str());
    PrintConsole("Vendor:   %s\n", caps.vendorString.c_str());
    PrintConsole("Version:  %s\n", caps.versionString.c_str());
    const GLubyte* extensions = gGL.glGetString(GL_EXTENSIONS);
    if (extensions)
    {
        // One extension a line keeps the banner readable.
        EngineString lines(reinterpret_cast<const char*>(extensions));
        for (char& c : lines)
            if (c == ' ')
                c = '\n';
        PrintConsoleLines(lines.c_str(), -1);
    }
    else
        PrintConsole("glGetString(GL_EXTENSIONS) - failure\n");
}

bool QueryGLExtension(const char* name)
{
    // The list is separated by spaces, so a name containing one could match across two entries.
    if (!name || !*name || std::strchr(name, ' '))
        return false;
    if (!gExtensionCache)
    {
        const GLubyte* list = gGL.glGetString ? gGL.glGetString(GL_EXTENSIONS) : nullptr;
        // A missing list is not cached, so a query made too early can succeed later.
        if (!list)
            return false;
        gExtensionCache = reinterpret_cast<const char*>(list);
    }
    return MatchExtensionWord(gExtensionCache, name);
}

void ResetGLExtensionCache()
{
    gExtensionCache = nullptr;
}

bool ZanthHasGLExtension(const char* name)
{
    return QueryGLExtension(name);
}
