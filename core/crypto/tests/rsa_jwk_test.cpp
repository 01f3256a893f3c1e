// The key pair, its JWK form, fingerprints and chat-key wrapping. One 4096-bit pair is made for
// the whole suite (a second or more each).
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "base/asio.h"
#include "base/event_loop.h"
#include "base/testing/run_on_loop.h"
#include "crypto/base64.h"
#include "crypto/hex.h"
#include "crypto/jwk.h"
#include "crypto/key_fingerprint.h"
#include "crypto/key_wrap.h"
#include "crypto/rsa_oaep.h"
#include "crypto/sha256.h"

namespace corvexa::crypto {
namespace {

using nlohmann::json;

class KeyPair : public ::testing::Test {
  protected:
    // One key serves the whole suite because generating it takes a second or more. The key is
    // created here and deleted in TearDownTestSuite, and tests only read it.
    static void SetUpTestSuite() { pair_ = new RsaPrivateKey(generate_rsa_key()); }
    static void TearDownTestSuite() {
        delete pair_;
        pair_ = nullptr;
    }
    static const RsaPrivateKey& pair() { return *pair_; }

  private:
    static inline RsaPrivateKey* pair_ = nullptr;  // NOLINT: shared by the suite
};

TEST_F(KeyPair, Has4096BitsAndExponent65537) {
    // modulus_bits reports EVP_PKEY_get_bits, so a generated key gives exactly kRsaModulusBits.
    EXPECT_EQ(modulus_bits(public_half(pair())), kRsaModulusBits);
    // The test ties the exponent 65537 to the JWK text "AQAB".
    EXPECT_EQ(export_public_jwk(public_half(pair()))["e"], "AQAB");
}

TEST_F(KeyPair, ExportsBothHalvesAsWebCryptoDoes) {
    const json public_jwk = export_public_jwk(public_half(pair()));
    const json private_jwk = export_private_jwk(pair());

    // The public form has six members: kty, alg, ext, key_ops, n and e. The private form adds d,
    // p, q, dp, dq and qi, for twelve.
    EXPECT_EQ(public_jwk.size(), 6U);
    EXPECT_EQ(public_jwk["kty"], "RSA");
    EXPECT_EQ(public_jwk["alg"], "RSA-OAEP-256");
    EXPECT_EQ(public_jwk["ext"], true);
    EXPECT_EQ(public_jwk["key_ops"], json::array({"encrypt"}));
    EXPECT_EQ(private_jwk.size(), 12U);
    EXPECT_EQ(private_jwk["key_ops"], json::array({"decrypt"}));
    EXPECT_EQ(private_jwk["n"], public_jwk["n"]);
    for (const char* member : {"n", "e", "d", "p", "q", "dp", "dq", "qi"}) {
        const std::string text = private_jwk[member].get<std::string>();
        EXPECT_EQ(text.find_first_of("+/="), std::string::npos) << member;  // URL-safe, unpadded
        const auto bytes = base64url_decode(text);
        ASSERT_TRUE(bytes && !bytes->empty()) << member;
        // Numbers must be written in minimal big-endian form; a leading zero byte would be another
        // encoding of the same value.
        EXPECT_NE(bytes->front(), 0) << member << " has a leading zero byte";
    }
    // A 4096-bit modulus is 512 bytes.
    EXPECT_EQ(base64url_decode(public_jwk["n"].get<std::string>())->size(), 512U);
    // Keys are written in the member order browsers use (alphabetical).
    std::vector<std::string> order;
    // items() walks the members in the order the json object holds them, so this checks the order
    // the export produces.
    for (const auto& [name, value] : private_jwk.items()) {
        order.push_back(name);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"alg", "d", "dp", "dq", "e", "ext", "key_ops", "kty",
                                               "n", "p", "q", "qi"}));
}

