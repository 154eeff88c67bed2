#include "Tools/DataBuilder/Tour/TourBuild.h"

#include "Game/Tour/TourBehaviours.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Networking/NetworkView.h"
#include "Tools/DataBuilder/DataFile.h"

namespace TourData
{
// Level 7: a cube on a ring of twelve floor marks, its network view keeping its transform in step on
// every peer; its script (the level's director too) hops it from mark to mark and calls for a new colour
// on every fourth. Played alone it is its own host.
bool BuildNetworkLevel(TourBuild& build, DataFile& level)
{
    AddBox(build, level, "Ground", Vector3f(0, -0.05f, 1), Vector3f(10, 0.1f, 10), build.Lit("Ground", ColorRGBAf(0.4f, 0.45f, 0.5f, 1)));
    Material* mark = build.Lit("Mark", ColorRGBAf(0.85f, 0.85f, 0.8f, 1));
    for (int step = 0; step < 12; ++step)
    {
        ZanthEngine::Vector3 degrees;
        const ZanthEngine::Vector3 at = Tour::NetworkCube::PoseOf(step, degrees);
        AddBox(build, level, "Mark", Vector3f(at.x, 0.01f, at.z), Vector3f(0.5f, 0.02f, 0.5f), mark);
    }
    AddBox(build, level, "Post", Vector3f(0, 0.6f, 1), Vector3f(0.3f, 1.2f, 0.3f), build.Lit("Post", ColorRGBAf(0.5f, 0.35f, 0.25f, 1)));
    ZanthEngine::Vector3 degrees;
    const ZanthEngine::Vector3 start = Tour::NetworkCube::PoseOf(0, degrees);
    GameObject& cube = AddBox(build, level, "Cube", Vector3f(start.x, start.y, start.z), Vector3f(0.6f, 0.6f, 0.6f),
                              build.Lit("Cube", ColorRGBAf(1.0f, 0.55f, 0.15f, 1)), Vector3f(degrees.x, degrees.y, degrees.z));
    NetworkView& view = build.scene.AddComponent<NetworkView>(level, cube);
    view.SetStateSynchronization(kReliableDeltaCompressed);
    view.SetObserved(&cube.GetTransform());
    view.SetViewIDRaw(NetworkViewID::Scene(1));
    if (AddBehaviour(level, cube, *build.networkCube) == nullptr)
        return false;
    AddCamera(build, level, Vector3f(0, 3.2f, -4.5f), Vector3f(30, 0, 0), ColorRGBAf(0.15f, 0.2f, 0.3f, 1));
    return nullptr != AddSunAndSettings(build, level, Vector3f(45, -35, 0), ColorRGBAf(1, 0.97f, 0.92f, 1), ColorRGBAf(0.3f, 0.32f, 0.38f, 1));
}
} // namespace TourData
