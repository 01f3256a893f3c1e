// The contacts screens' operations (contacts.*): the two local lists, synchronised when either is
// absent, importing a file, the server backup, deleting everything, the search and adding a user.
#pragma once

#include <string>

#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"
#include "contacts/contacts_services.h"
#include "contract/contacts.h"

namespace corvexa::contacts {

namespace api = contract::contacts;

// An imported file larger than this is refused: an address book of thousands of people with
// photos stays well below it.
inline constexpr std::uintmax_t kMaxImportFileBytes = 16U * 1024U * 1024U;

Task<Result<api::ContactLists>> list_contacts(ContactsServices& services, CancellationScope scope);
Task<Result<api::ContactLists>> resync_contacts(ContactsServices& services,
                                                CancellationScope scope);
Task<Result<api::ContactsImportFile::Result>> import_contacts_file(ContactsServices& services,
                                                                   CancellationScope scope);
// Fails when this device holds no private key or the lists were never synchronised.
Task<Result<Done>> upload_backup(ContactsServices& services, CancellationScope scope);
Task<Result<Done>> delete_all_contacts(ContactsServices& services, CancellationScope scope);
Task<api::ContactsSearch::Result> search_contacts(ContactsServices& services, std::string text);
Task<Result<api::ContactsAdd::Result>> add_contact(ContactsServices& services, std::string username,
                                                   CancellationScope scope);

}  // namespace corvexa::contacts
