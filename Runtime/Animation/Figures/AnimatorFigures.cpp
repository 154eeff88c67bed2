/*
 * Builds small animation assets directly in memory: a humanoid clip, a controller with two states,
 * a humanoid avatar and a skinned stick figure. The three Fill functions write into objects the
 * caller supplies and allocate the inner data from each object's own allocator, while
 * MakeStickFigure produces a new mesh. An avatar has to be filled before its asset can be given to
 * MakeStickFigure, which reads the rest pose and the bone hashes from it.
 */
#include "Runtime/Animation/Figures/AnimatorFigures.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/SkeletonPose.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Kinovel/ClipBindings.h"
#include "Runtime/Kinovel/PathHash.h"
#include "Runtime/Kinovel/Figures/KinovelFigures.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

using namespace kinovel;

namespace AnimatorFigures
{
// Each channel pairs an index in the muscle clip with its values, one per frame, and needs at
// least one value. The first channel sets the frame count, with a minimum of 2; shorter channels
// repeat their last value and longer ones are cut. Channels of 3 values and 1 value give 3 frames,
// the second one constant.
void FillHumanClip(AnimationClip& clip, const std::vector<std::pair<int, std::vector<float>>>& channels)
{
    clip.m_AnimationType = AnimationClip::kHumanoid;
    clip.m_MuscleClipSize = 64;
    // Reading the clip back rewrites its state, so the pointers into its muscle clip are taken
    // only after this round trip.
    const std::vector<uint8_t> bytes = WriteObjectBytes(clip);
    ReadObjectBytes(clip, bytes.data(), bytes.size());
    ClipMuscleConstant* muscle = clip.GetMuscleClip();
    DenseClip& dense = muscle->m_Clip->m_DenseClip;
    kinovel::figures::Builder b{clip.GetAllocator()};
    const size_t frames = channels.empty() ? 2 : std::max<size_t>(2, channels.front().second.size());
    std::vector<float> samples;
    std::vector<ValueDelta> deltas;
    // Samples are laid out frame by frame, so the value of curve c at frame f is at f *
    // channels.size() + c.
    for (size_t frame = 0; frame < frames; ++frame)
        for (const auto& channel : channels)
            samples.push_back(channel.second[std::min(frame, channel.second.size() - 1)]);
    for (uint32_t c = 0; c < channels.size(); ++c)
    {
        // The index array leads from a muscle clip index to the curve that feeds it: if the second
        // channel is for index 7, entry 7 becomes 1. When two channels name the same index, the
        // later one wins.
        muscle->m_IndexArray[channels[c].first] = int32_t(c);
        deltas.push_back({channels[c].second.front(), channels[c].second.back()});
    }
    b.Array(dense.m_SampleArray, samples);
    b.Array(muscle->m_ValueArrayDelta, deltas);
    dense.m_CurveCount = uint32_t(channels.size());
    dense.m_FrameCount = int32_t(frames);
    // One interval less than the frames makes the clip last exactly one second whatever its
    // length, matching the stop time below: 2 frames give a rate of 1, 5 frames a rate of 4.
    dense.m_SampleRate = float(frames - 1);
    muscle->m_StartTime = 0;
    muscle->m_StopTime = 1;
    muscle->m_LoopTime = true;
    muscle->m_KeepOriginalPositionY = true;
    muscle->m_KeepOriginalPositionXZ = true;
    muscle->m_KeepOriginalOrientation = true;
    // The body at the start, from its channels' first values.
    float* start = &muscle->m_StartX.t.x;
    // Indices 7 to 9 fill the position and 10 to 13 the rotation, by stepping through floats that
    // lie next to each other: 8 writes t.y and 13 writes q.w. Other channels leave the start
    // untouched.
    for (const auto& channel : channels)
        if (channel.first >= 7 && channel.first < 10)
            start[channel.first - 7] = channel.second[0];
        else if (channel.first >= 10 && channel.first < 14)
            (&muscle->m_StartX.q.x)[channel.first - 10] = channel.second[0];
}

// Parameters and states are known by the Crc32 of their names, so the transition's condition must
// hash the same trigger string as the parameter list does.
void FillTwoStateController(AnimatorController& controller, AnimationClip& a, AnimationClip& b, const char* trigger, float duration)
{
    kinovel::figures::Builder builder{controller.GetAllocator()};
    auto* constant = builder.New<ControllerConstant>();
    ValueArrayConstant* parameters = builder.Parameters({{Crc32(trigger), 0, kTriggerType, 0}, {Crc32("Speed"), 0, kFloatType, 0}});
    constant->m_Values.Set(parameters);
    // The defaults are built from the parameter list, so that list has to exist first.
    constant->m_DefaultValues.Set(builder.Defaults(*parameters));
    StateConstant* stateA = builder.State(Crc32("A"), builder.Tree({builder.Leaf(1, 0)}), 0);
    StateConstant* stateB = builder.State(Crc32("B"), builder.Tree({builder.Leaf(2, 1)}), 1);
    StateMachineConstant* machine = builder.StateMachine({stateA, stateB}, {builder.Transition(1, duration, {{1, Crc32(trigger), 0, 0}})});
    builder.Records(constant->m_StateMachineArray, {machine});
    auto* layer = builder.New<LayerConstant>();
    layer->m_DefaultWeight = 1;
    // The second word sets bits 0 to 26, which with the 32 of the first makes 59 bits.
    layer->m_BodyMask = {0xFFFFFFFFu, (1u << 27) - 1}; // a human avatar's whole body
    builder.Records(constant->m_LayerArray, {layer});
    controller.SetController(constant, 0);
    controller.m_AnimationClips = {PPtr<AnimationClip>(&a), PPtr<AnimationClip>(&b)};
    controller.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    // The constant holds only hashes; this entry leads from the trigger's hash back to its text.
    controller.m_TOS[Crc32(trigger)] = trigger;
}

void FillHumanoid(Avatar& avatar)
{
    avatar.SetAsset(kinovel::figures::BuildHumanoid(avatar.GetAllocator()), 0);
    // The head's joint frame looks along its -Y: turn it to face forward (+Z), its rest unchanged.
    AvatarConstant& constant = *avatar.GetAsset();
    const Skeleton& skeleton = *constant.m_AvatarSkeleton;
    // The human bone index gives a skeleton node, and that node's axes id gives the axes. Neither
    // step is checked, so the skeleton must have a head with axes of its own.
    const int32_t head = constant.m_Human->m_HumanBoneIndex[human::kHead];
    Axes& axes = skeleton.m_AxesArray[uint32_t(skeleton.m_Node[uint32_t(head)].m_AxesId)];
    // This is a turn of -90 degrees about X, which takes -Y to +Z. Giving both rotations the same
    // value is what leaves the rest pose as it was.
    axes.m_PreQ = axes.m_PostQ = {-0.70710678f, 0, 0, 0.70710678f};
}

// Each segment becomes one quad when depth is 0 or less, or a box of six faces otherwise, and
// follows its starting bone rigidly. The 17 segments make 68 or 408 vertices, well within 16-bit
// indices.
Mesh& MakeStickFigure(const AvatarConstant& avatar, float depth)
{
    const Skeleton& skeleton = *avatar.m_AvatarSkeleton;
    memory::KinovelAllocator allocator{kMemAnimation};
    SkeletonPose* rest = CreateSkeletonPose(skeleton, allocator);
    // The avatar stores its pose relative to parents, while the segments need joint positions in
    // one common space.
    SkeletonPoseComputeGlobal(skeleton, *avatar.m_AvatarSkeletonPose, *rest);
    const int32_t* bone = avatar.m_Human->m_HumanBoneIndex;
    using namespace human;
    // The width is measured from the centre line to each side, so 0.12 draws a segment 0.24 wide.
    // Both bones of a segment must be present in the avatar.
    const struct
    {
        int32_t from, to;
        float width;
    } segments[] = {{kHips, kSpine, 0.08f},          {kSpine, kChest, 0.1f},         {kChest, kNeck, 0.12f},
                    {kNeck, kHead, 0.05f},           {kHead, kLeftEye, 0.1f},        {kLeftUpperLeg, kLeftLowerLeg, 0.05f},
                    {kLeftLowerLeg, kLeftFoot, 0.04f}, {kRightUpperLeg, kRightLowerLeg, 0.05f},
                    {kRightLowerLeg, kRightFoot, 0.04f}, {kLeftUpperArm, kLeftLowerArm, 0.04f},
                    {kLeftLowerArm, kLeftHand, 0.035f}, {kRightUpperArm, kRightLowerArm, 0.04f},
                    {kRightLowerArm, kRightHand, 0.035f}, {kLeftShoulder, kLeftUpperArm, 0.04f},
                    {kRightShoulder, kRightUpperArm, 0.04f}, {kHips, kLeftUpperLeg, 0.05f}, {kHips, kRightUpperLeg, 0.05f}};
    Mesh& mesh = *static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh.Clear(false);
    std::vector<Vector3f> corners, normals;
    std::vector<uint16_t> triangles;
    std::vector<Matrix4x4f> bind;
    std::vector<uint32_t> hashes;
    std::vector<int> boneOfVertex;
    // A face of four corners with its normal, wound to face along it.
    auto face = [&](const Vector3f& centre, const Vector3f& normal, const Vector3f& u, const Vector3f& v) {
        const uint16_t first = uint16_t(corners.size());
        for (const Vector3f& c : {centre - u - v, centre + u - v, centre + u + v, centre - u + v})
        {
            corners.push_back(c);
            normals.push_back(normal);
            // The segment's hash is added only after its faces, so the current size is the slot
            // this segment is about to get. Adding the hash earlier would bind every vertex to the
            // wrong slot.
            boneOfVertex.push_back(int(hashes.size()));
        }
        // The corners 0, 1, 2 turn so that their cross product points along Cross(u, v). When that
        // points against the normal, the first row reverses the order. An upright flat segment has
        // side along -X and v along +Y, whose cross product is -Z like its normal, so it uses the
        // second row.
        static const uint16_t kWound[2][6] = {{0, 2, 1, 0, 3, 2}, {0, 1, 2, 0, 2, 3}};
        const bool outward = Dot(Cross(u, v), normal) > 0;
        for (uint16_t i : kWound[outward ? 1 : 0])
            triangles.push_back(uint16_t(first + i));
    };
    for (const auto& s : segments)
    {
        const uint32_t node = uint32_t(bone[s.from]);
        const float4 p = rest->m_X[node].t, q = rest->m_X[uint32_t(bone[s.to])].t;
        float dx = q.x - p.x, dy = q.y - p.y;
        // Only x and y count, as the figure is drawn around the plane z = 0. The two joints must
        // differ in x or y, or the division below has a zero length.
        const float length = std::sqrt(dx * dx + dy * dy);
        dx /= length;
        dy /= length;
        const Vector3f from(p.x, p.y, 0), to(q.x, q.y, 0), side(-dy * s.width, dx * s.width, 0);
        if (depth <= 0)
        {
            // Seen from -Z, as the flat figure always is.
            face((from + to) * 0.5f, Vector3f(0, 0, -1), side, (to - from) * 0.5f);
        }
        else
        {
            // The three vectors are half extents, so a depth of 0.2 runs from z = -0.1 to 0.1.
            // Each face below lies one half extent from the centre and is spanned by the other
            // two.
            const Vector3f centre = (from + to) * 0.5f, along = (to - from) * 0.5f, across(0, 0, depth * 0.5f);
            const Vector3f unitAlong(dx, dy, 0), unitSide(-dy, dx, 0), unitAcross(0, 0, 1);
            face(centre - across, -unitAcross, side, along);
            face(centre + across, unitAcross, side, along);
            face(centre + side, unitSide, along, across);
            face(centre - side, -unitSide, along, across);
            face(to, unitAlong, side, across);
            face(from, -unitAlong, side, across);
        }
        // The bind matrix only moves the joint to the origin, which presumes a bone without
        // rotation in the rest pose. For a joint at (0, 1, 0), a corner at (0, 1.2, 0) becomes (0,
        // 0.2, 0).
        Matrix4x4f m;
        m.SetIdentity();
        m.Get(0, 3) = -p.x;
        m.Get(1, 3) = -p.y;
        m.Get(2, 3) = -p.z;
        bind.push_back(m);
        // Bind matrix and hash are added together, so one slot number serves both. A bone that
        // starts several segments, as the hips do three times, simply takes several slots.
        hashes.push_back(skeleton.m_ID[node]);
    }
    mesh.GetSkin().resize(corners.size());
    for (size_t v = 0; v < corners.size(); ++v)
    {
        // A single influence of weight 1 keeps each segment stiff, with no blending at the joints.
        mesh.GetSkin()[v].boneIndex[0] = boneOfVertex[v];
        mesh.GetSkin()[v].weight[0] = 1;
    }
    mesh.GetBindPose() = bind;
    mesh.GetBoneNameHashes() = hashes;
    const std::vector<ColorRGBA32> colors(corners.size(), ColorRGBA32(255, 255, 255, 255));
    const std::vector<::Vector2f> uv(corners.size(), ::Vector2f(0, 0));
    mesh.SetVertices(corners.data(), int(corners.size()));
    mesh.SetNormals(normals.data(), int(normals.size()));
    mesh.SetColors32(colors.data(), int(colors.size()));
    mesh.SetUv(0, uv.data(), int(uv.size()));
    mesh.SetIndices(triangles.data(), int(triangles.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    // Runs after the positions and indices are set, since the bounds come from the geometry.
    mesh.RecalculateBounds();
    // The pose must go back to the allocator that created it; its last use was in the segment
    // loop.
    DestroySkeletonPose(rest, allocator);
    return mesh;
}
} // namespace AnimatorFigures
