#pragma once

#include <memory>
#include <vector>

#include "Runtime/Math/Rect.h"

class Texture2D;

// A node of the binary space partition that lays images out in an atlas.
class AtlasNode
{
public:
    AtlasNode(float x_, float y_, float width_, float height_) : x(x_), y(y_), width(width_), height(height_) {}

    // The leaf that receives a w x h image with `padding` pixels around it, or null when none fits.
    AtlasNode* Insert(float w, float h, float padding, bool alignTo4);

    float x, y, width, height;
    bool taken = false;
    std::unique_ptr<AtlasNode> children[2];
};

// What the layout knows of one distinct texture.
struct AtlasLayoutItem
{
    int width = 0, height = 0; // packing size: the data size, halved until it fits, reduced when needed
    float x = 0, y = 0;        // placed position in atlas pixels
    float nodeWidth = 0, nodeHeight = 0;
    Rectf rect;                // normalized atlas coordinates
};

// The layout of a set of images, before any pixel is copied.
struct AtlasLayout
{
    int width = 0, height = 0;
    bool compressed = false;   // false once any image was halved or reduced
    std::vector<int> order;    // placement order: largest packing area first
};

// Lays the items out (their width and height are the images' data sizes on entry). `compressed` asks for
// block-aligned placement and is switched off by any size change. False after 100 reduction rounds
// without a fit.
bool LayoutAtlas(std::vector<AtlasLayoutItem>& items, int maxSize, float padding, bool compressed, AtlasLayout& layout);

// Places the textures (nulls allowed, duplicates placed once) into one atlas texture and reports each
// one's rectangle in normalized atlas coordinates. With upload the atlas is finished and sent to the
// device (and gives up its pixels when makeNoLongerReadable). False when no layout fits or a compressed
// texture has no pixels to copy; the output rectangles are then left as they were.
bool PackTextures(Texture2D* atlas, int maxSize, int count, Texture2D* const* textures, Rectf* outRects, int padding,
                  bool upload, bool makeNoLongerReadable);
