#include "Foundation/Testing/Fuzz/FuzzTarget.h"

#include <vector>

#include "Game/Corlith/Maze/Doodle.h"
#include "Game/Corlith/Testing/SceneHost.h"

// A player's drawing inside a maze (PNG or JPEG bytes, as another player wrote them) read through the
// scene view's decoder on the player's engine: the header check, the engine's decoder and the copy
// into the drawing. A frame after each read lets destroyed textures go.

namespace
{
Corlith::Testing::SceneHost* s_host = nullptr;
}

void ZanthFuzzInitialize()
{
    if (s_host == nullptr)
        s_host = new Corlith::Testing::SceneHost();
}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    ZanthFuzzInitialize();
    Corlith::DoodleStrokes strokes;
    strokes.Start();
    strokes.Line(60, 30);
    const std::vector<uint8_t> drawing = strokes.texture->EncodeToPNG();
    seeds.Add("drawing", drawing.data(), drawing.size());
    const std::vector<uint8_t> small = Corlith::DoodleTexture(3, 5).EncodeToPNG();
    seeds.Add("small", small.data(), small.size());
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    Corlith::DoodleTexture picture(4, 4);
    picture.LoadImage(std::vector<uint8_t>(data, data + size));
    s_host->Frame();
    return 0;
}
