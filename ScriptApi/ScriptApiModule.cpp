/*
 * Builds the script image "ZanthEngine.dll" and ties its set-up to the engine's module life cycle.
 * Three callbacks are published in one module record: one registers native functions, one creates
 * the image and fills it with classes, and one removes the physics hooks again. The image pointer
 * is the only state held here, and it doubles as the mark that start-up has run. The order of the
 * calls inside start-up matters, because later classes name earlier ones as parents or use them in
 * signatures.
 */
#include "ScriptApi/ScriptApiModule.h"

#include "ScriptApi/AnimationApi.h"

#include "ScriptApi/AudioBindings.h"
#include "ScriptApi/VideoApi.h"

#include "Platform/ScriptRuntime/Reflection.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Scripting/StackTraceUtility.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/DownloadsApi.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/GUIStateObjects.h"
#include "ScriptApi/InputApi.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/SendMouseEvents.h"
#include "ScriptApi/MathValueTypes.h"
#include "ScriptApi/MeshBindings.h"
#include "ScriptApi/NetworkApi.h"
#include "ScriptApi/NotificationsApi.h"
#include "ScriptApi/NavigationBindings.h"
#include "ScriptApi/Physics2DBindings.h"
#include "ScriptApi/PhysicsQueries.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextApi.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/SerializedValueClasses.h"
#include "ScriptApi/TerrainApi.h"
#include "ScriptApi/UIApi.h"
#include "ScriptApi/YieldInstructions.h"
#include "ScriptApi/ZanthEvents.h"

