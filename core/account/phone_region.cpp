// libphonenumber stays in this file: its headers pull in protobuf and abseil.
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>

#include "account/contact.h"

namespace corvexa::account {

std::optional<std::string> sms_blocked_region(std::string_view text) {
    using i18n::phonenumbers::PhoneNumber;
    using i18n::phonenumbers::PhoneNumberUtil;
    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    PhoneNumber number;
    // "ZZ": no default region, so only international numbers (with their "+") parse.
    if (util.Parse(std::string(text), "ZZ", &number) != PhoneNumberUtil::NO_PARSING_ERROR ||
        !util.IsValidNumber(number)) {
        return std::nullopt;
    }
    std::string region;
    util.GetRegionCodeForNumber(number, &region);
    if (std::ranges::find(kSmsBlockedRegions, region) == kSmsBlockedRegions.end()) {
        return std::nullopt;
    }
    return region;
}

}  // namespace corvexa::account
