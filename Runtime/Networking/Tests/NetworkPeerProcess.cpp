// A second engine for the tests: connects to the server on 127.0.0.1:<port> as a client, keeps a view
// of allocated id 5 observing its transform, drops a tenth of the datagrams it receives, and prints the
// transform's position once it reaches x = <target> (exit 0) or gives up after a bounded run (exit 1).
#include <cstdio>
#include <cstdlib>

#include "Runtime/Networking/Testing/NetworkTestWorld.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s <port> <target x>\n", argv[0]);
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const float target = float(std::atof(argv[2]));
    NetworkTestWorld world;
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
