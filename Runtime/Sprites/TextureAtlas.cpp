/*
 * Packs several textures into one atlas and reports where each one landed as a rectangle in 0..1
 * coordinates. PackTextures drops nulls and duplicates, then PackTexturesIntoAtlas picks a format,
 * has LayoutAtlas place the sizes, initialises the atlas and copies either pixels or DXT blocks.
 * LayoutAtlas searches for an atlas size by inserting the items into a fresh AtlasNode tree for
 * each attempt. The layout has to be settled before the format, because any shrinking of an image
 * rules out the block copy.
 */
#include "Runtime/Sprites/TextureAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Pixels/ImageBlitter.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureCaps.h"
#include "Runtime/Pixels/TextureFormat.h"

namespace
{
const int kMaxReductions = 100;

// Values of 1 or less give 1, and 129 gives 256. The limit of 1 << 30 keeps the shift from
// overflowing an int.
int NextPowerOfTwoAtLeast(int value)
{
    int power = 1;
    while (power < value && power < (1 << 30))
        power <<= 1;
    return power;
}
} // namespace

// The returned leaf belongs to the tree and lives no longer than its root. A failed insert leaves
// the tree unchanged, since null is returned only before a leaf is split, and a leaf that has been
// split always takes the image.
AtlasNode* AtlasNode::Insert(float w, float h, float padding, bool alignTo4)
{
    // Walk down iteratively: a split leaf continues in its first child.
    AtlasNode* node = this;
    for (;;)
    {
        // Both children are created together, so testing the first is enough to tell a split node
        // from a leaf. The first subtree is searched by recursion, the second by going round the
        // loop.
        if (node->children[0])
        {
            if (AtlasNode* placed = node->children[0]->Insert(w, h, padding, alignTo4))
                return placed;
            node = node->children[1].get();
            continue;
        }
        // Padding is charged once per axis. The half pixel absorbs rounding in the float sizes.
        if (node->taken || w > node->width - padding + 0.5f || h > node->height - padding + 0.5f)
            return nullptr;
        float dw = node->width - w, dh = node->height - h;
        // A leaf with little slack is taken whole instead of being cut into slivers. With padding
        // 2, an image 64 wide accepts a leaf up to 68 wide, if the height is as close.
        if ((dw <= 2 * padding && dh <= 2 * padding) || (alignTo4 && dw < 4 && dh < 4))
        {
            node->taken = true;
            return node;
        }
        // The cut goes across the axis with more space left over, which keeps the larger remainder
        // in one piece. The first child then has only the padding as slack on that axis, so an
        // image is placed after two cuts at most.
        if (dw <= dh)
        {
            // Only the start of the second child is rounded, so a few pixels between the children
            // may stay unused: a height of 10 without padding gives a first child 10 high and a
            // second one starting at 12.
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

// Rewrites the item sizes when they have to shrink, so callers must copy with the sizes found here
// and not those of the textures. On failure the items may already be reduced, and of the layout
// only the order has been written. An empty list succeeds with a 1 x 1 layout.
bool LayoutAtlas(std::vector<AtlasLayoutItem>& items, int maxSize, float padding, bool compressed, AtlasLayout& layout)
{
    maxSize = std::max(maxSize, 8);
    for (AtlasLayoutItem& item : items)
    {
        item.width = std::max(item.width, 1);
        item.height = std::max(item.height, 1);
        // Each axis is halved on its own, so the aspect ratio can change: 4096 x 256 with a limit
        // of 1024 becomes 1024 x 256. A resized image can no longer be copied block by block.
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
    // Largest area first, so the small images fill the gaps left over. The 64-bit product avoids
    // overflow; images of equal area come in no particular order.
    std::sort(layout.order.begin(), layout.order.end(), [&items](int a, int b) {
        return int64_t(items[a].width) * items[a].height > int64_t(items[b].width) * items[b].height;
    });

    int64_t total = 0;
    for (const AtlasLayoutItem& item : items)
        total += int64_t(item.width) * item.height;
    // The search starts near the summed area, ignoring padding. Three images of 100 x 100 cover
    // 30000 pixels: the root of about 173 gives a width of 256, and 30000 / 256 = 117 gives a
    // height of 128.
    int width = std::min(NextPowerOfTwoAtLeast(int(std::sqrt(double(total)))), maxSize);
    int height = std::min(NextPowerOfTwoAtLeast(int(std::min<int64_t>(total / width, int64_t(1) << 30))), maxSize);

    int reductions = 0;
    for (;;)
    {
        // Each attempt starts from an empty tree, because the cuts of a failed one fit neither the
        // new atlas size nor the new item sizes. Placements written by a failed attempt are
        // overwritten.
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
        // Growing comes before shrinking: the shorter side doubles, or the height when both are
        // equal, and images lose size only once both sides are at the limit.
        if (width == maxSize && height == maxSize)
        {
            // Items with a side of 4 or less are never reduced, so the images may never fit. The
            // counter is what ends the loop then.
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
    // The rectangle covers the image without its padding. Its size is the far edge minus the near
    // edge, both already divided by the atlas size.
    for (AtlasLayoutItem& item : items)
        item.rect = Rectf(item.x / W, item.y / H, (float(item.width) + item.x) / W - item.x / W,
                          (float(item.height) + item.y) / H - item.y / H);
    layout.width = width;
    layout.height = height;
    layout.compressed = compressed;
    return true;
}

namespace
{
const uint32_t kAtlasKeepStorageFlag = 4;

// The atlas pixel copy of uncompressed textures, level by level, halving the placement each level.
void CopyUncompressed(Texture2D& atlas, const std::vector<Texture2D*>& textures, const std::vector<AtlasLayoutItem>& items,
                      const AtlasLayout& layout, int padding)
{
    Image scaled;
    const int atlasMips = atlas.GetDataMipCount();
    for (int index : layout.order)
    {
        const Texture2D& texture = *textures[index];
        const AtlasLayoutItem& item = items[index];
        int packW = item.width, packH = item.height;
        int x = int(item.x), y = int(item.y);
        // Slack in the leaf must not stretch the image: a leaf 68 wide with padding 2 leaves 66,
        // which is capped at the item width of 64.
        int w = std::min(std::max(int(item.nodeWidth) - padding, 1), packW);
        int h = std::min(std::max(int(item.nodeHeight) - padding, 1), packH);
        // A texture without mips fills level 0 only. PackTextures rebuilds the chain of an
        // uncompressed atlas when it uploads.
        int levels = std::min(texture.HasMipMaps() ? texture.GetDataMipCount() : 1, atlasMips);
        for (int level = 0; level < levels; ++level)
        {
            ImageReference atlasLevel;
            if (!atlas.GetImageReference(&atlasLevel, 0, level))
                break;
            ImageReference destination = atlasLevel.ClipImage(x, y, w, h);
            ImageReference source;
            // Without a direct view of the level's pixels, the texture is extracted into a
            // temporary RGBA32 image of the size wanted at this level.
            if (!texture.GetImageReference(&source, 0, level))
            {
                scaled.Reallocate(packW, packH, RGBA32);
                texture.ExtractImage(&scaled, 0, true);
                source = scaled;
            }
            // Images reduced by LayoutAtlas are scaled here: the source still has the texture's
            // own size while the destination has the reduced one.
            bool sameSize = destination.GetWidth() == source.GetWidth() && destination.GetHeight() == source.GetHeight();
            destination.BlitImage(source, sameSize ? kBlitModeCopy : kBlitModeBilinear);
            x /= 2;
            y /= 2;
            w /= 2;
            h /= 2;
            packW = std::max(packW / 2, 1);
            packH = std::max(packH / 2, 1);
        }
    }
}

// The atlas block copy of DXT textures into a DXT atlas (DXT1 blocks widened into a DXT5 atlas).
void CopyCompressed(Texture2D& atlas, const std::vector<Texture2D*>& textures, const std::vector<AtlasLayoutItem>& items,
                    const AtlasLayout& layout)
{
    const TextureFormat atlasFormat = atlas.GetTextureFormat();
    const int blockBytes = atlasFormat == DXT1 ? 8 : 16;
    const int atlasMips = atlas.GetDataMipCount();
    for (int index : layout.order)
    {
        const Texture2D& texture = *textures[index];
        const AtlasLayoutItem& item = items[index];
        int levels = std::min(texture.HasMipMaps() ? texture.GetDataMipCount() : 1, atlasMips);
        const uint8_t* source = texture.GetRawImageData();
        // These ends turn into the remaining byte counts given to CopyCompressedBlocks, which are
        // clamped to 0 once a pointer has moved past its end.
        const uint8_t* const sourceEnd =
            source + size_t(texture.GetCompleteImageSize()) * size_t(std::max(texture.GetImageCount(), 0));
        uint8_t* destination = atlas.GetRawImageData();
        const uint8_t* const atlasEnd =
            destination + size_t(atlas.GetCompleteImageSize()) * size_t(std::max(atlas.GetImageCount(), 0));
        int x = int(item.x), y = int(item.y), nodeW = int(item.nodeWidth), nodeH = int(item.nodeHeight);
        int texW = item.width, texH = item.height, atlasW = layout.width, atlasH = layout.height;
        for (int level = 0; level < levels; ++level)
        {
            // Blocks cover 4 x 4 pixels and are stored row by row. For x 64, y 64 in a DXT5 atlas
            // 128 wide, that is 128 * 16 / 4 + 16 = 528 blocks, or 8448 bytes.
            uint8_t* target = destination + (size_t(atlasW) * size_t(y / 4) / 4 + size_t(x / 4)) * size_t(blockBytes);
            if (texture.GetTextureFormat() == atlasFormat)
                CopyCompressedBlocks(atlasFormat, source, size_t(std::max<ptrdiff_t>(sourceEnd - source, 0)), texW,
                                     texH, target, size_t(std::max<ptrdiff_t>(atlasEnd - target, 0)), atlasW, atlasH,
                                     false);
            else if (texture.GetTextureFormat() == DXT1 && atlasFormat == DXT5)
                ExpandDXT1ToDXT5(source, texW, texH, target, atlasW);
            // Stops when the next level would start off the block grid or its node would be
            // smaller than a block. An image at x 12 gets level 0 only, since 6 is not a multiple
            // of 4; one at x 64 can go down to x 4.
            if ((x / 2) % 4 != 0 || (y / 2) % 4 != 0 || nodeW < 8 || nodeH < 8)
                break;
            // The two chains advance by different amounts, as a DXT1 source may feed a DXT5 atlas.
            // Stepping by the item size is valid because a layout that is still compressed has not
            // resized any image.
            source += CalculateImageSize(texW, texH, texture.GetTextureFormat());
            destination += CalculateImageSize(atlasW, atlasH, atlasFormat);
            x /= 2;
            y /= 2;
            nodeW /= 2;
            nodeH /= 2;
            // A DXT level takes up at least one whole block, so the sizes stop at 4.
            texW = std::max(texW / 2, 4);
            texH = std::max(texH / 2, 4);
            atlasW = std::max(atlasW / 2, 4);
            atlasH = std::max(atlasH / 2, 4);
        }
    }
}

bool PackTexturesIntoAtlas(Texture2D& atlas, int maxSize, const std::vector<Texture2D*>& textures, std::vector<Rectf>& rects,
                           int padding, uint32_t extraFlags)
{
    bool allDXT1 = true, allDXT = true, anyDXT5 = false, all16 = true, anyMips = false, allMips = true;
    std::vector<AtlasLayoutItem> items(textures.size());
    for (size_t i = 0; i < textures.size(); ++i)
    {
        const Texture2D& texture = *textures[i];
        TextureFormat format = texture.GetTextureFormat();
        allDXT1 = allDXT1 && format == DXT1;
        allDXT = allDXT && (format == DXT1 || format == DXT5);
        anyDXT5 = anyDXT5 || format == DXT5;
        all16 = all16 && (format == ARGB4444 || format == RGBA4444);
        anyMips = anyMips || texture.HasMipMaps();
        allMips = allMips && texture.HasMipMaps();
        items[i].width = texture.GetWidth();
        items[i].height = texture.GetHeight();
    }
    // Mode 1 is a DXT1 atlas, mode 2 a DXT5 atlas for DXT5 alone or mixed with DXT1, and mode 0
    // goes through pixels.
    int compressedMode = allDXT1 ? 1 : (allDXT && anyDXT5) ? 2 : 0;
    // Mips of a compressed atlas come only from the sources, so a texture without them would leave
    // its lower levels unfilled. A mixed set therefore takes the pixel path.
    if (anyMips != allMips)
        compressedMode = 0;

    // Block copies need every block's pixels up front: refuse before touching the atlas.
    if (compressedMode != 0)
    {
        // The loop runs to the end before giving up, so that every unreadable texture is named in
        // the log.
        bool missing = false;
        for (Texture2D* texture : textures)
            if (texture->GetRawImageData() == nullptr)
            {
                ZANTH_LOG_ERROR("Could not read texture data for texture '%s'. Make sure that Read/Write access is "
                                "enabled in the texture importer advanced settings\n",
                                texture->GetName());
                missing = true;
            }
        if (missing)
            return false;
    }

    AtlasLayout layout;
    if (!LayoutAtlas(items, maxSize, float(padding), compressedMode != 0, layout))
        return false;
    // The layout clears its flag when it had to shrink an image, and the format chosen below must
    // follow that.
    if (!layout.compressed)
        compressedMode = 0;

    const TextureCaps& caps = GetTextureCaps();
    // A 16-bit atlas needs all sources to be 16-bit and a device that supports one of the two
    // layouts; otherwise the atlas is ARGB32.
    TextureFormat format = compressedMode == 1 ? DXT1
                           : compressedMode == 2 ? DXT5
                           : all16 ? (caps.supportsARGB4444 ? ARGB4444 : caps.supportsRGBA4444 ? RGBA4444 : ARGB32)
                                   : ARGB32;
    uint32_t flags = (anyMips ? uint32_t(Texture2D::kMipMapFlag) : 0u) | extraFlags;
    if (!atlas.InitTexture(layout.width, layout.height, format, flags, 1))
        return false;
    // The copies write only the image areas, so padding and unused space would otherwise keep
    // whatever the storage held.
    if (uint8_t* data = atlas.GetRawImageData())
        std::memset(data, 0, size_t(atlas.GetCompleteImageSize()));

    if (compressedMode == 0)
        CopyUncompressed(atlas, textures, items, layout, padding);
    else
        CopyCompressed(atlas, textures, items, layout);

    // Rectangles follow the order of the input textures, not the placement order.
    rects.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        rects[i] = items[i].rect;
    return true;
}
} // namespace

// Both arrays must hold count entries. When packing fails, only the rectangles of null textures
// have been written.
bool PackTextures(Texture2D* atlas, int maxSize, int count, Texture2D* const* textures, Rectf* outRects, int padding,
                  bool upload, bool makeNoLongerReadable)
{
    if (atlas == nullptr)
        return false;
    maxSize = std::min(maxSize, GetTextureCaps().maxTextureSize);
    // A texture listed more than once is packed once and its entries share a rectangle: A, null,
    // B, A gives the indices 0, -1, 1, 0, where -1 marks an entry already answered with an empty
    // rectangle.
    std::vector<Texture2D*> distinct;
    std::vector<int> indexOf(size_t(std::max(count, 0)), -1);
    for (int i = 0; i < count; ++i)
    {
        if (textures[i] == nullptr)
        {
            outRects[i] = Rectf(0, 0, 0, 0);
            continue;
        }
        auto found = std::find(distinct.begin(), distinct.end(), textures[i]);
        indexOf[i] = int(found - distinct.begin());
        if (found == distinct.end())
            distinct.push_back(textures[i]);
    }
    // With nothing to pack the atlas is not initialised again, yet the upload below still runs and
    // the call succeeds.
    if (!distinct.empty())
    {
        std::vector<Rectf> rects;
        if (!PackTexturesIntoAtlas(*atlas, maxSize, distinct, rects, padding, upload ? 0u : kAtlasKeepStorageFlag))
            return false;
        for (int i = 0; i < count; ++i)
            if (indexOf[i] >= 0)
                outRects[i] = rects[size_t(indexOf[i])];
    }
    // The mips are rebuilt before readability is given up, and the texture is awakened last, with
    // its final state. Without upload none of this happens and makeNoLongerReadable has no effect.
    if (upload)
    {
        if (!IsCompressedTextureFormat(atlas->GetTextureFormat()))
            atlas->RebuildMipMap();
        if (makeNoLongerReadable)
            atlas->SetIsReadable(false);
        atlas->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    }
    return true;
}