TEST_F(KeyPair, ImportedHalvesEncryptAndDecryptForEachOther) {
    const auto public_key = import_public_jwk(export_public_jwk(public_half(pair())));
    const auto private_key = import_private_jwk(export_private_jwk(pair()));
    ASSERT_TRUE(public_key && private_key);

    const Bytes message = {1, 2, 3, 4, 5};
    const Bytes ciphertext = rsa_oaep_encrypt(*public_key, message);
    // RSA-OAEP output is always as long as the modulus, 512 bytes here.
    EXPECT_EQ(ciphertext.size(), 512U);
    EXPECT_NE(rsa_oaep_encrypt(*public_key, message), ciphertext);  // OAEP is randomised
    const auto decrypted = rsa_oaep_decrypt(pair(), ciphertext);
    ASSERT_TRUE(decrypted);
    EXPECT_EQ(Bytes(decrypted->begin(), decrypted->end()), message);
    // Decrypts, with the imported private key, a ciphertext made by the original public half,
    // which checks the other direction.
    const auto again =
        rsa_oaep_decrypt(*private_key, rsa_oaep_encrypt(public_half(pair()), message));
    ASSERT_TRUE(again);
    EXPECT_EQ(Bytes(again->begin(), again->end()), message);
}

TEST_F(KeyPair, APrivateJwkWithoutTheCrtMembersStillDecrypts) {
    json jwk = export_private_jwk(pair());
    // Removes all five Chinese-remainder members together; removing only some of them is refused,
    // as a later test shows.
    for (const char* member : {"p", "q", "dp", "dq", "qi"}) {
        jwk.erase(member);
    }
    const auto key = import_private_jwk(jwk);
    ASSERT_TRUE(key);
    const auto decrypted = rsa_oaep_decrypt(*key, rsa_oaep_encrypt(public_half(pair()), Bytes{42}));
    ASSERT_TRUE(decrypted);
    EXPECT_EQ(decrypted->at(0), 42);
}

TEST_F(KeyPair, ImportRefusesWhatWebCryptoRefuses) {
    const json good_public = export_public_jwk(public_half(pair()));
    const json good_private = export_private_jwk(pair());
    struct Case {
        const char* name;
        json jwk;
        bool is_private;
    };
    // Both helpers take the JSON by value, so each case changes its own copy of the good key.
    const auto with = [](json jwk, const char* member, json value) {
        jwk[member] = std::move(value);
        return jwk;
    };
    const auto without = [](json jwk, const char* member) {
        jwk.erase(member);
        return jwk;
    };
    // In the "public for decryption" case, a public key given to the private import has no d and
    // is refused.
    const Case cases[] = {
        {"not an object", json::array(), false},
        {"no kty", without(good_public, "kty"), false},
        {"EC key", with(good_public, "kty", "EC"), false},
        {"other algorithm", with(good_public, "alg", "RSA-OAEP"), false},
        {"signing use", with(good_public, "use", "sig"), false},
        {"not for encryption", with(good_public, "key_ops", json::array({"verify"})), false},
        {"key_ops not a list", with(good_public, "key_ops", "encrypt"), false},
        {"no n", without(good_public, "n"), false},
        {"n not Base64url", with(good_public, "n", "ab+/"), false},
        {"e empty", with(good_public, "e", ""), false},
        {"public for decryption", good_public, true},
        {"private without d", without(good_private, "d"), true},
        {"partial CRT members", without(good_private, "qi"), true},
        {"private not for decryption", with(good_private, "key_ops", json::array({"encrypt"})),
         true},
    };
    for (const Case& c : cases) {
        if (c.is_private) {
            EXPECT_FALSE(import_private_jwk(c.jwk)) << c.name;
        } else {
            EXPECT_FALSE(import_public_jwk(c.jwk)) << c.name;
        }
    }
    // Absent optional members are fine.
    EXPECT_TRUE(import_public_jwk(without(without(without(good_public, "alg"), "key_ops"), "ext")));
}

