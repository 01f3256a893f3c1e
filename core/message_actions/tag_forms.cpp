/*
 * Strips one leading "#", lowercases the rest as the sent form, and builds the shown form as "#"
 * plus that text with white space as "_".
 */
#include "message_actions/tag_forms.h"

#include "account/text_case.h"

namespace corvexa::message_actions {

TagForm tag_form(std::string_view typed) {
    std::string_view bare = typed;
    if (bare.starts_with('#')) {
        bare.remove_prefix(1);
    }
    TagForm form;
    form.sent = account::lower_case(bare);
    form.shown = "#" + account::replace_white_space(form.sent, '_');
    // Length is counted in UTF-16 units: 42 digits may be added, 43 may not.
    form.can_add = !account::trimmed(form.sent).empty() && form.shown.size() > 1 &&
                   account::utf16_length(form.sent) <= kLongestTag;
    return form;
}

}  // namespace corvexa::message_actions
