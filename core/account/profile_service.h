// The profile screens' service: the account panel and the profile editor from the stored account
// keys, the profile update, the main and extra contacts with their one-time codes, the privacy
// switches, the background, the activity score and the deactivation. The codes' challenges
// (verify_id) stay here; the UI never holds one.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "account/profile_fields.h"
#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"
#include "contract/account.h"
#include "net/api_context.h"

namespace corvexa::account {

// Notices (catalogue codes) of a contact step that changed nothing.
namespace profile_notice {
inline constexpr std::string_view kTokenInvalid = "token_invalid";
inline constexpr std::string_view kAlreadyTaken = "already_taken";
inline constexpr std::string_view kServerError = "server_error";
inline constexpr std::string_view kNeedsOtherContact = "needs_other_contact";
inline constexpr std::string_view kFailed = "failed";
}  // namespace profile_notice

// The update published when a stored value other screens follow changes.
inline constexpr std::string_view kSettingsChangedUpdate = "settings.changed";

struct ContactRef {
    ContactKind kind = ContactKind::Email;
    bool main = false;
    std::string value;
};

class ProfileService {
  public:
    ProfileService(net::ApiContext& api, std::string share_site)
        : api_(api), share_site_(std::move(share_site)) {}

    Task<StoredProfile> stored_profile();
    Task<contract::account::ProfileView> view();

    Task<Result<contract::account::ProfilePanel::Result>> panel();
    Task<Result<contract::account::ProfileEditor::Result>> editor();
    Task<Result<contract::account::ContactStep>> update(
        contract::account::ProfileUpdate::Params params, CancellationScope scope);

    Task<Result<contract::account::ContactStep>> add_contact(ContactRef contact,
                                                             CancellationScope scope);
    Task<Result<contract::account::ContactStep>> resend_contact(ContactRef contact,
                                                                CancellationScope scope);
    Task<Result<contract::account::ContactStep>> confirm_contact(ContactRef contact,
                                                                 std::string code,
                                                                 CancellationScope scope);
    Task<Result<contract::account::ContactStep>> delete_contact(ContactRef contact,
                                                                CancellationScope scope);

    Task<Result<contract::account::ProfileSetPrivacy::Result>> set_privacy(
        bool is_public_account, bool is_allowed_direct_chats, CancellationScope scope);
    Task<Result<nlohmann::json>> backgrounds(CancellationScope scope);
    Task<Result<Done>> set_background(std::string value);
    Task<Result<nlohmann::json>> stats(bool fetch, CancellationScope scope);
    Task<Result<contract::account::ProfileDeactivate::Result>> deactivate(CancellationScope scope);

  private:
    struct Challenge {
        std::string verify_id;
        std::string value;  // as the service wrote it back (a phone number normalised)
    };

    static std::string challenge_key(const ContactRef& contact);
    void remember(const ContactRef& contact, const Challenge& challenge);
    // The contact's step answer: the profile for a main contact, the kind's extras for an extra.
    Task<contract::account::ContactStep> step(const ContactRef& contact, bool done,
                                              std::string_view notice = {});
    Task<Result<contract::account::ContactStep>> challenge(ContactRef contact, bool again,
                                                           CancellationScope scope);

    net::ApiContext& api_;
    std::string share_site_;
    std::map<std::string, Challenge> challenges_;
};

}  // namespace corvexa::account
