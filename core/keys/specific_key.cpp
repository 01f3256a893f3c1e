#include "keys/specific_key.h"

#include <algorithm>
#include <regex>

#include "crypto/jwk.h"
#include "crypto/key_fingerprint.h"
#include "crypto/key_wrap.h"
#include "keys/stored_key_pair.h"

namespace corvexa::keys {
namespace {

using nlohmann::json;

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool is_single_quoted_form(std::string_view text) {
    const std::string_view core = trimmed(text);
    if (core.size() >= 4 && core.starts_with("'{") && core.ends_with("}'")) {
        return true;
    }
    // A single-quoted name right after "{" or ",", followed by a colon.
    static const std::regex quoted_name(R"([{,]\s*'[^']*'\s*:)");
    return std::regex_search(core.begin(), core.end(), quoted_name);
}

std::optional<json> object_of(std::string_view text) {
    json parsed = json::parse(text, nullptr, false);
    if (!parsed.is_object()) {
        return std::nullopt;
    }
    return parsed;
}

// The unwrapping half of obtain_chat_key, on the pool: importing the key and one RSA operation.
struct UnwrapWithPrivateKey {
    std::string private_jwk;
    std::string wrapped;
    std::optional<crypto::SecureBytes> operator()() const {
        const auto key = import_private_key_text(private_jwk);
        if (!key) {
            return std::nullopt;
        }
        return crypto::unwrap_chat_key(wrapped, *key);
    }
};

}  // namespace

std::optional<json> parse_key_map(const json& specific_key) {
    if (specific_key.is_object()) {
        return specific_key;
    }
    if (!specific_key.is_string()) {
        return std::nullopt;
    }
    const std::string& text = specific_key.get_ref<const std::string&>();
    if (auto map = object_of(text)) {
        return map;
    }
    if (!is_single_quoted_form(text)) {
        return std::nullopt;
    }
    std::string double_quoted = text;
    std::replace(double_quoted.begin(), double_quoted.end(), '\'', '"');
    return object_of(double_quoted);
}

std::optional<std::string> own_wrapped_key(const json& specific_key, std::string_view fingerprint) {
    const auto map = parse_key_map(specific_key);
    if (!map) {
        return std::nullopt;
    }
    const auto entry = map->find(fingerprint);
    if (entry == map->end() || !entry->is_string()) {
        return std::nullopt;
    }
    return entry->get<std::string>();
}

Task<std::optional<crypto::SecureBytes>> obtain_chat_key(store::Store& store, ThreadPool& pool,
                                                         json specific_key) {
    const auto fingerprint = co_await own_fingerprint(store);
    if (!fingerprint) {
        co_return std::nullopt;
    }
    auto wrapped = own_wrapped_key(specific_key, *fingerprint);
    if (!wrapped) {
        co_return std::nullopt;
    }
    auto private_jwk = co_await load_private_key_text(store);
    if (!private_jwk) {
        co_return std::nullopt;
    }
    UnwrapWithPrivateKey unwrap{.private_jwk = std::move(*private_jwk),
                                .wrapped = std::move(*wrapped)};
    auto unwrapped = run_on_pool(pool, std::move(unwrap));
    co_return co_await std::move(unwrapped);
}

std::optional<std::string> wrap_chat_key_for(crypto::ByteView chat_key, const json& public_jwk) {
    const auto jwk = crypto::parse_jwk_text(public_jwk);
    if (!jwk) {
        return std::nullopt;
    }
    const auto key = crypto::import_public_jwk(*jwk);
    if (!key) {
        return std::nullopt;
    }
    return crypto::wrap_chat_key(chat_key, *key);
}

json key_map_for(crypto::ByteView chat_key, const json& public_jwks) {
    json map = json::object();
    if (!public_jwks.is_array()) {
        return map;
    }
    for (const json& public_jwk : public_jwks) {
        const auto fingerprint = crypto::key_fingerprint(public_jwk);
        auto wrapped = wrap_chat_key_for(chat_key, public_jwk);
        if (fingerprint && wrapped) {
            map[*fingerprint] = std::move(*wrapped);
        }
    }
    return map;
}

}  // namespace corvexa::keys
