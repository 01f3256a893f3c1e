#include "crypto/jwk.h"

#include <openssl/core_names.h>
#include <openssl/err.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "crypto/base64.h"
#include "crypto/crypto_error.h"
#include "crypto/evp_handles.h"

namespace corvexa::crypto {
namespace {

using nlohmann::json;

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

std::string member_text(EVP_PKEY* key, const Member& member) {
    BIGNUM* raw = nullptr;
    if (EVP_PKEY_get_bn_param(key, member.openssl_name, &raw) != 1) {
        throw_openssl_error("RSA key member");
    }
    const BigNumber number{raw};
    SecureBytes bytes(static_cast<std::size_t>(BN_num_bytes(number.get())));
    BN_bn2bin(number.get(), bytes.data());
    return base64url_encode(bytes);
}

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

bool text_member_is(const json& jwk, std::string_view name, std::string_view expected) {
    const auto found = jwk.find(name);
    return found == jwk.end() || (found->is_string() && found->get<std::string>() == expected);
}

bool allows_operation(const json& jwk, std::string_view operation) {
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
    return jwk.is_object() && text_member_is(jwk, "kty", "RSA") && jwk.contains("kty") &&
           text_member_is(jwk, "alg", kJwkAlgorithm) && text_member_is(jwk, "use", "enc") &&
           allows_operation(jwk, operation);
}

// Adds the member as a big number; false when it is missing or not Base64url.
bool push_member(OSSL_PARAM_BLD* builder, const json& jwk, const Member& member,
                 std::vector<BigNumber>& numbers) {
    const auto found = jwk.find(member.jwk_name);
    if (found == jwk.end() || !found->is_string()) {
        return false;
    }
    const auto bytes = base64url_decode_secret(found->get_ref<const std::string&>());
    if (!bytes || bytes->empty()) {
        return false;
    }
    BigNumber number{BN_bin2bn(bytes->data(), static_cast<int>(bytes->size()), nullptr)};
    if (!number || OSSL_PARAM_BLD_push_BN(builder, member.openssl_name, number.get()) != 1) {
        throw_openssl_error("RSA key parameter");
    }
    // The builder refers to the number until the parameters are made.
    numbers.push_back(std::move(number));
    return true;
}

std::shared_ptr<EVP_PKEY> import_jwk(const json& jwk, bool with_private) {
    const ParamBuilder builder{OSSL_PARAM_BLD_new()};
    if (!builder) {
        throw_openssl_error("OSSL_PARAM_BLD_new");
    }
    std::vector<BigNumber> numbers;
    for (const Member& member : kPublicMembers) {
        if (!push_member(builder.get(), jwk, member, numbers)) {
            return nullptr;
        }
    }
    if (with_private) {
        if (!push_member(builder.get(), jwk, kPrivateExponent, numbers)) {
            return nullptr;
        }
        const auto present =
            std::count_if(kCrtMembers.begin(), kCrtMembers.end(),
                          [&](const Member& m) { return jwk.contains(m.jwk_name); });
        if (present != 0 && present != static_cast<long>(kCrtMembers.size())) {
            return nullptr;
        }
        for (const Member& member : kCrtMembers) {
            if (present != 0 && !push_member(builder.get(), jwk, member, numbers)) {
                return nullptr;
            }
        }
    }
    const ParamList params{OSSL_PARAM_BLD_to_param(builder.get())};
    const PKeyContext context{EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr)};
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1) {
        throw_openssl_error("RSA key import init");
    }
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_fromdata(context.get(), &key,
                          with_private ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                          params.get()) != 1) {
        ERR_clear_error();
        return nullptr;
    }
    return {key, OpenSslDeleter<EVP_PKEY_free>{}};
}

}  // namespace

json export_public_jwk(const RsaPublicKey& key) {
    return export_jwk(key.key.get(), false);
}

json export_private_jwk(const RsaPrivateKey& key) {
    return export_jwk(key.key.get(), true);
}

std::optional<RsaPublicKey> import_public_jwk(const json& jwk) {
    if (!usable_for(jwk, "encrypt")) {
        return std::nullopt;
    }
    auto key = import_jwk(jwk, false);
    if (!key) {
        return std::nullopt;
    }
    return RsaPublicKey{std::move(key)};
}

std::optional<RsaPrivateKey> import_private_jwk(const json& jwk) {
    if (!usable_for(jwk, "decrypt")) {
        return std::nullopt;
    }
    auto key = import_jwk(jwk, true);
    if (!key) {
        return std::nullopt;
    }
    return RsaPrivateKey{std::move(key)};
}

std::optional<json> parse_jwk_text(const json& stored) {
    if (stored.is_object()) {
        return stored;
    }
    if (!stored.is_string()) {
        return std::nullopt;
    }
    json parsed = json::parse(stored.get_ref<const std::string&>(), nullptr, false);
    if (!parsed.is_object()) {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace corvexa::crypto
