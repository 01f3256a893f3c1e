/*
 * Converts RSA keys between OpenSSL key objects and JWK JSON. Export reads each member number from
 * the key and writes it as unpadded Base64url under its JWK name. Import runs in stages: the
 * descriptive members are checked against the operation, each number is decoded and collected in a
 * fixed order, the numbers are judged by rsa_key_checks, and only accepted numbers reach OpenSSL
 * to build the key. Bad input yields a KeyRefusal with a reason; failures of OpenSSL itself throw
 * CryptoError.
 */
#include "crypto/jwk.h"
#include "base/bounded_json.h"

#include <openssl/core_names.h>
#include <openssl/err.h>

#include <algorithm>
#include <array>
#include <string>
#include <variant>
#include <vector>

#include "crypto/base64.h"
#include "crypto/crypto_error.h"
#include "crypto/evp_handles.h"
#include "crypto/rsa_key_checks.h"

namespace corvexa::crypto {
namespace {

using nlohmann::json;

// Base64url of a 16384-bit number is 2731 characters; longer members are refused unread.
constexpr std::size_t kMaxMemberTextBytes = 4096;

// Pairs a JWK member name with the OpenSSL parameter name of the same RSA number, so export and
// import walk the same lists.
struct Member {
    std::string_view jwk_name;
    const char* openssl_name;
};

constexpr std::array<Member, 2> kPublicMembers = {{
    {"n", OSSL_PKEY_PARAM_RSA_N},
    {"e", OSSL_PKEY_PARAM_RSA_E},
}};
constexpr Member kPrivateExponent{"d", OSSL_PKEY_PARAM_RSA_D};
// The Chinese-remainder members: all or none.
constexpr std::array<Member, 5> kCrtMembers = {{
    {"p", OSSL_PKEY_PARAM_RSA_FACTOR1},
    {"q", OSSL_PKEY_PARAM_RSA_FACTOR2},
    {"dp", OSSL_PKEY_PARAM_RSA_EXPONENT1},
    {"dq", OSSL_PKEY_PARAM_RSA_EXPONENT2},
    {"qi", OSSL_PKEY_PARAM_RSA_COEFFICIENT1},
}};

// Reads one number out of the key, writes it big-endian in as few bytes as it needs, then as
// unpadded Base64url. The bytes sit in SecureBytes because private members pass through here.
// Throws CryptoError when OpenSSL cannot supply the member.
std::string member_text(EVP_PKEY* key, const Member& member) {
    BIGNUM* raw = nullptr;
    if (EVP_PKEY_get_bn_param(key, member.openssl_name, &raw) != 1) {
        throw_openssl_error("RSA key member");
    }
    // Owning the number clears it before it is freed.
    const BigNumber number{raw};
    SecureBytes bytes(static_cast<std::size_t>(BN_num_bytes(number.get())));
    BN_bn2bin(number.get(), bytes.data());
    return base64url_encode(bytes);
}

// Builds the fixed members first, then n and e, and for the private form d and all five CRT
// members. key_ops names decrypt for the private form and encrypt for the public one.
json export_jwk(EVP_PKEY* key, bool with_private) {
    json jwk = {{"kty", "RSA"},
                {"alg", kJwkAlgorithm},
                {"ext", true},
                {"key_ops", json::array({with_private ? "decrypt" : "encrypt"})}};
    for (const Member& member : kPublicMembers) {
        jwk[std::string(member.jwk_name)] = member_text(key, member);
    }
    if (with_private) {
        jwk["d"] = member_text(key, kPrivateExponent);
        for (const Member& member : kCrtMembers) {
            jwk[std::string(member.jwk_name)] = member_text(key, member);
        }
    }
    return jwk;
}

// An absent member counts as matching; a present one must be a string equal to the expected text.
bool text_member_is(const json& jwk, std::string_view name, std::string_view expected) {
    const auto found = jwk.find(name);
    return found == jwk.end() || (found->is_string() && found->get<std::string>() == expected);
}

bool allows_operation(const json& jwk, std::string_view operation) {
    // Absent key_ops allows every operation and a non-list refuses. A list allows the operation
    // when any string item names it, so ["encrypt", "wrapKey"] passes for encrypt.
    const auto found = jwk.find("key_ops");
    if (found == jwk.end()) {
        return true;
    }
    if (!found->is_array()) {
        return false;
    }
    return std::any_of(found->begin(), found->end(), [&](const json& item) {
        return item.is_string() && item.get<std::string>() == operation;
    });
}

bool usable_for(const json& jwk, std::string_view operation) {
    // Because text_member_is accepts absence, the separate contains check is what makes kty
    // required while alg and use stay optional.
    return jwk.is_object() && text_member_is(jwk, "kty", "RSA") && jwk.contains("kty") &&
           text_member_is(jwk, "alg", kJwkAlgorithm) && text_member_is(jwk, "use", "enc") &&
           allows_operation(jwk, operation);
}

// The member as a big number; nothing when it is missing or not Base64url.
std::optional<BigNumber> member_number(const json& jwk, const Member& member) {
    const auto found = jwk.find(member.jwk_name);
    if (found == jwk.end() || !found->is_string()) {
        return std::nullopt;
    }
    const auto& text = found->get_ref<const std::string&>();
    // Far beyond the largest key accepted: refused before decoding.
    if (text.size() > kMaxMemberTextBytes) {
        return std::nullopt;
    }
    // Uses the secret variant because d and the factors pass through here. An empty decoding is
    // refused, so a member "" never becomes the number zero.
    const auto bytes = base64url_decode_secret(text);
    if (!bytes || bytes->empty()) {
        return std::nullopt;
    }
    // The size fits in int because the text is at most 4096 characters; a null result means
    // OpenSSL failed, not the input.
    BigNumber number{BN_bin2bn(bytes->data(), static_cast<int>(bytes->size()), nullptr)};
    if (!number) {
        throw_openssl_error("BN_bin2bn");
    }
    return number;
}

void push_number(OSSL_PARAM_BLD* builder, const Member& member, const BigNumber& number) {
    if (OSSL_PARAM_BLD_push_BN(builder, member.openssl_name, number.get()) != 1) {
        throw_openssl_error("RSA key parameter");
    }
}

// The key's numbers as read from the JWK, in the order n, e, d, p, q, dp, dq, qi.
struct JwkNumbers {
    std::vector<BigNumber> numbers;
    // Indexes past what was read give null, which the checks treat as a missing member.
    [[nodiscard]] const BIGNUM* at(std::size_t index) const {
        return index < numbers.size() ? numbers[index].get() : nullptr;
    }
};

using ImportedKey = std::variant<std::shared_ptr<EVP_PKEY>, KeyRefusal>;

KeyRefusal refusal(std::string reason) {
    return KeyRefusal{.reason = std::move(reason)};
}

// Reads the numbers in the fixed order and lets rsa_key_checks judge them; only then are OpenSSL
// parameters and the key built. Malformed members and failed checks give a KeyRefusal, and library
// failures throw.
ImportedKey import_jwk(const json& jwk, bool with_private) {
    JwkNumbers read;
    for (const Member& member : kPublicMembers) {
        auto number = member_number(jwk, member);
        if (!number) {
            return refusal("the member \"" + std::string(member.jwk_name) +
                           "\" is missing or not Base64url");
        }
        read.numbers.push_back(std::move(*number));
    }
    if (with_private) {
        auto d = member_number(jwk, kPrivateExponent);
        if (!d) {
            return refusal("the member \"d\" is missing or not Base64url");
        }
        read.numbers.push_back(std::move(*d));
        // Presence is counted by name alone, so 3 of the 5 present refuses before any is decoded;
        // a present but malformed member is refused in the loop below.
        const auto present =
            std::count_if(kCrtMembers.begin(), kCrtMembers.end(),
                          [&](const Member& m) { return jwk.contains(m.jwk_name); });
        if (present != 0 && present != static_cast<long>(kCrtMembers.size())) {
            return refusal("the members p, q, dp, dq and qi come all together or not at all");
        }
        for (const Member& member : kCrtMembers) {
            // With none present only n, e and d are read, and the checks take their path without
            // factors.
            if (present == 0) {
                break;
            }
            auto number = member_number(jwk, member);
            if (!number) {
                return refusal("the member \"" + std::string(member.jwk_name) +
                               "\" is not Base64url");
            }
            read.numbers.push_back(std::move(*number));
        }
    }
    const RsaPublicNumbers public_numbers{.n = read.at(0), .e = read.at(1)};
    const auto refused = with_private ? private_key_refusal(RsaPrivateNumbers{
                                            .public_numbers = public_numbers,
                                            .d = read.at(2),
                                            .p = read.at(3),
                                            .q = read.at(4),
                                            .dp = read.at(5),
                                            .dq = read.at(6),
                                            .qi = read.at(7),
                                        })
                                      : public_key_refusal(public_numbers);
    if (refused) {
        return refusal(*refused);
    }

    const ParamBuilder builder{OSSL_PARAM_BLD_new()};
    if (!builder) {
        throw_openssl_error("OSSL_PARAM_BLD_new");
    }
    push_number(builder.get(), kPublicMembers[0], read.numbers[0]);
    push_number(builder.get(), kPublicMembers[1], read.numbers[1]);
    if (with_private) {
        push_number(builder.get(), kPrivateExponent, read.numbers[2]);
        // Runs once per CRT member read: with 8 numbers it covers indices 0 to 4, and with 3
        // numbers it does not run at all.
        for (std::size_t index = 0; index + 3 < read.numbers.size(); ++index) {
            push_number(builder.get(), kCrtMembers.at(index), read.numbers[index + 3]);
        }
    }
    const ParamList params{OSSL_PARAM_BLD_to_param(builder.get())};
    const PKeyContext context{EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr)};
    // A null parameter list or context is a library failure, not a property of the JWK.
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1) {
        throw_openssl_error("RSA key import init");
    }
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_fromdata(context.get(), &key,
                          with_private ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                          params.get()) != 1) {
        // Clears OpenSSL's queue so that this refusal's error is not reported by a later,
        // unrelated throw_openssl_error.
        ERR_clear_error();
        return refusal("OpenSSL does not accept the key");
    }
    // The shared pointer takes ownership and frees the key with EVP_PKEY_free when the last copy
    // goes.
    return std::shared_ptr<EVP_PKEY>(key, OpenSslDeleter<EVP_PKEY_free>{});
}

}  // namespace

