/*
 * Implements script-side web requests: the request object, the form that builds a request body,
 * and the byte encoders the form relies on. A form gathers its parts in four parallel lists;
 * get_headers and get_data then both choose multipart or URL-encoded output by containsFiles, so
 * they describe the same body. The request takes headers as one flat array of names and values and
 * hands the transfer to internal calls. Once it is done, the raw response headers are parsed into
 * a dictionary, whose content type selects the encoding for the text.
 */
#include "ScriptApi/DownloadsApi.h"

#include <cstring>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/CollectionsRegistration.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "Platform/ScriptRuntime/TextLibrary.h"
#include "Runtime/Scripting/ZanthException.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/TextureApi.h"

namespace ZanthEngine
{
using System::Array;
using System::String;
using System::Collections::Hashtable;
using System::IO::MemoryStream;
using System::Text::Encoding;
typedef System::Collections::Generic::List<System::Object*> ObjectList;

namespace
{
// The transcoder's constant tables; statics are roots of the collector.
Array* s_UcHexChars = nullptr;
Array* s_LcHexChars = nullptr;
Array* s_UrlForbidden = nullptr;
Array* s_QpForbidden = nullptr;
// Each encoding has an escape byte and a substitute for the space. Both bytes are also in that
// encoding's forbidden table, so a literal '+' in a URL becomes %2b and cannot be mistaken for a
// space.
constexpr uint8_t kUrlEscapeChar = '%';
constexpr uint8_t kUrlSpace = '+';
constexpr uint8_t kQpEscapeChar = '=';
constexpr uint8_t kQpSpace = '_';

// Copies the characters without the terminating zero, so the array's length is the text's length.
Array* AsciiBytes(const char* text)
{
    const int32_t n = int32_t(strlen(text));
    Array* bytes = Script::NewArray<uint8_t>(n);
    memcpy(bytes->Data(), text, size_t(n));
    return bytes;
}

void EnsureTranscoderTables()
{
    // The first table doubles as the flag that all four exist. They are built on first use because
    // they are script arrays, which need a running script runtime.
    if (s_UcHexChars != nullptr)
        return;
    s_UcHexChars = AsciiBytes("0123456789ABCDEF");
    s_LcHexChars = AsciiBytes("0123456789abcdef");
    // What URLs and URL-encoded bodies are split on, and what would be read as an escape.
    s_UrlForbidden = AsciiBytes("@&;:<>=?\"'/\\!#%+$,{}|^[]`");
    s_QpForbidden = AsciiBytes("&;=?\"'%+_");
}

void Write(MemoryStream* stream, const char* ascii) { stream->Append(ascii, int32_t(strlen(ascii))); }
void Write(MemoryStream* stream, Array* bytes) { stream->Append(bytes->Data(), bytes->get_Length()); }

String* Str(const char* utf8) { return Script::NewString(utf8); }

ObjectList* NewList()
{
    ObjectList* list = Script::New<ObjectList>();
    list->Ctor();
    return list;
}

bool IsPng(const Array* data)
{
    static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    // The length is tested first, so memcmp never reads past a short array. A bare signature of 8
    // bytes with nothing after it does not count.
    return data->get_Length() > 8 && memcmp(data->Data(), kSignature, 8) == 0;
}

// The UTF-8 bytes of a string, written straight into the stream (plain ASCII without a detour).
void WriteUtf8(MemoryStream* stream, String* s)
{
    // The scan ends at the first character of 0x80 or above; one such character sends the whole
    // string through the general conversion.
    bool ascii = true;
    for (int32_t i = 0; i < s->length && ascii; ++i)
        ascii = s->chars[i] < 0x80;
    if (!ascii)
    {
        const EngineString utf8 = Script::ToUTF8(s);
        stream->Append(utf8.c_str(), int32_t(utf8.size()));
        return;
    }
    // Narrows the characters through a small stack buffer, so no temporary string is needed. A
    // string of 300 characters goes out as 256 and then 44; an empty one writes nothing.
    uint8_t chunk[256];
    for (int32_t i = 0; i < s->length;)
    {
        int32_t n = 0;
        while (n < int32_t(sizeof(chunk)) && i < s->length)
            chunk[n++] = uint8_t(s->chars[i++]);
        stream->Append(chunk, n);
    }
}

// True when the name's UTF-8 bytes are all printable ASCII and it holds no encoded-word opener.
bool IsPlainHeaderWord(String* name)
{
    for (int32_t i = 0; i < name->length; ++i)
    {
        // A lone '=' is allowed; only the pair "=?" would be read as the start of an encoded word.
        // The bound on i + 1 lets a name end in '='.
        const char16_t c = name->chars[i];
        if (c < 32 || c > 126 || (c == u'=' && i + 1 < name->length && name->chars[i + 1] == u'?'))
            return false;
    }
    return true;
}

// A field or file name as a multipart header word: an RFC 2047 word when it is not plain ASCII.
void WriteHeaderWord(MemoryStream* stream, String* name)
{
    if (IsPlainHeaderWord(name))
        return WriteUtf8(stream, name);
    // For a name of the single letter U+00E9, whose UTF-8 bytes are C3 A9, the part after "?Q?" is
    // "=C3=A9". QPEncode also escapes '=' and '?', so the name's own text cannot close the word
    // early.
    Encoding* utf8 = Encoding::get_UTF8();
    Write(stream, "=?");
    WriteUtf8(stream, utf8->get_HeaderName());
    Write(stream, "?Q?");
    WriteUtf8(stream, WWWTranscoder::QPEncode(name, utf8));
    Write(stream, "?=");
}

// Null stays null, so callers that need a text must test for it themselves.
String* AsString(System::Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->klass == Script::ClassOf<String>())
        return static_cast<String*>(object);
    // Keys and values of header tables are texts; anything else is named by its class.
    return Script::NewString(object->klass->name);
}
} // namespace

