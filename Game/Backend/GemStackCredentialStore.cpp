#include "Game/Backend/GemStackCredentialStore.h"

#include "Foundation/Logging/LogAssert.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr char kMagic[4] = {'G', 'S', 'C', '1'};
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;
// A credential is a short text; anything far larger is not one of ours.
constexpr std::size_t kMaxFileBytes = 64 * 1024;
constexpr const char* kKeyFileName = "store.key";

std::optional<std::string> ReadSmallFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    char buffer[4096];
    for (;;)
    {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, std::size_t(n));
        if (bytes.size() > kMaxFileBytes)
            break;
    }
    ::close(fd);
    return bytes;
}

// Written beside the target and renamed over it, so a failed write never leaves half a value. A failure
// leaves its reason in errno.
bool WritePrivateFile(const std::string& path, const std::string& bytes, bool exclusive)
{
    std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    auto fail = [&temp](int descriptor) {
        const int failure = errno;
        if (descriptor >= 0)
            ::close(descriptor);
        ::unlink(temp.c_str());
        errno = failure;
        return false;
    };
    ::fchmod(fd, 0600);
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0)
    {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return fail(fd);
        p += n;
        left -= std::size_t(n);
    }
    if (::fsync(fd) != 0)
        return fail(fd);
    if (::close(fd) != 0)
        return fail(-1);
    // The key is made once: a key another process made meanwhile wins.
    if (exclusive ? ::link(temp.c_str(), path.c_str()) != 0 : ::rename(temp.c_str(), path.c_str()) != 0)
        return fail(-1);
    if (exclusive)
        ::unlink(temp.c_str());
    return true;
}

bool MakePrivateFolder(const std::string& folder)
{
    // Each missing level is made owner-only; the last one is tightened if it already existed.
    for (std::size_t at = 1; at <= folder.size(); ++at)
    {
        if (at != folder.size() && folder[at] != '/')
            continue;
        std::string level = folder.substr(0, at);
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if ((st.st_mode & 077) != 0)
        ::chmod(folder.c_str(), 0700);
    return true;
}

std::string Hex(const unsigned char* bytes, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i)
    {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

struct CipherContext
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};
} // namespace

GemStackCredentialStore::GemStackCredentialStore(std::string folder) : m_folder(std::move(folder))
{
    while (m_folder.size() > 1 && m_folder.back() == '/')
        m_folder.pop_back();
}

std::string GemStackCredentialStore::ValuePath(const std::string& name) const
{
    // The file name does not show the key name either.
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(name.data()), name.size(), digest);
    return m_folder + "/" + Hex(digest, 16) + ".value";
}

std::optional<std::string> GemStackCredentialStore::LoadKey() const
{
    std::optional<std::string> key = ReadSmallFile(m_folder + "/" + kKeyFileName);
    if (key && key->size() != kKeyBytes)
    {
        ZANTH_LOG_ERROR("The credential store's key in %s is damaged; stored credentials are ignored", m_folder.c_str());
        return std::nullopt;
    }
    return key;
}

std::string GemStackCredentialStore::LoadOrMakeKey()
{
    if (std::optional<std::string> key = LoadKey())
        return *key;
    std::string path = m_folder + "/" + kKeyFileName;
    std::string fresh(kKeyBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(fresh.data()), int(fresh.size())) != 1)
        throw std::runtime_error("the credential store could not make its key");
    // A damaged key is replaced: what it sealed cannot be opened any more anyway.
    if (ReadSmallFile(path))
        ::unlink(path.c_str());
    if (!WritePrivateFile(path, fresh, true))
    {
        const std::string reason = std::strerror(errno);
        if (std::optional<std::string> key = LoadKey())
            return *key;
        throw std::runtime_error("the credential store could not write its key " + path + ": " + reason);
    }
    return fresh;
}

