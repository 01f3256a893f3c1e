/*
 * Builds the device id from a UUID kept in a small file and the operating-system part of a user
 * agent. load_or_create_device_uuid reads the file, and when it is missing or holds no UUID after
 * trimming, makes a new one and writes it atomically. make_device_id joins the UUID, "_web_" and
 * the text inside the agent's first parentheses, then collapses every run of other characters to
 * one underscore. load_device_id does the file work through Store::run, using the store's data
 * folder.
 */
#include "store/device_id.h"

#include "crypto/uuid.h"
#include "store/durable_file.h"
#include "store/store.h"

namespace corvexa::store {
namespace {

// A UUID and a line break; more means the file is not ours.
constexpr std::size_t kMaxUuidFileSize = 64;

bool is_kept_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    // find_last_not_of cannot miss here, since a non-space was found; for "  ab\n" first is 2 and
    // last is 3, giving length 2.
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

std::string load_or_create_device_uuid(const std::filesystem::path& data_dir) {
    const std::filesystem::path file = data_dir / kDeviceUuidFileName;
    if (const auto stored = read_small_file(file, kMaxUuidFileSize)) {
        const std::string_view text = trimmed(crypto::as_text(*stored));
        if (crypto::is_uuid_text(text)) {
            return std::string(text);
        }
    }
    // The folder must exist (owner-only on POSIX) before the new UUID file can be written into it.
    ensure_private_directory(data_dir);
    std::string uuid = crypto::make_uuid_v4();
    replace_file_atomically(file, crypto::as_bytes(uuid));
    return uuid;
}

void forget_device_uuid(const std::filesystem::path& data_dir) {
    remove_file_durably(data_dir / kDeviceUuidFileName);
}

std::string_view os_part_of_user_agent(std::string_view user_agent) {
    const std::size_t open = user_agent.find('(');
    if (open == std::string_view::npos) {
        return {};
    }
    const std::size_t close = user_agent.find(')', open + 1);
    if (close == std::string_view::npos) {
        return {};
    }
    return user_agent.substr(open + 1, close - open - 1);
}

std::string sanitize_device_id(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Tracks whether the last output character came from a replacement, so "a; b" becomes "a_b"
    // rather than "a__b".
    bool in_replaced_run = false;
    for (const char c : text) {
        if (is_kept_character(c)) {
            out.push_back(c);
            in_replaced_run = false;
        } else if (!in_replaced_run) {
            out.push_back('_');
            in_replaced_run = true;
        }
    }
    return out;
}

std::string make_device_id(std::string_view uuid, std::string_view user_agent) {
    std::string joined(uuid);
    joined.append("_web_").append(os_part_of_user_agent(user_agent));
    return sanitize_device_id(joined);
}

Task<std::string> load_device_id(Store& store, std::string user_agent) {
    return store.run([user_agent = std::move(user_agent)](SyncStore& sync_store) {
        return make_device_id(load_or_create_device_uuid(sync_store.data_dir()), user_agent);
    });
}

}  // namespace corvexa::store
