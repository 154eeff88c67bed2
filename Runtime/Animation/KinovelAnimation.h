/*
 * Declares how skinning reaches an animator through the IAnimation interface: three calls take the
 * animator as a plain object, while skin matrices are computed from a request alone.
 */
#pragma once

#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"

// The animators' skeletons as skinning reaches them.
class KinovelAnimation : public IAnimation
{
public:
    const kinovel::SkeletonPose* GetSkeletonPose(Object& animator) override;
    bool GetBoneMatrices(Object& animator, const uint16_t* bones, Matrix4x4f* out, int count) override;
    void ComputeSkinMatrices(const SkinMatricesRequest& request) override;
    bool GetBoneMapping(Object& animator, const uint32_t* hashes, int count, int16_t* out) override;
};
