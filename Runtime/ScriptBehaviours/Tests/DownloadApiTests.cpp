/*
 * Drives the script-side download and form classes against a loopback HTTP server living in the
 * same process, and compares what the server received and what the script reads back. A
 * ScriptWorld is set up first in each test, since the managed objects and strings are created
 * inside it. Downloads make progress only while the test pumps CurlWWW, so a test starts a
 * download, pumps until it is done or the server stands at its gate, and then reads. The form
 * tests need no server: they compare bodies and headers with literal text, and one feeds the
 * multipart body to the backend server's own parser.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/String.h"
#include "Platform/ScriptRuntime/TextLibrary.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/PlatformLayer/Tests/LoopbackHttpServer.h"
#include "Runtime/PlatformLayer/WWWConnection.h"
#include "Runtime/Scripting/ApplicationBindings.h"
#include "Runtime/Scripting/ZanthException.h"
#include "ScriptApi/DownloadsApi.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/Testing/TestScripts.h"
#include "Tools/BackendServer/Multipart.h"

using System::Array;
using System::String;
using System::Text::Encoding;
using ZanthEngine::StringDictionary;
using ZanthEngine::WWWForm;
using ZanthEngine::WWWTranscoder;

namespace
{
typedef ZanthEngine::WWW ManagedWWW;

// Pumps the transfers until the managed download is done (bounded by polls, not by a clock).
bool PumpUntilDone(ManagedWWW* www)
{
    for (int polls = 0; polls < 600 && !www->get_isDone(); ++polls)
        if (!CurlWWW::WaitAndPump(50))
            break;
    return www->get_isDone();
}

// Calls InitWWW directly instead of a constructor, so the raw inputs reach it as given: a null
// body stays distinct from an empty one, and headers are a flat array of name, value, name, value.
ManagedWWW* StartDownload(const std::string& url, Array* postData = nullptr, Array* headers = nullptr)
{
    ManagedWWW* www = Script::New<ManagedWWW>();
    www->InitWWW(Script::NewString(url.c_str()), postData, headers);
    return www;
}

// Keeps an odd number of texts as it is, which lets a test pass a header name that has no value.
Array* StringArrayOf(const std::vector<const char*>& texts)
{
    Array* array = Script::NewArray<String*>(int32_t(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i)
        array->Elements<String*>()[i] = Script::NewString(texts[i]);
    return array;
}

Array* BytesOf(const std::string& bytes)
{
    Array* array = Script::NewArray<uint8_t>(int32_t(bytes.size()));
    // An empty string gives a zero-length array, not null, and there is then nothing to copy.
    if (!bytes.empty())
        memcpy(array->Data(), bytes.data(), bytes.size());
    return array;
}

// Takes the length from the array and not from a terminator, so zero bytes inside the data
// survive. Null becomes "(null)" so that it cannot be mistaken for an empty array.
std::string TextOf(Array* bytes)
{
    return bytes != nullptr ? std::string(static_cast<const char*>(bytes->Data()), size_t(bytes->get_Length())) : "(null)";
}

std::string Utf8(String* s) { return s != nullptr ? std::string(Script::ToUTF8(s).c_str()) : "(null)"; }

// The message of the managed exception the call raises, or "(none)".
template<class T, class F>
std::string RaisedMessage(F&& call)
{
    try
    {
        call();
    }
    catch (System::Exception* exception)
    {
        const bool right = Script::IsInstance(exception, Script::ClassOf<T>());
        Script::ReleaseThrownException(exception);
        return right ? Utf8(exception->m_Message) : std::string("(another exception)");
    }
    return "(none)";
}

// The key is looked up exactly as spelled, which lets tests check the case of stored keys.
// "(absent)" means no entry, while an entry holding null would read "(null)".
std::string HeaderOf(StringDictionary* headers, const char* key)
{
    String* value = nullptr;
    return headers->TryGetValue(Script::NewString(key), &value) ? Utf8(value) : "(absent)";
}
} // namespace

TEST(DownloadsFromScripts, RequestCarriesVersionHeadersAndBodyAsTheScriptGaveThem)
{
    ScriptWorld world;
    LoopbackHttpServer server([](const LoopbackRequest&) { return std::vector<std::string>{HttpResponse(200, "OK", "fine")}; });
    // In the first row, three elements make one pair, X-Foo and one; X-Lost has no value and must
    // not reach the server. The third row sends a zero-length body array, the first two send null.
    const struct
    {
        const char* name;
        std::vector<const char*> headers;
        bool nullBody;
        const char* body;
        const char* expectedFoo; // the header a server sees, "(absent)" when none
    } rows[] = {
        {"odd array loses its last element", {"X-Foo", "one", "X-Lost"}, true, "", "one"},
        {"a later pair with the same name wins", {"X-Foo", "one", "X-Foo", "two"}, true, "", "two"},
        {"no headers, empty body", {}, false, "", "(absent)"},
        {"a body", {"X-Foo", "b"}, false, "a=1", "b"},
    };
    for (const auto& row : rows)
    {
        // The server is shared by the rows and keeps its earlier requests, so a row checks that
        // the count grew by exactly one.
        const size_t before = server.Requests().size();
        ManagedWWW* www = StartDownload(server.Url("/r"), row.nullBody ? nullptr : BytesOf(row.body),
                                        row.headers.empty() ? nullptr : StringArrayOf(row.headers));
        ASSERT_TRUE(PumpUntilDone(www)) << row.name;
        EXPECT_EQ(nullptr, www->get_error()) << row.name;
        EXPECT_EQ("fine", Utf8(www->get_text())) << row.name;
        // The local vector keeps the request alive for the reference taken from its last element.
        const std::vector<LoopbackRequest> requests = server.Requests();
        ASSERT_EQ(before + 1, requests.size()) << row.name;
        const LoopbackRequest& request = requests.back();
        // The server's header names are looked up in lower case, although the script wrote X-Foo.
        EXPECT_EQ(kZanthVersionText, request.headers.at("x-zanth-version")) << row.name;
        EXPECT_EQ(row.expectedFoo, request.headers.count("x-foo") ? request.headers.at("x-foo") : "(absent)") << row.name;
        EXPECT_EQ(0u, request.headers.count("x-lost")) << row.name;
        EXPECT_EQ(row.body, request.body) << row.name;
        EXPECT_EQ(row.nullBody ? 0u : 0u, request.headers.count("transfer-encoding")) << row.name;
        www->Dispose();
    }
    // The dictionary constructor flattens its pairs; the script's version header is replaced.
    StringDictionary* headers = Script::New<StringDictionary>();
    // Script::New is followed by an explicit Ctor call here; the dictionary has to be constructed
    // before items are set.
    headers->Ctor();
    headers->set_Item(Script::NewString("X-Zanth-Version"), Script::NewString("forged"));
    headers->set_Item(Script::NewString("X-Foo"), Script::NewString("dictionary"));
    ManagedWWW* www = Script::New<ManagedWWW>();
    // The one-byte body makes this request a POST, which is checked below together with the
    // headers.
    www->Ctor(Script::NewString(server.Url("/d").c_str()), BytesOf("x"), headers);
    ASSERT_TRUE(PumpUntilDone(www));
    EXPECT_EQ(kZanthVersionText, server.Requests().back().headers.at("x-zanth-version"));
    EXPECT_EQ("dictionary", server.Requests().back().headers.at("x-foo"));
    EXPECT_EQ("POST", server.Requests().back().method);
    www->Dispose();
}

TEST(DownloadsFromScripts, ErrorStatusGivesTheErrorTextAndTheBytesSoFar)
{
    ScriptWorld world;
    // The reason phrase is deliberately unusual: the expected error is "404: Not Found", so the
    // text goes with the status code and not with the "Nope" that the server sent.
    LoopbackHttpServer server([](const LoopbackRequest&) {
        return std::vector<std::string>{HttpResponse(404, "Nope", "missing", "X-Kind: a\r\n")};
    });
    ManagedWWW* www = StartDownload(server.Url("/gone"));
    ASSERT_TRUE(PumpUntilDone(www));
    EXPECT_EQ("404: Not Found", Utf8(www->get_error()));
    Array* bytes = www->get_bytes();
    ASSERT_NE(nullptr, bytes); // the bytes so far, possibly none, never null
    // Accepts any prefix of the body. With three bytes read, "mis" is compared with "mis"; with
    // none, two empty strings match; a wrong or longer text differs.
    EXPECT_EQ(0, std::string("missing").compare(0, size_t(bytes->get_Length()), TextOf(bytes)));
    www->Dispose();
}

TEST(DownloadsFromScripts, EarlyReadsAndDisposedObjects)
{
    ScriptWorld world;
    // The response promises four bytes but stops at the gate after "ab", so the download cannot
    // complete until OpenGate lets "cd" through.
    LoopbackHttpServer server([](const LoopbackRequest&) {
        return std::vector<std::string>{"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab", LoopbackHttpServer::kGate, "cd"};
    });
    ManagedWWW* www = StartDownload(server.Url("/slow"));
    // Pumping goes on while waiting, because the request has to reach the server before it can
    // arrive at its gate.
    for (int polls = 0; polls < 600 && !server.AtGate(); ++polls)
        CurlWWW::WaitAndPump(50);
    ASSERT_TRUE(server.AtGate());
    EXPECT_FALSE(www->get_isDone());
    // Before the end: an empty array, and text and headers refused.
    ASSERT_NE(nullptr, www->get_bytes());
    // The length is zero even though the server has already sent two bytes: partial data is not
    // handed out while a successful download is still running.
    EXPECT_EQ(0, www->get_bytes()->get_Length());
    EXPECT_NE("(none)", RaisedMessage<ZanthEngine::ZanthException>([&] { www->get_text(); }));
    EXPECT_NE("(none)", RaisedMessage<ZanthEngine::ZanthException>([&] { www->get_responseHeaders(); }));
    server.OpenGate();
    ASSERT_TRUE(PumpUntilDone(www));
    EXPECT_EQ("abcd", TextOf(www->get_bytes()));
    // Two reads are two arrays.
    EXPECT_NE(www->get_bytes(), www->get_bytes());

    www->Dispose();
    www->Dispose(); // DestroyWWW finds no handle the second time
    // One message is shared by the getters and GetTexture. The exact comparison also proves that a
    // NullReferenceException was raised, not some other type.
    const char* kDisposed = "WWW class has already been disposed.";
    EXPECT_EQ(kDisposed, RaisedMessage<System::NullReferenceException>([&] { www->get_isDone(); }));
    EXPECT_EQ(kDisposed, RaisedMessage<System::NullReferenceException>([&] { www->get_error(); }));
    EXPECT_EQ(kDisposed, RaisedMessage<System::NullReferenceException>([&] { www->get_bytes(); }));
    EXPECT_EQ(kDisposed, RaisedMessage<System::NullReferenceException>([&] { www->get_responseHeadersString(); }));
    EXPECT_EQ(kDisposed, RaisedMessage<System::NullReferenceException>([&] { www->get_text(); }));
    EXPECT_EQ(kDisposed, RaisedMessage<System::NullReferenceException>([&] { www->GetTexture(false); }));
    // A null form fails before any request.
    const size_t requests = server.Requests().size();
    ManagedWWW* withForm = Script::New<ManagedWWW>();
    // The cast picks the constructor that takes a form; a bare nullptr would not say which
    // overload is meant.
    EXPECT_NE("(none)", RaisedMessage<System::NullReferenceException>(
                            [&] { withForm->Ctor(Script::NewString(server.Url("/f").c_str()), static_cast<WWWForm*>(nullptr)); }));
    EXPECT_EQ(requests, server.Requests().size());
}

TEST(DownloadsFromScripts, ResponseHeadersAndTheTextEncodingTheyName)
{
    ScriptWorld world;
    // "\xE4" is a-diaeresis in ISO-8859-1, not UTF-8.
    LoopbackHttpServer server([](const LoopbackRequest& request) {
        const std::string type = request.target == "/latin" ? "content-TYPE: text/plain; charset='ISO-8859-1'\r\n"
                                 : request.target == "/plain" ? "Content-Type: text/plain\r\n"
                                                              : "Content-Type: text/plain; charset=\"klingon\"\r\n";
        return std::vector<std::string>{HttpResponse(200, "OK", "\xE4", type + "x-dup: first\r\nX-DUP: second\r\n")};
    });
    ManagedWWW* latin = StartDownload(server.Url("/latin"));
    ASSERT_TRUE(PumpUntilDone(latin));
    // Byte E4 decoded as ISO-8859-1 is U+00E4, which is C3 A4 in UTF-8.
    EXPECT_EQ("\xC3\xA4", Utf8(latin->get_text()));
    StringDictionary* headers = latin->get_responseHeaders();
    // Header names are stored in upper case, so x-dup and X-DUP share one entry and the later
    // value replaces the first. The lower-case lookup below therefore finds nothing.
    EXPECT_EQ("second", HeaderOf(headers, "X-DUP"));
    EXPECT_EQ("text/plain; charset='ISO-8859-1'", HeaderOf(headers, "CONTENT-TYPE"));
    EXPECT_EQ("(absent)", HeaderOf(headers, "x-dup"));

    ManagedWWW* plain = StartDownload(server.Url("/plain"));
    ASSERT_TRUE(PumpUntilDone(plain));
    // EF BF BD is U+FFFD, the replacement character.
    EXPECT_EQ("\xEF\xBF\xBD", Utf8(plain->get_text())); // UTF-8, the lone byte malformed

    ManagedWWW* unknown = StartDownload(server.Url("/unknown"));
    ASSERT_TRUE(PumpUntilDone(unknown));
    {
        // The capture covers only this one read, so the count of one belongs to it: an unknown
        // charset is reported by name and the text is then decoded as UTF-8.
        LogCapture log;
        EXPECT_EQ("\xEF\xBF\xBD", Utf8(unknown->get_text()));
        EXPECT_EQ(1, log.CountContaining("klingon"));
    }
    latin->Dispose();
    plain->Dispose();
    unknown->Dispose();
}

TEST(DownloadsFromScripts, HeaderParsingAndFlattening)
{
    ScriptWorld world;
    // The input mixes the three line ends CRLF, LF and CR. The line without a colon is dropped,
    // and Set-Cookie is split at its first colon only, leaving "a: b" as the value.
    StringDictionary* parsed = ManagedWWW::ParseHTTPHeaderString(
        Script::NewString("HTTP/1.1 200 OK\r\nContent-Type: text/html\nno separator\rSet-Cookie: a: b\r\n"));
    EXPECT_EQ("HTTP/1.1 200 OK", HeaderOf(parsed, ZanthEngine::kWWWStatusKey));
    EXPECT_EQ("text/html", HeaderOf(parsed, "CONTENT-TYPE"));
    EXPECT_EQ("a: b", HeaderOf(parsed, "SET-COOKIE"));
    // Three entries: the status line under its own key, CONTENT-TYPE and SET-COOKIE.
    EXPECT_EQ(3, parsed->get_Count());
    EXPECT_NE("(none)", RaisedMessage<System::ArgumentException>([] { ManagedWWW::ParseHTTPHeaderString(nullptr); }));

    // Null stays null while an empty dictionary gives an empty array, so the two cases remain
    // distinguishable. The cast selects the dictionary overload.
    EXPECT_EQ(nullptr, ManagedWWW::FlattenedHeadersFrom(static_cast<StringDictionary*>(nullptr)));
    StringDictionary* empty = Script::New<StringDictionary>();
    empty->Ctor();
    Array* flat = ManagedWWW::FlattenedHeadersFrom(empty);
    ASSERT_NE(nullptr, flat);
    EXPECT_EQ(0, flat->get_Length());
    System::Collections::Hashtable* table = Script::New<System::Collections::Hashtable>();
    table->Ctor();
    table->set_Item(Script::NewString("A"), Script::NewString("1"));
    // A null value is accepted by the table itself; it is the flattening that raises.
    table->set_Item(Script::NewString("B"), nullptr);
    EXPECT_NE("(none)", RaisedMessage<System::NullReferenceException>([&] { ManagedWWW::FlattenedHeadersFrom(table); }));
}

// ----- forms and escaping -------------------------------------------------------------------------------

TEST(FormsFromScripts, EscapingTable)
{
    ScriptWorld world;
    Encoding* utf8 = Encoding::get_UTF8();
    // A null text or a null encoding gives null without raising, while an empty text gives an
    // empty string.
    EXPECT_EQ(nullptr, ManagedWWW::EscapeURL(nullptr));
    EXPECT_EQ("", Utf8(ManagedWWW::EscapeURL(Script::NewString(""))));
    EXPECT_EQ(nullptr, ManagedWWW::EscapeURL(Script::NewString("a"), nullptr));
    // The two escapings differ in more than the escape sign. URL escaping writes lower-case hex
    // and turns a space into "+". The Q form writes upper-case hex and turns a space into "_", so
    // a real underscore has to become "=5F" there while the URL form leaves it alone.
    const struct
    {
        const char* input;
        const char* url;
        const char* q;
    } rows[] = {
        {"\xC3\xA4", "%c3%a4", "=C3=A4"},
        {"a b", "a+b", "a_b"},
        {"&=+%", "%26%3d%2b%25", "=26=3D=2B=25"},
        {"?_", "%3f_", "=3F=5F"},
        {"\t~", "%09~", "=09~"},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(row.url, Utf8(ManagedWWW::EscapeURL(Script::NewString(row.input)))) << row.input;
        EXPECT_EQ(row.q, Utf8(WWWTranscoder::QPEncode(Script::NewString(row.input), utf8))) << row.input;
    }
    // No bytes at all count as seven-bit clean; the two UTF-8 bytes of U+00E4 are both above 127
    // and do not.
    EXPECT_TRUE(WWWTranscoder::SevenBitClean(BytesOf("")));
    EXPECT_FALSE(WWWTranscoder::SevenBitClean(Script::NewString("\xC3\xA4"), utf8));
}

TEST(FormsFromScripts, UrlEncodedBodyAndHeaders)
{
    ScriptWorld world;
    WWWForm* form = Script::New<WWWForm>();
    form->Ctor();
    // A form without fields gives an empty array, not null.
    EXPECT_EQ(0, form->get_data()->get_Length());
    form->AddField(Script::NewString("name"), Script::NewString("Zoë & co"));
    form->AddField(Script::NewString("score=max"), Script::NewString("100%"));
    // The field's own encoding decides the bytes that get escaped: U+00E4 is the single byte E4 in
    // ISO-8859-1, giving "%e4", where the default UTF-8 would give "%c3%a4".
    form->AddField(Script::NewString("latin"), Script::NewString("\xC3\xA4"), Encoding::GetEncoding(Script::NewString("ISO-8859-1")));
    // Names are escaped like values: "score=max" becomes "score%3dmax", so its equals sign cannot
    // be taken for the separator.
    EXPECT_EQ("name=Zo%c3%ab+%26+co&score%3dmax=100%25&latin=%e4", TextOf(form->get_data()));
    System::Collections::Hashtable* headers = form->get_headers();
    EXPECT_EQ(1, headers->get_Count());
    EXPECT_EQ("application/x-www-form-urlencoded", Utf8(static_cast<String*>(headers->get_Item(Script::NewString("Content-Type")))));
    // The list of types runs parallel to the fields, so index 2 is the third one added. Its
    // charset is recorded there although the URL-encoded body does not carry it.
    EXPECT_EQ("text/plain; charset=\"iso-8859-1\"", Utf8(static_cast<String*>(form->types->get_Item(2))));
}

TEST(FormsFromScripts, MultipartBodyIsGoldenAndReadsBackInTheServersParser)
{
    ScriptWorld world;
    // Seeding has to come before the form is constructed, because the boundary is drawn from the
    // script random sequence at construction. The golden body below depends on it.
    SeedScriptRandom(1234);
    WWWForm* form = Script::New<WWWForm>();
    form->Ctor();
    const std::string boundary = TextOf(form->boundary);
    EXPECT_EQ("qULvA88LsbOAc9VZb6D33bdua2PQFGhF0LKJZKg4", boundary);
    // Later forms go on with the same random sequence.
    SeedScriptRandom(1234);
    WWWForm* again = Script::New<WWWForm>();
    again->Ctor();
    EXPECT_EQ(boundary, TextOf(again->boundary));

    form->AddField(Script::NewString("plain"), Script::NewString("v"));
    form->AddField(Script::NewString("n\xC3\xA4me"), Script::NewString("w"));
    // The eight PNG signature bytes alone are not recognised as an image and get "sig8.dat" with
    // the generic type. One byte more, in sig9, is enough for "sig9.png" and image/png.
    form->AddBinaryData(Script::NewString("sig8"), BytesOf(std::string("\x89PNG\r\n\x1a\n", 8)));
    form->AddBinaryData(Script::NewString("sig9"), BytesOf(std::string("\x89PNG\r\n\x1a\nX", 9)));
    // A file name and type given by the script are used as they are, without looking at the bytes.
    form->AddBinaryData(Script::NewString("f"), BytesOf("raw"), Script::NewString("a b.txt"), Script::NewString("text/csv"));

    const std::string contentType = Utf8(static_cast<String*>(form->get_headers()->get_Item(Script::NewString("Content-Type"))));
    EXPECT_EQ("multipart/form-data; boundary=\"" + boundary + "\"", contentType);
    const std::string body = TextOf(form->get_data());
    // The delimiter carries its own leading CRLF, so the body begins with an empty line and a
    // part's data ends right before the next delimiter. The closing one has "--" after the
    // boundary.
    const std::string b = "\r\n--" + boundary + "\r\n";
    const std::string golden =
        b + "Content-Type: text/plain; charset=\"utf-8\"\r\nContent-disposition: form-data; name=\"plain\"\r\n\r\nv" + b +
        "Content-Type: text/plain; charset=\"utf-8\"\r\nContent-disposition: form-data; name=\"=?utf-8?Q?n=C3=A4me?=\"\r\n\r\nw" +
        b + "Content-Type: application/octet-stream\r\nContent-disposition: form-data; name=\"sig8\"; filename=\"sig8.dat\"\r\n\r\n" +
        std::string("\x89PNG\r\n\x1a\n", 8) + b +
        "Content-Type: image/png\r\nContent-disposition: form-data; name=\"sig9\"; filename=\"sig9.png\"\r\n\r\n" +
        std::string("\x89PNG\r\n\x1a\nX", 9) + b +
        "Content-Type: text/csv\r\nContent-disposition: form-data; name=\"f\"; filename=\"a b.txt\"\r\n\r\nraw\r\n--" + boundary +
        "--\r\n";
    EXPECT_EQ(golden, body);

    // The boundary is quoted in the header, and the server's parser has to return it without the
    // quotes.
    EXPECT_EQ(boundary, Zanth::Multipart::BoundaryOf(contentType));
    const auto parts = Zanth::Multipart::Parse(body, boundary);
    ASSERT_TRUE(parts.has_value());
    ASSERT_EQ(5u, parts->size());
    // Parts come back in the order they were added, so index 3 is sig9 and index 4 is the file
    // with the explicit name.
    EXPECT_EQ("plain", (*parts)[0].name);
    EXPECT_EQ("v", (*parts)[0].data);
    EXPECT_EQ("sig9.png", (*parts)[3].fileName);
    EXPECT_EQ("image/png", (*parts)[3].contentType);
    EXPECT_EQ("a b.txt", (*parts)[4].fileName);
    EXPECT_EQ("raw", (*parts)[4].data);
}

TEST(FormsFromScripts, RefusedNullsLeaveTheFormUnchanged)
{
    ScriptWorld world;
    WWWForm* form = Script::New<WWWForm>();
    form->Ctor();
    form->AddField(Script::NewString("a"), Script::NewString("1"));
    EXPECT_NE("(none)", RaisedMessage<System::NullReferenceException>(
                            [&] { form->AddField(Script::NewString("b"), Script::NewString("2"), nullptr); }));
    EXPECT_NE("(none)", RaisedMessage<System::NullReferenceException>(
                            [&] { form->AddBinaryData(Script::NewString("c"), nullptr); }));
    // The four lists are parallel, one entry per field. A refused call that had already added to
    // one of them would shift later fields against their names and types.
    for (auto* list : {form->formData, form->fieldNames, form->fileNames, form->types})
        EXPECT_EQ(1, list->get_Count());
    // This flag has to stay false too: the body is still expected in URL-encoded form, not
    // multipart.
    EXPECT_FALSE(form->containsFiles);
    EXPECT_EQ("a=1", TextOf(form->get_data()));
}

TEST(DownloadsFromScripts, CoroutineYieldingADownloadResumesOnceItIsDone)
{
    ScriptWorld world;
    LoopbackHttpServer server([](const LoopbackRequest&) {
        return std::vector<std::string>{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\na", LoopbackHttpServer::kGate, "b"};
    });
    ManagedWWW* www = StartDownload(server.Url("/wait"));
    // The statics are set before the object is made, so that its script finds them when it starts.
    // They are put back at the end because they outlive this test.
    Tests::Routines::s_Mode = 8; // two coroutines wait for s_Yield
    Tests::Routines::s_Yield = www;
    world.MakeObject("r", Script::ClassOf<Tests::Routines>());
    // Frames and pumping alternate until half of the body is out, so the coroutines get going
    // while the download is still held at the gate.
    for (int frame = 0; frame < 600 && !server.AtGate(); ++frame)
    {
        world.Frame();
        CurlWWW::WaitAndPump(50);
    }
    ASSERT_TRUE(server.AtGate());
    world.Frame();
    // Counts afresh at each call, since the log grows with the frames.
    const auto resumed = [] { return std::count(ScriptLog().begin(), ScriptLog().end(), "r:first-resumed"); };
    EXPECT_EQ(0, resumed()) << "not before the download is done";
    server.OpenGate();
    ASSERT_TRUE(PumpUntilDone(www));
    for (int frame = 0; frame < 5 && resumed() == 0; ++frame)
        world.Frame();
    // Further frames after the first resumption show that neither coroutine is resumed a second
    // time.
    for (int frame = 0; frame < 3; ++frame)
        world.Frame();
    EXPECT_EQ(1, resumed());
    EXPECT_EQ(1, std::count(ScriptLog().begin(), ScriptLog().end(), "r:second-resumed"));
    Tests::Routines::s_Mode = 0;
    Tests::Routines::s_Yield = nullptr;
    www->Dispose();
}
