/*
 * Turns sprite names into pixels and then into engine textures and sprites. A name is matched
 * against word tables to choose a shape and a colour, a per-pixel painter fills the texture, and a
 * digit after a skin mark selects a recolouring of the skin tones. AddGamePictures drives this: it
 * draws the pictures of an atlas, packs them, converts the atlas to RGBA32, extrudes the edges,
 * cuts sprites and lists them in the atlas prefab's store; singles then get a texture each. That
 * order matters, because edge extrusion needs both the packed rectangles and four-byte texels.
 */
#include "Tools/DataBuilder/GamePictures.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "Game/Backend/GSValue.h"
#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Screens/SpriteProcessor.h"
#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Strings/StringUtility.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/TextureAtlas.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextureApi.h"
#include "Tools/DataBuilder/DataFile.h"
#include "Tools/DataBuilder/GameLevels.h"

// ---- the pictures ----
namespace
{
// Channels run from 0 to 1 with alpha kept apart from the colour; they become bytes only in Byte.
struct RGBA
{
    float r, g, b, a;
};

// The 32-bit FNV-1a hash: xor the byte in first, then multiply, with unsigned wrap-around.
// Changing it would change the colour of every picture that has no named colour. The cast to an
// unsigned byte keeps non-ASCII characters from being sign-extended where char is signed.
std::uint32_t NameHash(std::string_view name)
{
    std::uint32_t hash = 2166136261u;
    for (char c : name)
        hash = (hash ^ std::uint8_t(c)) * 16777619u;
    return hash;
}

// Matches the word anywhere in the name, not only at its start, so the order of the tables that
// use it decides between overlapping words. Both sides must already be lower case.
bool Has(const std::string& lower, const char* word) { return lower.find(word) != std::string::npos; }

// The last digit of the name (a frame or skin number), or -1.
int TrailingDigit(const std::string& name)
{
    // Looks at one character only, so "Bat12" gives 2. The cast is needed because isdigit is
    // undefined for negative char values.
    return !name.empty() && std::isdigit((unsigned char)name.back()) ? name.back() - '0' : -1;
}

// The name without its frame number and "Thumb": a frame and its thumbnail share their colour.
std::string Stem(const std::string& name)
{
    // Erases from "Thumb" to the end, then strips all digits at the end: "Bat3" and "BatThumb2"
    // both give "Bat". The search is case-sensitive, so it needs the original name and not the
    // lower-cased one.
    std::string stem = name;
    if (size_t at = stem.find("Thumb"); at != std::string::npos)
        stem.erase(at);
    while (!stem.empty() && std::isdigit((unsigned char)stem.back()))
        stem.pop_back();
    return stem;
}

// Takes a hue from the hash and converts it to RGB by sixths of the colour circle. For a remainder
// of 90, hue is 1.5 and x is 0.5, so case 1 gives (0.5, 1, 0) and the result is (0.575, 0.9,
// 0.25).
RGBA HashedColour(const std::string& stem)
{
    const std::uint32_t h = NameHash(stem);
    // Bright, saturated: one channel high, one low, one between.
    const float hue = float(h % 360u) / 60.0f;
    // The in-between channel: it climbs from 0 to 1 over one sixth of the circle and falls back
    // over the next, so neighbouring cases meet without a jump.
    const float x = 1.0f - std::fabs(std::fmod(hue, 2.0f) - 1.0f);
    RGBA c{0, 0, 0, 1};
    switch (int(hue))
    {
    case 0: c = {1, x, 0, 1}; break;
    case 1: c = {x, 1, 0, 1}; break;
    case 2: c = {0, 1, x, 1}; break;
    case 3: c = {0, x, 1, 1}; break;
    case 4: c = {x, 0, 1, 1}; break;
    default: c = {1, 0, x, 1}; break;
    }
    // Squeezes the channels into 0.25 to 0.9, which leaves room for Shade to darken and Mix to
    // lighten visibly whatever the hue.
    return {0.25f + 0.65f * c.r, 0.25f + 0.65f * c.g, 0.25f + 0.65f * c.b, 1};
}

// A named colour for the kinds of thing the game shows, else one hashed from the name.
RGBA ColourOf(const std::string& lower, const std::string& stem)
{
    // The first matching word wins, so a longer word must stand before a shorter one it contains:
    // "meadowfloor" comes before "meadow", or a meadow's floor would take the sky-like blue of the
    // latter.
    const struct
    {
        const char* word;
        RGBA colour;
    } kColours[] = {// the ground the mazes' paths show: a meadow's grass, a cave's dusty rock
                    {"meadowfloor", {0.42f, 0.68f, 0.3f, 1}}, {"cavefloor", {0.38f, 0.34f, 0.32f, 1}},
                    {"coin", {0.98f, 0.82f, 0.18f, 1}},  {"money", {0.98f, 0.82f, 0.18f, 1}}, {"sparkle", {1.0f, 1.0f, 0.85f, 1}},
                    {"fragment", {1.0f, 0.85f, 0.3f, 1}}, {"bubble", {1, 1, 1, 1}},  {"crown", {1.0f, 0.8f, 0.1f, 1}},  {"star", {1.0f, 0.92f, 0.3f, 1}},
                    {"gem", {0.3f, 0.85f, 0.95f, 1}},    {"crystal", {0.6f, 0.5f, 1.0f, 1}}, {"grass", {0.35f, 0.7f, 0.3f, 1}},
                    {"stone", {0.55f, 0.55f, 0.6f, 1}},  {"rock", {0.4f, 0.38f, 0.42f, 1}},   {"wall", {0.62f, 0.45f, 0.3f, 1}},
                    {"dirt", {0.45f, 0.3f, 0.18f, 1}},   {"pebble", {0.5f, 0.5f, 0.5f, 1}},   {"leaf", {0.4f, 0.75f, 0.25f, 1}},
                    {"dust", {0.85f, 0.8f, 0.7f, 1}},    {"crate", {0.7f, 0.5f, 0.25f, 1}},   {"door", {0.55f, 0.35f, 0.2f, 1}},
                    {"bomb", {0.15f, 0.15f, 0.18f, 1}},  {"finish", {0.9f, 0.2f, 0.2f, 1}},   {"start", {0.3f, 0.85f, 0.4f, 1}},
                    {"teleporter", {0.7f, 0.3f, 0.9f, 1}}, {"shadow", {0, 0, 0, 0.4f}},        {"step", {0.2f, 0.15f, 0.1f, 0.5f}},
                    {"lockicon", {0.95f, 0.95f, 0.95f, 1}}, {"meadow", {0.55f, 0.8f, 0.95f, 1}}, {"cave", {0.2f, 0.18f, 0.25f, 1}}};
    for (const auto& entry : kColours)
        if (Has(lower, entry.word))
            return entry.colour;
    // Hashes the stem rather than the full name, so that the frames of one animation do not change
    // colour.
    return HashedColour(stem);
}

// A new shape needs a case in PaintAt, which otherwise leaves the picture clear, and a row in
// ShapeOf's table to be chosen. Gradient, Head and Body also steer size, colour and frame in
// DrawPicture.
enum class Shape
{
    Tile,
    Brick,
    Strip,
    Disc,
    Pile,
    Box,
    Diamond,
    Star,
    Crown,
    Door,
    Flag,
    Ring,
    Bomb,
    Lever,
    Ellipse,
    Blob,
    Wing,
    Creature,
    Head,
    Body,
    Gradient,
    Frame,
    Badge,
    Lock,
    OpenLock,
};

Shape ShapeOf(const std::string& lower)
{
    // Order decides here too. "unlockicon" contains "lockicon", "start" contains "star", and
    // "coinchest" and "coinpile" contain "coin", so the longer words come first. "floor" stands
    // last, so a more specific word in the same name takes precedence.
    const struct
    {
        const char* word;
        Shape shape;
    } kShapes[] = {{"unlockicon", Shape::OpenLock},  {"lockicon", Shape::Lock},      {"sharebackground", Shape::Gradient}, {"background", Shape::Gradient}, {"shareframe", Shape::Frame},
                   {"headpart", Shape::Head},    {"headthumb", Shape::Head},     {"head", Shape::Head},
                   {"bodypart", Shape::Body},    {"bodythumb", Shape::Body},     {"body", Shape::Body},
                   {"shadow", Shape::Ellipse},   {"step", Shape::Ellipse},       {"edge", Shape::Strip},
                   {"corner", Shape::Strip},     {"bottom", Shape::Strip},       {"wall", Shape::Brick},
                   {"rock", Shape::Brick},       {"grass", Shape::Tile},         {"stone", Shape::Tile},
                   {"start", Shape::Ring},       {"coinchest", Shape::Box},    {"crate", Shape::Box},          {"coinpile", Shape::Pile},
                   {"coin", Shape::Disc},        {"crystal", Shape::Diamond},    {"gem", Shape::Diamond},
                   {"star", Shape::Star},        {"crown", Shape::Crown},        {"prize", Shape::Star},
                   {"door", Shape::Door},        {"finish", Shape::Flag},        {"teleporter", Shape::Ring},  {"bomb", Shape::Bomb},          {"lever", Shape::Lever},
                   {"dirt", Shape::Blob},        {"pebble", Shape::Blob},        {"dust", Shape::Blob},
                   {"leaf", Shape::Wing},        {"butterfly", Shape::Wing},     {"bat", Shape::Wing},
                   {"thumb", Shape::Badge},      {"money", Shape::Disc},         {"sparkle", Shape::Star},
                   {"fragment", Shape::Diamond}, {"bubble", Shape::Ellipse},     {"floor", Shape::Tile}};
    for (const auto& entry : kShapes)
        if (Has(lower, entry.word))
            return entry.shape;
    // A name that matches no word is drawn as a round body with eyes, so a new name still gets a
    // visible picture.
    return Shape::Creature;
}

// Linear blend, alpha included: t = 0 gives a, t = 1 gives b.
RGBA Mix(RGBA a, RGBA b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t}; }
// Scales brightness and leaves alpha alone, so a half-transparent colour stays just as
// transparent. The cap matters only for factors above 1.
RGBA Shade(RGBA c, float f) { return {std::min(1.0f, c.r * f), std::min(1.0f, c.g * f), std::min(1.0f, c.b * f), c.a}; }
constexpr RGBA kClear{0, 0, 0, 0};
constexpr RGBA kInk{0.1f, 0.08f, 0.12f, 1};
constexpr RGBA kWhite{1, 1, 1, 1};

