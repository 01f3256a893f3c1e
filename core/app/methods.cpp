/*
 * Registers every area's bridge methods on one registry and wires up the services the areas share.
 * Shared pieces are built once here: the key services used by the keys and account areas, one
 * media cache whose displayable addresses reach messages, menus and message actions, and one set
 * of chat keys for attachments, messages, chats, chat management and message actions. The
 * attachments service is made before the conversation service it notifies, so its callbacks find
 * that service through a slot filled afterwards. Chats, chat management, polls and calls get only
 * a weak pointer to the conversation service.
 */
#include "app/methods.h"

#include <memory>

#include "account/account_methods.h"
#include "app/navigation/navigation_methods.h"
#include "attachments/attachments_methods.h"
#include "base/build_settings.h"
#include "calls/calls_methods.h"
#include "chat_management/chat_management_methods.h"
#include "chats/chats_methods.h"
#include "contacts/contacts_methods.h"
#include "content_check/content_check_methods.h"
#include "counters/realtime_methods.h"
#include "dates/dates_methods.h"
#include "keys/key_methods.h"
#include "media/media_methods.h"
#include "menus/menus_methods.h"
#include "message_actions/message_actions_methods.h"
#include "messages/messages_methods.h"
#include "polls/polls_methods.h"
#include "push/push_methods.h"