std::optional<std::string> GemStackCredentialStore::Read(const std::string& name) const
{
    std::optional<std::string> sealed = ReadSmallFile(ValuePath(name));
    if (!sealed)
        return std::nullopt;
    std::optional<std::string> key = LoadKey();
    std::optional<std::string> value = key ? Open(*key, name, *sealed) : std::nullopt;
    if (!value)
        ZANTH_LOG_ERROR("A stored credential in %s could not be opened and is ignored", m_folder.c_str());
    return value;
}

void GemStackCredentialStore::Write(const std::string& name, const std::string& value)
{
    if (m_folder.empty() || !MakePrivateFolder(m_folder))
        throw std::runtime_error("the credential store's folder " + m_folder + " cannot be made: " +
                                 (m_folder.empty() ? std::string("none is given") : std::string(std::strerror(errno))));
    std::string key = LoadOrMakeKey();
    const std::string path = ValuePath(name);
    if (!WritePrivateFile(path, Seal(key, name, value), false))
        throw std::runtime_error("the credential store could not write a value " + path + ": " + std::strerror(errno));
}

std::string GemStackCredentialStore::Seal(const std::string& storeKey, const std::string& name, const std::string& value)
{
    if (storeKey.size() != kKeyBytes)
        throw std::runtime_error("the credential store's key has the wrong size");
    std::string out(kMagic, sizeof kMagic);
    unsigned char nonce[kNonceBytes];
    if (RAND_bytes(nonce, int(kNonceBytes)) != 1)
        throw std::runtime_error("the credential store could not make a nonce");
    out.append(reinterpret_cast<const char*>(nonce), kNonceBytes);

    CipherContext c;
    std::string cipher(value.size() + 16, '\0');
    int len = 0, total = 0;
    bool ok = c.ctx && EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, int(kNonceBytes), nullptr) == 1 &&
              EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(storeKey.data()), nonce) == 1 &&
              EVP_EncryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(name.data()), int(name.size())) == 1 &&
              EVP_EncryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(cipher.data()), &len,
                                reinterpret_cast<const unsigned char*>(value.data()), int(value.size())) == 1;
    total = len;
    ok = ok && EVP_EncryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(cipher.data()) + total, &len) == 1;
    total += len;
    unsigned char tag[kTagBytes];
    ok = ok && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, int(kTagBytes), tag) == 1;
    if (!ok)
        throw std::runtime_error("the credential store could not seal a value");
    out.append(cipher.data(), std::size_t(total));
    out.append(reinterpret_cast<const char*>(tag), kTagBytes);
    return out;
}

std::optional<std::string> GemStackCredentialStore::Open(const std::string& storeKey, const std::string& name,
                                                         std::string_view sealed)
{
    if (storeKey.size() != kKeyBytes || sealed.size() < sizeof kMagic + kNonceBytes + kTagBytes ||
        sealed.size() > kMaxFileBytes || std::memcmp(sealed.data(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data() + sizeof kMagic);
    std::string_view cipher = sealed.substr(sizeof kMagic + kNonceBytes, sealed.size() - sizeof kMagic - kNonceBytes - kTagBytes);
    unsigned char tag[kTagBytes];
    std::memcpy(tag, sealed.data() + sealed.size() - kTagBytes, kTagBytes);

    CipherContext c;
    std::string plain(cipher.size() + 16, '\0');
    int len = 0, total = 0;
    bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, int(kNonceBytes), nullptr) == 1 &&
              EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(storeKey.data()), nonce) == 1 &&
              EVP_DecryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(name.data()), int(name.size())) == 1 &&
              EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(plain.data()), &len,
                                reinterpret_cast<const unsigned char*>(cipher.data()), int(cipher.size())) == 1;
    total = len;
    ok = ok && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, int(kTagBytes), tag) == 1 &&
         EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(plain.data()) + total, &len) == 1;
    if (!ok)
        return std::nullopt;
    total += len;
    plain.resize(std::size_t(total));
    return plain;
}
