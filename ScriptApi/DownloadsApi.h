#pragma once

// Downloads and forms as scripts see them: WWW (one request, started by its constructor, read through
// internal calls), WWWForm (URL-encoded or multipart bodies with their Content-Type) and WWWTranscoder
// (byte escaping for URLs, form fields and encoded header words).

#include <cstdint>

#include "Platform/ScriptRuntime/Object.h"

namespace System
{
struct Array;
struct String;
namespace Text
{
struct Encoding;
}
namespace Collections
{
struct Hashtable;
namespace Generic
{
template<class K, class V>
struct Dictionary;
template<class T>
struct List;
} // namespace Generic
} // namespace Collections
} // namespace System

namespace Script
{
struct Image;
}

namespace ZanthEngine
{
struct Texture2D;

// The texts of parsed response headers, shared with whoever reads them (the analytics client reads the
// status line under kWWWStatusKey).
inline constexpr const char* kWWWStatusLinePrefix = "HTTP/";
inline constexpr const char* kWWWStatusKey = "STATUS";
inline constexpr const char* kWWWHeaderSeparator = ": ";
inline constexpr const char* kWWWContentTypeKey = "CONTENT-TYPE";

typedef System::Collections::Generic::Dictionary<System::String*, System::String*> StringDictionary;

struct WWW : System::Object
{
    void* m_Ptr; // the engine download; null once disposed

    void Ctor(System::String* url);
    // A null form raises NullReferenceException before any request.
    void Ctor(System::String* url, struct WWWForm* form);
    void Ctor(System::String* url, System::Array* postData, StringDictionary* headers);

    void InitWWW(System::String* url, System::Array* postData, System::Array* iHeaders);
    void DestroyWWW(bool cancel);
    bool get_isDone();
    System::String* get_error();
    System::Array* get_bytes();
    System::String* get_responseHeadersString();
    // Raise ZanthException while the download is not done.
    StringDictionary* get_responseHeaders();
    System::String* get_text();
    Texture2D* GetTexture(bool markNonReadable);
    Texture2D* get_texture() { return GetTexture(false); }
    void Dispose() { DestroyWWW(true); }
    void Finalize();

    static System::String* EscapeURL(System::String* s);
    static System::String* EscapeURL(System::String* s, System::Text::Encoding* e);
    static System::Text::Encoding* get_DefaultEncoding();
    System::Text::Encoding* GetTextEncoder();
    static System::Array* FlattenedHeadersFrom(System::Collections::Hashtable* headers);
    static System::Array* FlattenedHeadersFrom(StringDictionary* headers);
    // ArgumentException for null.
    static StringDictionary* ParseHTTPHeaderString(System::String* input);
};

struct WWWForm : System::Object
{
    System::Collections::Generic::List<System::Object*>* formData;   // byte[] each
    System::Collections::Generic::List<System::Object*>* fieldNames; // string each
    System::Collections::Generic::List<System::Object*>* fileNames;  // string or null each
    System::Collections::Generic::List<System::Object*>* types;      // string each
    System::Array* boundary;                                         // 40 bytes
    bool containsFiles;

    void Ctor();
    void AddField(System::String* fieldName, System::String* value);
    // A null encoding raises NullReferenceException and leaves the form as it was.
    void AddField(System::String* fieldName, System::String* value, System::Text::Encoding* e);
    void AddBinaryData(System::String* fieldName, System::Array* contents);
    // Null contents raise NullReferenceException and leave the form as it was.
    void AddBinaryData(System::String* fieldName, System::Array* contents, System::String* fileName,
                       System::String* mimeType);
    System::Collections::Hashtable* get_headers();
    System::Array* get_data();
};

struct WWWTranscoder : System::Object
{
    static System::Array* URLEncode(System::Array* toEncode);
    static System::String* URLEncode(System::String* toEncode, System::Text::Encoding* e);
    static System::String* QPEncode(System::String* toEncode, System::Text::Encoding* e);
    static System::Array* Encode(System::Array* input, uint8_t escapeChar, uint8_t space, System::Array* forbidden,
                                 bool uppercase);
    static System::Array* Byte2Hex(uint8_t b, System::Array* hexChars);
    static bool ByteArrayContains(System::Array* array, uint8_t b);
    static bool SevenBitClean(System::Array* input);
    static bool SevenBitClean(System::String* s, System::Text::Encoding* e);
};

// The text encoding that parsed response headers name (their Content-Type's charset), else UTF-8; an
// unknown name is logged once and gives UTF-8.
System::Text::Encoding* TextEncodingOfHeaders(StringDictionary* headers);

void RegisterDownloadsApi(Script::Image* image);
} // namespace ZanthEngine
