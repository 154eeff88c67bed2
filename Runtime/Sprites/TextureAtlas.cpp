#include "Runtime/Sprites/TextureAtlas.h"

#include <algorithm>
#include <cmath>

namespace
{
const int kMaxReductions = 100;

int NextPowerOfTwo(int value)
{
    int power = 1;
    while (power < value && power < (1 << 30))
        power <<= 1;
    return power;
}
} // namespace

AtlasNode* AtlasNode::Insert(float w, float h, float padding, bool alignTo4)
{
    // Walk down iteratively: a split leaf continues in its first child.
    AtlasNode* node = this;
    for (;;)
    {
        if (node->children[0])
        {
            if (AtlasNode* placed = node->children[0]->Insert(w, h, padding, alignTo4))
                return placed;
            node = node->children[1].get();
            continue;
        }
        if (node->taken || w > node->width - padding + 0.5f || h > node->height - padding + 0.5f)
            return nullptr;
        float dw = node->width - w, dh = node->height - h;
        if ((dw <= 2 * padding && dh <= 2 * padding) || (alignTo4 && dw < 4 && dh < 4))
        {
            node->taken = true;
            return node;
        }
        if (dw <= dh)
        {
            int k = int(h + padding);
            if (alignTo4)
                k = (k + 3) & ~3;
            node->children[0] = std::make_unique<AtlasNode>(node->x, node->y, node->width, h + padding);
            node->children[1] = std::make_unique<AtlasNode>(node->x, node->y + float(k), node->width, node->height - float(k));
        }
        else
        {
            int k = int(w + padding);
            if (alignTo4)
                k = (k + 3) & ~3;
            node->children[0] = std::make_unique<AtlasNode>(node->x, node->y, w + padding, node->height);
            node->children[1] = std::make_unique<AtlasNode>(node->x + float(k), node->y, node->width - float(k), node->height);
        }
        node = node->children[0].get();
    }
}

bool LayoutAtlas(std::vector<AtlasLayoutItem>& items, int maxSize, float padding, bool compressed, AtlasLayout& layout)
{
    maxSize = std::max(maxSize, 8);
    for (AtlasLayoutItem& item : items)
    {
        item.width = std::max(item.width, 1);
        item.height = std::max(item.height, 1);
        while (item.width > maxSize)
        {
            item.width /= 2;
            compressed = false;
        }
        while (item.height > maxSize)
        {
            item.height /= 2;
            compressed = false;
        }
    }

    layout.order.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        layout.order[i] = int(i);
    std::sort(layout.order.begin(), layout.order.end(), [&items](int a, int b) {
        return int64_t(items[a].width) * items[a].height > int64_t(items[b].width) * items[b].height;
    });

    int64_t total = 0;
    for (const AtlasLayoutItem& item : items)
        total += int64_t(item.width) * item.height;
    int width = std::min(NextPowerOfTwo(int(std::sqrt(double(total)))), maxSize);
    int height = std::min(NextPowerOfTwo(int(std::min<int64_t>(total / width, int64_t(1) << 30))), maxSize);

    int reductions = 0;
    for (;;)
    {
        AtlasNode root(0, 0, float(width), float(height));
        bool fits = true;
        for (int index : layout.order)
        {
            AtlasLayoutItem& item = items[index];
            AtlasNode* node = root.Insert(float(item.width), float(item.height), padding, compressed);
            if (node == nullptr)
            {
                fits = false;
                break;
            }
            item.x = node->x;
            item.y = node->y;
            item.nodeWidth = node->width;
            item.nodeHeight = node->height;
        }
        if (fits)
            break;
        if (width == maxSize && height == maxSize)
        {
            if (++reductions > kMaxReductions)
                return false;
            for (AtlasLayoutItem& item : items)
                if (item.width > 4 && item.height > 4)
                {
                    item.width = item.width * 3 / 4;
                    item.height = item.height * 3 / 4;
                }
            compressed = false;
        }
        // Sizes that are not powers of two can step past the limit: growth stops at it.
        else if (width == maxSize)
            height = std::min(height * 2, maxSize);
        else if (height == maxSize)
            width = std::min(width * 2, maxSize);
        else if (width < height)
            width = std::min(width * 2, maxSize);
        else
            height = std::min(height * 2, maxSize);
    }

    const float W = float(width), H = float(height);
    for (AtlasLayoutItem& item : items)
        item.rect = Rectf(item.x / W, item.y / H, (float(item.width) + item.x) / W - item.x / W,
                          (float(item.height) + item.y) / H - item.y / H);
    layout.width = width;
    layout.height = height;
    layout.compressed = compressed;
    return true;
}