// ----- WWW ---------------------------------------------------------------------------------------------

void WWW::Ctor(String* url) { InitWWW(url, nullptr, nullptr); }

// Headers and body come from the same form, so the boundary announced in the content type is the
// one that separates the parts. A null form raises before anything is started.
void WWW::Ctor(String* url, WWWForm* form)
{
    Script::ThrowIfNull(form);
    Array* headers = FlattenedHeadersFrom(form->get_headers());
    InitWWW(url, form->get_data(), headers);
}

// Null headers are accepted and reach InitWWW as a null array.
void WWW::Ctor(String* url, Array* postData, StringDictionary* headers)
{
    InitWWW(url, postData, FlattenedHeadersFrom(headers));
}

// iHeaders is null or alternates name and value. The quoted signature identifies the native
// function, so it has to change together with the parameter types here.
void WWW::InitWWW(String* url, Array* postData, Array* iHeaders)
{
    ZANTH_INTERNAL_CALL(void (*)(WWW*, String*, Array*, Array*), "ZanthEngine.WWW::InitWWW(System.String,System.Byte[],System.String[])",
                        this, url, postData, iHeaders);
}

void WWW::DestroyWWW(bool cancel)
{
    ZANTH_INTERNAL_CALL(void (*)(WWW*, bool), "ZanthEngine.WWW::DestroyWWW(System.Boolean)", this, cancel);
}

bool WWW::get_isDone() { ZANTH_INTERNAL_CALL(bool (*)(WWW*), "ZanthEngine.WWW::get_isDone()", this); }
String* WWW::get_error() { ZANTH_INTERNAL_CALL(String* (*)(WWW*), "ZanthEngine.WWW::get_error()", this); }
Array* WWW::get_bytes() { ZANTH_INTERNAL_CALL(Array* (*)(WWW*), "ZanthEngine.WWW::get_bytes()", this); }

String* WWW::get_responseHeadersString()
{
    ZANTH_INTERNAL_CALL(String* (*)(WWW*), "ZanthEngine.WWW::get_responseHeadersString()", this);
}

