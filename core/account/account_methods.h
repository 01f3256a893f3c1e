// Bridge methods of sign-in, registration, QR sign-in, sessions, the account refresh and display,
// and the end of a session. account.contract.json declares each one (params, result, updates).
// The UI never holds a token, a verify_id or a device id: the core keeps each screen's state and
// answers what to show. A screen that opens (auth.openLogin, auth.openRegister) is left when its
// closing method is called or when the opening call is cancelled (the page's bridge session
// ended).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/thread_pool.h"
#include "bridge/method_registry.h"
#include "keys/key_services.h"
#include "net/api_context.h"

namespace corvexa::account {

struct AccountServices {
    net::ApiContext& api;
    // Key generation runs here.
    ThreadPool& pool;
    // The web view's user agent (part of the device id) and preferred languages (the first day of
    // the week), as the UI reported them when it started.
    std::function<std::string()> user_agent;
    std::function<std::vector<std::string>()> preferred_languages;
    // The per-user data folder, where the device id lives.
    std::filesystem::path data_dir;
    // The key service the keys area also uses (one device key for both): a session start makes
    // or restores the key pair.
    keys::KeyServices keys;
};

void add_account_methods(bridge::MethodRegistry& registry, AccountServices services);

// Its parts: the screens before sign-in (auth.* but scanText), the signed-in client's methods
// (auth.scanText, sessions.*, account.refresh), the session's end (session.*,
// onboarding.finish, account.display) and the profile screens (profile.*).
void add_sign_in_methods(bridge::MethodRegistry& registry, AccountServices services);
void add_signed_in_methods(bridge::MethodRegistry& registry, net::ApiContext& api);
void add_session_methods(bridge::MethodRegistry& registry, net::ApiContext& api,
                         std::filesystem::path data_dir);
// profile.*: the account panel, the profile editor and the other profile screens.
void add_profile_methods(bridge::MethodRegistry& registry, net::ApiContext& api);

}  // namespace corvexa::account
