// The maze world in a scene on the host: drawn through sprite renderers in the depth order of the
// grid, stepped by its behaviour, drawings decoded by the engine, replays saved at the server.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Maze/Doodle.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Maze/MazeScene.h"
#include "Game/Corlith/Maze/MazeSerialization.h"
#include "Game/Corlith/Maze/Replay.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "ScriptApi/UI/RawImage.h"
#include "ScriptApi/UIApi.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Game/GlyphKit/GlyphText.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/Vectors.h"

namespace MazeSceneTests
{
namespace ZE = ZanthEngine;
using namespace Corlith;
using Corlith::Testing::SceneHost;

// Each visible part has a flat colour of its own, so one pixel tells which part was drawn there;
// "none" is transparent and keeps edges and corners out of the picture. The pillar has a shadow
// and the post has none. The sign's label settings (eight characters a line, y offset 1, blue) are
// the values its test expects back.
constexpr const char* kSceneCatalogue = R"({
  "themes": {"forest": {"items": {}, "path": {"floor": [["red"]], "edge": [["none"]], "bottomEdge": [["none"]], "topCorner": [["none"]],
                                  "bottomCorner": [["none"]], "wallEdge": [["none"]], "wallCorner": [["none"]],
                                  "leftFootsteps": ["step"], "rightFootsteps": ["step"]}}},
  "commonItems": {
    "pillar": {"initialState": "idle", "states": {"idle": {"shadow": "blue", "animations": {"idle": ["green"]}}}},
    "post": {"initialState": "idle", "states": {"idle": {"animations": {"idle": ["yellow"]}}}},
    "sign": {"initialState": "idle", "states": {"idle": {"animations": {"idle": ["none"]},
             "textLabel": {"index": 0, "maxLines": 2, "lineLength": 8, "scale": 0.5, "x": 0, "y": 1, "r": 0, "g": 0, "b": 1, "a": 1}}}}
  }
})";

// Puts the sprites on an AtlasStore prefab and registers it under the atlas path before loading it
// by its short name; LoadAtlas has to find the prefab already there. The two 200 pixel high
// sprites are twice the floor's height, which lets an item reach into the tile above.
void LoadMazeSprites(SceneHost& host)
{
    ZE::GameObject* root = Content::NewPrefabRoot("mazeTest");
    auto* store = root->AddComponent<AtlasStore>();
    const std::vector<ZE::Sprite*> sprites = {
        SceneHost::OneColourSprite("red", 100, 100, ZE::Color(1, 0, 0, 1)), SceneHost::OneColourSprite("green", 40, 200, ZE::Color(0, 1, 0, 1)),
        SceneHost::OneColourSprite("yellow", 40, 200, ZE::Color(1, 1, 0, 1)), SceneHost::OneColourSprite("blue", 80, 40, ZE::Color(0, 0, 1, 1)),
        SceneHost::OneColourSprite("none", 4, 4, ZE::Color(0, 0, 0, 0))};
    store->sprites = Script::NewArray<ZE::Sprite*>(int32_t(sprites.size()));
    for (std::size_t i = 0; i < sprites.size(); ++i)
        store->sprites->At<ZE::Sprite*>(int32_t(i)) = sprites[i];
    host.AddPrefab("Atlases/mazeTest", root);
    SpriteStore::LoadAtlas("mazeTest");
}

// The player gives sprite renderers the built-in sprite material; the host has no built-in
// resources file, so the test gives every sprite renderer of the scene that material itself.
void UseSpriteMaterial()
{
    SceneHost::UseSpriteMaterialOnEverySprite();
}

// Tiles are listed row by row from the bottom, three to a row: index 4 is (1, 1) with the pillar
// and index 7 is (1, 2) with the post, so the post stands directly behind the pillar.
DictPtr SceneMazeDictionary()
{
    return Data::Parse(R"({"title": "T", "mazeId": "m", "userId": "u", "theme": "forest", "width": 3, "height": 3,
      "tiles": [{}, {}, {}, {}, {"items": [{"type": "pillar", "id": 0}]}, {}, {}, {"items": [{"type": "post", "id": 1}]}, {}]})");
}