Texture2D* WWW::GetTexture(bool markNonReadable)
{
    ZANTH_INTERNAL_CALL(Texture2D* (*)(WWW*, bool), "ZanthEngine.WWW::GetTexture(System.Boolean)", this, markNonReadable);
}

StringDictionary* WWW::get_responseHeaders()
{
    // Raises until the download is done, so callers poll get_isDone first. Since get_text goes
    // through GetTextEncoder, it comes past this check as well.
    if (!get_isDone())
        Script::ThrowNew<ZanthException>("WWW is not finished downloading yet");
    return ParseHTTPHeaderString(get_responseHeadersString());
}

String* WWW::get_text()
{
    if (!get_isDone())
        Script::ThrowNew<ZanthException>("WWW is not ready downloading yet");
    // The bytes are decoded anew on each call, with the encoding picked from the response headers;
    // a caller that needs the text repeatedly should keep it.
    Array* bytes = get_bytes();
    return GetTextEncoder()->GetString(bytes, 0, bytes->get_Length());
}

void WWW::Finalize()
{
    // The exception is held in a local so that it leaves the finalizer only after the catch block
    // has ended.
    System::Exception* failure = nullptr;
    try
    {
        DestroyWWW(false);
    }
    catch (System::Exception* exception)
    {
        failure = exception;
    }
    // The base finalizer does nothing; the failure goes on after it.
    if (failure != nullptr)
        Script::Throw(failure);
}

String* WWW::EscapeURL(String* s) { return EscapeURL(s, Encoding::get_UTF8()); }

String* WWW::EscapeURL(String* s, Encoding* e)
{
    // The tests run in this order, so an empty string returns empty even with a null encoding,
    // while a null encoding with real text returns null. With UTF-8, "a b&c" becomes "a+b%26c".
    if (s == nullptr)
        return nullptr;
    if (s->length == 0)
        return Script::EmptyString();
    if (e == nullptr)
        return nullptr;
    return WWWTranscoder::URLEncode(s, e);
}

// GetTextEncoder does not use this; its fallback is UTF-8.
Encoding* WWW::get_DefaultEncoding() { return Encoding::get_ASCII(); }

Encoding* WWW::GetTextEncoder() { return TextEncodingOfHeaders(get_responseHeaders()); }

// Picks the encoding from the content type's charset parameter. Each missing piece, be it the
// header, the word or its '=', leads to UTF-8 rather than to an error. For text/html;
// Charset="ISO-8859-1" the search finds the word at index 11, takes what follows the '=', strips
// the quotes and looks up ISO-8859-1.
Encoding* TextEncodingOfHeaders(StringDictionary* headers)
{
    String* contentType = nullptr;
    if (!headers->TryGetValue(Str(kWWWContentTypeKey), &contentType) || contentType == nullptr)
        return Encoding::get_UTF8();
    // "charset", ordinal, letter case ignored.
    static const char16_t kCharset[] = u"charset";
    int32_t at = -1;
    // The bound keeps all 7 compared characters inside the string, and the loop ends at the first
    // match because at is then no longer negative.
    for (int32_t i = 0; i + 7 <= contentType->length && at < 0; ++i)
    {
        int32_t k = 0;
        while (k < 7)
        {
            char16_t c = contentType->chars[i + k];
            // Folds only A to Z, so the match does not depend on any culture's casing rules.
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c - u'A' + u'a');
            if (c != kCharset[k])
                break;
            ++k;
        }
        if (k == 7)
            at = i;
    }
    if (at < 0)
        return Encoding::get_UTF8();
    int32_t equals = -1;
    // The search starts at the word itself, so an '=' belonging to an earlier parameter is passed
    // over.
    for (int32_t i = at; i < contentType->length && equals < 0; ++i)
        if (contentType->chars[i] == u'=')
            equals = i;
    if (equals < 0)
        return Encoding::get_UTF8();
    String* name = contentType->Substring(equals + 1, contentType->length - equals - 1)->Trim();
    // Strips leading and trailing quotes of either kind, independently of each other. The start <
    // end tests stop the two loops from crossing when the value holds nothing but quotes.
    int32_t start = 0, end = name->length;
    while (start < end && (name->chars[start] == u'\'' || name->chars[start] == u'"'))
        ++start;
    while (end > start && (name->chars[end - 1] == u'\'' || name->chars[end - 1] == u'"'))
        --end;
    // The second trim removes blanks that stood inside the quotes.
    name = name->Substring(start, end - start)->Trim();
    // Drops any parameters that follow: "utf-8; x=1" becomes "utf-8".
    for (int32_t i = 0; i < name->length; ++i)
        if (name->chars[i] == u';')
        {
            name = name->Substring(0, i);
            break;
        }
    try
    {
        return Encoding::GetEncoding(name);
    }
    catch (System::Exception* exception)
    {
        // A server may send any charset name, so an unknown one is logged and the text is still
        // decoded, as UTF-8. The caught exception is released first because it goes no further.
        Script::ReleaseThrownException(exception);
        String* message = String::Concat(Str("Unsupported encoding: '"), name);
        Debug::Log(String::Concat(message, Str("'")));
        return Encoding::get_UTF8();
    }
}