// The first skin's tones, which the skin tool finds and replaces.
RGBA SkinTone(int index)
{
    // Written as n / 255 so that Byte gives back exactly these values, for example 239, 147, 101;
    // painting a face or hand in a blended or shaded tone would leave the recolouring nothing to
    // find. The index must be 0, 1 or 2, as it is not checked.
    static const RGBA kTones[3] = {{239 / 255.0f, 147 / 255.0f, 101 / 255.0f, 1},
                                   {250 / 255.0f, 177 / 255.0f, 143 / 255.0f, 1},
                                   {190 / 255.0f, 124 / 255.0f, 93 / 255.0f, 1}};
    return kTones[index];
}

float Length(float x, float y) { return std::sqrt(x * x + y * y); }

// The picture at (u, v) in [0, 1]², v upwards; `frame` shifts animation frames a little.
// One table: a case for each shape of the game's pictures.
RGBA PaintAt(Shape shape, RGBA colour, int frame, float u, float v)
{
    // Frames 1 and 2 raise the centre by 0.04 and 0.08, and frame 3 is back at 0. Only tests that
    // use cy, r or bob move with it; those written directly in v stay put.
    const float bob = frame > 0 ? 0.04f * float(frame % 3) : 0.0f;
    const float cx = u - 0.5f, cy = v - 0.5f - bob;
    const float r = Length(cx, cy);
    const bool rim = u < 0.06f || v < 0.06f || u > 0.94f || v > 0.94f;
    switch (shape)
    {
    case Shape::Tile:
    {
        // A floor tile with a few darker tufts.
        const bool tuft = (int(u * 8) * 7 + int(v * 8) * 3 + frame) % 5 == 0;
        // The picture is split into 8 x 8 cells, and a cell is dark when its sum divides by 5. In
        // frame 0, column 1 of row 1 gives 7 + 3 = 10 and is a tuft; another frame number moves
        // the pattern.
        return tuft ? Shade(colour, 0.8f) : colour;
    }
    case Shape::Brick:
    {
        const int row = int(v * 4);
        // Offset is in brick lengths, and a brick is half the picture wide. Odd rows therefore
        // have their upright joints at u = 0.375 and 0.875 instead of 0 and 0.5.
        const float offset = row % 2 ? 0.25f : 0.0f;
        const bool mortar = std::fmod(v * 4, 1.0f) < 0.12f || std::fmod(u * 2 + offset, 1.0f) < 0.06f;
        return mortar ? Shade(colour, 0.6f) : colour;
    }
    case Shape::Strip:
        return v < 0.25f ? Shade(colour, 0.7f) : kClear;
    case Shape::Disc:
        if (r > 0.36f)
            return kClear;
        return r > 0.3f ? Shade(colour, 0.75f) : (r < 0.12f && cx < 0 ? Mix(colour, kWhite, 0.5f) : colour);
    case Shape::Pile:
        // The first disc that covers the point wins, so the two lower coins, listed first, lie in
        // front of the upper one where they overlap.
        for (const auto& [x, y] : {std::pair{0.35f, 0.35f}, std::pair{0.65f, 0.35f}, std::pair{0.5f, 0.6f}})
        {
            const float d = Length(u - x, v - y - bob);
            if (d < 0.2f)
                return d > 0.16f ? Shade(colour, 0.75f) : colour;
        }
        return kClear;
    case Shape::Box:
        if (std::fabs(cx) > 0.38f || std::fabs(cy) > 0.32f)
            return kClear;
        return (std::fabs(cx) > 0.32f || std::fabs(cy) > 0.26f || std::fabs(cy) < 0.03f) ? Shade(colour, 0.6f) : colour;
    case Shape::Diamond:
        // The sum of the two distances has square outlines standing on a corner, which gives the
        // diamond; the part towards the upper right is lightened.
        return std::fabs(cx) + std::fabs(cy) > 0.4f ? kClear : (cx + cy > 0.1f ? Mix(colour, kWhite, 0.35f) : colour);
    case Shape::Star:
    {
        const float angle = std::atan2(cy, cx);
        // The cosine of 2.5 times the angle, taken without its sign, peaks every 72 degrees and so
        // makes five points. The radius is 0.4 at a peak, such as angle 0, and 0.22 halfway
        // between two, at 36 degrees.
        const float reach = 0.22f + 0.18f * std::pow(std::fabs(std::cos(2.5f * angle)), 3.0f);
        return r > reach ? kClear : colour;
    }
    case Shape::Crown:
    {
        if (v < 0.25f || v > 0.78f || u < 0.15f || u > 0.85f)
            return kClear;
        // Points stand at u = 1/3 and 2/3, where the height reaches 0.78. At u = 0.5 tooth is 0.5
        // and the height would be 0.33, so the solid band below 0.48 takes over there.
        const float tooth = std::fabs(std::fmod(u * 3.0f + 0.5f, 1.0f) - 0.5f); // 0 at the points
        return v < 0.48f || v < 0.78f - tooth * 0.9f ? colour : kClear;
    }
    case Shape::Door:
        if (std::fabs(cx) > 0.3f || v < 0.05f || v > 0.9f)
            return kClear;
        return Length(cx - 0.18f, cy) < 0.04f ? kInk : (std::fabs(cx) > 0.25f ? Shade(colour, 0.7f) : colour);
    case Shape::Flag:
        if (u > 0.2f && u < 0.26f && v > 0.1f && v < 0.9f)
            return kInk;
        return u >= 0.26f && u < 0.8f && v > 0.55f && v < 0.9f ? ((int(u * 8) + int(v * 8)) % 2 ? colour : kWhite) : kClear;
    case Shape::Ring:
        // The space between radius 0.12 and 0.26 stays clear, which parts the light core from the
        // ring.
        return r < 0.4f && r > 0.26f ? colour : (r < 0.12f ? Mix(colour, kWhite, 0.6f) : kClear);
    case Shape::Bomb:
        if (r < 0.3f)
            return Length(cx + 0.1f, cy - 0.1f) < 0.06f ? Mix(colour, kWhite, 0.5f) : colour;
        return (std::fabs(u - 0.7f - (v - 0.75f) * 0.5f) < 0.04f && v > 0.72f && v < 0.9f) ? RGBA{1, 0.6f, 0.1f, 1} : kClear;
    case Shape::Lever:
        if (v < 0.2f && std::fabs(cx) < 0.3f)
            return Shade(colour, 0.6f);
        // Frame 1 leans the stick left, any other frame right. The knob must sit at the stick's
        // end: at v = 0.8 the slope gives 0.6 x 0.5 = 0.3, the same shift the knob uses.
        return std::fabs((u - 0.5f) - (v - 0.2f) * (frame == 1 ? -0.5f : 0.5f)) < 0.05f && v < 0.8f ? colour
               : (Length(u - 0.5f - (frame == 1 ? -0.3f : 0.3f), v - 0.8f) < 0.08f ? RGBA{0.9f, 0.2f, 0.2f, 1} : kClear);
    case Shape::Ellipse:
        // Doubling cy halves the height: the ellipse reaches 0.35 to either side but only 0.175 up
        // and down.
        return Length(cx, cy * 2.0f) < 0.35f ? colour : kClear;
    case Shape::Blob:
        // The sine adds five bumps round the outline, so the radius swings between 0.19 and 0.25.
        return Length(cx, cy * 1.3f) < 0.22f + 0.03f * std::sin(std::atan2(cy, cx) * 5.0f) ? colour : kClear;
    case Shape::Wing:
    {
        // A smaller factor makes the wings taller: half-height 0.18 on odd frames and 0.12 on even
        // ones, so alternating frames flap.
        const float spread = frame % 2 ? 0.5f : 0.75f;
        return (Length(std::fabs(cx) - 0.2f, cy * spread * 2) < 0.18f || (std::fabs(cx) < 0.05f && std::fabs(cy) < 0.2f))
                   ? colour
                   : kClear;
    }
    case Shape::Creature:
    {
        // A round body with two eyes.
        if (r > 0.38f)
            return kClear;
        for (float ex : {-0.12f, 0.12f})
        {
            const float e = Length(cx - ex, cy - 0.08f);
            if (e < 0.08f)
                return e < 0.04f ? kInk : kWhite;
        }
        return r > 0.33f ? Shade(colour, 0.7f) : colour;
    }
    case Shape::Head:
    {
        // Hair or a hood in the character's colour over a face of the skin tones.
        if (Length(cx, cy) > 0.4f)
            return kClear;
        // Tested before the face, so the hood covers everything above this height and the skin
        // tones appear only below it.
        if (cy > 0.15f)
            return colour;
        for (float ex : {-0.13f, 0.13f})
            if (Length(cx - ex, cy) < 0.05f)
                return kInk;
        if (Length(cx, cy + 0.18f) < 0.06f)
            return SkinTone(2);
        // Shade on the left and light on the right, so that a face carries all three tones.
        return cx < -0.2f ? SkinTone(2) : (cx > 0.15f && cy > -0.1f ? SkinTone(1) : SkinTone(0));
    }
    case Shape::Body:
    {
        // A tunic in the character's colour, hands of the skin tones, and legs that walk with the frame.
        const float step = frame > 0 ? 0.06f * float(frame % 3 - 1) : 0.0f;
        // The legs swing in opposite directions. Frame 1 stands with them at 0.38 and 0.62, frame
        // 2 draws them together to 0.44 and 0.56, and frame 3 spreads them to 0.32 and 0.68.
        if (v < 0.3f && (std::fabs(u - 0.38f - step) < 0.07f || std::fabs(u - 0.62f + step) < 0.07f) && v > 0.05f)
            return kInk;
        if (v >= 0.3f && v < 0.8f && std::fabs(cx) < 0.22f)
            return std::fabs(cx) < 0.03f ? Shade(colour, 0.7f) : colour;
        if (v >= 0.4f && v < 0.55f && std::fabs(cx) >= 0.22f && std::fabs(cx) < 0.34f)
            return std::fabs(cx) < 0.3f ? SkinTone(0) : SkinTone(2);
        return kClear;
    }
    case Shape::Gradient:
    {
        const RGBA top = Mix(colour, kWhite, 0.3f), bottom = Shade(colour, 0.6f);
        RGBA c = Mix(bottom, top, v);
        // Soft hills along the bottom.
        if (v < 0.25f + 0.06f * std::sin(u * 9.0f))
            c = Shade(c, 0.8f);
        return c;
    }
    case Shape::Frame:
        return (u < 0.08f || v < 0.08f || u > 0.92f || v > 0.92f) ? RGBA{0.95f, 0.8f, 0.3f, 1} : kClear;
    case Shape::Lock:
    case Shape::OpenLock:
    {
        // A padlock: a body below, a shackle above; the open one's shackle stands raised.
        if (u > 0.22f && u < 0.78f && v > 0.1f && v < 0.52f)
            return (std::fabs(u - 0.5f) < 0.05f && v > 0.22f && v < 0.38f) ? Shade(colour, 0.4f) : colour;
        // Raises the whole shackle of the open lock; the body has already been returned above and
        // does not move.
        const float lift = shape == Shape::OpenLock ? 0.14f : 0.0f;
        const float sx = u - 0.5f, sy = v - 0.55f - lift;
        const RGBA steel = Shade(colour, 0.75f);
        if (sy >= 0.0f)
        {
            const float ring = Length(sx, sy);
            return ring > 0.14f && ring < 0.22f ? steel : kClear;
        }
        // the legs reach down into the body; the open shackle's left leg stops short of it
        const bool onLeg = std::fabs(sx) > 0.14f && std::fabs(sx) < 0.22f;
        // Closed legs end at 0.5, just inside the body, whose top is at 0.52, so no gap shows. The
        // open lock's left leg ends at 0.55 + 0.14 - 0.1 = 0.59, which leaves a visible gap, while
        // its right leg still reaches the body.
        const float legEnd = shape == Shape::OpenLock && sx < 0.0f ? 0.55f + lift - 0.1f : 0.5f;
        return onLeg && v > legEnd ? steel : kClear;
    }
    case Shape::Badge:
        if (rim)
            return Shade(colour, 0.6f);
        return r < 0.25f ? Mix(colour, kWhite, 0.4f) : colour;
    }
    return kClear;
}

