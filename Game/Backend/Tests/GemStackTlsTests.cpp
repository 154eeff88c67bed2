// The socket's TLS: a certificate the client can verify opens the socket, one it cannot is refused.

#include "Game/Backend/GemStackWebSocket.h"
#include "Game/Backend/Testing/TlsServer.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
struct Certificate
{
    std::string certificatePem;
    std::string keyPem;
};

std::string BioText(BIO* bio)
{
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    std::string s(data, std::size_t(n));
    BIO_free(bio);
    return s;
}

// A fresh self-signed certificate for the names (localhost and 127.0.0.1 unless given).
Certificate MakeCertificate(const char* names = "DNS:localhost,IP:127.0.0.1")
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 86400);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_set_issuer_name(x, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, names},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}})
    {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
    }
    X509_sign(x, key, EVP_sha256());
    BIO* c = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(c, x);
    BIO* k = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
    X509_free(x);
    EVP_PKEY_free(key);
    return {BioText(c), BioText(k)};
}

struct Outcome
{
    std::mutex m;
    std::condition_variable cv;
    bool opened = false, failed = false;
    bool Wait()
    {
        std::unique_lock l(m);
        return cv.wait_for(l, std::chrono::seconds(20), [&] { return opened || failed; });
    }
    void Set(bool& flag)
    {
        std::lock_guard l(m);
        flag = true;
        cv.notify_all();
    }
};

class GemStackTlsTest : public ::testing::Test
{
protected:
    void TearDown() override { GemStackWebSocket::ClearTrustedCertificates(); }
    Certificate cert = MakeCertificate();
    TlsServer server{cert.certificatePem, cert.keyPem};
    Outcome outcome;
    std::unique_ptr<GemStackWebSocket> Open(const std::string& url)
    {
        auto ws = std::make_unique<GemStackWebSocket>(
            url, nullptr, nullptr, [this] { outcome.Set(outcome.opened); },
            [this](const std::string&) { outcome.Set(outcome.failed); });
        ws->Open();
        return ws;
    }
};

TEST_F(GemStackTlsTest, AVerifiedCertificateOpensTheSocket)
{
    GemStackWebSocket::AddTrustedCertificate(cert.certificatePem);
    auto ws = Open(server.Url());
    ASSERT_TRUE(outcome.Wait());
    EXPECT_TRUE(outcome.opened);
    EXPECT_EQ(ws->State(), GemStackWebSocketState::Open);
}

TEST_F(GemStackTlsTest, ACertificateThatCannotBeVerifiedIsRefused)
{
    auto ws = Open(server.Url());
    ASSERT_TRUE(outcome.Wait());
    EXPECT_TRUE(outcome.failed);
    EXPECT_FALSE(outcome.opened);
}

TEST_F(GemStackTlsTest, ACertificateForAnotherNameIsRefused)
{
    Certificate other = MakeCertificate("DNS:elsewhere.invalid");
    TlsServer otherServer(other.certificatePem, other.keyPem);
    GemStackWebSocket::AddTrustedCertificate(other.certificatePem);
    auto ws = Open(otherServer.Url()); // trusted, but not issued for localhost
    ASSERT_TRUE(outcome.Wait());
    EXPECT_TRUE(outcome.failed);
    EXPECT_FALSE(outcome.opened);
}
} // namespace
