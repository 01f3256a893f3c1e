/*
 * Reads key maps from `specific_key` values and builds them. parse_key_map accepts an object, the
 * JSON text of an object, or a single-quoted text, which it converts by replacing every single
 * quote; own_wrapped_key picks one fingerprint's entry from that map. obtain_chat_key chains the
 * stored fingerprint, the entry lookup and the stored private key, then unwraps on the pool.
 * key_map_for works the other way, wrapping one chat key for each public JWK and indexing it by
 * that key's fingerprint.
 */
#include "keys/specific_key.h"
#include "base/bounded_json.h"

#include <algorithm>

#include "crypto/crypto_error.h"
#include "crypto/jwk.h"
#include "crypto/key_fingerprint.h"
#include "crypto/key_wrap.h"
#include "keys/stored_key_pair.h"

namespace corvexa::keys {
namespace {

using nlohmann::json;

// Trims only space, tab, CR and LF; an all-blank text gives an empty view.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::size_t skip_blanks(std::string_view text, std::size_t at) {
    while (at < text.size() && is_blank(text[at])) {
        ++at;
    }
    return at;
}

// A single-quoted name right after "{" or "," and followed by a colon: "{ 'name' :". One pass:
// the stretches between an opening and a closing quote never overlap, so no character is looked
// at more than a few times, whatever the text (no regular expression, no backtracking).
bool has_single_quoted_name(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '{' && text[at] != ',') {
            continue;
        }
        // For "{ 'a' : 1}": '{' at 0, the quote at 2, the closing quote at 4 and ':' at 6, so the
        // result is true.
        const std::size_t open = skip_blanks(text, at + 1);
        if (open >= text.size() || text[open] != '\'') {
            continue;
        }
        const std::size_t close = text.find('\'', open + 1);
        if (close == std::string_view::npos) {
            return false;  // no later name can be closed either
        }
        const std::size_t colon = skip_blanks(text, close + 1);
        if (colon < text.size() && text[colon] == ':') {
            return true;
        }
    }
    return false;
}

bool is_single_quoted_form(std::string_view text) {
    const std::string_view core = trimmed(text);
    // The size check keeps the two markers from sharing a character; "'{}'" is the shortest text
    // that passes.
    if (core.size() >= 4 && core.starts_with("'{") && core.ends_with("}'")) {
        return true;
    }
    return has_single_quoted_name(core);
}

std::optional<json> object_of(std::string_view text) {
    // Anything that does not come out as an object gives nothing, so a list or a number is not
    // taken as a map.
    json parsed = parse_untrusted_json_or_discarded(text);
    if (!parsed.is_object()) {
        return std::nullopt;
    }
    return parsed;
}

// The unwrapping half of obtain_chat_key, on the pool: importing the key and one RSA operation.
struct UnwrapWithPrivateKey {
    // The functor owns its copies of both texts because it runs on a pool thread after the caller
    // moves on.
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
    // An object is returned as it is; own_wrapped_key checks that the entry it needs is text.
    if (specific_key.is_object()) {
        return specific_key;
    }
    if (!specific_key.is_string()) {
        return std::nullopt;
    }
    const std::string& text = specific_key.get_ref<const std::string&>();
    // Plain JSON is tried first, so a double-quoted text whose values contain apostrophes is never
    // altered.
    if (auto map = object_of(text)) {
        return map;
    }
    if (!is_single_quoted_form(text)) {
        return std::nullopt;
    }
    std::string double_quoted = text;
    // Every single quote is replaced, including any inside a value: "{'a': 'b'}" becomes {"a":
    // "b"}.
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
    // Each piece is needed in turn; the first one missing gives nothing, and the private key is
    // only loaded when an entry exists.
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
    // The unwrap functor is moved into the pool task, and the coroutine resumes with its result.
    auto unwrapped = run_on_pool(pool, std::move(unwrap));
    co_return co_await std::move(unwrapped);
}

std::optional<std::string> wrap_chat_key_for(crypto::ByteView chat_key, const json& public_jwk) {
    const auto jwk = crypto::parse_jwk_text(public_jwk);
    if (!jwk) {
        return std::nullopt;
    }
    // A key that passes the import checks wraps; a failure of the library itself still only
    // leaves this key out, as promised, instead of stopping the caller.
    try {
        const auto key = crypto::import_public_jwk(*jwk);
        if (!key) {
            return std::nullopt;
        }
        return crypto::wrap_chat_key(chat_key, *key);
    } catch (const crypto::CryptoError&) {
        return std::nullopt;
    }
}

json key_map_for(crypto::ByteView chat_key, const json& public_jwks) {
    json map = json::object();
    // A value that is not a list gives an empty map rather than a failure.
    if (!public_jwks.is_array()) {
        return map;
    }
    for (const json& public_jwk : public_jwks) {
        const auto fingerprint = crypto::key_fingerprint(public_jwk);
        auto wrapped = wrap_chat_key_for(chat_key, public_jwk);
        // A key is left out unless both its fingerprint and its wrapping succeed; two keys with
        // the same fingerprint keep the later wrapping.
        if (fingerprint && wrapped) {
            map[*fingerprint] = std::move(*wrapped);
        }
    }
    return map;
}

}  // namespace corvexa::keys
