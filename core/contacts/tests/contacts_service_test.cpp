// The contacts, user profile and blocked users methods against the real devserver (in-process):
// the synchronisation with an imported vCard, a device without its private key, another
// machine's device list, deleting everything, adding a user, profiles and the purge on blocking.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "bridge/method_registry.h"
#include "contacts/contacts_methods.h"
#include "contacts/list_cipher.h"
#include "devserver/testing/local_devserver.h"
#include "net/api_context.h"
#include "net/http_client.h"
#include "net_test_support.h"
#include "store/keys/account.h"
#include "store/keys/collections.h"
#include "store/store.h"

namespace corvexa::contacts {
namespace {

using net::HttpMethod;
using net::testing::run_on_loop;
using nlohmann::json;
using store::Record;
namespace account_keys = store::keys::account;
namespace contact_keys = store::keys::contacts;

// A later test expects this device's id to end in "_web_X11_Linux_x86_64", which matches the
// platform part of this string.
constexpr std::string_view kUserAgent =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/102";
// Only "d" of the private key matters to the lists' passphrase.
const std::string kPrivateJwk =
    json{{"kty", "RSA"}, {"n", "abc"}, {"e", "AQAB"}, {"d", std::string(43, 'k')}}.dump();
// The same key without "d", so an account holding only this key has no passphrase for its lists.
const std::string kPublicJwk = json{{"kty", "RSA"}, {"n", "abc"}, {"e", "AQAB"}}.dump();

// These 32 bytes must equal the passphrase the methods derive from kPrivateJwk. The tests encrypt
// lists for the service with it and decrypt the service's lists with it.
crypto::SecureBytes passphrase() {
    const std::string d(32, 'k');
    return {d.begin(), d.end()};
}

// Each test gets a fresh directory, store, loop and devserver. Members are built in declaration
// order, so api_ comes after store_, http_, server_ and sleeper_. Likewise server_ comes after
// loop_ and http_, and import_file_ after dir_. The constructor body can therefore use all of
// them.
class ContactsMethods : public ::testing::Test {
  protected:
    // The file picker always returns import_file_. When nothing was written there, the import
    // behaves as a cancelled dialog.
    ContactsMethods() {
        add_contacts_methods(registry_, std::make_shared<ContactsServices>(ContactsServices{
                                            .api = api_,
                                            .pool = pool_,
                                            .user_agent = [] { return std::string(kUserAgent); },
                                            .open_file = fixed_open_file_picker(import_file_),
                                            .share_site = "https://share.example"}));
    }
    ContactsMethods(const ContactsMethods&) = delete;
    ContactsMethods& operator=(const ContactsMethods&) = delete;
    ContactsMethods(ContactsMethods&&) = delete;
    ContactsMethods& operator=(ContactsMethods&&) = delete;
    // The loop is stopped in the body, before the members are destroyed in reverse declaration
    // order.
    ~ContactsMethods() override { loop_.stop(); }

    // Signs in as a new account holding both halves of its key pair (only the public one when
    // `with_private_key` is false).
    void sign_in(const std::string& username, bool with_private_key = true) {
        // The access token is kept for as_user and also stored, so the methods act as the same
        // account the test queries.
        const json tokens = server_.make_account(username, username + "@example.com");
        token_ = tokens["access"];
        put(Record::Account, account_keys::kAccessToken, token_);
        put(Record::Account, account_keys::kUsername, username);
        put(Record::Account, account_keys::kPublicKey, kPublicJwk);
        // Leaving kPrivateKey unset is what the methods later report as keyMissing.
        if (with_private_key) {
            put(Record::Account, account_keys::kPrivateKey, kPrivateJwk);
        }
    }

    // A request to the service as the signed-in user.
    json as_user(HttpMethod method, const std::string& path, const json& body = nullptr) {
        return server_.dev(method, "/api-general" + path, body, token_);
    }

    json get(Record record, std::string_view key) {
        // run_blocking waits for the store, so each check sees every write the methods have made.
        return store_.run_blocking([&](store::SyncStore& store) { return store.get(record, key); });
    }
    void put(Record record, std::string_view key, const json& value) {
        store_.run_blocking([&](store::SyncStore& store) { store.set(record, key, value); });
    }

