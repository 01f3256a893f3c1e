// contacts.*, users.* and blocked.*: the contacts, user profile and blocked users screens
// (contacts.contract.json declares them).
#pragma once

#include <memory>

#include "bridge/method_registry.h"
#include "contacts/contacts_services.h"

namespace corvexa::contacts {

void add_contacts_methods(bridge::MethodRegistry& registry,
                          std::shared_ptr<ContactsServices> services);

}  // namespace corvexa::contacts
