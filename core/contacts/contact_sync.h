// The synchronisation of the address book:
//  1. the combined list on the service, decrypted (nothing when it is absent or does not
//     decrypt; a failed call stops), and the people of an imported file become this device's raw
//     contacts;
//  2. they are normalised (national numbers in the region of the user's own main phone);
//  3. the result is uploaded, encrypted, as this device's list, under a device id made of the user
//     name and this installation's device id, so two machines never replace each other's list;
//  4. every device's list is fetched and decrypted (all of them, or the synchronisation fails)
//     and numbered;
//  5. the merge of those entries is uploaded, encrypted, as the combined list;
//  6. the service is asked which phones and addresses belong to users;
//  7. the merged address book and the matched users are stored as the two local lists.
// A failed call stops it with the lists unchanged. Without a private key on this device nothing
// happens at all (keyMissing): no key pair is made and nothing is uploaded.
#pragma once

#include <string>
#include <vector>

#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"
#include "contacts/contact_addition.h"
#include "contacts/contact_normalisation.h"
#include "contacts/contacts_services.h"

namespace corvexa::contacts {

inline constexpr std::string_view kCombinedLoadFailedLine =
    "Error loading real contacts from server:";

struct SyncOutcome {
    bool key_missing = false;
    // Set when key_missing is false: what was stored.
    std::vector<ContactEntry> system;
    std::vector<ContactEntry> users;
};

// The device id this installation's list is saved under: "<user name>-<device id>".
Task<std::string> contacts_device_id(ContactsServices& services);

// The region national numbers are read in: that of the user's own main phone (empty when unknown).
Task<std::string> national_region(store::Store& store);

// The stored local lists (absent ones as nothing).
Task<ContactLists> stored_lists(store::Store& store);
Task<> store_lists(store::Store& store, const ContactLists& lists);
Task<> remove_lists(store::Store& store);

// `imported`: the people of a file the user imported, added to this device's list.
Task<Result<SyncOutcome>> synchronise(ContactsServices& services, std::vector<RawContact> imported,
                                      CancellationScope scope);

}  // namespace corvexa::contacts
