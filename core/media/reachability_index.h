// The media-cache index: which remote media addresses answered when last checked, and the
// local-copy map (which stays empty on this platform: the web view's HTTP cache holds the files).
// Both are saved in storedSystemData as JSON texts.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace corvexa::media {

// What a check found: reachable or not, and when (Unix milliseconds).
struct Reachability {
    bool status = false;
    std::int64_t timestamp = 0;
    bool operator==(const Reachability&) const = default;
};

using ReachabilityMap = std::map<std::string, Reachability, std::less<>>;
using LocalCopyMap = std::map<std::string, std::string, std::less<>>;

// A finding is trusted for an hour; then the address is checked again on its next use.
inline constexpr std::int64_t kFreshnessMilliseconds = 3'600'000;

// Shown instead of a media address that does not answer (an embedded asset of the UI).
inline constexpr std::string_view kPlaceholderPicture = "/images/corrupted-file.jpg";

// {"https://...": {"status": true, "timestamp": 1709651229000}, ...}
[[nodiscard]] std::string reachability_text(const ReachabilityMap& map);
// {"https://...": "local address", ...}
[[nodiscard]] std::string local_copies_text(const LocalCopyMap& map);

// The maps in stored texts; none when the text is not a JSON object. Entries of another shape
// are left out.
[[nodiscard]] std::optional<ReachabilityMap> reachability_from(const nlohmann::json& stored);
[[nodiscard]] std::optional<LocalCopyMap> local_copies_from(const nlohmann::json& stored);

}  // namespace corvexa::media