json export_public_jwk(const RsaPublicKey& key) {
    return export_jwk(key.key.get(), false);
}

json export_private_jwk(const RsaPrivateKey& key) {
    return export_jwk(key.key.get(), true);
}

std::variant<RsaPublicKey, KeyRefusal> read_public_jwk(const json& jwk) {
    // The member form (kty, alg, use, key_ops) is checked before any number is decoded.
    if (!usable_for(jwk, "encrypt")) {
        return refusal("not an RSA-OAEP-256 key for encryption");
    }
    auto imported = import_jwk(jwk, false);
    if (auto* refused = std::get_if<KeyRefusal>(&imported)) {
        return std::move(*refused);
    }
    return RsaPublicKey{std::get<std::shared_ptr<EVP_PKEY>>(std::move(imported))};
}

std::variant<RsaPrivateKey, KeyRefusal> read_private_jwk(const json& jwk) {
    if (!usable_for(jwk, "decrypt")) {
        return refusal("not an RSA-OAEP-256 key for decryption");
    }
    auto imported = import_jwk(jwk, true);
    if (auto* refused = std::get_if<KeyRefusal>(&imported)) {
        return std::move(*refused);
    }
    return RsaPrivateKey{std::get<std::shared_ptr<EVP_PKEY>>(std::move(imported))};
}

std::optional<RsaPublicKey> import_public_jwk(const json& jwk) {
    auto read = read_public_jwk(jwk);
    if (auto* key = std::get_if<RsaPublicKey>(&read)) {
        return std::move(*key);
    }
    return std::nullopt;
}

std::optional<RsaPrivateKey> import_private_jwk(const json& jwk) {
    auto read = read_private_jwk(jwk);
    if (auto* key = std::get_if<RsaPrivateKey>(&read)) {
        return std::move(*key);
    }
    return std::nullopt;
}

// An object is returned as a copy and a string is parsed; a text whose parse is not an object
// gives nothing, and so do other JSON types.
std::optional<json> parse_jwk_text(const json& stored) {
    if (stored.is_object()) {
        return stored;
    }
    if (!stored.is_string()) {
        return std::nullopt;
    }
    json parsed = parse_untrusted_json_or_discarded(stored.get_ref<const std::string&>());
    if (!parsed.is_object()) {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace corvexa::crypto
