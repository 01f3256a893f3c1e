#include "app/methods.h"
#include "account/account_methods.h"
#include "app/counters/realtime_methods.h"
#include "app/dates/dates_methods.h"
#include "app/media/media_methods.h"
#include "app/menus/menus_methods.h"
#include "app/push/push_methods.h"
#include "keys/key_methods.h"

namespace corvexa::app {

void add_core_methods(bridge::MethodRegistry& registry, CoreContext& context) {
    add_app_methods(registry, context);
    add_store_methods(registry, context);
    add_navigation_methods(registry, context);
    keys::add_key_methods(registry, {.api = context.api,
                                     .pool = context.pool,
                                     .user_agent = [&context] { return context.ui.user_agent; },
                                     .save_file = context.save_file});
    account::add_account_methods(
        registry, {.api = context.api,
                   .pool = context.pool,
                   .user_agent = [&context] { return context.ui.user_agent; },
                   .preferred_languages = [&context] { return context.ui.preferred_languages; },
                   .data_dir = context.data_dir});
    add_realtime_methods(registry, context);
    add_push_methods(registry, context);
    add_dates_methods(registry, context);
    add_menus_methods(registry, context, add_media_methods(registry, context));
    add_pending_methods(registry);
}

}  // namespace corvexa::app
