/*
 * Checks the two halves of reading a form upload: BoundaryOf takes the boundary from a content
 * type, and Parse splits a body at that boundary into parts. Broken input is refused as a whole
 * rather than giving the parts read so far.
 */
#include "Tools/BackendServer/Multipart.h"

#include <gtest/gtest.h>

namespace Zanth::Multipart
{
namespace
{
TEST(Multipart, BoundaryComesFromTheContentType)
{
    EXPECT_EQ(BoundaryOf("multipart/form-data; boundary=abc"), "abc");
    // Type names match in either case, and a quoted boundary may hold a semicolon or a space.
    EXPECT_EQ(BoundaryOf("Multipart/Form-Data;boundary=\"a;b c\""), "a;b c");
    EXPECT_EQ(BoundaryOf("multipart/form-data; charset=utf-8; boundary=z"), "z");
    EXPECT_EQ(BoundaryOf("multipart/form-data"), "");
    EXPECT_EQ(BoundaryOf("text/plain; boundary=abc"), "");
    // One character over the 70 that the MIME standard allows.
    EXPECT_EQ(BoundaryOf("multipart/form-data; boundary=" + std::string(71, 'x')), "");
}

TEST(Multipart, FilePartsAndFieldsAreReadInOrder)
{
    // The first part holds a line break of its own: only one followed by --B ends the data, and
    // that one is not part of it.
    const std::string body = "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n"
                             "Content-Type: application/octet-stream\r\n\r\n"
                             "\x01\r\n\x02\r\n"
                             "--B\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhi\r\n--B--\r\n";
    std::optional<std::vector<Part>> parts = Parse(body, "B");
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 2u);
    EXPECT_EQ((*parts)[0].name, "file");
    EXPECT_EQ((*parts)[0].fileName, "a.png");
    EXPECT_EQ((*parts)[0].contentType, "application/octet-stream");
    EXPECT_EQ((*parts)[0].data, "\x01\r\n\x02");
    EXPECT_EQ((*parts)[1].name, "note");
    EXPECT_EQ((*parts)[1].fileName, "");
    EXPECT_EQ((*parts)[1].data, "hi");
}

TEST(Multipart, BrokenFramingIsRefused)
{
    const char* cases[] = {
        "",
        "no delimiter at all",
        "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nunterminated",
        "--B\r\nno colon here\r\n\r\nx\r\n--B--",
        "--B\r\nContent-Type: text/plain\r\n\r\nx\r\n--B--",
        "--B\r\nContent-Disposition: attachment; name=\"a\"\r\n\r\nx\r\n--B--",
        "--BX\r\n",
    };
    for (const char* body : cases)
    {
        SCOPED_TRACE(body);
        EXPECT_FALSE(Parse(body, "B"));
    }
    EXPECT_FALSE(Parse("--\r\n", ""));
    std::string many;
    // Runs to MaxParts inclusive, giving one part too many in an otherwise well-formed body.
    for (std::size_t i = 0; i <= MaxParts; ++i)
        many += "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nx\r\n";
    many += "--B--";
    EXPECT_FALSE(Parse(many, "B"));
}
} // namespace
} // namespace Zanth::Multipart
