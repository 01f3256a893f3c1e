// Stored values that never leave the core: the bridge refuses to hand them to the UI.
#pragma once

#include <string_view>

#include "store/keys/account.h"
#include "store/record.h"

namespace corvexa::store {

[[nodiscard]] constexpr bool is_secret_key(Record record, std::string_view key) {
    return record == Record::Account &&
           (key == keys::account::kAccessToken || key == keys::account::kRefreshToken ||
            key == keys::account::kEnterpriseToken || key == keys::account::kPrivateKey);
}

}  // namespace corvexa::store
