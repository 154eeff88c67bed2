#include "ScriptApi/Benchmarks/Behaviours/BehaviourBenchmarkWorld.h"

#include "ScriptApi/Tests/Behaviours/ScriptTestEnvironment.h"

ScriptWorld& BehaviourBenchmarkWorld()
{
    static ScriptWorld world;
    return world;
}
