/*
 * Times the same Mover::Update two ways: DirectUpdate calls the C++ body, InvocationUpdate goes
 * through CallScriptingInvocation, and the difference is the cost of the invocation path. main
 * starts the scripting runtime before it runs either, as both create their managed object through
 * MoverClass.
 */
#include <benchmark/benchmark.h>

#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Foundation/Threads/MainThread.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
struct Mover : System::Object
{
    int32_t m_Steps;
    // Kept out of line so that the direct loop still pays for a real call.
    __attribute__((noinline)) void Update() { ++m_Steps; }
};

Script::Class* MoverClass()
{
    // The function-local static registers the class once, at the first call, when main has the
    // runtime up; a namespace-scope object would register it before main.
    static Script::Class* klass = Script::RegisterClass<Mover>(Script::CreateImage("Benchmarks.dll"), [](Script::ClassBuilder<Mover>& c) {
        c.Name("Benchmarks", "Mover");
        ZANTH_FIELD(m_Steps);
        ZANTH_METHOD(Update);
    });
    return klass;
}

void DirectUpdate(benchmark::State& state)
{
    Mover* mover = static_cast<Mover*>(Script::NewObject(MoverClass()));
    for (auto _ : state)
        mover->Update();
    benchmark::DoNotOptimize(mover->m_Steps);
}
BENCHMARK(DirectUpdate);

// A behaviour's per-frame message: a ScriptingInvocationNoArgs with the cached method.
void InvocationUpdate(benchmark::State& state)
{
    Mover* mover = static_cast<Mover*>(Script::NewObject(MoverClass()));
    const Script::Method* update = Script::FindMethod(MoverClass(), "Update", 0);
    for (auto _ : state)
    {
        ScriptingInvocationNoArgs invocation(update);
        invocation.object = mover;
        invocation.logContext = 1;
        benchmark::DoNotOptimize(CallScriptingInvocation(invocation));
    }
}
BENCHMARK(InvocationUpdate);
} // namespace

int main(int argc, char** argv)
{
    InitializeMainThreadID();
    static const char* runtimeArgs[] = {"benchmarks"};
    if (!InitializeScriptingRuntime("", "", 1, runtimeArgs))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
