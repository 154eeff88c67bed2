/*
 * Keeps the inherited in-memory map and a text file in step: the constructor parses the file into
 * m_Values, and Sync writes the whole map back. Sets and deletes change memory alone, and
 * destruction writes nothing, so changes since the last Sync are lost unless it is called again.
 * The setters apply the parser's length limit, so the entries they accept can be read back.
 */
#include "Foundation/Utilities/FilePreferenceStore.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdlib>
#include <utility>

#include "Foundation/Files/File.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Strings/PathUtility.h"

// The file: a header line, then per entry "i <key length> <value>\n<key>\n" or
// "s <key length> <value length>\n<key><value>\n". Lengths make any bytes safe in keys and values.
namespace
{
const std::string_view kHeader = "ZanthPreferences 1\n";
// Keys and values are short; a larger length is damage, not data.
const uint64_t kMaxLength = 1u << 24;

// Takes a leading minus but no plus sign or space. A number outside the int64_t range fails, and
// on failure the text is not advanced.
bool ReadNumber(std::string_view& text, int64_t& number)
{
    const char* end = text.data() + text.size();
    auto result = std::from_chars(text.data(), end, number);
    if (result.ec != std::errc() || result.ptr == text.data())
        return false;
    text.remove_prefix(size_t(result.ptr - text.data()));
    return true;
}

bool Expect(std::string_view& text, char c)
{
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

bool ReadBytes(std::string_view& text, int64_t length, EngineString& out)
{
    // The negative test comes first because the casts would turn -1 into a huge unsigned length.
    // The last test keeps the read inside the text.
    if (length < 0 || uint64_t(length) > kMaxLength || uint64_t(length) > text.size())
        return false;
    out.assign(text.data(), size_t(length));
    text.remove_prefix(size_t(length));
    return true;
}

} // namespace

// Adds to the map without clearing it, and a repeated key takes the later value. For "i 5
// 42\nlevel\n" the key length is 5 and the number 42, so "level" becomes 42. For "s 4
// 3\nnameBob\n" the number 3 is the value's length, so "name" becomes "Bob". A header with nothing
// after it is a valid empty store.
bool FilePreferenceStore::Parse(std::string_view text, Values& values)
{
    if (text.substr(0, kHeader.size()) != kHeader)
        return false;
    text.remove_prefix(kHeader.size());
    while (!text.empty())
    {
        char kind = text.front();
        text.remove_prefix(1);
        int64_t keyLength = 0;
        int64_t number = 0;
        EngineString key;
        if (!Expect(text, ' ') || !ReadNumber(text, keyLength) || !Expect(text, ' ') || !ReadNumber(text, number) ||
            !Expect(text, '\n') || !ReadBytes(text, keyLength, key))
            return false;
        if (kind == 'i')
        {
            // The number was read as 64 bits so the range can be tested before narrowing:
            // 2147483648 is refused instead of wrapping to a negative value.
            if (number < INT32_MIN || number > INT32_MAX || !Expect(text, '\n'))
                return false;
            values[key] = int32_t(number);
        }
        else if (kind == 's')
        {
            EngineString value;
            if (!ReadBytes(text, number, value) || !Expect(text, '\n'))
                return false;
            values[key] = value;
        }
        else
            return false;
    }
    return true;
}

FilePreferenceStore::FilePreferenceStore(std::string_view path) : m_Path(path)
{
    EngineString text;
    // A path with no file, as on a first run, leaves the store empty and is not reported as
    // damage.
    if (m_Path.empty() || !IsFileCreated(m_Path) || !ReadStringFromFile(&text, m_Path))
        return;
    m_Damaged = !Parse(std::string_view(text.data(), text.size()), m_Values);
    if (m_Damaged)
        ZANTH_LOG_ERROR("The preferences file '%s' is damaged; the entries after the damage are lost.", m_Path.c_str());
}

EngineString FilePreferenceStore::DefaultPath()
{
    // The Preferences folder need not exist yet, because Sync creates it.
    EngineString library = GetSearchPathFolder(kSearchPathLibrary);
    return library.empty() ? library : AppendPathName(AppendPathName(library, "Preferences"), "preferences.txt");
}

bool FilePreferenceStore::SetString(const EngineString& key, const EngineString& value)
{
    // Tested before the base call and without the lock: the base method locks m_Mutex, which is
    // not recursive, so holding it here would deadlock.
    if (key.size() > kMaxLength || value.size() > kMaxLength)
        return false;
    return MemoryPreferenceStore::SetString(key, value);
}

bool FilePreferenceStore::SetInt(const EngineString& key, int32_t value)
{
    if (key.size() > kMaxLength)
        return false;
    return MemoryPreferenceStore::SetInt(key, value);
}

bool FilePreferenceStore::TakeDamageNotice()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Reading and clearing under one lock means two threads cannot both receive the notice.
    return std::exchange(m_Damaged, false);
}

void FilePreferenceStore::Sync()
{
    // Held through the file write, so other calls on the store wait for the disk and two Syncs
    // cannot share the temporary file.
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Path.empty())
        return;
    std::string text(kHeader);
    for (const auto& [key, value] : m_Values)
    {
        if (const int32_t* number = std::get_if<int32_t>(&value))
        {
            text += "i " + std::to_string(key.size()) + " " + std::to_string(*number) + "\n";
            text.append(key.data(), key.size());
        }
        else
        {
            const EngineString& s = std::get<EngineString>(value);
            text += "s " + std::to_string(key.size()) + " " + std::to_string(s.size()) + "\n";
            text.append(key.data(), key.size());
            text.append(s.data(), s.size());
        }
        text += '\n';
    }
    CreateDirectoryRecursive(DeleteLastPathNameComponent(m_Path));
    EngineString temporary = m_Path + ".new";
    // Cleared so that an error left by earlier code is not reported as the cause of this failure.
    errno = 0;
    if (!WriteBytesToFile(text.data(), text.size(), temporary) || !RenameFile(temporary, m_Path))
    {
        // Saved before the clean-up below, which may change errno. The map is untouched by a
        // failed write, so a later Sync can try again.
        const int failure = errno;
        DeleteFileOrDirectory(temporary);
        ZANTH_LOG_ERROR("The preferences could not be written to '%s': %s.", m_Path.c_str(),
                        failure != 0 ? std::strerror(failure) : "the write failed");
    }
}
