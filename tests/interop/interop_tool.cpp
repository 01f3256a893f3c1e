// The core's key material and ciphers behind a small command line, for the interoperability test
// (web_crypto_interop.mjs) that checks them against Node's Web Crypto and the openssl program.
//
//   interop_tool to-node             -> JSON: a new key pair (JWK texts), its fingerprint, a chat
//                                       key, the chat key wrapped under the pair, and a text
//                                       encrypted with the chat key (raw-key form)
//   interop_tool from-node < JSON    {public_jwk, private_jwk, wrapped, payload} made by Node
//                                    -> JSON: fingerprint, chat_key (hex), text, and the chat key
//                                       wrapped again under Node's public key (wrapped_back)
//   interop_tool secure-message < JSON   {public_jwk, private_jwk, chat, message} made by Node: a
//                                    chat record whose `specific_key` holds Node's wrapped chat
//                                    key, and a message whose content is {encrypt_data}
//                                    -> JSON: the decrypted content, and a reply content
//                                       encrypted by the core under the same chat key
//   interop_tool passphrase-encrypt PASSPHRASE < text   -> the passphrase form
//   interop_tool passphrase-decrypt PASSPHRASE < form   -> the text (status 1: does not decrypt)
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "crypto/hex.h"
#include "crypto/jwk.h"
#include "crypto/key_fingerprint.h"
#include "crypto/key_wrap.h"
#include "crypto/rsa_oaep.h"
#include "crypto/text_forms.h"
#include "keys/specific_key.h"
#include "messages/secure_content.h"

namespace {

using nlohmann::json;
using namespace corvexa::crypto;

constexpr std::string_view kText = "{\"text\":\"Grüße aus dem Kern 👋\",\"n\":1}";

std::string read_stdin() {
    return {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
}

Aes256Key aes_key(const SecureBytes& key) {
    return Aes256Key(key.data(), kAes256KeySize);
}

int to_node() {
    const RsaPrivateKey pair = generate_rsa_key();
    const json public_jwk = export_public_jwk(public_half(pair));
    const SecureBytes chat_key = new_chat_key();
    std::cout << json{{"public_jwk", public_jwk.dump()},
                      {"private_jwk", export_private_jwk(pair).dump()},
                      {"fingerprint", *key_fingerprint(public_jwk)},
                      {"chat_key", to_hex(chat_key)},
                      {"wrapped", wrap_chat_key(chat_key, public_half(pair))},
                      {"text", kText},
                      {"payload", encrypt_raw_key_form(aes_key(chat_key), kText)}}
                     .dump()
              << "\n";
    return 0;
}

int from_node() {
    const json input = json::parse(read_stdin());
    const auto public_jwk = parse_jwk_text(input.at("public_jwk"));
    const auto private_jwk = parse_jwk_text(input.at("private_jwk"));
    const auto public_key = public_jwk ? import_public_jwk(*public_jwk) : std::nullopt;
    const auto private_key = private_jwk ? import_private_jwk(*private_jwk) : std::nullopt;
    if (!public_key || !private_key) {
        std::cerr << "interop_tool: Node's JWKs do not import\n";
        return 1;
    }
    const auto chat_key = unwrap_chat_key(input.at("wrapped").get<std::string>(), *private_key);
    if (!chat_key) {
        std::cerr << "interop_tool: Node's wrapped key does not unwrap\n";
        return 1;
    }
    const auto text =
        decrypt_raw_key_form(aes_key(*chat_key), input.at("payload").get<std::string>());
    std::cout << json{{"fingerprint", *key_fingerprint(*public_jwk)},
                      {"chat_key", to_hex(*chat_key)},
                      {"text", text ? json(*text) : json()},
                      {"wrapped_back", wrap_chat_key(*chat_key, *public_key)}}
                     .dump()
              << "\n";
    return 0;
}

// What a member's device does with a secure chat's message: finds its own entry of the chat's key
// map by the fingerprint of its public key, unwraps it, decrypts the content; then encrypts a
// reply under the same key.
int secure_message() {
    const json input = json::parse(read_stdin());
    const auto public_jwk = parse_jwk_text(input.at("public_jwk"));
    const auto private_jwk = parse_jwk_text(input.at("private_jwk"));
    const auto private_key = private_jwk ? import_private_jwk(*private_jwk) : std::nullopt;
    const auto fingerprint = public_jwk ? key_fingerprint(*public_jwk) : std::nullopt;
    if (!private_key || !fingerprint) {
        std::cerr << "interop_tool: Node's JWKs do not import\n";
        return 1;
    }
    const auto wrapped =
        corvexa::keys::own_wrapped_key(input.at("chat").at("specific_key"), *fingerprint);
    const auto chat_key = wrapped ? unwrap_chat_key(*wrapped, *private_key) : std::nullopt;
    if (!chat_key) {
        std::cerr << "interop_tool: no entry of the key map unwraps for this device\n";
        return 1;
    }
    const auto content =
        corvexa::messages::decrypt_content(input.at("message").at("content"), *chat_key);
    const json reply = {{"text", "Antwort aus dem Kern ✓"}, {"quote", input.at("message")}};
    std::cout << json{{"content", content ? *content : json()},
                      {"reply", reply},
                      {"reply_content", corvexa::messages::encrypt_content(reply, *chat_key)}}
                     .dump()
              << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "to-node") {
        return to_node();
    }
    if (command == "from-node") {
        return from_node();
    }
    if (command == "secure-message") {
        return secure_message();
    }
    if (argc == 3 && command == "passphrase-encrypt") {
        std::cout << encrypt_passphrase_form(argv[2], read_stdin());
        return 0;
    }
    if (argc == 3 && command == "passphrase-decrypt") {
        const auto text = decrypt_passphrase_form(argv[2], read_stdin());
        if (!text) {
            return 1;
        }
        std::cout << *text;
        return 0;
    }
    std::cerr << "usage: interop_tool to-node | from-node | secure-message | passphrase-encrypt P | "
                 "passphrase-decrypt P\n";
    return 2;
}