Array* WWW::FlattenedHeadersFrom(Hashtable* headers)
{
    // Null means that no headers were given and is passed on as null, which differs from the empty
    // array an empty table produces.
    if (headers == nullptr)
        return nullptr;
    const int32_t count = headers->get_Count();
    Array* flat = Script::NewArray<String*>(count * 2);
    for (int32_t k = 0; k < count; ++k)
    {
        System::Object* value = headers->ValueAt(k);
        // A null value raises here, before the pair is stored and before any request is started.
        Script::ThrowIfNull(value);
        flat->Elements<String*>()[2 * k] = AsString(headers->KeyAt(k));
        flat->Elements<String*>()[2 * k + 1] = AsString(value);
    }
    return flat;
}

Array* WWW::FlattenedHeadersFrom(StringDictionary* headers)
{
    if (headers == nullptr)
        return nullptr;
    // Sized by the live entries, while the loop below runs over all used slots, which may be more.
    Array* flat = Script::NewArray<String*>(headers->get_Count() * 2);
    int32_t k = 0;
    for (int32_t i = 0; i < headers->_count; ++i)
    {
        // A negative hash marks a slot without an entry. Because k advances only for live entries,
        // the result has no gaps: three slots with the middle one removed give four strings.
        if (headers->_hashes->Elements<int32_t>()[i] < 0)
            continue;
        String* value = headers->_values->Elements<String*>()[i];
        Script::ThrowIfNull(value);
        flat->Elements<String*>()[2 * k] = headers->_keys->Elements<String*>()[i];
        flat->Elements<String*>()[2 * k + 1] = value;
        ++k;
    }
    return flat;
}

// Turns the raw header text into a dictionary with upper-case names. The first line may be the
// status line, which is kept whole under its own key; if it lacks the status prefix, it is treated
// like any other header line.
StringDictionary* WWW::ParseHTTPHeaderString(String* input)
{
    if (input == nullptr)
        Script::ThrowNew<System::ArgumentException>("input was null to ParseHTTPHeaderString");
    StringDictionary* result = Script::New<StringDictionary>();
    result->Ctor();
    System::IO::StringReader* reader = Script::New<System::IO::StringReader>();
    reader->Ctor(input);
    String* separator = Str(kWWWHeaderSeparator);
    bool first = true;
    for (String* line = reader->ReadLine(); line != nullptr; line = reader->ReadLine())
    {
        if (first)
        {
            first = false;
            if (line->StartsWith(Str(kWWWStatusLinePrefix)))
            {
                result->set_Item(Str(kWWWStatusKey), line);
                continue;
            }
        }
        const int32_t at = line->IndexOf(separator);
        // Lines without the separator, such as the empty line that ends the headers, are skipped
        // without an error.
        if (at < 0)
            continue;
        // Allocates a string of the final length with no source text; the loop then fills its
        // characters in place before anyone else sees it.
        String* key = Script::NewString(static_cast<const char16_t*>(nullptr), at);
        for (int32_t i = 0; i < at; ++i)
        {
            const char16_t c = line->chars[i];
            // Upper-casing the ASCII letters makes lookups independent of how the server wrote the
            // name, so readers must ask for the upper-case form.
            key->chars[i] = c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
        }
        // The 2 is the separator's length, so kWWWHeaderSeparator must stay two characters long.
        // For "Content-Type: text/html" the separator is at 12 and the value starts at 14. When a
        // name occurs twice, the later value replaces the earlier one.
        result->set_Item(key, line->Substring(at + 2, line->length - at - 2));
    }
    return result;
}

