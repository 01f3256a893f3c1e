/*
 * Builds a `Model` from the two file texts. The vocabulary is read first because its entry count
 * fixes how many inputs the network must take. The network is then read against that count, and
 * the entries are lowered into a `Vocabulary`. `check_text` turns a text into one 0/1 input per
 * entry, evaluates the network on it and maps the output to a verdict.
 */
#include "content_check/model.h"

#include <vector>

#include "base/bounded_json.h"

namespace corvexa::content_check {
namespace {

// Depth 2 is enough for an array of strings; anything nested deeper is refused while parsing.
constexpr JsonLimits kVocabularyLimits{.max_depth = 2, .max_bytes = 1024U * 1024U};

std::variant<std::vector<std::string>, std::string> read_entries(std::string_view text) {
    const auto parsed = parse_untrusted_json(text, kVocabularyLimits);
    if (!parsed || !parsed->is_array()) {
        return std::string("the vocabulary is not a JSON array");
    }
    // Allowed sizes run from 1 to `kMaxVocabularyEntries` (4096) entries.
    if (parsed->empty() || parsed->size() > kMaxVocabularyEntries) {
        return std::string("the vocabulary is empty or too long");
    }
    std::vector<std::string> entries;
    entries.reserve(parsed->size());
    for (const auto& entry : *parsed) {
        if (!entry.is_string() || entry.get_ref<const std::string&>().empty() ||
            entry.get_ref<const std::string&>().size() > kMaxEntryBytes) {
            // `entries.size()` is the index of the bad entry, since every earlier entry was
            // already pushed. For example, `["idiot", 3]` gives "vocabulary entry 1 is not a
            // word".
            return "vocabulary entry " + std::to_string(entries.size()) + " is not a word";
        }
        entries.push_back(entry.get<std::string>());
    }
    return entries;
}

}  // namespace

std::variant<Model, std::string> read_model(std::string_view behavior,
                                            std::string_view vocabulary) {
    auto entries = read_entries(vocabulary);
    if (auto* why = std::get_if<std::string>(&entries)) {
        return std::move(*why);
    }
    // `texts` refers into `entries`, which lives until the function returns, so it is still valid
    // when `make_vocabulary` is called.
    const auto& texts = std::get<std::vector<std::string>>(entries);
    auto network = read_network(behavior, texts.size());
    if (auto* why = std::get_if<std::string>(&network)) {
        return std::move(*why);
    }
    return Model{.vocabulary = make_vocabulary(texts),
                 .network = std::move(std::get<Network>(network))};
}

Verdict check_text(const Model& model, std::string_view text) {
    return verdict_of(evaluate(model.network, vectorise(text, model.vocabulary)));
}

}  // namespace corvexa::content_check