// Keys from servers, peers and files whose numbers cannot make a working key: refused on import
// with a reason, so that no later encryption or decryption fails half-way.
TEST_F(KeyPair, ImportRefusesKeysWhoseNumbersCannotWork) {
    const json good_public = export_public_jwk(public_half(pair()));
    const json good_private = export_private_jwk(pair());
    // Turns big-endian bytes into the Base64url text of a JWK number.
    const auto number = [](Bytes bytes) { return base64url_encode(bytes); };
    const auto with = [](json jwk, const char* member, json value) {
        jwk[member] = std::move(value);
        return jwk;
    };
    const auto without_crt = [](json jwk) {
        for (const char* member : {"p", "q", "dp", "dq", "qi"}) {
            jwk.erase(member);
        }
        return jwk;
    };
    // Flips one bit in the middle byte, giving a number of the same length but a different value.
    const auto altered = [](const json& jwk, const char* member) {
        auto bytes = base64url_decode(jwk[member].get<std::string>()).value();
        bytes[bytes.size() / 2] ^= 0x10U;
        return base64url_encode(bytes);
    };
    auto even_modulus = base64url_decode(good_public["n"].get<std::string>()).value();
    // The last byte is the least significant, so clearing its low bit makes n even.
    even_modulus.back() &= 0xFEU;
    Bytes huge_modulus(4096, 0xFF);  // 32768 bits
    Bytes small_modulus(128, 0xFF);  // 1024 bits

    struct Case {
        const char* name;
        json jwk;
    };
    // Each case breaks one rule of the key checks. 1024 bits is under the 2048 minimum and 32768
    // is over the 16384 maximum. {1, 0, 0} is 65536, which is even, and 9 bytes of 0xFF make 72
    // bits, over the 64-bit limit.
    const Case public_cases[] = {
        {"1-bit modulus", with(good_public, "n", number({1}))},
        {"zero modulus", with(good_public, "n", number({0}))},
        {"even modulus", with(good_public, "n", number(even_modulus))},
        {"32768-bit modulus", with(good_public, "n", number(huge_modulus))},
        {"1024-bit modulus", with(good_public, "n", number(small_modulus))},
        {"modulus text far too long", with(good_public, "n", std::string(100'000, 'A'))},
        {"exponent 1", with(good_public, "e", number({1}))},
        {"even exponent", with(good_public, "e", number({1, 0, 0}))},
        {"exponent of 72 bits", with(good_public, "e", number(Bytes(9, 0xFF)))},
    };
    for (const Case& c : public_cases) {
        // read_public_jwk returns either the key or a KeyRefusal with a reason, and
        // import_public_jwk must refuse the same input.
        const auto read = read_public_jwk(c.jwk);
        const auto* refused = std::get_if<KeyRefusal>(&read);
        ASSERT_NE(refused, nullptr) << c.name;
        EXPECT_FALSE(refused->reason.empty()) << c.name;
        EXPECT_FALSE(import_public_jwk(c.jwk)) << c.name;
    }
    // d = 3 is above 1 but fails the check of raising 2 to e and then to d. With the CRT members
    // kept, an altered d breaks e·d ≡ 1 and no longer matches dp and dq. An altered p breaks p·q =
    // n, an altered dq stops matching d reduced modulo q−1, and an altered qi breaks qi·q ≡ 1
    // modulo p.
    const Case private_cases[] = {
        {"1-byte d, no CRT members", with(without_crt(good_private), "d", number({3}))},
        {"d zero", with(without_crt(good_private), "d", number({0}))},
        {"d of another key, no CRT members",
         with(without_crt(good_private), "d", altered(good_private, "d"))},
        {"d altered, CRT members kept", with(good_private, "d", altered(good_private, "d"))},
        {"p altered", with(good_private, "p", altered(good_private, "p"))},
        {"dq altered", with(good_private, "dq", altered(good_private, "dq"))},
        {"qi altered", with(good_private, "qi", altered(good_private, "qi"))},
        {"1-bit modulus", with(good_private, "n", number({1}))},
    };
    for (const Case& c : private_cases) {
        const auto read = read_private_jwk(c.jwk);
        const auto* refused = std::get_if<KeyRefusal>(&read);
        ASSERT_NE(refused, nullptr) << c.name;
        EXPECT_FALSE(refused->reason.empty()) << c.name;
        EXPECT_FALSE(import_private_jwk(c.jwk)) << c.name;
    }
    // The real ones still import, with and without the CRT members.
    EXPECT_TRUE(std::holds_alternative<RsaPublicKey>(read_public_jwk(good_public)));
    EXPECT_TRUE(std::holds_alternative<RsaPrivateKey>(read_private_jwk(good_private)));
    EXPECT_TRUE(std::holds_alternative<RsaPrivateKey>(read_private_jwk(without_crt(good_private))));
}

TEST_F(KeyPair, DecryptionFailsQuietlyForAnotherKeysOrAlteredCiphertext) {
    // A 2048-bit key gives a 256-byte ciphertext, the wrong size for this 512-byte modulus.
    const RsaPrivateKey other = generate_rsa_key(2048);
    const Bytes ciphertext = rsa_oaep_encrypt(public_half(other), Bytes{7, 7, 7});
    EXPECT_FALSE(rsa_oaep_decrypt(pair(), ciphertext));
    Bytes altered = rsa_oaep_encrypt(public_half(pair()), Bytes{7, 7, 7});
    // Flipping one bit inside the block makes OAEP decoding fail.
    altered[100] ^= 1U;
    EXPECT_FALSE(rsa_oaep_decrypt(pair(), altered));
    // Three bytes is far short of a 512-byte block.
    EXPECT_FALSE(rsa_oaep_decrypt(pair(), Bytes{1, 2, 3}));
}

TEST_F(KeyPair, WrapsChatKeysAsBase64OfOneRsaBlock) {
    // Each call returns a new key of kChatKeySize bytes, and two calls differ.
    const SecureBytes chat_key = new_chat_key();
    ASSERT_EQ(chat_key.size(), kChatKeySize);
    EXPECT_NE(new_chat_key(), chat_key);

    const std::string wrapped = wrap_chat_key(chat_key, public_half(pair()));
    // One 512-byte RSA block in padded standard Base64 takes 4 × ceil(512 / 3) = 4 × 171 = 684
    // characters.
    EXPECT_EQ(wrapped.size(), 684U);
    EXPECT_EQ(unwrap_chat_key(wrapped, pair()), chat_key);

    EXPECT_FALSE(unwrap_chat_key("not base64", pair()));
    // Dropping the first 4 characters removes 3 bytes, leaving 509, which is not a whole block.
    EXPECT_FALSE(unwrap_chat_key(wrapped.substr(4), pair()));
    // A wrapped value that is not a 32-byte key.
    EXPECT_FALSE(unwrap_chat_key(wrap_chat_key(Bytes(16, 1), public_half(pair())), pair()));
}

TEST(KeyFingerprint, IsTheSha256HexOfNColonE) {
    const std::string expected = "a81eabe76143ac54b562f8b4ac38aafc6790b14604ace532bdbdd98761e451b8";
    // Confirms the expected hex is the SHA-256 of the text "abc:AQAB", n and e joined by a colon
    // exactly as written.
    ASSERT_EQ(to_hex(sha256(as_bytes("abc:AQAB"))), expected);
    EXPECT_EQ(key_fingerprint("abc", "AQAB"), expected);
    // The fingerprint can take n and e from a JSON object or from a JSON string holding JSON text.
    // A missing e, a non-string e or unparsable text gives nothing.
    EXPECT_EQ(key_fingerprint(json{{"n", "abc"}, {"e", "AQAB"}}), expected);
    EXPECT_EQ(key_fingerprint(json(R"({"kty":"RSA","n":"abc","e":"AQAB"})")), expected);
    EXPECT_FALSE(key_fingerprint(json{{"n", "abc"}}));
    EXPECT_FALSE(key_fingerprint(json{{"n", "abc"}, {"e", 3}}));
    EXPECT_FALSE(key_fingerprint(json("not json")));
}

// The generation waits for the pool: while the pool's only thread is held, the loop keeps
// serving and the key does not appear.
TEST(RsaKeyGeneration, RunsOnThePoolNotOnTheLoop) {
    EventLoop loop;
    ThreadPool pool(1);
    std::promise<void> release;
    // Occupies the pool's only thread until release is set; the shared_future keeps the handler
    // copyable.
    asio::post(pool.executor(), [held = release.get_future().share()] { held.wait(); });

    const auto generate = [&]() -> Task<std::thread::id> {
        RsaPrivateKey key = co_await generate_rsa_key_on(pool);
        EXPECT_EQ(modulus_bits(public_half(key)), kRsaModulusBits);
        co_return std::this_thread::get_id();
    };
    // generated is a future for the coroutine's result: wait_for and get are used on it below.
    auto generated = testing::start_on_loop(loop, generate());
    const auto loop_thread = []() -> Task<std::thread::id> {
        co_return std::this_thread::get_id();
    };
    // Runs a second coroutine to completion on the loop while the first is stuck, which shows the
    // loop still serves, and records the loop's thread id.
    const std::thread::id loop_id = testing::run_on_loop(loop, loop_thread());
    // A zero timeout only polls: the key must not exist yet.
    EXPECT_EQ(generated.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    release.set_value();
    // get blocks until the released pool thread finishes the key; the coroutine then resumes on
    // the loop thread, so the ids match.
    EXPECT_EQ(generated.get(), loop_id);  // resumed on the loop
}

}  // namespace
}  // namespace corvexa::crypto
