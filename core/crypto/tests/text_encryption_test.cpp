/*
 * Tests the text-encryption cipher step: mode names, the device key and pk passphrase derivations,
 * round trips in each mode, and the two failure paths. DebugLines captures the debug log for one
 * test's lifetime, so the missing-key cases can check the exact lines written and the
 * undecryptable case can check that nothing is written. Keys are random per run, so round trips
 * check that encryption and decryption agree rather than checking fixed outputs.
 */
#include "crypto/text_encryption.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.h"
#include "crypto/hex.h"
#include "crypto/random.h"
#include "crypto/sha256.h"
#include "crypto/text_forms.h"

namespace corvexa::crypto {
namespace {

// Debug-log lines written while it lives.
class DebugLines {
  public:
    // Saves the global enabled flag and the current sink before replacing them, so the destructor
    // can put both back.
    DebugLines() {
        was_enabled_ = debug_log_enabled();
        set_debug_log_enabled(true);
        // String values are stored as they are; any other JSON value is stored as its dump() text.
        previous_ = set_debug_log_sink([this](const DebugLogLine& line) {
            lines_.push_back(line.value.is_string() ? line.value.get<std::string>()
                                                    : line.value.dump());
        });
    }
    // The installed sink captures this, so the object must keep one address while it lives;
    // copying and moving are therefore deleted.
    DebugLines(const DebugLines&) = delete;
    DebugLines& operator=(const DebugLines&) = delete;
    DebugLines(DebugLines&&) = delete;
    DebugLines& operator=(DebugLines&&) = delete;
    // Restores the sink and then the flag, so later tests see the logging state from before this
    // object.
    ~DebugLines() {
        set_debug_log_sink(previous_);
        set_debug_log_enabled(was_enabled_);
    }
    [[nodiscard]] const std::vector<std::string>& lines() const { return lines_; }

  private:
    std::vector<std::string> lines_;
    DebugLogSink previous_;
    bool was_enabled_ = false;
};

// Names must match exactly and case-sensitively. The empty name selects the device key, while "PK"
// and "device" give nothing.
TEST(TextKeyMode, IsNamedByTheCallersModeText) {
    EXPECT_EQ(text_key_mode(""), TextKeyMode::Device);
    EXPECT_EQ(text_key_mode("pk"), TextKeyMode::Passphrase);
    EXPECT_EQ(text_key_mode("isk"), TextKeyMode::ChatKey);
    EXPECT_FALSE(text_key_mode("PK"));
    EXPECT_FALSE(text_key_mode("device"));
}

TEST(DeviceKey, IsTheSha256OfTheDeviceId) {
    const std::string id = "1b4e28ba-2fa1-41d2-883f-0016d3cca427_web_X11_Linux_x86_64";
    const Sha256Digest digest = sha256(as_bytes(id));
    EXPECT_EQ(device_key(id), SecureBytes(digest.begin(), digest.end()));
}

// Here d is 44 characters. A 31-character d, a JWK without d and a bare JSON string each give
// nothing.
TEST(PkPassphrase, IsTheFirst32CharactersOfD) {
    const std::string d = "0123456789abcdefghijklmnopqrstuvwxyz_-ABCDEF";
    EXPECT_EQ(pk_passphrase({{"d", d}}), d.substr(0, 32));
    EXPECT_FALSE(pk_passphrase({{"d", d.substr(0, 31)}}));
    EXPECT_FALSE(pk_passphrase({{"n", d}}));
    EXPECT_FALSE(pk_passphrase(nlohmann::json(d)));
}

// After each mode round-trips, the ChatKey and Passphrase outputs are decrypted directly by the
// matching text_forms.h function. That shows which form encrypt_text chose.
TEST(TextEncryption, EachModeUsesItsFormAndRoundTrips) {
    const Bytes raw_key = random_bytes(32);
    const std::string passphrase(32, 'k');
    struct Case {
        TextKeyMode mode;
        ByteView key;
    };
    const Case cases[] = {
        {TextKeyMode::Device, raw_key},
        {TextKeyMode::ChatKey, raw_key},
        {TextKeyMode::Passphrase, as_bytes(passphrase)},
    };
    for (const Case& c : cases) {
        const auto encrypted = encrypt_text("[\"alice\",\"bob\"]", c.mode, c.key);
        ASSERT_TRUE(encrypted.has_value());
        const auto decrypted = decrypt_text(encrypted.value(), c.mode, c.key);
        ASSERT_TRUE(decrypted.has_value());
        EXPECT_EQ(decrypted.value(), "[\"alice\",\"bob\"]");
    }
    // The forms are the ones of text_forms.h.
    const auto raw = encrypt_text("x", TextKeyMode::ChatKey, raw_key);
    EXPECT_EQ(decrypt_raw_key_form(Aes256Key(raw_key.data(), 32), raw.value()), "x");
    const auto salted = encrypt_text("x", TextKeyMode::Passphrase, as_bytes(passphrase));
    EXPECT_EQ(decrypt_passphrase_form(passphrase, salted.value()), "x");
}

// Four missing-key shapes: an empty chat key for encrypt and for decrypt, a 16-byte chat key (the
// wrong size counts as missing) and an empty passphrase. Each writes one line, in call order.
TEST(TextEncryption, AMissingKeyWritesTheNoKeyLineAndFails) {
    const DebugLines log;
    const Bytes short_key = random_bytes(16);
    const auto encrypted = encrypt_text("text", TextKeyMode::ChatKey, {});
    const auto decrypted = decrypt_text("00", TextKeyMode::ChatKey, {});
    const auto wrong_size = encrypt_text("text", TextKeyMode::ChatKey, short_key);
    const auto no_passphrase = decrypt_text("00", TextKeyMode::Passphrase, {});

    for (const auto* result : {&encrypted, &decrypted, &wrong_size, &no_passphrase}) {
        ASSERT_TRUE(result->is_error());
        EXPECT_EQ(result->error().message, kNoKeyMessage);
    }
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "encrypt() → no key, skipping encryption",
                               "decrypt() → no key, skipping decryption",
                               "encrypt() → no key, skipping encryption",
                               "decrypt() → no key, skipping decryption",
                           }));
}

TEST(TextEncryption, UndecryptableTextFailsWithoutANoKeyLine) {
    const DebugLines log;
    const Bytes key = random_bytes(32);
    // This 21-character text is no longer than the 32-character vector prefix, so the raw-key form
    // rejects it before decrypting. That fails with kUndecryptableMessage and logs nothing.
    const auto decrypted = decrypt_text("not an encrypted text", TextKeyMode::Device, key);
    ASSERT_TRUE(decrypted.is_error());
    EXPECT_EQ(decrypted.error().message, kUndecryptableMessage);
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace corvexa::crypto
