/*
 * Builds a throwaway TLS identity with OpenSSL: it generates an EC P-256 key, fills in an X.509 v3
 * certificate whose subject and issuer are the same name, adds CA and server-auth extensions,
 * self-signs it with SHA-256 and returns certificate and key as PEM text. Each OpenSSL object is
 * held by a unique_ptr with its matching free function, so when check throws partway, whatever was
 * already made is released.
 */
#include "test_certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace corvexa::net::testing {
namespace {

// Wraps an OpenSSL free function as a stateless deleter type for unique_ptr.
template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* value) const { Free(value); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using CertificatePtr = std::unique_ptr<X509, Freer<X509, X509_free>>;
using ExtensionPtr = std::unique_ptr<X509_EXTENSION, Freer<X509_EXTENSION, X509_EXTENSION_free>>;

// Turns a failed OpenSSL step into a runtime_error naming that step; callers pass the boolean test
// of the call's own result.
void check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("test certificate: ") + what);
    }
}

void add_extension(X509* certificate, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Both the issuer and the subject of the extension context are this certificate, since it
    // signs itself.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    const ExtensionPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
    check(extension != nullptr, "extension");
    // An index of -1 appends to the extension list; X509_add_ext stores a copy, so the local owner
    // may free its extension on return.
    check(X509_add_ext(certificate, extension.get(), -1) == 1, "add extension");
}

template <class Write>
std::string pem_of(Write write) {
    // `write` fills an in-memory BIO, and the bytes are copied into the string before the BIO is
    // freed at scope end.
    const std::unique_ptr<BIO, Freer<BIO, BIO_free_all>> bio(BIO_new(BIO_s_mem()));
    check(bio != nullptr && write(bio.get()) == 1, "PEM");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

TlsIdentity make_self_signed_identity(std::string_view host) {
    const KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    check(key != nullptr, "key");
    const CertificatePtr certificate(X509_new());
    check(certificate != nullptr, "certificate");
    // The version value 2 means X.509 v3, which the extensions below require.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    // Valid from 3600 seconds before now until 86400 seconds after, so a clock slightly behind
    // does not find it not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    const std::string common_name(host);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                               0);
    // Setting the issuer to the subject name makes it self-issued; it comes after the CN entry so
    // both names carry it.
    X509_set_issuer_name(certificate.get(), name);
    add_extension(certificate.get(), NID_basic_constraints, "critical,CA:TRUE");
    add_extension(certificate.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    add_extension(certificate.get(), NID_ext_key_usage, "serverAuth");
    add_extension(certificate.get(), NID_subject_alt_name, "DNS:" + common_name);
    check(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0, "sign");

    return TlsIdentity{
        .certificate_pem =
            pem_of([&](BIO* bio) { return PEM_write_bio_X509(bio, certificate.get()); }),
        .private_key_pem = pem_of([&](BIO* bio) {
            // Null cipher and passphrase arguments write the key unencrypted.
            return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        }),
    };
}

}  // namespace corvexa::net::testing