    Result<json> call(const std::string& name, json params = json::object()) {
        // An unknown method name records a failure and gives NoResult instead of dereferencing
        // null.
        const bridge::MethodHandler* handler = registry_.find(name);
        if (handler == nullptr) {
            ADD_FAILURE() << "no method " << name;
            return NoResult{};
        }
        // Runs the handler's work on the fixture's loop and waits for its result.
        return run_on_loop(loop_, (*handler)(std::move(params), {}));
    }
    json value(const std::string& name, json params = json::object()) {
        Result<json> result = call(name, std::move(params));
        if (!result.has_value()) {
            // The message shows the error text, or "no result" when the method gave neither a
            // value nor an error. Null is returned so the expectations that follow fail instead of
            // throwing.
            ADD_FAILURE() << name << " gave "
                          << (result.is_error() ? result.error().message : "no result");
            return nullptr;
        }
        return std::move(result).value();
    }

    void write_import_file(const std::string& text) {
        // Binary mode writes the CRLF line ends of the vCard text unchanged.
        std::ofstream(import_file_, std::ios::binary) << text;
    }

    // The entries of an encrypted list the service holds.
    static std::vector<ContactEntry> decrypted(const json& text) {
        const std::string encrypted = text.get<std::string>();
        // decrypt_lists takes a span of lists. Here it gets one, so its first result holds this
        // list's entries. A failure is recorded and gives an empty list.
        auto lists = decrypt_lists(passphrase(), std::span(&encrypted, 1));
        EXPECT_TRUE(lists.has_value());
        return lists.has_value() ? lists.value()[0] : std::vector<ContactEntry>{};
    }

    static std::vector<std::string> names(const json& entries) {
        std::vector<std::string> found;
        for (const auto& entry : entries) {
            found.push_back(entry["name"]);
        }
        return found;
    }

