/*
 * Reads an exported contacts file into raw contacts with a name, phones and addresses.
 * read_contacts_file removes a byte order mark and surrounding whitespace, then picks the vCard
 * reader when the text starts with "begin:vcard" in any case, and the CSV reader otherwise. The
 * vCard path unfolds lines, splits each into a property name and value, decodes quoted-printable
 * values and fills one contact per BEGIN/END pair. The CSV path splits quoted rows, chooses
 * columns from the header row, and makes one contact from each later row. Values are not
 * normalised beyond trimming.
 */
#include "contacts/contact_import.h"

#include <algorithm>
#include <optional>
#include <string>

namespace corvexa::contacts {
namespace {

// Lowers only ASCII letters.
std::string lowered(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return result;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Text that is all spaces, tabs or line breaks gives an empty view.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Only a byte order mark at the very start is removed.
std::string_view without_bom(std::string_view text) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    return text.starts_with(kBom) ? text.substr(kBom.size()) : text;
}

// The logical lines of a vCard: CRLF or LF ends a line, and a line that begins with a space or a
// tab continues the one before. A quoted-printable line ending in "=" continues on the next.
std::vector<std::string> unfolded_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    // The condition uses <= so that a last line without a line break is still read. Text ending in
    // "\n" adds a final empty line, which later has no colon and is ignored.
    while (from <= text.size()) {
        auto end = text.find('\n', from);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(from, end - from);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (!lines.empty() && (line.starts_with(' ') || line.starts_with('\t'))) {
            // Only the one leading space or tab is removed.
            lines.back().append(line.substr(1));
        } else if (!lines.empty() && lines.back().ends_with('=') &&
                   contains(lowered(lines.back()), "quoted-printable")) {
            lines.back().pop_back();
            lines.back().append(line);
        } else {
            lines.emplace_back(line);
        }
        from = end + 1;
    }
    return lines;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

std::string quoted_printable(std::string_view value) {
    std::string decoded;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // An "=" not followed by two hex digits is kept as is. For example, "A=3DB" gives "A=B",
        // while "A=ZZ" stays "A=ZZ".
        if (value[i] == '=' && i + 2 < value.size() && hex_value(value[i + 1]) >= 0 &&
            hex_value(value[i + 2]) >= 0) {
            decoded.push_back(
                static_cast<char>(hex_value(value[i + 1]) * 16 + hex_value(value[i + 2])));
            i += 2;
        } else {
            decoded.push_back(value[i]);
        }
    }
    return decoded;
}

// "\," "\;" "\:" "\\" and "\n" of a vCard text value.
std::string unescaped(std::string_view value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            // "\n" and "\N" become a space, and any other escaped character is kept without its
            // backslash. A lone backslash at the end is kept.
            text.push_back(next == 'n' || next == 'N' ? ' ' : next);
        } else {
            text.push_back(value[i]);
        }
    }
    return text;
}

// The parts of a structured value (N), split at unescaped ";".
std::vector<std::string> components(std::string_view value) {
    // Starting with one empty part means an empty value still has parts[0], which read_vcards
    // reads.
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            // The escape is kept here so "\;" does not split; unescaped removes it afterwards. For
            // example, "Lee;Ann" gives ["Lee", "Ann"].
            parts.back().push_back(value[i]);
            parts.back().push_back(value[++i]);
        } else if (value[i] == ';') {
            parts.emplace_back();
        } else {
            parts.back().push_back(value[i]);
        }
    }
    for (auto& part : parts) {
        part = std::string(trimmed(unescaped(part)));
    }
    return parts;
}

struct Property {
    std::string name;  // lower case, without its group
    std::string value;
};

std::optional<Property> property_of(std::string_view line) {
    // The value begins after the first colon, so later colons stay in the value.
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string head = lowered(line.substr(0, colon));
    std::string_view name = head;
    // Parameters after ";" are dropped, and so is a group before the last ".".
    name = name.substr(0, name.find(';'));
    if (const auto dot = name.rfind('.'); dot != std::string_view::npos) {
        name = name.substr(dot + 1);  // "item1.tel"
    }
    std::string value(line.substr(colon + 1));
    // The encoding is looked for anywhere in the lowered head, parameters included.
    if (contains(head, "quoted-printable")) {
        value = quoted_printable(value);
    }
    return Property{.name = std::string(name), .value = std::move(value)};
}

std::string joined_name(std::string_view first, std::string_view last) {
    // One empty side gives the other side alone. For example, ("Ann", "") gives "Ann", and ("Ann",
    // "Lee") gives "Ann Lee".
    if (first.empty() || last.empty()) {
        return std::string(first.empty() ? last : first);
    }
    return std::string(first) + " " + std::string(last);
}

// RFC 4180 rows: fields separated by ",", quoted with '"' ("" inside a quoted field is one '"').
std::vector<std::vector<std::string>> csv_rows(std::string_view text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row(1);
    bool quoted = false;
    bool row_has_text = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                row.back().push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                row.back().push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
            row_has_text = true;
        } else if (c == ',') {
            row.emplace_back();
        } else if (c == '\n' || c == '\r') {
            // CRLF counts as one break, so no empty row is made between its two characters.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            // Blank lines are skipped. A line of commas only is kept because it has more than one
            // field.
            if (row_has_text || row.size() > 1) {
                rows.push_back(std::move(row));
            }
            row.assign(1, std::string());
            row_has_text = false;
        } else {
            row.back().push_back(c);
            row_has_text = true;
        }
    }
    if (row_has_text || row.size() > 1) {
        rows.push_back(std::move(row));
    }
    return rows;
}

