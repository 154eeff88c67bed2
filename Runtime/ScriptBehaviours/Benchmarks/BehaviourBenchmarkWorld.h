#pragma once

// The one script world of the behaviour benchmarks. A ScriptWorld installs its own managers in the
// context and takes them out again when it goes, so two worlds cannot overlap: every benchmark of this
// binary, in whatever order they run, works in this one and destroys the objects it adds.

class ScriptWorld;

ScriptWorld& BehaviourBenchmarkWorld();
