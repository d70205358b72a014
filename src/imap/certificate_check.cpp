// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/certificate_check.h"

#include "imap/bare_host.h"

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <memory>
#include <vector>

namespace quellix::imap {
namespace {

// Turns a server's DER certificate chain into a verdict with a fingerprint and, when the chain is
// not trusted, a reason. The fingerprint is taken from the raw bytes first, so it is there even
// when a later step fails. Then each certificate is parsed, the system's authorities are loaded,
// and GnuTLS checks chain and host name in one call. Each failure on the way returns early with
// trusted still false, so only a completed check with a status of zero can set it.
gnutls_datum_t datumOf(std::string_view bytes)
{
    // GnuTLS only reads through the pointer of an input datum.
    return {reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())), static_cast<unsigned>(bytes.size())};
}

// The 1 makes GnuTLS free the authorities held in the list along with the list itself.
struct TrustListDeleter {
    void operator()(gnutls_x509_trust_list_st* list) const { gnutls_x509_trust_list_deinit(list, 1); }
};

struct CertificateDeleter {
    void operator()(gnutls_x509_crt_int* certificate) const { gnutls_x509_crt_deinit(certificate); }
};

using Certificate = std::unique_ptr<gnutls_x509_crt_int, CertificateDeleter>;

std::string statusText(unsigned status)
{
    gnutls_datum_t text{};
    // On success GnuTLS allocates the text, which is why it is copied and then released with
    // gnutls_free; on failure there is nothing to release.
    if (gnutls_certificate_verification_status_print(status, GNUTLS_CRT_X509, &text, 0) != 0)
        return "it is not trusted";
    std::string sentence(reinterpret_cast<const char*>(text.data), text.size);
    gnutls_free(text.data);
    // GnuTLS ends each of its sentences with a blank, the last one too; a message goes on
    // after this one.
    while (!sentence.empty() && sentence.back() == ' ')
        sentence.pop_back();
    return sentence;
}

} // namespace

std::string certificateFingerprint(std::string_view der)
{
    const gnutls_datum_t data = datumOf(der);
    unsigned char digest[32];
    std::size_t size = sizeof digest;
    if (gnutls_fingerprint(GNUTLS_DIG_SHA256, &data, digest, &size) != 0)
        return {};
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    // Each byte gives its high half, then its low half: 0xAF becomes "AF". The colon goes before
    // every byte but the first, so 32 bytes make 95 characters.
    for (std::size_t n = 0; n < size; ++n) {
        if (n != 0)
            text += ':';
        text += kHex[digest[n] >> 4];
        text += kHex[digest[n] & 0xF];
    }
    return text;
}

CertificateVerdict checkCertificateChain(std::span<const std::string> chain, std::string_view host)
{
    CertificateVerdict verdict;
    if (chain.empty()) {
        verdict.reason = "the server showed no certificate";
        return verdict;
    }
    verdict.fingerprint = certificateFingerprint(chain.front());

    // The owners free the certificates on every return, while the second vector holds the same
    // pointers as the plain array GnuTLS takes. Both keep the chain's order, the server's own
    // certificate first.
    std::vector<Certificate> owned;
    std::vector<gnutls_x509_crt_t> certificates;
    for (const std::string& der : chain) {
        gnutls_x509_crt_t certificate = nullptr;
        if (gnutls_x509_crt_init(&certificate) != 0) {
            verdict.reason = "its certificate could not be read";
            return verdict;
        }
        // Owned before the import, so that a certificate that fails to parse is freed too.
        owned.emplace_back(certificate);
        const gnutls_datum_t data = datumOf(der);
        if (gnutls_x509_crt_import(certificate, &data, GNUTLS_X509_FMT_DER) != 0) {
            verdict.reason = "its certificate could not be read";
            return verdict;
        }
        certificates.push_back(certificate);
    }

    gnutls_x509_trust_list_t rawList = nullptr;
    if (gnutls_x509_trust_list_init(&rawList, 0) != 0) {
        verdict.reason = "the system's certificate authorities could not be read";
        return verdict;
    }
    const std::unique_ptr<gnutls_x509_trust_list_st, TrustListDeleter> list(rawList);
    // A result of zero or more is the number of authorities added, so only a negative one is an
    // error.
    if (gnutls_x509_trust_list_add_system_trust(list.get(), 0, 0) < 0) {
        verdict.reason = "the system's certificate authorities could not be read";
        return verdict;
    }

    // The name is checked with the chain: GnuTLS compares an address given as text with the
    // certificate's IP addresses and a name with its DNS names.
    const std::string name = bareHost(host);
    gnutls_typed_vdata_st hostName{};
    hostName.type = GNUTLS_DT_DNS_HOSTNAME;
    // Points into name, which must therefore live until the check below is done. The size stays 0,
    // as GnuTLS allows for text that ends in a NUL.
    hostName.data = reinterpret_cast<unsigned char*>(const_cast<char*>(name.c_str()));
    unsigned status = 0;
    // The return value says only whether the check could be carried out. An untrusted chain or a
    // wrong host name still returns 0 and shows as bits in status.
    if (gnutls_x509_trust_list_verify_crt2(list.get(), certificates.data(), static_cast<unsigned>(certificates.size()),
                                           &hostName, 1, 0, &status, nullptr) != 0) {
        verdict.reason = "its certificate could not be checked";
        return verdict;
    }
    verdict.trusted = status == 0;
    if (!verdict.trusted)
        verdict.reason = statusText(status);
    return verdict;
}

} // namespace quellix::imap
