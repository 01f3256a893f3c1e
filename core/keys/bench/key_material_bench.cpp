// Figures of the key material (not a test): key pair generation, one unwrap, and decrypting many
// short encrypt_data payloads with one chat key, next to `openssl speed` for the same bytes.
//
//   corvexa_keys_bench [--pairs N] [--payloads N]     (defaults: 7 pairs, 10000 payloads)
#include <openssl/crypto.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/key_wrap.h"
#include "crypto/text_forms.h"
#include "keys/key_pair.h"
#include "keys/stored_key_pair.h"

namespace {

using namespace corvexa;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Spread {
    double median;
    double min;
    double max;
};

Spread spread(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    const double median = n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2.0;
    return {median, samples.front(), samples.back()};
}

// A message content as the composer makes it, about the size of a short chat line.
const nlohmann::json kContent = {{"text", "See you at 5 at the usual place"}};

struct PipeCloser {
    void operator()(FILE* pipe) const { ::pclose(pipe); }
};

// `openssl speed` decrypting blocks of `bytes` for one second: bytes per second, if it ran.
std::optional<double> openssl_decrypt_rate(std::size_t bytes) {
    // A fixed command; the only value in it is a number this program computed.
    const std::string command = "openssl speed -evp aes-256-cbc -decrypt -seconds 1 -bytes " +
                                std::to_string(bytes) + " 2>/dev/null";
    const std::unique_ptr<FILE, PipeCloser> pipe(::popen(command.c_str(), "r"));
    if (!pipe) {
        return std::nullopt;
    }
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
        output += buffer;
    }
    // The last line: "AES-256-CBC    2434961.38k" (thousands of bytes per second).
    const auto line = output.rfind("AES-256-CBC");
    if (line == std::string::npos) {
        return std::nullopt;
    }
    const auto number = output.find_first_of("0123456789", line + 11);
    if (number == std::string::npos) {
        return std::nullopt;
    }
    double kilobytes = 0;
    const auto end = output.find('k', number);
    std::from_chars(output.data() + number, output.data() + end, kilobytes);
    return kilobytes * 1000.0;
}

int flag_value(int argc, char** argv, std::string_view name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (argv[i] == name) {
            return std::max(1, std::atoi(argv[i + 1]));
        }
    }
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    const int pairs = std::max(5, flag_value(argc, argv, "--pairs", 7));
    const int payloads = flag_value(argc, argv, "--payloads", 10000);
    std::printf("%s\n\n", OpenSSL_version(OPENSSL_VERSION));

    // 1. Key pair generation: RSA-OAEP, 4096-bit modulus, exponent 65537, and its JWK export.
    std::vector<double> generation;
    std::optional<crypto::RsaPrivateKey> pair;
    for (int i = 0; i < pairs; ++i) {
        const auto start = Clock::now();
        pair = crypto::generate_rsa_key();
        const keys::KeyPairTexts texts = keys::key_pair_texts(*pair);
        generation.push_back(ms_since(start));
    }
    const Spread made = spread(generation);
    std::printf("key pair generation (4096-bit, with JWK export), %d pairs:\n", pairs);
    std::printf("  median %.0f ms   min %.0f ms   max %.0f ms\n\n", made.median, made.min,
                made.max);

    // 2. One unwrap: the stored private JWK text imported, then one RSA-OAEP decryption.
    const std::string private_text = keys::key_pair_texts(*pair).private_jwk;
    const crypto::SecureBytes chat_key = crypto::new_chat_key();
    const std::string wrapped = crypto::wrap_chat_key(chat_key, crypto::public_half(*pair));
    constexpr int kUnwraps = 50;
    std::vector<double> with_import;
    std::vector<double> decrypt_only;
    for (int i = 0; i < kUnwraps; ++i) {
        auto start = Clock::now();
        const auto key = keys::import_private_key_text(private_text);
        const auto unwrapped = crypto::unwrap_chat_key(wrapped, *key);
        with_import.push_back(ms_since(start));
        if (unwrapped != chat_key) {
            std::fprintf(stderr, "unwrap gave another key\n");
            return 1;
        }
        start = Clock::now();
        const auto again = crypto::unwrap_chat_key(wrapped, *key);
        decrypt_only.push_back(ms_since(start));
    }
    std::printf("one unwrap (median of %d):\n", kUnwraps);
    std::printf("  import private JWK + RSA-OAEP decrypt  %.2f ms\n", spread(with_import).median);
    std::printf("  RSA-OAEP decrypt with the key at hand   %.2f ms\n\n",
                spread(decrypt_only).median);

    // 3. Many short payloads under one chat key (as a conversation's history is decrypted).
    const crypto::Aes256Key aes(chat_key.data(), crypto::kAes256KeySize);
    const std::string plain = kContent.dump();
    std::vector<std::string> encrypted;
    encrypted.reserve(static_cast<std::size_t>(payloads));
    for (int i = 0; i < payloads; ++i) {
        encrypted.push_back(crypto::encrypt_raw_key_form(aes, plain));
    }
    const std::size_t cipher_bytes = (plain.size() / 16 + 1) * 16;

    auto start = Clock::now();
    std::size_t checked = 0;
    for (const std::string& payload : encrypted) {
        checked += crypto::decrypt_raw_key_form(aes, payload)->size();
    }
    const double text_ms = ms_since(start);
    start = Clock::now();
    for (const std::string& payload : encrypted) {
        checked += nlohmann::json::parse(*crypto::decrypt_raw_key_form(aes, payload)).size();
    }
    const double content_ms = ms_since(start);
    const double text_ns = text_ms * 1e6 / payloads;
    const double content_ns = content_ms * 1e6 / payloads;
    std::printf(
        "decrypting %d encrypt_data payloads (%zu-byte plaintext, %zu-byte ciphertext, "
        "%zu characters), one chat key:\n",
        payloads, plain.size(), cipher_bytes, encrypted.front().size());
    std::printf("  to text (hex + Base64 + AES-CBC + UTF-8 check)  %.1f ms   %.0f ns each\n",
                text_ms, text_ns);
    std::printf("  to content (and the JSON parse)                 %.1f ms   %.0f ns each\n",
                content_ms, content_ns);

    if (const auto rate = openssl_decrypt_rate(cipher_bytes)) {
        const double openssl_ns = static_cast<double>(cipher_bytes) / *rate * 1e9;
        std::printf(
            "  openssl speed -evp aes-256-cbc -decrypt -bytes %zu: %.0f ns per block "
            "(%.0f MB/s)\n",
            cipher_bytes, openssl_ns, *rate / 1e6);
        std::printf("  ratio to openssl: text %.1fx, content %.1fx\n", text_ns / openssl_ns,
                    content_ns / openssl_ns);
    } else {
        std::printf("  openssl speed did not run: no ratio\n");
    }
    return checked == 0 ? 1 : 0;
}
