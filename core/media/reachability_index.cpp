/*
 * Turns the reachability and local-copy maps into JSON object texts for the store and reads them
 * back. Reading accepts a JSON object or a string holding one. When the input as a whole is
 * unusable, the result is empty; a single malformed entry is skipped.
 */
#include "media/reachability_index.h"
#include "base/bounded_json.h"

namespace corvexa::media {
namespace {

using json = nlohmann::json;

// A stored copy is a JSON text; an object stored as it is reads the same.
std::optional<json> object_in(const json& stored) {
    // An object is taken as it is, without parsing.
    if (stored.is_object()) {
        return stored;
    }
    if (!stored.is_string()) {
        return std::nullopt;
    }
    // The text is parsed with the bounded parser; any parse failure or a non-object result gives
    // no map.
    json parsed = parse_untrusted_json_or_discarded(stored.get_ref<const std::string&>());
    if (parsed.is_discarded() || !parsed.is_object()) {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

std::string reachability_text(const ReachabilityMap& map) {
    json out = json::object();
    for (const auto& [address, found] : map) {
        // Each finding is written as {"status": bool, "timestamp": ms}, the shape
        // reachability_from reads.
        out[address] = {{"status", found.status}, {"timestamp", found.timestamp}};
    }
    return out.dump();
}

std::string local_copies_text(const LocalCopyMap& map) {
    json out = json::object();
    for (const auto& [address, local] : map) {
        out[address] = local;
    }
    return out.dump();
}

// Entries without a boolean status and a numeric timestamp are dropped; the rest of the map still
// loads.
std::optional<ReachabilityMap> reachability_from(const json& stored) {
    const auto object = object_in(stored);
    if (!object) {
        return std::nullopt;
    }
    ReachabilityMap map;
    for (const auto& [address, entry] : object->items()) {
        if (!entry.is_object()) {
            continue;
        }
        const auto status = entry.find("status");
        const auto timestamp = entry.find("timestamp");
        if (status == entry.end() || !status->is_boolean() || timestamp == entry.end() ||
            !timestamp->is_number()) {
            continue;
        }
        map.emplace(address, Reachability{.status = status->get<bool>(),
                                          .timestamp = timestamp->get<std::int64_t>()});
    }
    return map;
}

std::optional<LocalCopyMap> local_copies_from(const json& stored) {
    const auto object = object_in(stored);
    if (!object) {
        return std::nullopt;
    }
    LocalCopyMap map;
    for (const auto& [address, local] : object->items()) {
        // Values that are not strings are dropped without failing the map.
        if (local.is_string()) {
            map.emplace(address, local.get<std::string>());
        }
    }
    return map;
}

}  // namespace corvexa::media
