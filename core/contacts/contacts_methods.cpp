/*
 * Registers the contacts, users and blocked-users bridge methods by pairing each contract type
 * with a lambda that hands the decoded params to the matching service coroutine and returns its
 * result unchanged. Each lambda captures the shared pointer to ContactsServices by value, so the
 * services stay alive as long as any registered method does. Omitted optional flags such as fetch
 * become false, and the cancellation scope is passed on to every service call except the contacts
 * search. add_contacts_methods is the only function outside the anonymous namespace and runs both
 * registration helpers over the same services.
 */
#include "contacts/contacts_methods.h"

#include "bridge/typed_method.h"
#include "contacts/contacts_service.h"
#include "contacts/users_service.h"
#include "contract/contacts.h"

namespace corvexa::contacts {
namespace {

using Services = std::shared_ptr<ContactsServices>;

// The contacts.* methods: each forwards to the function of the same purpose in contacts_service,
// which works on the two local lists and the service's copies of them.
void add_contact_list_methods(bridge::MethodRegistry& registry, const Services& services) {
    using bridge::add_method;
    add_method<api::ContactsList>(
        registry,
        [services](api::ContactsList::Params,
                   CancellationScope scope) -> Task<Result<api::ContactLists>> {
            // The stored lists come back as they are when both exist; otherwise this call runs a
            // full synchronisation first.
            co_return co_await list_contacts(*services, std::move(scope));
        });
    add_method<api::ContactsResync>(
        registry,
        [services](api::ContactsResync::Params,
                   CancellationScope scope) -> Task<Result<api::ContactLists>> {
            // Removes the local lists and synchronises again, unless this device holds no private
            // key.
            co_return co_await resync_contacts(*services, std::move(scope));
        });
    add_method<api::ContactsImportFile>(
        registry,
        [services](api::ContactsImportFile::Params,
                   CancellationScope scope) -> Task<Result<api::ContactsImportFile::Result>> {
            co_return co_await import_contacts_file(*services, std::move(scope));
        });
    add_method<api::ContactsUploadBackup>(
        registry,
        [services](api::ContactsUploadBackup::Params,
                   CancellationScope scope) -> Task<Result<Done>> {
            co_return co_await upload_backup(*services, std::move(scope));
        });
    add_method<api::ContactsDeleteAll>(
        registry,
        [services](api::ContactsDeleteAll::Params, CancellationScope scope) -> Task<Result<Done>> {
            co_return co_await delete_all_contacts(*services, std::move(scope));
        });
    // This lambda drops the scope: search_contacts reads only the local lists and makes no network
    // call that could be cancelled.
    add_method<api::ContactsSearch>(
        registry,
        [services](api::ContactsSearch::Params params,
                   CancellationScope) -> Task<Result<api::ContactsSearch::Result>> {
            co_return co_await search_contacts(*services, std::move(params.text));
        });
    add_method<api::ContactsAdd>(
        registry,
        [services](api::ContactsAdd::Params params,
                   CancellationScope scope) -> Task<Result<api::ContactsAdd::Result>> {
            co_return co_await add_contact(*services, std::move(params.username), std::move(scope));
        });
}

// The users.* and blocked.* methods, built the same way as the contact list ones.
void add_user_methods(bridge::MethodRegistry& registry, const Services& services) {
    using bridge::add_method;
    add_method<api::UsersGlobalSearch>(
        registry,
        [services](api::UsersGlobalSearch::Params params,
                   CancellationScope scope) -> Task<Result<api::UsersGlobalSearch::Result>> {
            co_return co_await global_search(*services, std::move(params.text), std::move(scope));
        });
    add_method<api::UsersProfile>(
        registry,
        [services](api::UsersProfile::Params params,
                   CancellationScope scope) -> Task<Result<api::UserProfileView>> {
            // A caller that leaves out fetch gets the same call as one that sends false.
            co_return co_await user_profile(*services, std::move(params.username),
                                            params.fetch.value_or(false), std::move(scope));
        });
    add_method<api::UsersBlock>(
        registry,
        [services](api::UsersBlock::Params params, CancellationScope scope) -> Task<Result<Done>> {
            co_return co_await block_user(*services, std::move(params.username), std::move(scope));
        });
    add_method<api::UsersUnblock>(registry,
                                  [services](api::UsersUnblock::Params params,
                                             CancellationScope scope) -> Task<Result<Done>> {
                                      co_return co_await unblock_user(
                                          *services, std::move(params.username), std::move(scope));
                                  });
    add_method<api::BlockedList>(
        registry,
        [services](api::BlockedList::Params params,
                   CancellationScope scope) -> Task<Result<api::BlockedList::Result>> {
            // As for the profile, an omitted fetch flag is passed as false.
            co_return co_await blocked_users(*services, params.fetch.value_or(false),
                                             std::move(scope));
        });
    add_method<api::BlockedSearch>(
        registry,
        [services](api::BlockedSearch::Params params,
                   CancellationScope scope) -> Task<Result<api::BlockedSearch::Result>> {
            co_return co_await search_blocked_users(*services, std::move(params.text),
                                                    std::move(scope));
        });
    add_method<api::BlockedUnblockEveryone>(
        registry,
        [services](api::BlockedUnblockEveryone::Params,
                   CancellationScope scope) -> Task<Result<Done>> {
            co_return co_await unblock_everyone(*services, std::move(scope));
        });
}

}  // namespace

// Both helpers receive the same shared pointer; each lambda's captured copy adds one more owner.
void add_contacts_methods(bridge::MethodRegistry& registry, Services services) {
    add_contact_list_methods(registry, services);
    add_user_methods(registry, services);
}

}  // namespace corvexa::contacts