// ----- WWWForm -----------------------------------------------------------------------------------------

void WWWForm::Ctor()
{
    // The four lists are parallel: index i in each describes part i. Whoever adds a part must
    // append to all four, or get_data pairs names with the wrong contents.
    formData = NewList();
    fieldNames = NewList();
    fileNames = NewList();
    types = NewList();
    boundary = Script::NewArray<uint8_t>(40);
    for (int32_t i = 0; i < 40; ++i)
    {
        int32_t r = Random::RandomRangeInt(48, 110);
        // Folds the 62 numbers 48 to 109 onto digits, capitals and small letters. 48 to 57 stay as
        // digits, 58 becomes 65 ('A'), 84 becomes 91 and then 97 ('a'), and 109 becomes 122 ('z').
        // The second test works on the result of the first, so the two cannot be swapped.
        if (r >= 58)
            r += 7;
        if (r >= 91)
            r += 6;
        boundary->Elements<uint8_t>()[i] = uint8_t(r);
    }
}

void WWWForm::AddField(String* fieldName, String* value) { AddField(fieldName, value, Encoding::get_UTF8()); }

void WWWForm::AddField(String* fieldName, String* value, Encoding* e)
{
    // Checked before any list grows, so a refused field leaves the parts aligned.
    Script::ThrowIfNull(e);
    // The value is turned into bytes now, in the field's own encoding, and the type text records
    // that encoding. Only multipart output writes the type; the URL-encoded form leaves it out.
    Array* bytes = e->GetBytes(value);
    String* type = String::Concat(Str("text/plain; charset=\""), e->get_WebName());
    type = String::Concat(type, Str("\""));
    fieldNames->Add(fieldName);
    // A null file name marks a plain field, and get_data then writes no filename attribute.
    fileNames->Add(nullptr);
    formData->Add(bytes);
    types->Add(type);
}

void WWWForm::AddBinaryData(String* fieldName, Array* contents) { AddBinaryData(fieldName, contents, nullptr, nullptr); }

// Adds a file part. The array is stored by reference, so changes made to it before get_data is
// called end up in the body.
void WWWForm::AddBinaryData(String* fieldName, Array* contents, String* fileName, String* mimeType)
{
    Script::ThrowIfNull(contents);
    const bool png = IsPng(contents);
    // Missing names and types are derived from the contents: PNG data under the field "shot"
    // becomes "shot.png" with image/png, anything else "shot.dat" with application/octet-stream.
    if (fileName == nullptr)
        fileName = String::Concat(fieldName, Str(png ? ".png" : ".dat"));
    if (mimeType == nullptr)
        mimeType = Str(png ? "image/png" : "application/octet-stream");
    // Switches the whole form to multipart, including fields that were added earlier.
    containsFiles = true;
    fieldNames->Add(fieldName);
    fileNames->Add(fileName);
    formData->Add(contents);
    types->Add(mimeType);
}

