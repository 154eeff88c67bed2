/*
 * Compares multipart form bodies byte for byte with the expected text, and checks the boundaries
 * that separate their parts. Fixed boundaries make the bodies predictable; the fresh ones are
 * tested on their own.
 */
#include "Game/Backend/FileTransfer.h"

#include <gtest/gtest.h>

namespace
{
std::string Text(const GSBytes& b) { return std::string(b.begin(), b.end()); }

TEST(GemStackFormUpload, OneFilePartBody)
{
    FormParameters p;
    // The zero byte inside the file forces the expected text to carry its length, 130, since a
    // plain literal would end there. Without a content type, application/octet-stream is used.
    p.emplace_back("file", FileParameter{GSBytes{'a', 0, 'c'}, std::string("a.png"), std::nullopt});
    EXPECT_EQ(Text(GemStackFormUpload::GetMultipartFormData(p, "BOUND")),
              std::string("--BOUND\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n"
                          "Content-Type: application/octet-stream\r\n\r\na\0c\r\n--BOUND--\r\n",
                          130));
}

TEST(GemStackFormUpload, TwoFieldsAreJoinedByOneSeparatorAndNamesCannotBreakTheHeader)
{
    FormParameters p;
    p.emplace_back("x", std::string("1"));
    // A quote or line break left as it is would end the name or start a new header line, so they
    // are written as %22, %0D and %0A.
    p.emplace_back("y\"\r\n", std::string("two"));
    // A file part without a file name takes the field name, here "f".
    p.emplace_back("f", FileParameter{GSBytes{'z'}, std::nullopt, std::string("image/png")});
    EXPECT_EQ(Text(GemStackFormUpload::GetMultipartFormData(p, "B")),
              "--B\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\n1\r\n"
              "--B\r\nContent-Disposition: form-data; name=\"y%22%0D%0A\"\r\n\r\ntwo\r\n"
              "--B\r\nContent-Disposition: form-data; name=\"f\"; filename=\"f\"\r\nContent-Type: image/png\r\n\r\nz"
              "\r\n--B--\r\n");
}

TEST(GemStackFormUpload, BoundariesAreFreshAndLongEnough)
{
    std::string a = GemStackFormUpload::NewBoundary(), b = GemStackFormUpload::NewBoundary();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.size(), 42u);
}
} // namespace
