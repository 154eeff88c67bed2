/*
 * Makes a short-lived certificate authority and a server certificate signed by it, and writes them
 * as PEM files into a folder. MakeTestCertificate generates two P-256 keys and builds the
 * authority first, because the server's certificate takes its issuer name and signature from it.
 * The server's private key is written beside the certificates; the authority's is freed on return,
 * so nothing more can be signed with it afterwards.
 */
#include "Tools/BackendServer/BackendServer.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace Zanth
{
namespace
{
struct KeyFree { void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); } };
struct CertFree { void operator()(X509* cert) const { X509_free(cert); } };
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

// The value uses OpenSSL's configuration syntax. Both certificates go into the context because
// some values are computed from them: "hash" reads the subject's public key, and "keyid:always"
// reads the issuer's key identifier.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    // X509_add_ext appends a copy (-1 means at the end), so the extension made here is freed
    // whether or not adding it worked.
    const bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A null issuer makes a self-signed certificate, and issuerKey must then be the private half of
// key itself. Returns null when an extension or the signature fails.
Cert MakeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool authority)
{
    Cert cert(X509_new());
    if (!cert)
        return nullptr;
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // ASN.1 integers are signed: with the top bit clear the positive number fits in its 16 bytes,
    // so a first byte of 0xFF becomes 0x7F and no leading zero byte is needed.
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get()));
    BN_free(number);
    // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    // Starting an hour in the past tolerates a verifier whose clock runs slightly behind; with the
    // end 24 hours ahead, the whole span is 25 hours.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Corlith test"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // A self-signed certificate is its own signer, so its subject name must be complete before it
    // is copied as the issuer name.
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    bool ok = true;
    if (authority)
    {
        ok = ok && AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        ok = ok && AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        // The server certificate's authority key identifier is taken from this one; without it
        // "keyid:always" would fail.
        ok = ok && AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    }
    else
    {
        ok = ok && AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        ok = ok && AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        ok = ok && AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        ok = ok && AddExtension(cert.get(), signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
        ok = ok && AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    }
    // Signing comes last because the signature covers every field and extension set above.
    if (!ok || X509_sign(cert.get(), issuerKey, EVP_sha256()) <= 0)
        return nullptr;
    return cert;
}

bool WriteCert(const std::string& path, X509* cert)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = PEM_write_X509(file, cert) == 1;
    // Buffered data may fail to reach the disk only at the close, so its result counts too. It is
    // called first, so that the file is closed even after a failed write.
    return std::fclose(file) == 0 && ok;
}

bool WriteKey(const std::string& path, EVP_PKEY* key)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    return std::fclose(file) == 0 && ok;
}
} // namespace

std::optional<TestCertificate> MakeTestCertificate(const std::string& folder)
{
    Key caKey(EVP_EC_gen("P-256"));
    Key serverKey(EVP_EC_gen("P-256"));
    if (!caKey || !serverKey)
        return std::nullopt;
    Cert ca = MakeCertificate(caKey.get(), "Corlith test authority", nullptr, caKey.get(), true);
    if (!ca)
        return std::nullopt;
    Cert server = MakeCertificate(serverKey.get(), "localhost", ca.get(), caKey.get(), false);
    if (!server)
        return std::nullopt;
    TestCertificate out;
    out.caFile = folder + "/ca.pem";
    out.certificateFile = folder + "/server.pem";
    out.keyFile = folder + "/server.key";
    if (!WriteCert(out.caFile, ca.get()) || !WriteCert(out.certificateFile, server.get()) ||
        !WriteKey(out.keyFile, serverKey.get()))
        return std::nullopt;
    return out;
}
} // namespace Zanth
