// The session start's steps that other areas own, wired to them: the key pair (keys), the push
// sign-in (told to the UI, whose push service signs in), and the first day of the week by the
// location (the web view's first preferred language).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "account/sign_in.h"
#include "keys/key_services.h"

namespace corvexa::account {

// The update the UI's push service signs in on: {"type": "push.signIn", "username": ...}.
inline constexpr std::string_view kPushSignInUpdate = "push.signIn";

// Sign-in: the server's key pair record adopted when it has a public key, else a new pair made,
// stored and uploaded.
Task<Result<Done>> restore_or_create_key_pair(keys::KeyServices& keys, CancellationScope scope);

[[nodiscard]] SessionStartHooks session_start_hooks(
    keys::KeyServices keys, std::function<std::vector<std::string>()> preferred_languages);

}  // namespace corvexa::account
