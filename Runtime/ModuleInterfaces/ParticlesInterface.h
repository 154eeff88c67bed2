#pragma once

// The particle systems, legacy emitters and the renderers they feed. The frame runs the four steps at
// their points (the loop's begin, emitters, end and finish), and a level load runs them once in a row.
// The module installs its implementation at start-up; the default does nothing.
class IParticles
{
public:
    virtual ~IParticles() = default;
    virtual void BeginUpdateAll() {}
    virtual void UpdateAllEmitters() {}
    virtual void EndUpdateAll() {}
    virtual void FinishFrameParticlesAndRenderers() {}
};

IParticles& GetIParticles();
void SetIParticles(IParticles* particles);