namespace
{
Script::Image* s_Image = nullptr;

using Script::ClassBuilder;
using namespace ZanthEngine;

// YieldInstruction is registered ahead of the five classes that name it as their parent.
// AsyncOperation in turn is the parent of the request classes in RegisterResourceClasses, so that
// call has to come later in start-up.
void RegisterYieldInstructions(Script::Image* image)
{
    Script::RegisterClass<YieldInstruction>(image, [](ClassBuilder<YieldInstruction>& c) {
        c.Name("ZanthEngine", "YieldInstruction");
    });
    Script::RegisterClass<WaitForSeconds>(image, [](ClassBuilder<WaitForSeconds>& c) {
        c.Name("ZanthEngine", "WaitForSeconds").Parent<YieldInstruction>().Sealed();
        c.Field("m_Seconds", &WaitForSeconds::m_Seconds, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", &WaitForSeconds::Ctor);
    });
    Script::RegisterClass<WaitForFixedUpdate>(image, [](ClassBuilder<WaitForFixedUpdate>& c) {
        c.Name("ZanthEngine", "WaitForFixedUpdate").Parent<YieldInstruction>().Sealed();
    });
    Script::RegisterClass<WaitForEndOfFrame>(image, [](ClassBuilder<WaitForEndOfFrame>& c) {
        c.Name("ZanthEngine", "WaitForEndOfFrame").Parent<YieldInstruction>().Sealed();
    });
    Script::RegisterClass<Coroutine>(image, [](ClassBuilder<Coroutine>& c) {
        c.Name("ZanthEngine", "Coroutine").Parent<YieldInstruction>().Sealed();
        c.Field("m_Ptr", &Coroutine::m_Ptr, Script::kFieldPrivate);
        ZANTH_METHOD(ReleaseCoroutine);
        // Coroutine and AsyncOperation each carry a native pointer in m_Ptr, so they get a
        // finalizer that runs when the collector drops the handle. The wait classes hold no such
        // pointer and need none.
        c.Finalizer<&Coroutine::Finalize>();
    });
    Script::RegisterClass<AsyncOperation>(image, [](ClassBuilder<AsyncOperation>& c) {
        c.Name("ZanthEngine", "AsyncOperation").Parent<YieldInstruction>();
        c.Field("m_Ptr", &AsyncOperation::m_Ptr, Script::kFieldPrivate);
        ZANTH_METHOD(get_isDone);
        ZANTH_METHOD(get_progress);
        ZANTH_METHOD(InternalDestroy);
        c.Finalizer<&AsyncOperation::Finalize>();
    });
    Script::RegisterClass<SetupCoroutine>(image, [](ClassBuilder<SetupCoroutine>& c) {
        c.Name("ZanthEngine", "SetupCoroutine").Sealed();
        ZANTH_METHOD(InvokeMember);
        ZANTH_METHOD(InvokeStatic);
    });
}

void Startup()
{
    // Makes a repeated start-up harmless: the classes would otherwise be registered a second time
    // into a new image.
    if (s_Image != nullptr)
        return;
    // Assigned before any class is registered, so code reached from the calls below can already
    // get the image from GetScriptApiImage.
    s_Image = Script::CreateImage("ZanthEngine.dll");
    ZanthEngine::RegisterScriptingClasses(s_Image);
    ZanthEngine::RegisterMathValueTypes(s_Image);
    // The handles first: behaviours return coroutines.
    RegisterYieldInstructions(s_Image);
    ZanthEngine::RegisterAttributes(s_Image);
    ZanthEngine::RegisterEngineObjects(s_Image);
    ZanthEngine::RegisterResourceClasses(s_Image);
    ZanthEngine::RegisterGUIStateObjects(s_Image);
    ZanthEngine::RegisterSerializedValueClasses(s_Image);
    ZanthEngine::RegisterAnimationApi(s_Image);
    ZanthEngine::Events::RegisterZanthEvents(s_Image);
    ZanthEngine::RegisterTextureApi(s_Image);
    ZanthEngine::RegisterDownloadsApi(s_Image);
    ZanthEngine::RegisterNotificationsApi(s_Image);
    ZanthEngine::RegisterMeshBindings(s_Image);
    ZanthEngine::RegisterPhysics2DClasses(s_Image);
    ZanthEngine::RegisterPhysicsQueryClasses(s_Image);
    // The hooks are installed only once both sets of physics classes above are registered. Each
    // install has its matching removal in Shutdown.
    ZanthEngine::InstallPhysics2DScriptHooks();
    ZanthEngine::InstallPhysicsScriptHooks();
    ZanthEngine::RegisterRenderingApi(s_Image);
    ZanthEngine::RegisterTextApi(s_Image);
    ZanthEngine::RegisterSendMouseEvents(s_Image);
    ZanthEngine::RegisterAudioBindings(s_Image);
    ZanthEngine::RegisterVideoBindings(s_Image);
    ZanthEngine::RegisterTerrainApi(s_Image);
    ZanthEngine::RegisterTerrainColliderClass(s_Image);
    ZanthEngine::RegisterNetworkApi(s_Image);
    ZanthEngine::RegisterNavigationBindings(s_Image);
    ZanthEngine::RegisterApplicationServices(s_Image);
    ZanthEngine::RegisterInputApi(s_Image);
    ZanthEngine::RegisterUIApi(s_Image);
}
} // namespace

Script::Image* GetScriptApiImage()
{
    return s_Image;
}

namespace
{
// Needs no image: natives are registered apart from the classes that Startup describes. A new
// group of natives has to be added to this list to be registered with the module.
void RegisterScriptApiInternalCalls()
{
    RegisterMeshInternalCalls();
    RegisterRenderingInternalCalls();
    RegisterTextureInternalCalls();
    RegisterTextInternalCalls();
    ZanthEngine::RegisterAnimationCurveInternalCalls();
    ZanthEngine::RegisterAnimationInternalCalls();
    ZanthEngine::RegisterPhysics2DInternalCalls();
    RegisterNavigationInternalCalls();
}

// Undoes the hook installation only. The image and its classes stay, so GetScriptApiImage keeps
// returning the same pointer afterwards.
void Shutdown()
{
    ZanthEngine::RemovePhysics2DScriptHooks();
    ZanthEngine::RemovePhysicsScriptHooks();
}
} // namespace

// Fields are set by name, so those not listed take their defaults. This record is how the engine
// reaches the functions above, which are otherwise private to this file.
const EngineModule kScriptApiModule = {.name = "ScriptApi",
                                       .registerInternalCalls = &RegisterScriptApiInternalCalls,
                                       .startup = &Startup,
                                       .shutdown = &Shutdown};
