/*
 * Turns a text into wrapped, vertically centred lines and keeps the resulting label in its place
 * while it fades in. Start reads the limits, scale and colour from textData, has ComposeText wrap
 * and cut the text through WrapWords, and creates the view object with zero alpha. Update then
 * raises the alpha and places the label again, so Start has to run first: without textObject both
 * Update and Position do nothing. Wrapping works on decoded code points, and the finished lines
 * are encoded back to UTF-8.
 */
#include "Game/Corlith/Maze/TextLabel.h"

#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Services/Useful.h"

namespace Corlith
{
namespace
{
// Lines are measured in characters, so the text is cut at code points, not bytes.
std::u32string Decode(const std::string& text)
{
    std::u32string out;
    for (std::size_t i = 0; i < text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the number of continuation bytes: 0xC3 >> 5 is 6, so one follows.
        // With 0xA9 behind it the code point is (0x03 << 6) | 0x29 = 0xE9.
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0)
        {
            out.push_back(c);
            ++i;
            continue;
        }
        char32_t cp = extra == 0 ? c : char32_t(c & (0x3F >> extra));
        bool valid = true;
        for (int k = 1; k <= extra; ++k)
        {
            if (i + std::size_t(k) >= text.size() || (static_cast<unsigned char>(text[i + std::size_t(k)]) & 0xC0) != 0x80)
            {
                valid = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + std::size_t(k)]) & 0x3F);
        }
        // A broken or cut-off sequence costs only its first byte, which is kept as a character of
        // its own value; the bytes after it are examined afresh.
        if (!valid)
        {
            out.push_back(c);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += std::size_t(extra) + 1;
    }
    return out;
}

std::string Encode(const std::u32string& text)
{
    std::string out;
    for (char32_t cp : text)
    {
        if (cp < 0x80)
            out.push_back(char(cp));
        else if (cp < 0x800)
        {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
        else if (cp < 0x10000)
        {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
        else
        {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Absent data and absent keys read as 0, so Start and Position can ask for a key without checking
// for it.
float Number(const DictPtr& data, const char* key)
{
    const GSValue* value = data ? data->Find(key) : nullptr;
    return value != nullptr ? Useful::ObjectToFloat(*value) : 0.0f;
}
} // namespace

std::vector<std::string> TextLabel::WrapWords(const std::string& text, int32_t lineLength)
{
    // A line of one character could never take a hyphenated piece.
    const std::size_t length = std::size_t(lineLength < 2 ? 2 : lineLength);
    // Two spaces in a row give an empty word, which keeps the second space inside a line; at the
    // start of a line it adds nothing.
    std::vector<std::u32string> words(1);
    for (char32_t c : Decode(text))
        if (c == U' ')
            words.emplace_back();
        else
            words.back().push_back(c);

    std::vector<std::string> lines;
    std::u32string current;
    auto emit = [&] {
        if (!current.empty())
            lines.push_back(Encode(current));
        current.clear();
    };
    for (std::u32string w : words)
    {
        // Strictly less leaves room for the joining space: with length 10, "hello" and "word" add
        // up to 9 and make the full line "hello word".
        if (current.size() + w.size() < length)
            current = current.empty() ? w : current + U" " + w;
        else if (w.size() <= length)
        {
            emit();
            current = w;
        }
        else
        {
            // Each pass either shortens the word or empties current, so the loop ends. With length
            // 10 and "abc" pending, room is 7: a space, five letters and a hyphen. With fewer than
            // 4 places left the pending line goes out as it is.
            while (w.size() > length)
            {
                const std::size_t room = length > current.size() ? length - current.size() : 0;
                if (current.empty())
                {
                    current = w.substr(0, length - 1) + U"-";
                    w.erase(0, length - 1);
                }
                else if (room >= 4)
                {
                    current += U" " + w.substr(0, room - 2) + U"-";
                    w.erase(0, room - 2);
                }
                emit();
            }
            // The loop's last step was emit, so current is empty here and no pending text is lost.
            current = w;
        }
    }
    emit();
    return lines;
}

std::string TextLabel::ComposeText(const std::string& text, int32_t maxLines, int32_t lineLength, int32_t* count)
{
    std::vector<std::string> lines = WrapWords(text, lineLength);
    while (int32_t(lines.size()) > maxLines && !lines.empty())
        lines.pop_back();
    const int32_t shown = int32_t(lines.size());
    if (count != nullptr)
        *count = shown;
    std::string composed;
    // With 5 lines allowed and 2 shown, 3 / 2 gives one leading break; a difference of 1 gives
    // none.
    if (maxLines - shown > 1)
        composed.append(std::size_t((maxLines - shown) / 2), '\n');
    for (const std::string& line : lines)
        composed += line + "\n";
    return composed;
}

void TextLabel::Start()
{
    const int32_t maxLines = int32_t(Number(textData, "maxLines"));
    const int32_t lineLength = int32_t(Number(textData, "lineLength"));
    const std::string composed = ComposeText(text, maxLines, lineLength, &lineCount);
    textObject = GetIMazeView().NewTextLabel(composed);
    const float s = Number(textData, "scale");
    textObject->SetScale(Vector3f(s, s, s));
    // The key r alone decides whether a colour is set; the other channels read as 0 when absent.
    if (textData && textData->Contains("r"))
        textObject->SetColor(ColorRGBAf(Number(textData, "r"), Number(textData, "g"), Number(textData, "b"), Number(textData, "a")));
    Position();
    ColorRGBAf faded = textObject->color;
    faded.a = 0;
    textObject->SetColor(faded);
}

void TextLabel::Update()
{
    if (!textObject)
        return;
    if (textObject->color.a < 1)
    {
        // An unset speed becomes 0.5, so the text is fully shown after two updates.
        if (fadeSpeed <= 0)
            fadeSpeed = 0.5f;
        ColorRGBAf shown = textObject->color;
        shown.a += fadeSpeed;
        textObject->SetColor(shown);
    }
    Position();
}

void TextLabel::Position()
{
    if (!textObject)
        return;
    const float ox = Number(textData, "x"), oy = Number(textData, "y");
    if (item != nullptr)
    {
        const Vector3f at = item->Root().position;
        textObject->SetPosition(Vector3f(at.x + ox, at.y + oy, at.z - 2));
    }
    else
    {
        const Vector3f camera = GetIMazeHost().CameraPosition();
        textObject->SetPosition(Vector3f(camera.x + ox, camera.y + oy, camera.z + 5));
    }
}
} // namespace Corlith
