// A second engine for the tests: connects to the server on 127.0.0.1:<port> as a client and keeps a
// view of allocated id 5.
// <port> <target x>: the view observes its transform; a tenth of the datagrams it receives are dropped;
//   prints the transform's position once it reaches x = <target> (exit 0).
// <port> scripts: the view observes a Packer script beside a Colour script (NetworkTestScripts.h);
//   prints the scripts' log, one line each, once SetColour, Values, a Packer state and the thanks for its
//   answer have arrived (exit 0).
// Either gives up after a bounded run (exit 1).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Networking/Testing/NetworkTestScripts.h"
#include "Runtime/Networking/Testing/NetworkTestWorld.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
bool Logged(const char* prefix)
{
    for (const std::string& line : NetworkScriptLog())
        if (line.rfind(prefix, 0) == 0)
            return true;
    return false;
}

int RunScripts(NetworkTestWorld& world, int port)
{
    GameObject* object = nullptr;
    NetworkView& view = world.MakeView(NetworkViewID::Allocated(5), kReliableDeltaCompressed, &object);
    view.SetObserved(&world.AddScript(*object, "Packer"));
    world.AddScript(*object, "Colour");
    if (world.manager.Connect("127.0.0.1", uint16_t(port), "") != 0)
        return 1;
    // The server's thanks says the answer arrived before this side goes.
    const bool reached =
        world.RunUntil([&] { return Logged("SetColour:") && Logged("Values:") && Logged("Read:42:") && Logged("Thanks"); });
    for (const std::string& line : NetworkScriptLog())
        std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return reached ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s <port> <target x>\n", argv[0]);
        return 2;
    }
    const int port = std::atoi(argv[1]);
    NetworkTestWorld world;
    if (std::string(argv[2]) == "scripts")
        return RunScripts(world, port);
    const float target = float(std::atof(argv[2]));
    GameObject* object = nullptr;
    world.MakeView(NetworkViewID::Allocated(5), kReliableDeltaCompressed, &object);
    if (world.manager.Connect("127.0.0.1", uint16_t(port), "") != 0)
        return 1;
    world.manager.GetPeer().SetIncomingLoss(0.1f, 11);
    int changes = 0;
    float last = 0;
    const bool reached = world.RunUntil([&] {
        const float x = object->GetTransform().GetLocalPosition().x;
        changes += x != last;
        last = x;
        return x == target;
    });
    const Vector3f p = object->GetTransform().GetLocalPosition();
    std::printf("position %g %g %g changes %d\n", p.x, p.y, p.z, changes);
    std::fflush(stdout);
    return reached ? 0 : 1;
}
