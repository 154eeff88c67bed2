#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Corlith/Maze/MazeWorld.h"

// The author's text shown on an item (and the play modes' speech): wrapped to the item type's line
// length and line count, centred vertically, faded in and kept at an offset from its item.

namespace Corlith
{
class Item;

class TextLabel
{
public:
    std::string text;
    DictPtr textData;
    MazeObjectPtr textObject;
    float fadeSpeed = 0.0f;
    Item* item = nullptr;
    int32_t lineCount = 0;

    // Greedy wrap at spaces; a word longer than a line is cut with hyphens.
    static std::vector<std::string> WrapWords(const std::string& text, int32_t lineLength);
    // The wrapped lines cut to maxLines, each followed by a line break, with leading breaks that
    // centre a short text.
    static std::string ComposeText(const std::string& text, int32_t maxLines, int32_t lineLength, int32_t* lineCount);

    void Start();
    // Per frame: fades in (per frame, not per second) and follows.
    void Update();
    void Position();
};
} // namespace Corlith