Hashtable* WWWForm::get_headers()
{
    // A new table on each call, so a caller may add its own headers without changing the form.
    Hashtable* table = Script::New<Hashtable>();
    table->Ctor();
    if (containsFiles)
    {
        // Has to name the same boundary bytes that get_data writes between the parts.
        String* value = String::Concat(Str("multipart/form-data; boundary=\""), Encoding::get_UTF8()->GetString(boundary));
        table->set_Item(Str("Content-Type"), String::Concat(value, Str("\"")));
    }
    else
        table->set_Item(Str("Content-Type"), Str("application/x-www-form-urlencoded"));
    return table;
}

// Builds the body afresh from the lists on each call. Without files, the fields a = "1 2" and b =
// "x&y" give "a=1+2&b=x%26y", and a form without fields gives an empty array.
Array* WWWForm::get_data()
{
    MemoryStream* stream = Script::New<MemoryStream>();
    stream->Ctor(1024);
    Encoding* utf8 = Encoding::get_UTF8();
    const int32_t count = fieldNames->get_Count();
    if (containsFiles)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            // The line break in front belongs to the delimiter and not to the preceding part, so
            // file contents come through without an extra line end.
            Write(stream, "\r\n--");
            Write(stream, boundary);
            Write(stream, "\r\nContent-Type: ");
            WriteUtf8(stream, static_cast<String*>(types->get_Item(i)));
            Write(stream, "\r\nContent-disposition: form-data; name=\"");
            WriteHeaderWord(stream, static_cast<String*>(fieldNames->get_Item(i)));
            Write(stream, "\"");
            if (String* fileName = static_cast<String*>(fileNames->get_Item(i)))
            {
                Write(stream, "; filename=\"");
                WriteHeaderWord(stream, fileName);
                Write(stream, "\"");
            }
            // The empty line separates the part's headers from its contents, which follow as raw
            // bytes without any escaping.
            Write(stream, "\r\n\r\n");
            Write(stream, static_cast<Array*>(formData->get_Item(i)));
        }
        // The two dashes after the last boundary tell the receiver that no further part follows.
        Write(stream, "\r\n--");
        Write(stream, boundary);
        Write(stream, "--\r\n");
    }
    else
    {
        for (int32_t i = 0; i < count; ++i)
        {
            // Written before every field but the first, so the body neither starts nor ends with
            // '&'.
            if (i > 0)
                Write(stream, "&");
            // Names are encoded as UTF-8 here, while values already are bytes in the encoding
            // chosen in AddField.
            Write(stream, WWWTranscoder::URLEncode(utf8->GetBytes(static_cast<String*>(fieldNames->get_Item(i)))));
            Write(stream, "=");
            Write(stream, WWWTranscoder::URLEncode(static_cast<Array*>(formData->get_Item(i))));
        }
    }
    return stream->ToArray();
}

// ----- WWWTranscoder -----------------------------------------------------------------------------------

Array* WWWTranscoder::Byte2Hex(uint8_t b, Array* hexChars)
{
    // The high half of the byte comes first: 0xAF with the upper-case table gives the characters
    // 'A' and 'F'. Encode does the same inline to save an array per escaped byte.
    Array* out = Script::NewArray<uint8_t>(2);
    out->Elements<uint8_t>()[0] = hexChars->At<uint8_t>(b >> 4);
    out->Elements<uint8_t>()[1] = hexChars->At<uint8_t>(b & 15);
    return out;
}

bool WWWTranscoder::ByteArrayContains(Array* array, uint8_t b)
{
    const int32_t n = array->get_Length();
    const uint8_t* bytes = array->Elements<uint8_t>();
    for (int32_t i = 0; i < n; ++i)
        if (bytes[i] == b)
            return true;
    return false;
}

