// Who may reach a chat named by a request's {chat_id}: anyone signed in reaches a public chat,
// only members reach any other (to anyone else it does not exist).
#pragma once

#include "devserver/ops/chat_store.h"

namespace corvexa::devserver {

struct Call;

// The chat the caller may see; 404 otherwise.
[[nodiscard]] Chat visible_chat(Call& call);
// The chat the caller is a member of; 404 when they may not see it, 403 when they only may.
[[nodiscard]] Chat member_chat(Call& call);
// The chat a message may be posted to: the caller's, or one they left moments ago and have not
// yet posted the notice of leaving to (that post uses up the departure). 404/403 otherwise.
[[nodiscard]] Chat posting_chat(Call& call);

}  // namespace corvexa::devserver
