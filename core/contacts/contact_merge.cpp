/*
 * Builds the combined address book and the question about its users. `numbered` joins the device
 * lists and gives each entry an id by position. `merge_contacts` links entries that share a name,
 * phone or e-mail through a union-find and folds each group into one entry. `detection_request`
 * collects every distinct phone and address of the merged list, and `matched_users` turns the
 * service's answer to that request into one entry per owning user. The functions share no state;
 * the synchronisation calls them in this order.
 */
#include "contacts/contact_merge.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <numeric>

namespace corvexa::contacts {
namespace {

// Empty values are skipped. The linear search keeps first-seen order, at a cost that grows with
// the square of the list length.
void add_once(std::vector<std::string>& list, const std::string& value) {
    if (!value.empty() && std::ranges::find(list, value) == list.end()) {
        list.push_back(value);
    }
}

// Union-find over entry positions; each group is named by its smallest position.
class Groups {
  public:
    explicit Groups(std::size_t size) : parent_(size) {
        std::iota(parent_.begin(), parent_.end(), std::size_t{0});
    }
    // Path halving points each visited node at its grandparent, which shortens later lookups
    // without recursion; `at` must be below the size given to the constructor.
    std::size_t root(std::size_t at) {
        while (parent_[at] != at) {
            parent_[at] = parent_[parent_[at]];
            at = parent_[at];
        }
        return at;
    }
    void join(std::size_t a, std::size_t b) {
        const auto ra = root(a);
        const auto rb = root(b);
        // The smaller root always becomes the parent, so a group's root is its smallest position:
        // join(3, 1) with roots 3 and 1 sets parent_[3] = 1.
        parent_[std::max(ra, rb)] = std::min(ra, rb);
    }

  private:
    std::vector<std::size_t> parent_;
};

// The owner's user name in one part of the answer; empty when none.
std::string owner_of(const nlohmann::json& answer, const char* part, const std::string& key) {
    // A non-object answer or a missing or non-object part counts as "no owner", not as an error.
    if (!answer.is_object() || !answer.contains(part) || !answer[part].is_object()) {
        return {};
    }
    const auto& owners = answer[part];
    const auto found = owners.find(key);
    // A null value (nobody owns the key) is not a string, so it gives the same empty result as an
    // absent key.
    return found != owners.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::vector<ContactEntry> numbered(std::span<const std::vector<ContactEntry>> lists) {
    std::vector<ContactEntry> entries;
    for (const auto& list : lists) {
        for (auto entry : list) {
            // The ids run on across lists: lists of sizes 2 and 3 give ids 1, 2 and then 3, 4, 5.
            // `entry` is a copy, so the input lists keep their ids.
            entry.id = static_cast<std::int64_t>(entries.size()) + 1;
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

std::vector<ContactEntry> merge_contacts(std::span<const ContactEntry> entries) {
    Groups groups(entries.size());
    // The first entry holding each key; kinds apart, so a name never meets a phone.
    std::map<std::pair<char, std::string>, std::size_t> first_holder;
    // The first entry holding a key is recorded, and each later holder is joined to it. Empty keys
    // are skipped so that nameless entries do not all fall into one group. For example, {Ann, +1},
    // {Bob, +1} and {Bob} end up as a single group through the phone and then the name.
    const auto link = [&](char kind, const std::string& key, std::size_t at) {
        if (key.empty()) {
            return;
        }
        const auto [found, added] =
            first_holder.try_emplace(std::pair<char, std::string>{kind, key}, at);
        if (!added) {
            groups.join(found->second, at);
        }
    };
    for (std::size_t at = 0; at < entries.size(); ++at) {
        link('n', entries[at].name, at);
        for (const auto& phone : entries[at].phones) {
            link('p', phone, at);
        }
        for (const auto& email : entries[at].emails) {
            link('e', email, at);
        }
    }
    std::vector<ContactEntry> merged;
    std::map<std::size_t, std::size_t> merged_of_root;
    for (std::size_t at = 0; at < entries.size(); ++at) {
        const auto& entry = entries[at];
        // Positions are scanned in ascending order, so a group's slot is created at its first
        // entry, and merged groups keep that order.
        const auto [slot, added] = merged_of_root.try_emplace(groups.root(at), merged.size());
        if (added) {
            // A new group starts with its entry's id and an empty name; the lines below fill the
            // name from the first entry that has one.
            merged.push_back({.id = entry.id});
        }
        auto& group = merged[slot->second];
        if (group.name.empty()) {
            group.name = entry.name;
        }
        group.id = std::max(group.id, entry.id);
        for (const auto& phone : entry.phones) {
            add_once(group.phones, phone);
        }
        for (const auto& email : entry.emails) {
            add_once(group.emails, email);
        }
    }
    return merged;
}

// Phones and addresses are each deduplicated across all entries, in entry order, so the service is
// asked about each value once.
DetectionRequest detection_request(std::span<const ContactEntry> entries) {
    DetectionRequest request;
    for (const auto& entry : entries) {
        for (const auto& phone : entry.phones) {
            add_once(request.phones, phone);
        }
        for (const auto& email : entry.emails) {
            add_once(request.emails, email);
        }
    }
    return request;
}

std::vector<ContactEntry> matched_users(const DetectionRequest& asked,
                                        const nlohmann::json& answer) {
    std::vector<ContactEntry> users;
    // This looks an owner up by user name, or adds one whose name is the user name. The returned
    // reference is used at once, before the next call can grow `users`.
    const auto entry_of = [&users](const std::string& owner) -> ContactEntry& {
        const auto found = std::ranges::find(users, owner, &ContactEntry::username);
        if (found != users.end()) {
            return *found;
        }
        return users.emplace_back(ContactEntry{.name = owner, .username = owner});
    };
    // Phones are scanned before addresses, so an owner's place follows their first matching phone,
    // or their first address if they own no asked phone.
    for (const auto& phone : asked.phones) {
        if (const auto owner = owner_of(answer, "phones", phone); !owner.empty()) {
            add_once(entry_of(owner).phones, phone);
        }
    }
    for (const auto& email : asked.emails) {
        if (const auto owner = owner_of(answer, "emails", email); !owner.empty()) {
            add_once(entry_of(owner).emails, email);
        }
    }
    return users;
}

}  // namespace corvexa::contacts