// The common core of both encodings. Space becomes its substitute; control bytes, bytes above 126
// and forbidden ones become the escape byte plus two hex digits; the rest is copied unchanged. The
// forbidden table must hold the escape and space bytes, or the output could not be decoded
// unambiguously.
Array* WWWTranscoder::Encode(Array* input, uint8_t escapeChar, uint8_t space, Array* forbidden, bool uppercase)
{
    // Scripts can call this directly, so the hex tables may not exist yet.
    EnsureTranscoderTables();
    Script::ThrowIfNull(input);
    MemoryStream* stream = Script::New<MemoryStream>();
    // Only a starting size: if every byte is escaped, the output is three times the input and the
    // stream grows.
    stream->Ctor(input->get_Length() * 2);
    Array* hex = uppercase ? s_UcHexChars : s_LcHexChars;
    const int32_t n = input->get_Length();
    for (int32_t i = 0; i < n; ++i)
    {
        const uint8_t b = input->Elements<uint8_t>()[i];
        // Tested first, because 32 lies inside the printable range and would otherwise be copied
        // as it is.
        if (b == 32)
            stream->WriteByte(space);
        else if (b < 32 || b > 126 || ByteArrayContains(forbidden, b))
        {
            stream->WriteByte(escapeChar);
            const uint8_t digits[2] = {hex->Elements<uint8_t>()[b >> 4], hex->Elements<uint8_t>()[b & 15]};
            stream->Append(digits, 2);
        }
        else
            stream->WriteByte(b);
    }
    return stream->ToArray();
}

Array* WWWTranscoder::URLEncode(Array* toEncode)
{
    // Needed although Encode makes the same call, because s_UrlForbidden is read as an argument
    // before Encode runs and would still be null the first time.
    EnsureTranscoderTables();
    return Encode(toEncode, kUrlEscapeChar, kUrlSpace, s_UrlForbidden, false);
}

String* WWWTranscoder::URLEncode(String* toEncode, Encoding* e)
{
    // The encoding turns the text into bytes before escaping. What comes out is pure ASCII
    // whatever that encoding was, so it can be read back as ASCII.
    Array* encoded = URLEncode(e->GetBytes(toEncode));
    return Encoding::get_ASCII()->GetString(encoded);
}

String* WWWTranscoder::QPEncode(String* toEncode, Encoding* e)
{
    EnsureTranscoderTables();
    // Q encoding uses capital hex digits, while the URL form uses small ones.
    Array* encoded = Encode(e->GetBytes(toEncode), kQpEscapeChar, kQpSpace, s_QpForbidden, true);
    return Encoding::get_ASCII()->GetString(encoded);
}

bool WWWTranscoder::SevenBitClean(Array* input)
{
    const int32_t n = input->get_Length();
    for (int32_t i = 0; i < n; ++i)
    {
        // Stricter than seven bits: tabs and line breaks fail as well, and only 32 to 126 pass. An
        // empty array passes.
        const uint8_t b = input->Elements<uint8_t>()[i];
        if (b < 32 || b > 126)
            return false;
    }
    return true;
}

bool WWWTranscoder::SevenBitClean(String* s, Encoding* e) { return SevenBitClean(e->GetBytes(s)); }

// ----- registration ------------------------------------------------------------------------------------

