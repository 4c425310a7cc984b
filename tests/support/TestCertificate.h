/*
 * Builds a two-link chain of trust in memory, then saves it for programs that read PEM files. All
 * the work happens in the constructor: each key is made before the certificate that carries it,
 * and the authority comes before the server because its key and name go into the server's
 * certificate. One signing routine makes both certificates. OpenSSL objects and open files are
 * held by owning pointers, so a throw at any step releases them, but files already written stay in
 * the folder.
 */
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

namespace loomwright::testing {

// A certificate authority and a server certificate for 127.0.0.1 signed by it, made with
// OpenSSL when the test runs and written as PEM files into `folder`: the server presents
// `certificate` with `privateKey`; a client that trusts `authority` accepts it.
class TestCertificate {
public:
    explicit TestCertificate(const std::filesystem::path& folder)
        : authority(folder / "authority.pem"), certificate(folder / "server.pem"), privateKey(folder / "server-key.pem") {
        std::filesystem::create_directories(folder);
        const Key authorityKey = newKey();
        // Without an issuer and with its own key as the signing key, the authority comes out
        // self-signed. The authority's private key is never written, so nothing more can be signed
        // by it once the constructor ends.
        const Certificate authorityCertificate = sign(authorityKey.get(), authorityKey.get(), nullptr, "Test Authority",
                                                      "critical,CA:TRUE", "critical,keyCertSign,cRLSign", nullptr);
        const Key serverKey = newKey();
        // Clients that connect by address match the IP entry of the alternative name, so the
        // common name alone would not do.
        const Certificate serverCertificate =
            sign(serverKey.get(), authorityKey.get(), authorityCertificate.get(), "127.0.0.1", "critical,CA:FALSE",
                 "critical,digitalSignature,keyEncipherment", "IP:127.0.0.1");
        writeCertificate(authority, authorityCertificate.get());
        writeCertificate(certificate, serverCertificate.get());
        File file(std::fopen(privateKey.c_str(), "w"), &std::fclose);
        // No cipher and no passphrase: the key is stored unencrypted, so a server can load it
        // without a prompt.
        if (!file || PEM_write_PrivateKey(file.get(), serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
            throw std::runtime_error("cannot write the test key");
    }

    std::filesystem::path authority;
    std::filesystem::path certificate;
    std::filesystem::path privateKey;

private:
    using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
    using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;
    using File = std::unique_ptr<FILE, decltype(&std::fclose)>;

    static Key newKey() {
        Key key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
        if (!key) throw std::runtime_error("cannot make a test key");
        return key;
    }

    static void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        // A null issuer means self-signed: the certificate then stands as its own issuer.
        X509V3_set_ctx(&context, issuer ? issuer : certificate, certificate, nullptr, nullptr, 0);
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        if (!extension) throw std::runtime_error("cannot make a certificate extension");
        X509_add_ext(certificate, extension, -1);
        // X509_add_ext stores a copy, so this one is still ours to free.
        X509_EXTENSION_free(extension);
    }

    static Certificate sign(EVP_PKEY* subjectKey, EVP_PKEY* issuerKey, X509* issuer, const char* commonName,
                            const char* constraints, const char* usage, const char* alternativeName) {
        Certificate certificate(X509_new(), &X509_free);
        // Versions count from zero: 2 means X.509 v3, the version that allows extensions.
        X509_set_version(certificate.get(), 2);
        // The shift leaves 31 bits, so the serial is never negative, even where long has 32 bits.
        ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), static_cast<long>(std::random_device()() >> 1));
        // Starting an hour back tolerates a clock that runs slightly behind.
        X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 7 * 24 * 3600);
        X509_set_pubkey(certificate.get(), subjectKey);
        X509_NAME* name = X509_get_subject_name(certificate.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                                   -1, 0);
        // A self-signed certificate copies its own name here, so the common name must already be
        // in it.
        X509_set_issuer_name(certificate.get(), issuer ? X509_get_subject_name(issuer) : name);
        addExtension(certificate.get(), issuer, NID_basic_constraints, constraints);
        addExtension(certificate.get(), issuer, NID_key_usage, usage);
        // "hash" derives the identifier from the certificate's public key, which must be set by
        // now.
        addExtension(certificate.get(), issuer, NID_subject_key_identifier, "hash");
        if (alternativeName) addExtension(certificate.get(), issuer, NID_subject_alt_name, alternativeName);
        // Signing comes last because the signature covers everything set above.
        if (X509_sign(certificate.get(), issuerKey, EVP_sha256()) == 0) throw std::runtime_error("cannot sign");
        return certificate;
    }

    static void writeCertificate(const std::filesystem::path& to, X509* certificate) {
        File file(std::fopen(to.c_str(), "w"), &std::fclose);
        if (!file || PEM_write_X509(file.get(), certificate) != 1) throw std::runtime_error("cannot write");
    }
};

}  // namespace loomwright::testing
