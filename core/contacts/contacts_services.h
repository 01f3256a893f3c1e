// What the contacts, user profile and blocked users operations need from the rest of the core.
#pragma once

#include <functional>
#include <string>

#include "base/open_file.h"
#include "base/thread_pool.h"
#include "net/api_context.h"

namespace corvexa::contacts {

struct ContactsServices {
    // The store, the REST clients and the update stream.
    net::ApiContext& api;
    // Decrypting, merging and encrypting the lists, and reading imported files, run here.
    ThreadPool& pool;
    // The web view's user agent, part of this installation's device id.
    std::function<std::string()> user_agent;
    // May be empty: then no file can be imported.
    OpenFilePicker open_file;
    // The profile share links' site.
    std::string share_site;
};

}  // namespace corvexa::contacts