// Clamps first, because converting an out-of-range float to a byte is undefined, then rounds to
// nearest by adding one half: 0.5 becomes 128.
std::uint8_t Byte(float v) { return std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// The picture of the name: 64 x 64 (a background 256 x 256), RGBA32, readable.
Texture2D* DrawPicture(MadeObjects& made, const std::string& name, int& pixelsPerUnit)
{
    // The lower-cased copy serves the word tables; the stem, the colour key and the sprite's name
    // need the original spelling.
    std::string lower = name;
    for (char& c : lower)
        c = char(std::tolower((unsigned char)c));
    const Shape shape = ShapeOf(lower);
    const std::string stem = Stem(name);
    // A character's pictures take its colour from its prefix alone, so head and body match.
    std::string colourKey = stem;
    // "KnightHeadPart1" and "KnightBodyThumb2" both give "Knight". A look without one of these
    // marks keeps its stem as the key.
    for (const char* part : {"HeadPart", "BodyPart", "HeadThumb", "BodyThumb"})
        if (size_t at = name.find(part); at != std::string::npos)
            colourKey = name.substr(0, at);
    // Looks skip the table of named colours, so a word such as "rock" inside a character's name
    // does not decide its colour.
    const RGBA colour = (shape == Shape::Head || shape == Shape::Body) ? HashedColour(colourKey) : ColourOf(lower, stem);
    // Frame numbers move the picture; a look's trailing number is its skin.
    const bool look = shape == Shape::Head || shape == Shape::Body;
    // A name without a digit gives -1, which becomes frame 0. A look takes its digit as a frame
    // only when the name holds "walk"; otherwise skins would differ in pose as well as in tone.
    const int frame = look && !Has(lower, "walk") ? 0 : std::max(0, TrailingDigit(name));
    // Size divided by pixelsPerUnit is the sprite's extent in world units: 64 / 64 is one unit, a
    // background's 256 / 32 is eight.
    const int size = shape == Shape::Gradient ? 256 : 64;
    // a sparkle glints on a corner of its item, a third of a tile across; the speech bubble holds a
    // few lines of the hero's speech, nearly three tiles across
    pixelsPerUnit = shape == Shape::Gradient ? 32 : Has(lower, "sparkle") ? 192 : Has(lower, "bubble") ? 14 : 64;
    Texture2D* texture = made.Keep(NewTexture2DObject());
    texture->SetName(name.c_str());
    // Must come before the raw pointer is taken, and the format must stay at four bytes a pixel,
    // because the loop below computes its offsets from that.
    texture->InitTexture(size, size, RGBA32, 0, 1);
    std::uint8_t* data = texture->GetRawImageData();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            // Samples at pixel centres, so u and v stay strictly between 0 and 1 and a cell index
            // such as int(u * 8) never reaches 8. Row 0 is the bottom of the picture.
            const RGBA c = PaintAt(shape, colour, frame, (float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size));
            std::uint8_t* p = data + (size_t(y) * size_t(size) + size_t(x)) * 4;
            p[0] = Byte(c.r);
            p[1] = Byte(c.g);
            p[2] = Byte(c.b);
            p[3] = Byte(c.a);
        }
    texture->SetFilterMode(kTexFilterBilinear);
    texture->SetWrapMode(kTexWrapClamp);
    return texture;
}

