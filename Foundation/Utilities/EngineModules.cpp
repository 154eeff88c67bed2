/*
 * Copies the caller's module list into a fixed table, gathers each module's frame work into
 * per-phase arrays, and drives registration, frame phases and shut-down from them.
 * StartEngineModules fills both tables before the first start-up function runs, and
 * ShutdownEngineModules empties them after the last shut-down function. The tables hold the
 * caller's pointers, so the descriptors must outlive the time between the two calls. No lock
 * guards this state.
 */
#include "Foundation/Utilities/EngineModules.h"

#include "Foundation/Logging/LogAssert.h"

namespace
{
// Plain constant-initialised storage: usable before any constructor of this library has run.
const EngineModule* g_Modules[kMaxEngineModules];
int g_ModuleCount = 0;
bool g_Started = false;

// Each phase's work gathered at start, so a frame does not walk every descriptor for every phase.
constexpr int kMaxWorkPerPhase = kMaxEngineModules * 2;
// Only the first g_PhaseWorkCount[phase] entries of a row count; later ones may be left over from
// an earlier start.
void (*g_PhaseWork[kFramePhaseCount][kMaxWorkPerPhase])();
int g_PhaseWorkCount[kFramePhaseCount];

const char* const kPhaseNames[] = {
#define ZANTH_FRAME_PHASE(Name) #Name,
#include "Foundation/Utilities/FramePhaseList.h"
#undef ZANTH_FRAME_PHASE
};
static_assert(sizeof(kPhaseNames) / sizeof(kPhaseNames[0]) == kFramePhaseCount, "one name per frame phase");

bool IsListed(const EngineModule* module)
{
    for (int i = 0; i < g_ModuleCount; ++i)
        if (g_Modules[i] == module)
            return true;
    return false;
}

// Appends in descriptor order and is called module by module, which gives RunFramePhase its order
// without a sort. A refused entry does not stop the module's other entries.
void GatherFrameWork(const EngineModule& module)
{
    for (const FrameWork& work : module.frameWork)
    {
        int phase = int(work.phase);
        // An entry with a null function is refused here too, so RunFramePhase can call the stored
        // pointers without a check.
        if (phase < 0 || phase >= kFramePhaseCount || work.work == nullptr)
        {
            ZANTH_LOG_ERROR("Module %s lists frame work for an unknown phase %d.", module.name, phase);
            continue;
        }
        // The 128 places of a row are shared: one module may list more than two entries for a
        // phase as long as others list fewer.
        if (g_PhaseWorkCount[phase] >= kMaxWorkPerPhase)
        {
            ZANTH_LOG_ERROR("Too much frame work in phase %s: module %s's work is dropped.", kPhaseNames[phase],
                            module.name);
            continue;
        }
        g_PhaseWork[phase][g_PhaseWorkCount[phase]++] = work.work;
    }
}
} // namespace

const char* GetFramePhaseName(FramePhase phase)
{
    int index = int(phase);
    return index >= 0 && index < kFramePhaseCount ? kPhaseNames[index] : "";
}

bool StartEngineModules(const EngineModule* const* modules, int count)
{
    if (g_Started)
    {
        ZANTH_LOG_ERROR("The engine's modules are already started.");
        return false;
    }
    if (count < 0 || count > kMaxEngineModules)
    {
        ZANTH_LOG_ERROR("Too many engine modules: the list holds %d.", kMaxEngineModules);
        return false;
    }
    // The count must be zero before the loop below, since IsListed searches the entries under it.
    g_ModuleCount = 0;
    for (int phase = 0; phase < kFramePhaseCount; ++phase)
        g_PhaseWorkCount[phase] = 0;
    for (int i = 0; i < count; ++i)
    {
        const EngineModule* module = modules[i];
        // IsListed compares pointers with those accepted so far, so the first of two equal entries
        // stays: {A, B, A} starts A, then B.
        if (module == nullptr || IsListed(module))
        {
            ZANTH_LOG_ERROR("Engine module %d of the list is empty or listed twice; skipped.", i);
            continue;
        }
        g_Modules[g_ModuleCount++] = module;
        GatherFrameWork(*module);
    }
    // Set before the start-up functions run, so a nested StartEngineModules call from one of them
    // is refused. They can also look up the whole list, including modules whose start-up has yet
    // to run.
    g_Started = true;
    for (int i = 0; i < g_ModuleCount; ++i)
        if (g_Modules[i]->startup != nullptr)
            g_Modules[i]->startup();
    return true;
}

void ShutdownEngineModules()
{
    if (!g_Started)
        return;
    // Reverse order lets a module still use the lower ones while it shuts down. The tables are
    // cleared afterwards, so lookups keep working meanwhile.
    for (int i = g_ModuleCount - 1; i >= 0; --i)
        if (g_Modules[i]->shutdown != nullptr)
            g_Modules[i]->shutdown();
    g_ModuleCount = 0;
    for (int phase = 0; phase < kFramePhaseCount; ++phase)
        g_PhaseWorkCount[phase] = 0;
    g_Started = false;
}

bool AreEngineModulesStarted() { return g_Started; }

int GetEngineModuleCount() { return g_ModuleCount; }

const EngineModule* GetEngineModule(int index) { return index >= 0 && index < g_ModuleCount ? g_Modules[index] : nullptr; }

void RegisterEngineModuleClasses()
{
    for (int i = 0; i < g_ModuleCount; ++i)
        if (g_Modules[i]->registerClasses != nullptr)
            g_Modules[i]->registerClasses();
}

void RegisterEngineModuleInternalCalls()
{
    for (int i = 0; i < g_ModuleCount; ++i)
        if (g_Modules[i]->registerInternalCalls != nullptr)
            g_Modules[i]->registerInternalCalls();
}

void RunFramePhase(FramePhase phase)
{
    int index = int(phase);
    if (index < 0 || index >= kFramePhaseCount)
        return;
    for (int i = 0; i < g_PhaseWorkCount[index]; ++i)
        g_PhaseWork[index][i]();
}