TEST(MazeScene, TilesItemsAndShadowsDrawInTheGridsDepthOrder)
{
    SceneHost host({.graphics = true});
    if (!host.HasGraphics())
        GTEST_SKIP() << "no headless OpenGL ES 3 context";
    host.LoadCatalogue(kSceneCatalogue);
    LoadMazeSprites(host);
    PlayerRecord::currentMaze = SceneMazeDictionary();
    std::unique_ptr<Maze> read = MazeSerialization::Deserialize(*PlayerRecord::currentMaze, false);
    ASSERT_TRUE(read);
    // Attach takes the ownership and leaves read empty, so the pointer for the later checks is
    // taken first.
    Maze* maze = read.get();
    MazeBehaviour::Attach(std::move(read));
    // The grid spans -0.5 .. 2.5 on both axes: 64 pixels for 3 units. The camera stands in front of
    // every depth the maze uses (all below -500).
    ZE::Camera* camera = host.MakeCamera(3, 1, 1, ZE::Color(0, 0, 0, 1));
    camera->get_transform()->set_position(ZE::Vector3(1, 1, -1000));
    host.Frames(3);
    // Must follow the frames and precede Render: only sprite renderers that already exist in the
    // scene receive the material.
    UseSpriteMaterial();
    EXPECT_GT(maze->mazeLifeTime, 0.0f) << "its behaviour steps it";
    // The upper bound catches a maze that is stepped more than once a frame.
    EXPECT_LE(maze->mazeLifeTime, 3 * host.FrameTime() + 1e-5f);
    host.Render();
    // Turns world units into pixels by shifting the grid's left or lower border from -0.5 to 0: y
    // 1.6 becomes 2.1 * 64 / 3 = 44.8, pixel 44.
    auto at = [&](float wx, float wy) { return host.ReadPixel(int((wx + 0.5f) * 64 / 3), int((wy + 0.5f) * 64 / 3)); };
    // Points are chosen where two sprites overlap or one just ends. At (1, 1.6) pillar and post
    // both cover the pixel; the pillar's depth is 1 + 3 - 9 - 500 = -505 against the post's -502,
    // nearer to the camera at -1000, so green wins. The shadow is 80 pixels wide under a 40 pixel
    // pillar, so at x 0.68 only the shadow covers the floor.
    struct Probe
    {
        const char* what;
        float x, y;
        int r, g, b;
    } probes[] = {
        {"a floor", 0.0f, 0.0f, 255, 0, 0},
        {"the lower pillar over the upper post", 1.0f, 1.6f, 0, 255, 0},
        {"the post above it", 1.0f, 2.3f, 255, 255, 0},
        {"the pillar's shadow beside it, over the floor", 0.68f, 1.0f, 0, 0, 255},
        {"the pillar over its own shadow", 1.0f, 0.9f, 0, 255, 0},
    };
    for (const Probe& p : probes)
    {
        const auto pixel = at(p.x, p.y);
        EXPECT_NEAR(pixel.r, p.r, 2) << p.what;
        EXPECT_NEAR(pixel.g, p.g, 2) << p.what;
        EXPECT_NEAR(pixel.b, p.b, 2) << p.what;
    }
    // The current maze is static and would otherwise carry over into the next test.
    PlayerRecord::currentMaze = nullptr;
}