// The skin of a look's picture (the digit after its skin mark), 1 for every other picture.
int SkinOf(const std::string& name)
{
    // Tries the marks in turn and takes the first that is followed by a valid skin digit.
    // "KnightBodyPartSkin2Walk3" gives 2, since the last digit is a frame and is not looked at.
    for (const char* mark : {"Skin", "skin", "HeadThumb", "BodyThumb"})
    {
        const size_t at = name.find(mark);
        // Keeps npos as it is: adding the mark's length would wrap round to a small index that
        // could pass the range check below.
        const size_t digit = at == std::string::npos ? at : at + std::strlen(mark);
        if (digit < name.size() && name[digit] >= '1' && name[digit] < char('1' + kGameSkinCount))
            return name[digit] - '0';
    }
    return 1;
}

// Heads and bodies are drawn in the first skin; the skin tool's recolouring makes the others.
void Recolour(Texture2D& texture, int skin)
{
    // Skin 1 is what the painter produces, so it needs no pass.
    if (skin <= 1)
        return;
    auto* managed = reinterpret_cast<ZanthEngine::Texture2D*>(ObjectToScriptingObject(&texture));
    // Changes the texture's own pixels. Skin 2 has its own colours, and any higher number takes
    // those of skin 3.
    Corlith::SpriteProcessor::FindAndReplaceColors(managed, Corlith::SpriteProcessor::GetSkin1Colours(),
                                                   skin == 2 ? Corlith::SpriteProcessor::GetSkin2Colours()
                                                             : Corlith::SpriteProcessor::GetSkin3Colours());
}

