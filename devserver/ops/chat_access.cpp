/*
 * Resolves the chat named by {chat_id} at three levels: visible_chat answers 404 for a chat the
 * user may not see, member_chat adds a 403 for a non-member, and posting_chat lets a recent leaver
 * through once before falling back to member_chat.
 */
#include "devserver/ops/chat_access.h"

#include "devserver/call.h"
#include "devserver/state.h"

namespace corvexa::devserver {

Chat visible_chat(Call& call) {
    auto chat = find_chat(call.state.db, call.id_param("chat_id"));
    if (!chat || !can_see(call.state.db, *chat, call.signed_in().id)) {
        throw not_found();
    }
    return std::move(*chat);
}

Chat member_chat(Call& call) {
    Chat chat = visible_chat(call);
    if (!membership(call.state.db, chat.id, call.signed_in().id)) {
        throw ApiError(403, detail_error("You are not a member of this chat.", "not_member"));
    }
    return chat;
}

Chat posting_chat(Call& call) {
    constexpr UnixSeconds kNoticeWindow = 300;
    auto& db = call.state.db;
    auto chat = find_chat(db, call.id_param("chat_id"));
    const auto account_id = call.signed_in().id;
    if (chat && !membership(db, chat->id, account_id) &&
        take_departure(db, chat->id, account_id, unix_now() - kNoticeWindow)) {
        return std::move(*chat);
    }
    return member_chat(call);
}

}  // namespace corvexa::devserver