TEST(MazeScene, AnItemsTextIsAThreeDimensionalLabelThatFollowsIt)
{
    SceneHost host;
    host.LoadCatalogue(kSceneCatalogue);
    PlayerRecord::currentMaze = Data::Parse(R"({"title": "T", "mazeId": "m", "userId": "u", "theme": "forest", "width": 2,
      "height": 1, "tiles": [{"items": [{"type": "sign", "id": 0, "texts": ["Mind the gap"]}]}, {}]})");
    std::unique_ptr<Maze> read = MazeSerialization::Deserialize(*PlayerRecord::currentMaze, false);
    ASSERT_TRUE(read);
    // Stays valid after the move below, since moving the unique_ptr hands over the maze without
    // relocating it or its items.
    Item& sign = *read->items[0];
    MazeBehaviour::Attach(std::move(read));
    host.Frames(3);
    ZE::GameObject* label = SceneHost::Find("TextLabel(Clone)");
    ASSERT_NE(label, nullptr);
    auto* text = label->GetComponent<GlyphKit::GlyphText>();
    ASSERT_NE(text, nullptr);
    // "Mind the" is exactly the eight characters a line may hold, so "gap" wraps to the second
    // line. Every line ends in a line break, the last one too.
    EXPECT_EQ(Script::ToUTF8(text->get_text()), "Mind the\ngap\n");
    EXPECT_FLOAT_EQ(text->get_color().b, 1.0f);
    EXPECT_GE(text->get_color().a, 1.0f) << "faded in over two frames";
    const ZE::Vector3 at = label->get_transform()->get_position();
    EXPECT_FLOAT_EQ(at.y, sign.Root().position.y + 1);
    // Smaller z is nearer to the camera, so the label lies two units in front of its sign.
    EXPECT_FLOAT_EQ(at.z, sign.Root().position.z - 2);
    PlayerRecord::currentMaze = nullptr;
}

TEST(MazeScene, DrawingsRoundTripThroughTheEnginesDecoder)
{
    SceneHost host;
    DoodleStrokes strokes;
    strokes.Start();
    // The stroke starts away from the middle, so a decoder that flipped the rows would give
    // different pixels.
    strokes.currentX = 10;
    strokes.currentY = 80;
    strokes.Line(70, 20);
    DoodleTexture decoded(4, 4);
    ASSERT_TRUE(decoded.LoadImage(strokes.texture->EncodeToPNG()));
    // The target began as 4 x 4, so loading has to resize it to the picture's own size.
    ASSERT_EQ(decoded.width(), 100);
    ASSERT_EQ(decoded.height(), 100);
    EXPECT_EQ(decoded.Pixels() == strokes.texture->Pixels(), true) << "row order and channels kept";
    // a picture above the limit is refused (JPEG or PNG alike)
    EXPECT_FALSE(decoded.LoadImage(DoodleTexture(120, 8).EncodeToPNG()));
}

int LiveTextureCount()
{
    // With nullptr in place of a result list, only the number of textures found is used.
    return Object::FindObjectsOfType(ClassID(Texture2D), nullptr, false);
}

