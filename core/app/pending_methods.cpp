// Methods declared for screens still being built, or called by the start-up and the root screen
// for areas that are not part of the client yet. Each answers the error "not available yet" until
// its area registers the real method (and removes it here).
#include "app/methods.h"
#include "bridge/typed_method.h"
#include "contract/app.h"
#include "contract/contacts.h"

namespace corvexa::app {
namespace {

template <class Method>
void add_pending(bridge::MethodRegistry& registry) {
    bridge::add_method<Method>(
        registry,
        [](typename Method::Params, CancellationScope) -> Task<Result<typename Method::Result>> {
            co_return Error{.status = 0, .message = "not available yet", .body = nullptr};
        });
}

template <class... Methods>
void add_all_pending(bridge::MethodRegistry& registry) {
    (add_pending<Methods>(registry), ...);
}

}  // namespace

void add_pending_methods(bridge::MethodRegistry& registry) {
    namespace app = contract::app;
    namespace contacts = contract::contacts;
    // Incoming calls: the calls area.
    add_all_pending<app::CallsStartIncomingPoll, app::CallsStopIncomingPoll>(registry);
    // The contacts, user profile and blocked users screens.
    add_all_pending<contacts::ContactsList, contacts::ContactsResync, contacts::ContactsImportFile,
                    contacts::ContactsUploadBackup, contacts::ContactsDeleteAll,
                    contacts::ContactsSearch, contacts::ContactsAdd, contacts::UsersGlobalSearch,
                    contacts::UsersProfile, contacts::UsersBlock, contacts::UsersUnblock,
                    contacts::BlockedList, contacts::BlockedSearch,
                    contacts::BlockedUnblockEveryone>(registry);
}

}  // namespace corvexa::app
