// Random (version 4) UUIDs in their canonical text form.
#pragma once

#include <string>
#include <string_view>

namespace corvexa::crypto {

// 36 characters, lower-case hex: xxxxxxxx-xxxx-4xxx-[89ab]xxx-xxxxxxxxxxxx.
[[nodiscard]] std::string make_uuid_v4();

// Whether `text` has the canonical 8-4-4-4-12 hex form (any version).
[[nodiscard]] bool is_uuid_text(std::string_view text);

}  // namespace corvexa::crypto