namespace corvexa::app {

void add_core_methods(bridge::MethodRegistry& registry, CoreContext& context) {
    net::ApiContext& api = context.api;
    // These read context.ui by reference each time they are called, so every area sees the UI's
    // current languages and user agent; context must outlive the registry.
    const auto preferred_languages = [&ui = context.ui] { return ui.preferred_languages; };
    const auto user_agent = [&ui = context.ui] { return ui.user_agent; };

    add_app_methods(registry, context.ui, context.store);
    // The store methods publish through api.publish_update, the same channel that navigation and
    // the media cache use.
    add_store_methods(registry, {.store = context.store,
                                 .preferred_languages = preferred_languages,
                                 .publish = api.publish_update});
    add_settings_screen_methods(registry, {.api = api, .preferred_languages = preferred_languages});
    add_navigation_methods(registry, {.store = context.store,
                                      .api = api,
                                      .loop = context.loop,
                                      .publish = api.publish_update,
                                      .ui = context.ui});

    // One key service: the keys area and the account area's session start share its device key.
    keys::KeyServices key_services{.api = api,
                                   .pool = context.pool,
                                   .user_agent = user_agent,
                                   .save_file = context.host.save_file};
    // The account area is handed the same key_services next, so its session start works with the
    // device key of the keys area.
    keys::add_key_methods(registry, key_services);
    account::add_account_methods(registry, {.api = api,
                                            .pool = context.pool,
                                            .user_agent = user_agent,
                                            .preferred_languages = preferred_languages,
                                            .data_dir = context.data_dir,
                                            .keys = key_services});

    // Realtime is built from api alone and handed to the counters area as a shared object.
    counters::add_counters_methods(registry, {.api = api, .loop = context.loop},
                                   std::make_shared<counters::Realtime>(api));
    push::add_push_methods(registry, api);
    dates::add_dates_methods(registry,
                             {.store = context.store, .preferred_languages = preferred_languages});

    // The cache checks addresses over api.http, waits with api.sleep and publishes its updates
    // through api.publish_update.
    auto media_cache = std::make_shared<media::MediaCache>(media::MediaCacheParts{
        .loop = context.loop,
        .http = api.http,
        .sleep = api.sleep,
        .now = media::system_milliseconds(),
        .publish = api.publish_update,
    });
    media::add_media_methods(registry, media_cache, context.store);
    // Messages and message actions reach the cache only through this function; its copy of the
    // shared pointer keeps the cache alive.
    const messages::Displayable displayable = [media_cache](std::string_view link) {
        return media_cache->displayable(link);
    };
    // media_cache is moved away only after displayable has taken its own copy, so both still hold
    // the cache.
    menus::add_menus_methods(registry, {.loop = context.loop,
                                        .api = api,
                                        .updates = context.updates,
                                        .media = std::move(media_cache)});

    // One set of chat keys: the list's previews, the conversation and what is sent share it.
    auto chat_keys = std::make_shared<chats::ChatKeys>(api.store, context.pool);
    // The upload queue tells the conversation (made next) what changed.
    auto conversation_slot = std::make_shared<std::weak_ptr<messages::MessagesService>>();
    // Until the slot is filled below, or once the conversation service is gone, lock() fails in
    // these callbacks and the change is dropped.
    auto attachments =
        std::make_shared<attachments::AttachmentsService>(attachments::AttachmentsServices{
            .api = api,
            .loop = context.loop,
            .keys = chat_keys,
            .data_dir = context.data_dir,
            .message_updated =
                [conversation_slot](const std::string& chat_id, const nlohmann::json& record) {
                    if (const auto held = conversation_slot->lock()) {
                        held->record_updated(chat_id, record);
                    }
                },
            .state_changed =
                [conversation_slot](const std::string& chat_id, std::int64_t message_id) {
                    if (const auto held = conversation_slot->lock()) {
                        held->uploads_changed(chat_id, message_id);
                    }
                }});
    attachments::add_attachments_methods(registry, attachments);
    // This service is stored into conversation_slot right after it is made; it is given
    // attachments as a shared pointer, while the attachments callbacks reach it only weakly.
    auto conversations = std::make_shared<messages::MessagesService>(
        messages::MessagesServices{.api = api,
                                   .pool = context.pool,
                                   .loop = context.loop,
                                   .keys = chat_keys,
                                   .displayable = displayable,
                                   .attachments = attachments});
    *conversation_slot = conversations;
    messages::add_messages_methods(registry, conversations);
    // The later areas get only this weak pointer, so none of them keeps the conversation service
    // alive.
    const std::weak_ptr<messages::MessagesService> weak_conversations = conversations;
    chats::add_chats_methods(
        registry,
        std::make_shared<chats::ChatsServices>(chats::ChatsServices{
            .api = api,
            .pool = context.pool,
            .keys = chat_keys,
            .send_action = [weak_conversations](std::string chat_id, std::string action,
                                                CancellationScope scope) -> Task<Result<Done>> {
                const auto held = weak_conversations.lock();
                // Once the conversation service is gone, sending an action yields NoResult, not an
                // error.
                if (!held) {
                    co_return NoResult{};
                }
                co_return co_await held->send_action(std::move(chat_id), std::move(action),
                                                     std::move(scope));
            },
            .on_list_loaded =
                [weak_conversations] {
                    if (const auto held = weak_conversations.lock()) {
                        // Each time the chat list loads, the conversation service tries to deliver
                        // its outbox.
                        held->deliver_outbox();
                    }
                },
            .share_site = std::string(settings::kShareSite)}));
    chat_management::add_chat_management_methods(
        registry,
        std::make_shared<chat_management::ManagementServices>(chat_management::ManagementServices{
            .api = api,
            .pool = context.pool,
            .keys = chat_keys,
            .send_removed_notice = [weak_conversations](
                                       std::string chat_id, nlohmann::json member,
                                       CancellationScope scope) -> Task<Result<Done>> {
                const auto held = weak_conversations.lock();
                if (!held) {
                    co_return NoResult{};
                }
                // A member's removal is sent as the "removed_user" action, with the member record
                // as an extra argument.
                co_return co_await held->send_action(std::move(chat_id), "removed_user",
                                                     std::move(scope), std::move(member));
            },
            .key_replaced =
                [weak_conversations](const std::string& chat_id) {
                    // A replaced chat key is passed on only while the conversation service exists.
                    if (const auto held = weak_conversations.lock()) {
                        held->chat_key_replaced(chat_id);
                    }
                },
            .seen_fingerprints = {}}));
    // Polls reach conversations only through the weak pointer.
    polls::add_polls_methods(registry, std::make_shared<polls::PollsServices>(polls::PollsServices{
                                           .api = api, .conversations = weak_conversations}));
    // Message actions share the chat keys, save through the host's save-file picker and show media
    // through displayable.
    message_actions::add_message_actions_methods(
        registry,
        std::make_shared<message_actions::MessageActionsServices>(
            message_actions::MessageActionsServices{.api = api,
                                                    .keys = chat_keys,
                                                    .share_site = std::string(settings::kShareSite),
                                                    .save_file = context.host.save_file,
                                                    .displayable = displayable}));
    // Contacts can read a file the person picks through the host's open-file picker.
    contacts::add_contacts_methods(
        registry, std::make_shared<contacts::ContactsServices>(
                      contacts::ContactsServices{.api = api,
                                                 .pool = context.pool,
                                                 .user_agent = user_agent,
                                                 .open_file = context.host.open_file,
                                                 .share_site = std::string(settings::kShareSite)}));
    // The content checker works on the shared pool with the model files from
    // embedded_model_files().
    content_check::add_content_check_methods(
        registry, std::make_shared<content_check::ContentChecker>(
                      context.pool, content_check::embedded_model_files()));
    // Calls get the loop and the weak conversation pointer in addition to api.
    calls::add_calls_methods(registry, api, context.loop, weak_conversations);
    add_pending_methods(registry);
}

}  // namespace corvexa::app