// A cell may hold several values separated by ":::", and empty pieces are dropped. For example, "
// +1 ::: +2" gives ["+1", "+2"].
void add_values(std::vector<std::string>& list, std::string_view cell) {
    std::size_t from = 0;
    while (from <= cell.size()) {
        const auto separator = cell.find(":::", from);
        const auto value = trimmed(cell.substr(
            from, separator == std::string_view::npos ? std::string_view::npos : separator - from));
        if (!value.empty()) {
            list.emplace_back(value);
        }
        if (separator == std::string_view::npos) {
            break;
        }
        from = separator + 3;
    }
}

}  // namespace

std::vector<RawContact> read_vcards(std::string_view text) {
    std::vector<RawContact> contacts;
    std::optional<RawContact> card;
    std::string structured_name;
    // Properties outside a BEGIN/END pair are ignored. A second BEGIN discards the open card, and
    // a card with no END is dropped.
    for (const auto& line : unfolded_lines(without_bom(text))) {
        const auto property = property_of(line);
        if (!property) {
            continue;
        }
        // The lowered value is used only to match BEGIN and END.
        const std::string value = lowered(trimmed(property->value));
        if (property->name == "begin" && value == "vcard") {
            card.emplace();
            structured_name.clear();
        } else if (property->name == "end" && value == "vcard" && card) {
            if (card->name.empty()) {
                // N is used only when FN is missing or empty.
                card->name = structured_name;
            }
            contacts.push_back(std::move(*card));
            card.reset();
        } else if (!card) {
            continue;
        } else if (property->name == "fn") {
            card->name = std::string(trimmed(unescaped(property->value)));
        } else if (property->name == "n") {
            const auto parts = components(property->value);
            // N lists the family name first. For example, "N:Lee;Ann" gives "Ann Lee".
            structured_name = joined_name(parts.size() > 1 ? parts[1] : "", parts[0]);
        } else if (property->name == "tel") {
            std::string_view phone = trimmed(property->value);
            // A "tel:" prefix is removed in any case. The phone is not unescaped.
            if (lowered(phone.substr(0, 4)) == "tel:") {
                phone.remove_prefix(4);
            }
            card->phones.emplace_back(phone);
        } else if (property->name == "email") {
            card->emails.emplace_back(trimmed(unescaped(property->value)));
        }
    }
    return contacts;
}

// rows[0] is the header. Every later row becomes a contact, even one with no name or values.
std::vector<RawContact> read_contacts_csv(std::string_view text) {
    const auto rows = csv_rows(without_bom(text));
    if (rows.empty()) {
        return {};
    }
    std::optional<std::size_t> name_column;
    std::optional<std::size_t> first_column;
    std::optional<std::size_t> last_column;
    std::vector<std::size_t> phone_columns;
    std::vector<std::size_t> email_columns;
    for (std::size_t column = 0; column < rows[0].size(); ++column) {
        const std::string header = lowered(trimmed(rows[0][column]));
        // Columns whose header mentions "type" or "label" are skipped first, so a phone type
        // column is never read as a phone.
        if (contains(header, "type") || contains(header, "label")) {
            continue;
        }
        if (header == "name" || header == "full name" || header == "display name") {
            // For name columns the first match wins, while every address and phone column is used.
            name_column = name_column.value_or(column);
        } else if (header == "first name" || header == "given name") {
            first_column = first_column.value_or(column);
        } else if (header == "last name" || header == "family name") {
            last_column = last_column.value_or(column);
        } else if (contains(header, "mail")) {
            email_columns.push_back(column);
        } else if (contains(header, "phone") || contains(header, "mobile") || header == "tel") {
            phone_columns.push_back(column);
        }
    }
    const auto cell = [](const std::vector<std::string>& row, std::optional<std::size_t> column) {
        // A missing column or a short row gives an empty cell.
        return column && *column < row.size() ? trimmed(row[*column]) : std::string_view();
    };
    std::vector<RawContact> contacts;
    for (std::size_t at = 1; at < rows.size(); ++at) {
        const auto& row = rows[at];
        RawContact contact;
        contact.name = std::string(cell(row, name_column));
        if (contact.name.empty()) {
            contact.name = joined_name(cell(row, first_column), cell(row, last_column));
        }
        for (const auto column : phone_columns) {
            add_values(contact.phones, cell(row, column));
        }
        for (const auto column : email_columns) {
            add_values(contact.emails, cell(row, column));
        }
        contacts.push_back(std::move(contact));
    }
    return contacts;
}

std::vector<RawContact> read_contacts_file(std::string_view text) {
    const auto body = trimmed(without_bom(text));
    // For example, "\n BEGIN:VCARD..." is read as vCards after trimming, and anything else is read
    // as CSV.
    if (lowered(body.substr(0, std::string_view("begin:vcard").size())) == "begin:vcard") {
        return read_vcards(body);
    }
    return read_contacts_csv(body);
}

}  // namespace corvexa::contacts
