/*
 * Parses --name value pairs into Options, requires each of the eight options by name and rejects
 * any other. It then checks that the namespace, function and symbol have identifier syntax.
 */
#include "options.hpp"

#include <map>
#include <regex>
#include <stdexcept>
#include <string_view>

namespace corvexa::asset_table {
namespace {

constexpr std::string_view usage =
    "usage: corvexa_asset_table_gen --dir DIR --blob FILE --source FILE.cpp --assembly FILE.S "
    "--cache DIR --namespace NAME::SPACE --function NAME --symbol C_SYMBOL";

[[noreturn]] void fail(const std::string& message) {
    throw std::invalid_argument(message + "\n" + std::string(usage));
}

void require_match(const std::string& value, const std::regex& pattern, std::string_view what) {
    if (!std::regex_match(value, pattern)) {
        fail("invalid " + std::string(what) + ": '" + value + "'");
    }
}

}  // namespace

Options parse_options(std::span<const char* const> arguments) {
    std::map<std::string, std::string, std::less<>> values;
    // Arguments are taken two at a time; a repeated option keeps its last value, and an odd count
    // fails.
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        const std::string_view name = arguments[i];
        if (!name.starts_with("--") || i + 1 >= arguments.size()) {
            fail("expected --option value pairs");
        }
        values[std::string(name.substr(2))] = arguments[i + 1];
    }
    // take erases what it returns, so whatever remains after all eight calls is an unknown option;
    // an empty value counts as missing.
    const auto take = [&values](std::string_view name) {
        const auto found = values.find(name);
        if (found == values.end() || found->second.empty()) {
            fail("missing --" + std::string(name));
        }
        std::string value = std::move(found->second);
        values.erase(found);
        return value;
    };

    // Designated initializers run in order, so when several options are missing, the error names
    // the first of dir, blob, source and so on.
    Options options{
        .source_dir = take("dir"),
        .blob = take("blob"),
        .source = take("source"),
        .assembly = take("assembly"),
        .cache_dir = take("cache"),
        .name_space = take("namespace"),
        .function = take("function"),
        .symbol = take("symbol"),
    };
    if (!values.empty()) {
        // The map is sorted, so the alphabetically first unknown option is the one reported.
        fail("unknown option --" + values.begin()->first);
    }

    const std::regex identifier{"[A-Za-z_][A-Za-z0-9_]*"};
    // regex_match needs the whole text to match: "ui::assets" passes, while "ui::" or "::ui"
    // fails.
    const std::regex qualified{"[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*"};
    require_match(options.name_space, qualified, "namespace");
    require_match(options.function, identifier, "function name");
    require_match(options.symbol, identifier, "symbol");
    return options;
}

}  // namespace corvexa::asset_table
