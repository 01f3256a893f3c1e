// Displayable media addresses. Screens ask for every avatar and picture on every render, so an
// answer never waits: it comes from what earlier checks found, and an address not checked within
// the hour is checked in the background (one check per address at a time) while it is shown as it
// is. An address found unreachable shows the placeholder picture for an hour.
//
// Screens send whatever addresses pages hold, so the work is bounded: at most kMaxChecksRunning
// checks at a time, kMaxChecksPerHost of them on one host, kMaxChecksWaiting waiting their turn
// (first come, first served; an address asked for beyond that is checked on a later use), and at
// most kMaxFindings findings kept (stale ones, then the oldest, make room).
//
// Used on the core's loop only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/executor.h"
#include "media/reachability_index.h"
#include "net/http_client.h"
#include "net/sleeper.h"
#include "store/store.h"

namespace corvexa::media {

inline constexpr std::size_t kMaxChecksRunning = 8;
inline constexpr std::size_t kMaxChecksPerHost = 2;
inline constexpr std::size_t kMaxChecksWaiting = 256;
inline constexpr std::size_t kMaxFindings = 4096;
// Longer addresses are shown as they are, never checked.
inline constexpr std::size_t kMaxCheckedAddressBytes = 4096;

struct MediaCacheParts {
    LoopExecutor loop;
    net::HttpClient& http;
    net::Sleeper sleep;
    // Unix milliseconds.
    std::function<std::int64_t()> now;
    // Receives {"type": "media.reachability", "url", "reachable", "displayable"} after each check.
    std::function<void(const nlohmann::json& update)> publish;
};

[[nodiscard]] std::function<std::int64_t()> system_milliseconds();

class MediaCache {
  public:
    explicit MediaCache(MediaCacheParts parts);
    MediaCache(const MediaCache&) = delete;
    MediaCache& operator=(const MediaCache&) = delete;
    MediaCache(MediaCache&&) = delete;
    MediaCache& operator=(MediaCache&&) = delete;
    // Running checks end without recording anything.
    ~MediaCache();

    // "" for "", the address when it is taken as reachable, kPlaceholderPicture when it is known
    // not to be. May start a background check.
    [[nodiscard]] std::string displayable(std::string_view address);

    // A finding younger than an hour; otherwise true, and a check starts unless one is running.
    [[nodiscard]] bool is_reachable(std::string_view address);

    [[nodiscard]] bool checking(std::string_view address) const;
    [[nodiscard]] const ReachabilityMap& reachability() const;

    // Both maps to storedSystemData. Failures are logged and change nothing.
    Task<> save(store::Store& store);
    // When a local-copy map is stored, both maps are replaced by the stored ones. Failures are
    // logged and leave the maps as they were.
    Task<> restore(store::Store& store);
    // There are no local copies of media files on this platform: forgets the (empty) local-copy
    // map and keeps what checks found.
    void clear_local_copies();

  private:
    struct State;
    static Task<> run_check(std::shared_ptr<State> state, std::string address, std::string host);
    static void start_waiting_checks(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

}  // namespace corvexa::media
