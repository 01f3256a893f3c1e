// libphonenumber stays in this file: its headers pull in protobuf and abseil.
#include "contacts/contact_normalisation.h"

#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <cctype>
#include <iterator>

namespace corvexa::contacts {
namespace {

// Length limits for the whole address, the part before "@" and each domain label.
// kMaxLeadingDigits caps the digit run that plain_number_shape reads before an optional ")".
constexpr std::size_t kMaxEmail = 254;
constexpr std::size_t kMaxLocalPart = 64;
constexpr std::size_t kMaxLabel = 63;
constexpr std::size_t kMaxLeadingDigits = 4;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Any letter, ASCII or not (a byte of a multi-byte character counts).
bool has_letter(std::string_view text) {
    // Bytes of 0x80 and above count as letters, so any non-ASCII text, such as full-width digits,
    // is refused as a phone number.
    return std::ranges::any_of(
        text, [](char c) { return is_letter(c) || static_cast<unsigned char>(c) >= 0x80; });
}

// "+"? "("? digit{1,4} ")"? [digits, spaces, "-", ".", "/"]*
bool plain_number_shape(std::string_view text) {
    std::size_t at = 0;
    const auto skip = [&](char c) {
        if (at < text.size() && text[at] == c) {
            ++at;
        }
    };
    skip('+');
    skip('(');
    const std::size_t digits_from = at;
    // The cap matters only with parentheses: "(0123) 456" passes, but "(12345)" reads "1234" and
    // then fails on "5)", because ")" is not allowed in the tail.
    while (at < text.size() && is_digit(text[at]) && at - digits_from < kMaxLeadingDigits) {
        ++at;
    }
    // Without a leading digit the text is refused, for example "+-12" or "()".
    if (at == digits_from) {
        return false;
    }
    skip(')');
    return std::ranges::all_of(text.substr(at), [](char c) {
        return is_digit(c) || c == ' ' || c == '-' || c == '.' || c == '/';
    });
}

std::optional<std::string> libphonenumber_e164(std::string_view text,
                                               std::string_view default_region) {
    using i18n::phonenumbers::PhoneNumber;
    using i18n::phonenumbers::PhoneNumberUtil;
    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    PhoneNumber number;
    // "ZZ": no region, so only numbers with their "+" and country code parse.
    const std::string region = default_region.empty() ? "ZZ" : std::string(default_region);
    // Parse errors and numbers that are not valid for their region both give nothing, which leaves
    // the caller to try the plain-shape path.
    if (util.Parse(std::string(text), region, &number) != PhoneNumberUtil::NO_PARSING_ERROR ||
        !util.IsValidNumber(number)) {
        return std::nullopt;
    }
    std::string formatted;
    util.Format(number, PhoneNumberUtil::E164, &formatted);
    return formatted;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    // find_last_not_of cannot fail here, because `first` already found a non-space character.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool valid_label(std::string_view label) {
    // Only ASCII letters, digits and inner hyphens are allowed, so a domain label written with
    // non-ASCII characters is refused.
    return !label.empty() && label.size() <= kMaxLabel && label.front() != '-' &&
           label.back() != '-' && std::ranges::all_of(label, [](char c) {
               return is_letter(c) || is_digit(c) || c == '-';
           });
}

bool valid_local_part(std::string_view local) {
    return !local.empty() && local.size() <= kMaxLocalPart &&
           std::ranges::all_of(local, [](char c) {
               const auto byte = static_cast<unsigned char>(c);
               // Printable ASCII except the listed specials is allowed. Dots may appear anywhere,
               // even side by side or at the ends.
               return byte > ' ' && byte < 0x7f && c != '@' && c != '(' && c != ')' && c != ',' &&
                      c != ';' && c != ':' && c != '<' && c != '>' && c != '[' && c != ']' &&
                      c != '"' && c != '\\';
           });
}

// The value is taken by value so it can be moved in. Normalisation never produces an empty value,
// so no empty check is needed.
void add_once(std::vector<std::string>& list, std::string value) {
    if (std::ranges::find(list, value) == list.end()) {
        list.push_back(std::move(value));
    }
}

}  // namespace

std::optional<std::string> normalized_phone(std::string_view text,
                                            std::string_view default_region) {
    text = trimmed(text);
    // Letters are checked before libphonenumber sees the text, so something like "+44 20 7946 0018
    // ext 5" is refused outright.
    if (text.empty() || has_letter(text)) {
        return std::nullopt;
    }
    if (auto international = libphonenumber_e164(text, default_region)) {
        return international;
    }
    // This is the fallback when libphonenumber fails, for example a national number with an empty
    // region. "020 7946 0018" reads the digits "020", stops at the space, accepts the tail " 7946
    // 0018" and becomes "+02079460018", with no country check.
    if (!plain_number_shape(text)) {
        return std::nullopt;
    }
    std::string reduced = "+";
    std::ranges::copy_if(text, std::back_inserter(reduced), is_digit);
    return reduced;
}

std::optional<std::string> normalized_email(std::string_view text) {
    text = trimmed(text);
    const auto at = text.find('@');
    // The check runs on the trimmed text: there must be exactly one "@", and its local part must
    // be valid.
    if (text.size() > kMaxEmail || at == std::string_view::npos ||
        text.find('@', at + 1) != std::string_view::npos || !valid_local_part(text.substr(0, at))) {
        return std::nullopt;
    }
    const std::string_view domain = text.substr(at + 1);
    std::size_t labels = 0;
    std::string_view last;
    // The domain is split at each dot. An empty label, as in "a..b" or a trailing dot, fails
    // valid_label.
    for (std::size_t from = 0;;) {
        const auto dot = domain.find('.', from);
        last = domain.substr(from,
                             dot == std::string_view::npos ? std::string_view::npos : dot - from);
        if (!valid_label(last)) {
            return std::nullopt;
        }
        ++labels;
        if (dot == std::string_view::npos) {
            break;
        }
        from = dot + 1;
    }
    if (labels < 2 || !is_letter(last.front())) {
        return std::nullopt;
    }
    std::string lowered(text);
    std::ranges::transform(lowered, lowered.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return lowered;
}

std::string phone_region(std::string_view international) {
    using i18n::phonenumbers::PhoneNumber;
    using i18n::phonenumbers::PhoneNumberUtil;
    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    PhoneNumber number;
    std::string region;
    // With "ZZ", only text carrying a "+" and a country code parses.
    if (util.Parse(std::string(trimmed(international)), "ZZ", &number) ==
            PhoneNumberUtil::NO_PARSING_ERROR &&
        util.IsValidNumber(number)) {
        util.GetRegionCodeForNumber(number, &region);
    }
    // "001" is libphonenumber's code for non-geographic numbers. Like "ZZ", it gives an empty
    // region, and an empty region lets normalized_phone accept international numbers only.
    return region == "ZZ" || region == "001" ? std::string() : region;
}

std::optional<ContactEntry> normalized_contact(const RawContact& raw,
                                               std::string_view default_region) {
    // Deduplication runs after normalisation, so in GB "+44 20 7946 0018" and "020 7946 0018" both
    // become "+442079460018" and are kept once.
    ContactEntry entry{.name = std::string(trimmed(raw.name))};
    for (const auto& phone : raw.phones) {
        if (auto normalized = normalized_phone(phone, default_region)) {
            add_once(entry.phones, std::move(*normalized));
        }
    }
    for (const auto& email : raw.emails) {
        if (auto normalized = normalized_email(email)) {
            add_once(entry.emails, std::move(*normalized));
        }
    }
    // A contact is dropped if it has no name, or if none of its phones or addresses survived
    // normalisation.
    if (entry.name.empty() || (entry.phones.empty() && entry.emails.empty())) {
        return std::nullopt;
    }
    return entry;
}

}  // namespace corvexa::contacts