    net::testing::TempDir dir_;
    EventLoop loop_;
    store::Store store_{dir_.path() / "store"};
    net::testing::FakeSleeper sleeper_;
    net::testing::CapturedLogs logs_;
    ThreadPool pool_{2};
    net::HttpClient http_{loop_.executor()};
    corvexa::testing::LocalDevserver server_{loop_, http_};
    net::ApiContext api_{.store = store_,
                         .http = http_,
                         .settings = server_.api_settings(),
                         .sleep = sleeper_.sleeper()};
    std::filesystem::path import_file_ = dir_.path() / "people.vcf";
    bridge::MethodRegistry registry_;
    std::string token_;
};

// Bob's phone matches bob's account, and Cat's mixed-case address matches cat's once lower-cased.
// Dan's number belongs to no account, so two of the three become users.
constexpr std::string_view kThreePeople =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob Stone\r\nTEL;TYPE=CELL:+44 7700 900001\r\n"
    "END:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cat Jones\r\nEMAIL:Cat@Example.com\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dan Brown\r\nTEL:+44 7700 900099\r\nEND:VCARD\r\n";

TEST_F(ContactsMethods, AnImportedVCardOfThreePeopleGivesTheTwoUsersAmongThem) {
    server_.make_account("bob", "bob@example.com", "+447700900001");
    server_.make_account("cat", "cat@example.com");
    sign_in("ann");
    write_import_file(std::string(kThreePeople));

    const json imported = value("contacts.importFile");
    EXPECT_EQ(imported["imported"], 3);
    EXPECT_EQ(imported["lists"]["keyMissing"], false);
    EXPECT_EQ(names(imported["lists"]["system"]),
              (std::vector<std::string>{"Bob Stone", "Cat Jones", "Dan Brown"}));
    const json users = imported["lists"]["users"];
    ASSERT_EQ(users.size(), 2U);
    // bob is matched by phone only, so his emails are empty. His name is the username, not "Bob
    // Stone".
    EXPECT_EQ(users[0], (json{{"name", "bob"},
                              {"username", "bob"},
                              {"phones", {"+447700900001"}},
                              {"emails", json::array()}}));
    EXPECT_EQ(users[1]["username"], "cat");
    EXPECT_EQ(users[1]["emails"], json::array({"cat@example.com"}));

    // Both lists are kept, and the service holds only cipher text of the merged list.
    EXPECT_EQ(get(Record::Contacts, contact_keys::kCorvexa).size(), 2U);
    EXPECT_EQ(get(Record::Contacts, contact_keys::kSystem).size(), 3U);
    const json combined = as_user(HttpMethod::Get, "/contacts/v1/combined-contacts/")["data"];
    // The merged list of three is held only as cipher text, so the plain name "Bob" is absent from
    // it.
    EXPECT_EQ(combined.get<std::string>().find("Bob"), std::string::npos);
    EXPECT_EQ(decrypted(combined).size(), 3U);

    // Stored lists answer without a request; the search runs over them.
    server_.served();
    EXPECT_EQ(value("contacts.list")["users"], users);
    EXPECT_TRUE(server_.served(false).empty());
    const json found = value("contacts.search", {{"text", "Cat"}});
    EXPECT_EQ(names(found["system"]), std::vector<std::string>{"Cat Jones"});
    EXPECT_TRUE(found["users"].empty()) << "case-sensitive: the user is \"cat\"";
}

TEST_F(ContactsMethods, ACancelledDialogImportsNothing) {
    sign_in("ann");
    // import_file_ was never written, so the picker yields no file and nothing is read.
    const json imported = value("contacts.importFile");  // no file: the dialog was cancelled
    EXPECT_EQ(imported["imported"], 0);
    EXPECT_TRUE(imported["lists"]["system"].empty());
}

TEST_F(ContactsMethods, WithoutThePrivateKeyNothingIsSynchronisedAndTheKeysStay) {
    sign_in("ann", false);
    // The public key is saved on the service first, so the test can check that the methods leave
    // it unchanged.
    as_user(HttpMethod::Post, "/key/v1/save/", {{"data", {{"public_key", kPublicJwk}}}});
    const json server_key = as_user(HttpMethod::Get, "/key/v1/get/");
    write_import_file(std::string(kThreePeople));
    server_.served();

    for (const char* method : {"contacts.list", "contacts.resync", "contacts.importFile"}) {
        const json answer = value(method);
        // contacts.importFile nests the lists under "lists", while contacts.list and
        // contacts.resync return them directly.
        const json lists = answer.contains("lists") ? answer["lists"] : answer;
        EXPECT_EQ(lists["keyMissing"], true) << method;
        EXPECT_TRUE(lists["system"].empty()) << method;
    }
    // A backup needs the passphrase, so without the private key the upload is an error.
    EXPECT_TRUE(call("contacts.uploadBackup").is_error());
    EXPECT_TRUE(server_.served(false).empty()) << "nothing asked of or sent to the service";
    EXPECT_EQ(get(Record::Account, account_keys::kPublicKey), kPublicJwk);
    EXPECT_TRUE(get(Record::Account, account_keys::kPrivateKey).is_null());
    EXPECT_EQ(as_user(HttpMethod::Get, "/key/v1/get/"), server_key);
    EXPECT_TRUE(get(Record::Contacts, contact_keys::kSystem).is_null());
}

// Another machine's list, saved under a different device id, must be merged in and not
// overwritten.
TEST_F(ContactsMethods, AnotherMachinesDeviceListSurvivesThisOnesUpload) {
    sign_in("ann");
    const std::vector<ContactEntry> other = {{.name = "Eve", .phones = {"+447700900555"}}};
    const std::string other_text = encrypt_entries(passphrase(), other).value();
    as_user(HttpMethod::Post, "/contacts/v1/device-contacts/save/",
            {{"device_id", "ann-other-machine_web_X11_Linux_x86_64"}, {"data", other_text}});
    write_import_file(std::string(kThreePeople));

    // The three imported people plus Eve give four. A resync gives four again, so the imported
    // people are not lost.
    EXPECT_EQ(value("contacts.importFile")["lists"]["system"].size(), 4U);
    EXPECT_EQ(value("contacts.resync")["system"].size(), 4U) << "the imported people were kept";

    const json lists = as_user(HttpMethod::Get, "/contacts/v1/devices-contacts/")["data"];
    ASSERT_EQ(lists.size(), 2U) << "one list per machine, this one's replaced on each upload";
    // The other machine's cipher text is byte-for-byte what was saved, so the upload did not touch
    // it.
    EXPECT_EQ(lists[0]["data"], other_text);
    const std::string own_id = lists[1]["device_id"];
    // This device's id starts with the username and a dash and ends with the platform suffix. Only
    // the middle part differs from the other machine's id.
    EXPECT_TRUE(own_id.starts_with("ann-")) << own_id;
    EXPECT_TRUE(own_id.ends_with("_web_X11_Linux_x86_64")) << own_id;
    EXPECT_NE(own_id, "ann-other-machine_web_X11_Linux_x86_64");
    // This device's upload holds all four entries, including Eve from the other list.
    EXPECT_EQ(decrypted(lists[1]["data"]).size(), 4U);
}

TEST_F(ContactsMethods, AFailedLoadOfTheCombinedListLeavesThisDevicesListAlone) {
    sign_in("ann");
    write_import_file(std::string(kThreePeople));
    value("contacts.importFile");
    // The devserver fails the next GET of the combined list once, with status 400. With the count
    // at 1, the following contacts.list loads normally.
    server_.dev(HttpMethod::Post, "/dev/faults",
                {{"path", "/api-general/contacts/v1/combined-contacts/"},
                 {"method", "GET"},
                 {"status", 400},
                 {"count", 1}});
    EXPECT_TRUE(call("contacts.resync").is_error());
    const json lists = as_user(HttpMethod::Get, "/contacts/v1/devices-contacts/")["data"];
    ASSERT_EQ(lists.size(), 1U);
    // The failed resync leaves this device's uploaded list as it was, with its three people.
    EXPECT_EQ(decrypted(lists[0]["data"]).size(), 3U) << "the imported people are still there";
    EXPECT_EQ(value("contacts.list")["system"].size(), 3U) << "and come back once it loads";
}

TEST_F(ContactsMethods, DeleteAllClearsTheServiceAndBothLocalLists) {
    sign_in("ann");
    write_import_file(std::string(kThreePeople));
    value("contacts.importFile");
    ASSERT_FALSE(get(Record::Contacts, contact_keys::kSystem).is_null());

    // deleteAll clears both local lists and the service's device lists. The service's combined
    // list becomes null.
    value("contacts.deleteAll");
    EXPECT_TRUE(get(Record::Contacts, contact_keys::kSystem).is_null());
    EXPECT_TRUE(get(Record::Contacts, contact_keys::kCorvexa).is_null());
    EXPECT_TRUE(as_user(HttpMethod::Get, "/contacts/v1/devices-contacts/")["data"].empty());
    EXPECT_TRUE(as_user(HttpMethod::Get, "/contacts/v1/combined-contacts/")["data"].is_null());
    std::filesystem::remove(import_file_);
    EXPECT_TRUE(value("contacts.list")["system"].empty());
}

// Before any sync, adding a user gives "notSynced" and stores nothing. After the import, bob is
// already matched by phone, while eve is added: the system list grows to four and the matched
// users to two. The book is uploaded, eve's profile shows inContacts, and an unknown user gives a
// "not found" error.
TEST_F(ContactsMethods, AddingAUserReportsWhatHappened) {
    server_.make_account("bob", "bob@example.com", "+447700900001");
    server_.make_account("eve", "eve@example.com", "+447700900555");
    sign_in("ann");
    EXPECT_EQ(value("contacts.add", {{"username", "eve"}})["outcome"], "notSynced");
    EXPECT_TRUE(get(Record::Contacts, contact_keys::kSystem).is_null()) << "nothing changed";

    write_import_file(std::string(kThreePeople));
    value("contacts.importFile");
    EXPECT_EQ(value("contacts.add", {{"username", "bob"}})["outcome"], "already");
    EXPECT_EQ(value("contacts.add", {{"username", "eve"}})["outcome"], "added");
    EXPECT_EQ(get(Record::Contacts, contact_keys::kSystem).size(), 4U);
    EXPECT_EQ(get(Record::Contacts, contact_keys::kCorvexa).size(), 2U) << "bob, then eve";
    EXPECT_EQ(decrypted(as_user(HttpMethod::Get, "/contacts/v1/combined-contacts/")["data"]).size(),
              4U)
        << "the address book was uploaded";
    EXPECT_EQ(value("users.profile", {{"username", "eve"}})["inContacts"], true);
    EXPECT_EQ(call("contacts.add", {{"username", "nobody"}}).error().message, "not found");
}

TEST_F(ContactsMethods, BlockingPurgesTheStoredContentAndTheProfileShowsIt) {
    server_.make_account("bob", "bob@example.com", "+447700900001");
    sign_in("ann");
    // The records whose stored content a block purges. Market is filled as well, but it must
    // survive.
    const std::array purged = {Record::Blogs, Record::Bookmarks, Record::Events,
                               Record::Chats, Record::Timeline,  Record::Notifications,
                               Record::Calls};
    const auto fill = [&] {
        for (const Record record : purged) {
            // The same key is written in each record, so one check per record covers the purge.
            put(record, "stored_any_list", json::array({1}));
        }
        put(Record::Market, "stored_market_list", json::array({1}));
    };
    fill();
    EXPECT_TRUE(value("blocked.list")["users"].empty());

    value("users.block", {{"username", "bob"}});
    for (const Record record : purged) {
        EXPECT_TRUE(get(record, "stored_any_list").is_null()) << store::record_name(record);
    }
    EXPECT_FALSE(get(Record::Market, "stored_market_list").is_null()) << "kept";
    // fetch asks for the profile again, so the blocked flag reflects the block just made.
    const json profile = value("users.profile", {{"username", "bob"}, {"fetch", true}});
    EXPECT_EQ(profile["blocked"], true);
    EXPECT_EQ(profile["tel"], "tel:+447700900001");
    EXPECT_EQ(profile["shareLink"], "https://share.example/user/bob");
    const json blocked = value("blocked.list");
    // One user after the block shows that blocked.list was refreshed, not read from a stale store.
    ASSERT_EQ(blocked["users"].size(), 1U) << "the stored list was not left stale";
    EXPECT_EQ(blocked["users"][0]["username"], "bob");
    // The substring "bo" finds bob among the blocked users.
    EXPECT_EQ(value("blocked.search", {{"text", "bo"}})["users"].size(), 1U);

    // The lists are refilled first, so the empty Chats record afterwards shows that unblocking
    // purges too.
    fill();
    value("users.unblock", {{"username", "bob"}});
    EXPECT_TRUE(get(Record::Chats, "stored_any_list").is_null());
    EXPECT_EQ(value("users.profile", {{"username", "bob"}})["blocked"], false);
    EXPECT_TRUE(value("blocked.list")["users"].empty());

    value("users.block", {{"username", "bob"}});
    value("blocked.unblockEveryone");
    // With fetch the list comes from the service, which confirms unblockEveryone reached it.
    EXPECT_TRUE(value("blocked.list", {{"fetch", true}})["users"].empty());
    // Blocking one's own username is refused.
    EXPECT_TRUE(call("users.block", {{"username", "ann"}}).is_error()) << "not oneself";
}

TEST_F(ContactsMethods, ProfilesAreCachedAndTheGlobalSearchMarksWhatItKnows) {
    server_.make_account("bob", "bob@example.com", "+447700900001");
    sign_in("ann");
    EXPECT_EQ(call("users.profile", {{"username", "nobody"}}).error().message, "not found");

    const json first = value("users.profile", {{"username", "bob"}});
    EXPECT_EQ(first["mailto"], "mailto:bob@example.com");
    // The fetched profile is stored under "stored_account_user_" plus the username.
    EXPECT_FALSE(get(Record::Account, "stored_account_user_bob").is_null());
    server_.served();
    value("users.profile", {{"username", "bob"}});
    // No "/profile/" path is requested the second time, so the profile came from the store.
    for (const auto& line : server_.served(false)) {
        EXPECT_EQ(line.find("/profile/"), std::string::npos) << "the cached profile: " << line;
    }

    // Empty search text returns no users.
    EXPECT_TRUE(value("users.globalSearch", {{"text", ""}})["users"].empty());
    const json found = value("users.globalSearch", {{"text", "b"}});
    ASSERT_EQ(found["users"].size(), 1U);
    EXPECT_EQ(found["users"][0]["username"], "bob");
    // Nothing has been synchronised, so bob is not in the contacts.
    EXPECT_EQ(found["users"][0]["inContacts"], false);
    // Searching one's own username marks that row as self.
    EXPECT_EQ(value("users.globalSearch", {{"text", "ann"}})["users"][0]["self"], true);
}

}  // namespace
}  // namespace corvexa::contacts
