// The contact lists as the service keeps them: encrypted under the private key's passphrase.
#include <gtest/gtest.h>

#include "contacts/list_cipher.h"
#include "crypto/text_encryption.h"

namespace corvexa::contacts {
namespace {

// Checks that contact lists encrypted under a passphrase key decrypt only under that same key. A
// list holding a name that is not valid UTF-8 still encrypts, and its bad bytes come back replaced
// rather than failing the list. Decrypting several texts fails as a whole when the key is wrong,
// when any one text is corrupted, or when a text decrypts to JSON that is not a list. The key
// helper builds a 32-byte key of one repeated character, so 'a' and 'b' give two different keys.
crypto::SecureBytes key(char fill) {
    const std::string text(32, fill);
    return {text.begin(), text.end()};
}

TEST(ListCipher, ListsComeBackOnlyUnderTheirOwnPassphrase) {
    const std::vector<ContactEntry> entries = {
        {.name = "Ann", .phones = {"+441212345678"}, .emails = {"ann@example.com"}, .id = 4},
        {.name = "Bad \xff\xfe name", .phones = {"+15550100"}}};
    const Result<std::string> encrypted = encrypt_entries(key('a'), entries);
    ASSERT_TRUE(encrypted.has_value()) << "a name that is no UTF-8 does not fail the list";
    EXPECT_EQ(encrypted.value().find("Ann"), std::string::npos);

    const std::vector<std::string> texts = {encrypted.value(), encrypted.value()};
    const auto lists = decrypt_lists(key('a'), texts);
    ASSERT_TRUE(lists.has_value());
    ASSERT_EQ(lists.value().size(), 2U);
    EXPECT_EQ(lists.value()[0][0], entries[0]);
    EXPECT_EQ(lists.value()[0][1].name, "Bad \xef\xbf\xbd\xef\xbf\xbd name");

    EXPECT_TRUE(decrypt_lists(key('b'), texts).is_error()) << "another key pair's passphrase";
    // Prefixing two characters corrupts only the second text, yet the whole call must fail rather
    // than return the first list alone.
    const std::vector<std::string> one_broken = {encrypted.value(), "00" + encrypted.value()};
    EXPECT_TRUE(decrypt_lists(key('a'), one_broken).is_error()) << "all of them or nothing";
    const std::string no_list = "{}";
    const Result<std::string> object =
        crypto::encrypt_text(no_list, crypto::TextKeyMode::Passphrase, key('a'));
    const std::vector<std::string> not_a_list = {object.value()};
    EXPECT_TRUE(decrypt_lists(key('a'), not_a_list).is_error());
}

}  // namespace
}  // namespace corvexa::contacts