void RegisterDownloadsApi(Script::Image* image)
{
    using Script::ClassBuilder;
    // The dictionary type used for headers is registered ahead of the classes whose methods take
    // or return it.
    Script::RegisterDictionary<String*, String*>(image);
    Script::RegisterClass<WWWForm>(image, [](ClassBuilder<WWWForm>& c) {
        c.Name("ZanthEngine", "WWWForm").Sealed();
        c.Field("formData", &WWWForm::formData, Script::kFieldPrivate);
        c.Field("fieldNames", &WWWForm::fieldNames, Script::kFieldPrivate);
        c.Field("fileNames", &WWWForm::fileNames, Script::kFieldPrivate);
        c.Field("types", &WWWForm::types, Script::kFieldPrivate);
        c.ArrayField<uint8_t>("boundary", &WWWForm::boundary, Script::kFieldPrivate);
        c.Field("containsFiles", &WWWForm::containsFiles, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", &WWWForm::Ctor);
        // The casts choose one overload each, since the plain member name would be ambiguous.
        ZANTH_METHOD_AS("AddField", static_cast<void (WWWForm::*)(String*, String*)>(&WWWForm::AddField));
        ZANTH_METHOD_AS("AddField", static_cast<void (WWWForm::*)(String*, String*, Encoding*)>(&WWWForm::AddField));
        ZANTH_METHOD_AS("AddBinaryData", static_cast<void (WWWForm::*)(String*, Array*)>(&WWWForm::AddBinaryData));
        ZANTH_METHOD_AS("AddBinaryData",
                        static_cast<void (WWWForm::*)(String*, Array*, String*, String*)>(&WWWForm::AddBinaryData));
        ZANTH_METHOD(get_headers);
        ZANTH_METHOD(get_data);
    });
    Script::RegisterClass<WWWTranscoder>(image, [](ClassBuilder<WWWTranscoder>& c) {
        c.Name("ZanthEngine", "WWWTranscoder").Sealed();
        // Registered by address, so the arrays that EnsureTranscoderTables stores later are found
        // through the same variables.
        c.StaticField("ucHexChars", &s_UcHexChars, Script::kFieldPrivate);
        c.StaticField("lcHexChars", &s_LcHexChars, Script::kFieldPrivate);
        c.StaticField("urlForbidden", &s_UrlForbidden, Script::kFieldPrivate);
        c.StaticField("qpForbidden", &s_QpForbidden, Script::kFieldPrivate);
        ZANTH_METHOD_AS("URLEncode", static_cast<Array* (*)(Array*)>(&WWWTranscoder::URLEncode));
        ZANTH_METHOD_AS("URLEncode", static_cast<String* (*)(String*, Encoding*)>(&WWWTranscoder::URLEncode));
        ZANTH_METHOD(QPEncode);
        ZANTH_METHOD(Encode);
        ZANTH_METHOD(Byte2Hex);
        ZANTH_METHOD(ByteArrayContains);
        ZANTH_METHOD_AS("SevenBitClean", static_cast<bool (*)(Array*)>(&WWWTranscoder::SevenBitClean));
        ZANTH_METHOD_AS("SevenBitClean", static_cast<bool (*)(String*, Encoding*)>(&WWWTranscoder::SevenBitClean));
    });
    Script::RegisterClass<WWW>(image, [](ClassBuilder<WWW>& c) {
        c.Name("ZanthEngine", "WWW").Sealed().Implements<System::IDisposable>();
        c.Field("m_Ptr", &WWW::m_Ptr, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", static_cast<void (WWW::*)(String*)>(&WWW::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (WWW::*)(String*, WWWForm*)>(&WWW::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (WWW::*)(String*, Array*, StringDictionary*)>(&WWW::Ctor));
        ZANTH_METHOD(InitWWW);
        ZANTH_METHOD(DestroyWWW);
        ZANTH_METHOD(get_isDone);
        ZANTH_METHOD(get_error);
        ZANTH_METHOD(get_bytes);
        ZANTH_METHOD(get_responseHeadersString);
        ZANTH_METHOD(get_responseHeaders);
        ZANTH_METHOD(get_text);
        ZANTH_METHOD(GetTexture);
        ZANTH_METHOD(get_texture);
        ZANTH_VIRTUAL(Dispose);
        ZANTH_METHOD_AS("EscapeURL", static_cast<String* (*)(String*)>(&WWW::EscapeURL));
        ZANTH_METHOD_AS("EscapeURL", static_cast<String* (*)(String*, Encoding*)>(&WWW::EscapeURL));
        ZANTH_METHOD(get_DefaultEncoding);
        ZANTH_METHOD(GetTextEncoder);
        ZANTH_METHOD_AS("FlattenedHeadersFrom", static_cast<Array* (*)(Hashtable*)>(&WWW::FlattenedHeadersFrom));
        ZANTH_METHOD_AS("FlattenedHeadersFrom", static_cast<Array* (*)(StringDictionary*)>(&WWW::FlattenedHeadersFrom));
        ZANTH_METHOD(ParseHTTPHeaderString);
        // Lets an instance that was never disposed still reach DestroyWWW when it is collected.
        c.Finalizer<&WWW::Finalize>();
    });
}
} // namespace ZanthEngine