// A file that cannot be opened yields an empty vector rather than an error, so callers have to
// check the size.
std::vector<uint8_t> DrawingInput(const char* name)
{
    std::ifstream in(std::string(ZANTH_CORLITH_FUZZ_INPUTS) + "/corlith_maze_drawing/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(MazeScene, DrawingsBeyondTheLimitAreRefusedBeforeDecodingAndLeaveNoTexture)
{
    SceneHost host;
    host.Frame();
    // Both counts are taken right after a frame, so they compare the same moment of the host's
    // cycle.
    const int before = LiveTextureCount();
    DoodleTexture decoded(4, 4);
    // JPEG frame headers claiming 10000 x 10000 and 1000 x 1000: refused from the header, undecoded.
    for (const char* name : {"claims-10000x10000.jpg", "claims-1000x1000.jpg"})
    {
        const std::vector<uint8_t> jpeg = DrawingInput(name);
        // Without this check a missing input would be refused for being empty, and the test would
        // pass without trying the header.
        ASSERT_GT(jpeg.size(), 100u) << name;
        uint32_t w = 0, h = 0;
        EXPECT_EQ(MazeLimits::DrawingHeaderSize(jpeg.data(), jpeg.size(), w, h), MazeLimits::DrawingFormat::kJpeg);
        EXPECT_GE(w, 1000u);
        EXPECT_FALSE(decoded.LoadImage(jpeg)) << name;
    }
    // A refused picture leaves the target as it was, still 4 wide.
    EXPECT_EQ(decoded.width(), 4);
    // The view's decoder itself, past the header check: a picture too large after decoding and bytes
    // that fail to decode both leave no texture behind.
    EXPECT_FALSE(GetSceneMazeView().DecodeImage(DoodleTexture(120, 8).EncodeToPNG(), decoded));
    std::vector<uint8_t> broken = DoodleTexture(8, 8).EncodeToPNG();
    // A PNG's signature and header chunk take 8 + 25 = 33 bytes, so 40 bytes still state a size of
    // 8 x 8 but have lost the pixel data; the failure comes from decoding, not from the size.
    broken.resize(40);
    EXPECT_FALSE(GetSceneMazeView().DecodeImage(broken, decoded));
    host.Frame();
    EXPECT_EQ(LiveTextureCount(), before);
}

TEST(MazeScene, TheDrawingDialogsCanvasPaintsStrokesIntoItsTexture)
{
    SceneHost host;
    ZE::GameObject* surface = host.NewGameObject("DoodleArea");
    surface->AddComponent<ZE::RectTransform>();
    auto* image = surface->AddComponent<ZE::UI::RawImage>();
    image->get_rectTransform()->set_sizeDelta(ZE::Vector2(200, 200));
    auto* canvas = host.AddBehaviour<DoodleCanvas>(surface);
    // Image and size are set before the first frame, because Start makes the texture in that
    // frame.
    canvas->image = image;
    canvas->width = 100;
    canvas->height = 100;
    host.Frame(); // Start makes the texture
    ZE::Texture2D* texture = canvas->Texture();
    ASSERT_NE(texture, nullptr);
    EXPECT_FLOAT_EQ(texture->GetPixel(50, 50).a, 0.0f);
    // Two screen pixels a texture pixel, the rectangle centred on the origin.
    canvas->CallTouchDown(ZE::Vector2(0, 0));
    // Screen offsets are halved and counted from the texture's centre: 50 + 20 / 2 = 60 and 50 -
    // 40 / 2 = 30.
    canvas->CallDrag(ZE::Vector2(20, -40), ZE::Vector2(20, -40));
    EXPECT_EQ(canvas->currentX, 60);
    EXPECT_EQ(canvas->currentY, 30);
    // The start, the middle and the end of the stroke: ink at (55, 40) shows that the drag fills
    // in the pixels between its two points.
    for (auto [x, y] : {std::pair{50, 50}, {55, 40}, {60, 30}})
    {
        const ZE::Color ink = texture->GetPixel(x, y);
        EXPECT_NEAR(ink.r, 83 / 255.0f, 0.01f) << x << "," << y;
        EXPECT_NEAR(ink.a, 0.9f, 0.01f) << x << "," << y;
    }
    EXPECT_FLOAT_EQ(texture->GetPixel(80, 80).a, 0.0f);
}

TEST(MazeScene, AFinishedAttemptIsSavedAtTheServerWithItsFirstFailure)
{
    SceneHost host({.backend = true});
    auto maze = std::make_unique<Maze>();
    // These are static too. An earlier failure of maze-9 left in the list would keep this one from
    // being the first.
    PlayerRecord::failedMazes.clear();
    PlayerRecord::currentReplayId.clear();
    ReplayRecorder recorder;
    recorder.mazeId = "maze-9";
    recorder.userId = host.UserId();
    recorder.BeginRecording();
    recorder.EndRecording(0);
    // The save finishes some frames after EndRecording, so the server's events are read only once
    // the recorder reports its end.
    ASSERT_TRUE(host.FramesUntil([&] { return recorder.ended; }));
    const auto saved = host.Events("SaveReplay");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].Number("firstFailure"), 1.0);
    EXPECT_TRUE(saved[0].Has("replay"));
    // Matches the raw text, so it relies on JSON written without spaces around the colon.
    EXPECT_NE(saved[0].json.find("\"mazeId\":\"maze-9\""), std::string::npos);
    EXPECT_EQ(PlayerRecord::currentReplayId.size(), 36u);
    EXPECT_EQ(PlayerRecord::failedMazes, std::vector<std::string>{"maze-9"});
    PlayerRecord::failedMazes.clear();
}
} // namespace MazeSceneTests