Texture2D* DrawGamePicture(MadeObjects& made, const std::string& name, int& pixelsPerUnit)
{
    // Recolouring has to be done here, while the picture is still a texture of its own, because
    // packing takes its pixels afterwards.
    Texture2D* texture = DrawPicture(made, name, pixelsPerUnit);
    Recolour(*texture, SkinOf(name));
    return texture;
}

// The rectangle is in texture pixels, not in fractions of the texture, and the pivot is the middle
// of that rectangle.
Sprite* MakeSprite(MadeObjects& made, const std::string& name, Texture2D& texture, const Rectf& pixels, int pixelsPerUnit)
{
    Sprite* sprite = made.Keep(Make<Sprite>());
    sprite->Reset();
    sprite->SetName(name.c_str());
    sprite->Initialize(&texture, pixels, Vector2f(0.5f, 0.5f), float(pixelsPerUnit), 0, kSpriteMeshTypeTight,
                       Vector4f(0, 0, 0, 0));
    return sprite;
}

// The atlas prefab's store lists the sprites.
bool FillAtlasStore(GameObject& prefab, const std::vector<Sprite*>& sprites)
{
    auto* managed = reinterpret_cast<ZanthEngine::GameObject*>(ObjectToScriptingObject(&prefab));
    Corlith::AtlasStore* store = managed->GetComponent<Corlith::AtlasStore>();
    if (store == nullptr)
        return false;
    // Replaces whatever the store listed before with a new script array, in the same order as the
    // sprites. A prefab without the store component is reported as false instead.
    store->sprites = Script::NewArray<ZanthEngine::Sprite*>(int32_t(sprites.size()));
    for (size_t i = 0; i < sprites.size(); ++i)
        store->sprites->At<ZanthEngine::Sprite*>(int32_t(i)) =
            reinterpret_cast<ZanthEngine::Sprite*>(ObjectToScriptingObject(sprites[i]));
    return true;
}
} // namespace

