/*
 * Checks that pinning a certificate makes an HTTPS download accept exactly that certificate.
 * SelfSigned makes identities in memory, PinnedTlsServer presents one of them on a local port, and
 * FetchPinned turns a download into either its body or a text starting with "error". The test
 * fetches the same address with no pin, a wrong pin and the right pin, so the pin is all that
 * changes.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "Foundation/Testing/TemporaryFolder.h"
#include "Runtime/PlatformLayer/WWWConnection.h"

namespace
{
// A self-signed certificate for "localhost" with its key.
struct SelfSigned
{
    // Both pointers are owned and freed by the destructor, so pass this struct by reference; a
    // copy would free them twice.
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    SelfSigned()
    {
        key = EVP_EC_gen("P-256");
        certificate = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        // Valid from an hour ago until a day from now, counted from the current time, so the
        // certificate cannot expire between test runs.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600 * 24);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
        // The issuer is the subject itself, which makes the certificate self-signed.
        X509_set_issuer_name(certificate, name);
        // TLS clients match the host name against this extension. X509_add_ext stores a copy, so
        // the original is freed here.
        X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, "DNS:localhost");
        X509_add_ext(certificate, san, -1);
        X509_EXTENSION_free(san);
        // Signed last, because the signature covers every field set above.
        X509_sign(certificate, key, EVP_sha256());
    }
    ~SelfSigned()
    {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
    // Writes the certificate without its key; a client needs no more than that to recognise the
    // server.
    void WritePem(const std::string& path) const
    {
        FILE* file = std::fopen(path.c_str(), "w");
        PEM_write_X509(file, certificate);
        std::fclose(file);
    }
};

// Answers every TLS connection with one small HTTP response, until stopped.
class PinnedTlsServer
{
public:
    explicit PinnedTlsServer(const SelfSigned& identity)
    {
        m_Context = SSL_CTX_new(TLS_server_method());
        // The context takes its own references to the certificate and key.
        SSL_CTX_use_certificate(m_Context, identity.certificate);
        SSL_CTX_use_PrivateKey(m_Context, identity.key);
        m_Listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        listen(m_Listener, 8);
        // One thread serves each connection to its end before it accepts the next.
        m_Thread = std::thread([this] {
            for (;;)
            {
                const int client = accept(m_Listener, nullptr, nullptr);
                if (client < 0)
                    return;
                SSL* tls = SSL_new(m_Context);
                SSL_set_fd(tls, client);
                // A client that rejects the certificate breaks off the handshake; the connection
                // is then dropped and the loop goes on to the next.
                if (SSL_accept(tls) == 1)
                {
                    char request[4096];
                    SSL_read(tls, request, sizeof(request));
                    const char response[] = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\npinned";
                    // sizeof counts the closing zero of the literal, which must not be sent.
                    SSL_write(tls, response, int(sizeof(response) - 1));
                    SSL_shutdown(tls);
                }
                SSL_free(tls);
                // SSL_set_fd leaves the descriptor with the caller, so SSL_free does not close it.
                close(client);
            }
        });
    }
    ~PinnedTlsServer()
    {
        shutdown(m_Listener, SHUT_RDWR);
        close(m_Listener);
        // Joined before the context is freed, since the thread makes its sessions from it.
        m_Thread.join();
        SSL_CTX_free(m_Context);
    }
    std::string Url() const { return "https://localhost:" + std::to_string(m_Port) + "/"; }

private:
    SSL_CTX* m_Context = nullptr;
    int m_Listener = -1;
    int m_Port = 0;
    std::thread m_Thread;
};

std::string FetchPinned(const std::string& url)
{
    WWW* www = WWW::Create(url.c_str(), nullptr, -1, {});
    for (int polls = 0; polls < 600 && !www->IsDone(); ++polls)
        CurlWWW::WaitAndPump(50);
    // The result is copied into a string before Release, after which the download's data must not
    // be used.
    std::string result = www->GetError() != nullptr
                             ? std::string("error: ") + www->GetError()
                             : std::string(reinterpret_cast<const char*>(www->GetData()), www->GetDataSize());
    www->Release();
    return result;
}
} // namespace

TEST(PinnedCertificate, ASelfSignedServerIsTrustedOnlyWithItsOwnCertificatePinned)
{
    // Both certificates carry the same name and validity, so only the key and signature tell them
    // apart.
    SelfSigned server, stranger;
    TemporaryFolder folder;
    server.WritePem(folder.Path() + "/server.pem");
    stranger.WritePem(folder.Path() + "/stranger.pem");
    PinnedTlsServer tls(server);

    // rfind with position 0 looks only at the start of the text: it gives 0 when the result begins
    // with "error" and npos otherwise.
    EXPECT_EQ(0u, FetchPinned(tls.Url()).rfind("error", 0)); // the system's authorities do not know it
    SetWWWPinnedCertificate(folder.Path() + "/stranger.pem");
    EXPECT_EQ(0u, FetchPinned(tls.Url()).rfind("error", 0)); // another certificate is not trusted for it
    SetWWWPinnedCertificate(folder.Path() + "/server.pem");
    EXPECT_EQ("pinned", FetchPinned(tls.Url()));
    // The pin is not tied to this test's objects and names a file in the temporary folder, so it
    // must not outlast the test.
    SetWWWPinnedCertificate("");
}