bool StoreAtlasAsRGBA32(Texture2D& atlas)
{
    if (atlas.GetTextureFormat() == RGBA32)
        return true;
    const int width = atlas.GetWidth(), height = atlas.GetHeight();
    const bool mipMaps = atlas.HasMipMaps();
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    // The copy must run before InitTexture, which sets the image up anew in the other format; the
    // short-circuit also means that a failed copy leaves the atlas as it was.
    if (!atlas.CopyLevelToRGBA32(0, pixels.data()) ||
        !atlas.InitTexture(width, height, RGBA32, mipMaps ? Texture2D::kMipMapFlag : 0, 1))
        return false;
    ImageReference image;
    if (!atlas.GetImageReference(&image, 0, 0))
        return false;
    // Copies row by row because the image states its own row length, which need not equal width x
    // 4.
    for (int y = 0; y < height; ++y)
        std::memcpy(image.GetImageData() + size_t(y) * size_t(image.GetRowBytes()), pixels.data() + size_t(y) * width * 4,
                    size_t(width) * 4);
    // Only level 0 was copied, so the smaller levels have to be computed again from it.
    if (mipMaps)
        atlas.RebuildMipMap();
    return true;
}

namespace
{
// Each picture's outer texels copied once more round it, into the atlas's padding: a bilinear sample at
// a picture's edge reads its own colours there, not the clear gap beside it, so pictures opaque to their
// edges (floors, walls) draw opaque to their edges and tiles laid side by side show no seam of what is
// behind them.
bool ExtrudePictureEdges(Texture2D& atlas, const std::vector<Rectf>& rects, const std::vector<Texture2D*>& pictures)
{
    ImageReference image;
    // The copying below moves four bytes a texel, so the atlas must have been through
    // StoreAtlasAsRGBA32 first.
    if (atlas.GetTextureFormat() != RGBA32 || !atlas.GetImageReference(&image, 0, 0))
        return false;
    const int width = atlas.GetWidth(), height = atlas.GetHeight();
    uint8_t* data = image.GetImageData();
    const auto texel = [&](int x, int y) { return data + size_t(y) * size_t(image.GetRowBytes()) + size_t(x) * 4; };
    for (size_t i = 0; i < rects.size(); ++i)
    {
        // The rectangles are fractions of the atlas. Rounding, not truncating, recovers the texel
        // even when the product falls slightly below the whole number.
        const int x0 = int(std::lround(rects[i].x * float(width))), y0 = int(std::lround(rects[i].y * float(height)));
        // x1 and y1 lie one past the picture. The size comes from the picture itself, which relies
        // on packing having kept it unscaled.
        const int x1 = x0 + pictures[i]->GetWidth(), y1 = y0 + pictures[i]->GetHeight();
        // Walks the picture plus a ring one texel wide, cut off at the atlas's borders. With x0 =
        // 2 and a width of 64, columns 1 to 66 are visited; column 1 copies column 2 and column 66
        // copies column 65. Clamping both coordinates fills the corners too.
        for (int y = std::max(0, y0 - 1); y <= std::min(height - 1, y1); ++y)
            for (int x = std::max(0, x0 - 1); x <= std::min(width - 1, x1); ++x)
                if (x < x0 || x >= x1 || y < y0 || y >= y1)
                    std::memcpy(texel(x, y), texel(std::clamp(x, x0, x1 - 1), std::clamp(y, y0, y1 - 1)), 4);
    }
    return true;
}
} // namespace

bool AddGamePictures(MadeObjects& made, DataFile& resources, ResourceManager& resourceManager, GameLevels& levels,
                     const GameSpriteNames& names)
{
    // The content's own atlas prefab is found only if the levels have already listed it; otherwise
    // a new prefab is made for that path.
    for (const auto& [atlasName, spriteNames] : names.atlases)
    {
        // Fixes one order for the names; pictures, pixelsPerUnit, rects and sprites all share its
        // index.
        std::vector<std::string> ordered(spriteNames.begin(), spriteNames.end());
        std::vector<Texture2D*> pictures;
        std::vector<int> pixelsPerUnit(ordered.size());
        for (size_t i = 0; i < ordered.size(); ++i)
            pictures.push_back(DrawGamePicture(made, ordered[i], pixelsPerUnit[i]));
        Texture2D* atlas = made.Keep(NewTexture2DObject());
        atlas->SetName(atlasName.c_str());
        // A small starting image that packing replaces; an atlas without names keeps it and ends
        // up with an empty store.
        atlas->InitTexture(4, 4, RGBA32, 0, 1);
        std::vector<Rectf> rects(ordered.size());
        // The steps depend on one another: packing fills rects, the conversion gives the texel
        // format, and extrusion uses both. The first failure ends the whole run with false.
        if (!pictures.empty() && (!PackTextures(atlas, 4096, int(pictures.size()), pictures.data(), rects.data(), 2, false, false) ||
                                  !StoreAtlasAsRGBA32(*atlas) || !ExtrudePictureEdges(*atlas, rects, pictures)))
        {
            ZANTH_LOG_ERROR("The pictures of the atlas %s do not fit one texture", atlasName.c_str());
            return false;
        }
        atlas->SetFilterMode(kTexFilterBilinear);
        // a sample past the atlas's edge reads the picture there, not the far side's
        atlas->SetWrapMode(kTexWrapClamp);
        resources.Add(*atlas);
        std::vector<Sprite*> sprites;
        for (size_t i = 0; i < ordered.size(); ++i)
        {
            // Turns the packed fractions back into pixels. The extruded ring stays outside this
            // rectangle, so it affects edge sampling but not the sprite's size.
            const Rectf pixels(rects[i].x * float(atlas->GetWidth()), rects[i].y * float(atlas->GetHeight()),
                               float(pictures[i]->GetWidth()), float(pictures[i]->GetHeight()));
            Sprite* sprite = MakeSprite(made, ordered[i], *atlas, pixels, pixelsPerUnit[i]);
            resources.Add(*sprite);
            sprites.push_back(sprite);
        }
        const std::string path = "Atlases/" + atlasName;
        GameObject* prefab = levels.Prefab(path);
        if (prefab == nullptr)
        {
            // A theme's atlas: a prefab like the content's own.
            prefab = static_cast<GameObject*>(ScriptingObjectToObject(Corlith::Content::NewPrefabRoot(atlasName.c_str())));
            // The store is attached before AddPrefab so that it is part of the prefab when its
            // objects are added; FillAtlasStore below relies on finding it.
            reinterpret_cast<ZanthEngine::GameObject*>(ObjectToScriptingObject(prefab))->AddComponent<Corlith::AtlasStore>();
            if (!levels.AddPrefab(path, *prefab))
                return false;
        }
        if (!FillAtlasStore(*prefab, sprites))
        {
            ZANTH_LOG_ERROR("The atlas prefab %s has no store", path.c_str());
            return false;
        }
    }
    for (const std::string& path : names.singles)
    {
        // Removes the eight characters of "Sprites/" only when the path starts with them, so the
        // folder's name takes no part in choosing shape, colour or skin.
        const std::string name = path.rfind("Sprites/", 0) == 0 ? path.substr(8) : path;
        int pixelsPerUnit = 64;
        Texture2D* texture = DrawGamePicture(made, name, pixelsPerUnit);
        resources.Add(*texture);
        // The sprite covers its whole texture, so clamped wrapping is enough at the edges and no
        // extrusion is needed.
        Sprite* sprite = MakeSprite(made, name, *texture,
                                    Rectf(0, 0, float(texture->GetWidth()), float(texture->GetHeight())), pixelsPerUnit);
        resources.Add(*sprite);
        // The key is the full path in lower case, while the sprite keeps the bare name:
        // "Sprites/Coin" is listed as "sprites/coin" and its sprite is called "Coin".
        resourceManager.m_Container.insert({ToLower(EngineString(path.c_str())), PPtr<Object>(sprite)});
    }
    return true;
}
