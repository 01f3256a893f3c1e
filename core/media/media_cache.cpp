/*
 * Answers displayable media addresses at once from earlier findings and runs bounded background
 * checks for the rest. All state lives in a shared State, and every running check holds a copy of
 * it, so a check can outlive the MediaCache object. is_reachable adds an address to in_flight and
 * waiting, and start_waiting_checks turns waiting addresses into detached run_check tasks under
 * the global and per-host limits. When a check ends, run_check gives back its counts, starts more
 * checks, records the finding and publishes it. The destructor cancels lifetime, and save and
 * restore move both maps to and from the store.
 */
#include "media/media_cache.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <exception>
#include <map>
#include <set>

#include "base/cancellation.h"
#include "base/event_loop.h"
#include "base/log.h"
#include "media/reachability_check.h"
#include "net/url.h"
#include "store/keys/system.h"

namespace corvexa::media {

namespace system_keys = store::keys::system;

// Owned jointly by the cache and each running run_check, which keeps the counters valid after the
// cache is gone.
struct MediaCache::State {
    explicit State(MediaCacheParts parts_in) : parts(std::move(parts_in)) {}

    MediaCacheParts parts;
    ReachabilityMap reachability;
    LocalCopyMap local_copies;
    // Addresses checked now or waiting for their turn.
    std::set<std::string, std::less<>> in_flight;
    std::deque<std::string> waiting;
    // Running checks per host_of key; run_check erases an entry when its count drops to zero.
    std::map<std::string, std::size_t, std::less<>> running_per_host;
    // Never above kMaxChecksRunning, because start_waiting_checks stops at that count.
    std::size_t running = 0;
    // Cancelled by the destructor so in-progress checks end without recording a finding.
    CancellationScope lifetime;
};

namespace {

std::string shown_address(const std::string& address, bool reachable) {
    return reachable ? address : std::string(kPlaceholderPicture);
}

// The host (with its port) checks are counted under; the address itself when it has none.
std::string host_of(std::string_view address) {
    const auto url = net::parse_url(address);
    if (!url) {
        // An address that does not parse counts as its own host, so it is still limited to
        // kMaxChecksPerHost.
        return std::string(address);
    }
    return url->origin();
}

// Makes room for one more finding: the stale ones go first, then the oldest.
void make_room(ReachabilityMap& map, std::int64_t now) {
    if (map.size() < kMaxFindings) {
        return;
    }
    // A full map first loses every finding at least an hour old.
    std::erase_if(map, [now](const auto& entry) {
        return now - entry.second.timestamp >= kFreshnessMilliseconds;
    });
    // If all findings are fresh, the oldest ones are removed one linear scan at a time until one
    // slot is free; a map of 4096 fresh findings keeps 4095.
    while (map.size() >= kMaxFindings) {
        const auto oldest = std::min_element(
            map.begin(), map.end(),
            [](const auto& a, const auto& b) { return a.second.timestamp < b.second.timestamp; });
        map.erase(oldest);
    }
}

}  // namespace

std::function<std::int64_t()> system_milliseconds() {
    return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
}

Task<> MediaCache::run_check(std::shared_ptr<State> state, std::string address, std::string host) {
    // This start time becomes the probe's "_" value; the recorded timestamp is taken later, when
    // the check ends.
    const std::int64_t started = state->parts.now();
    const std::optional<bool> reachable = co_await check_reachable(
        state->parts.http, state->parts.sleep, address, started, state->lifetime);
    // The counts are given back before the cancellation test, so they are also correct after a
    // cancelled check.
    state->in_flight.erase(address);
    --state->running;
    // The entry exists because start_waiting_checks counted this check under the same host string.
    if (const auto found = state->running_per_host.find(host);
        found != state->running_per_host.end() && --found->second == 0) {
        state->running_per_host.erase(found);
    }
    if (!reachable) {
        co_return;  // the cache is going away
    }
    // The freed slot is used before the finding is stored, so the next waiting check starts
    // without delay.
    start_waiting_checks(state);
    // Room is made before inserting, so the map holds at most kMaxFindings findings afterwards.
    make_room(state->reachability, state->parts.now());
    // The timestamp is when the check ended, so the hour of freshness counts from the answer.
    state->reachability.insert_or_assign(
        address, Reachability{.status = *reachable, .timestamp = state->parts.now()});
    if (state->parts.publish) {
        state->parts.publish(nlohmann::json{{"type", "media.reachability"},
                                            {"url", address},
                                            {"reachable", *reachable},
                                            {"displayable", shown_address(address, *reachable)}});
    }
}

void MediaCache::start_waiting_checks(const std::shared_ptr<State>& state) {
    // Addresses whose host is full are skipped but keep their place in order; the scan stops once
    // kMaxChecksRunning checks run.
    for (auto next = state->waiting.begin();
         next != state->waiting.end() && state->running < kMaxChecksRunning;) {
        std::string host = host_of(*next);
        std::size_t& on_host = state->running_per_host[host];
        if (on_host >= kMaxChecksPerHost) {
            ++next;
            continue;
        }
        ++on_host;
        ++state->running;
        // The address is moved out before erase, which invalidates the iterator.
        std::string address = std::move(*next);
        next = state->waiting.erase(next);
        // The task gets its own copy of the shared state, which keeps State alive until the check
        // ends.
        spawn_detached(state->parts.loop, run_check(state, std::move(address), std::move(host)));
    }
}

MediaCache::MediaCache(MediaCacheParts parts) : state_(std::make_shared<State>(std::move(parts))) {}

MediaCache::~MediaCache() {
    state_->lifetime.cancel();
}

std::string MediaCache::displayable(std::string_view address) {
    if (address.empty()) {
        return {};
    }
    return shown_address(std::string(address), is_reachable(address));
}

bool MediaCache::is_reachable(std::string_view address) {
    // Addresses that are not remote are neither looked up nor checked.
    if (!is_remote_media(address)) {
        return true;
    }
    // A stale finding falls through to a new check but stays in the map until that check replaces
    // it.
    if (const auto found = state_->reachability.find(address);
        found != state_->reachability.end() &&
        state_->parts.now() - found->second.timestamp < kFreshnessMilliseconds) {
        return found->second.status;
    }
    // Past the bounds the address is shown as it is and checked on a later use.
    if (address.size() > kMaxCheckedAddressBytes || state_->waiting.size() >= kMaxChecksWaiting ||
        state_->in_flight.contains(address)) {
        return true;
    }
    // An address is marked before it starts, so repeated calls while it waits do not queue it
    // again.
    state_->in_flight.emplace(address);
    state_->waiting.emplace_back(address);
    start_waiting_checks(state_);
    return true;
}

bool MediaCache::checking(std::string_view address) const {
    return state_->in_flight.contains(address);
}

const ReachabilityMap& MediaCache::reachability() const {
    return state_->reachability;
}

Task<> MediaCache::save(store::Store& store) {
    // Texts taken now: checks may finish while the writes wait for the store.
    std::string local_copies = local_copies_text(state_->local_copies);
    std::string reachability = reachability_text(state_->reachability);
    // Both writes share one try block, so a failed first write skips the second.
    try {
        co_await store.set(store::Record::SystemData, system_keys::kLazyCachingDb,
                           std::move(local_copies));
        co_await store.set(store::Record::SystemData, system_keys::kLazyCachingDbFileExistance,
                           std::move(reachability));
    } catch (const std::exception& error) {
        log_error("Saving the media-cache index failed", error.what());
    }
}

Task<> MediaCache::restore(store::Store& store) {
    // Holds the shared state across the awaits below.
    const std::shared_ptr<State> state = state_;
    try {
        const nlohmann::json stored_copies =
            co_await store.get(store::Record::SystemData, system_keys::kLazyCachingDb);
        // With no local-copy map stored, nothing changes, even when findings are stored.
        if (stored_copies.is_null()) {
            co_return;
        }
        const nlohmann::json stored_reachability =
            co_await store.get(store::Record::SystemData, system_keys::kLazyCachingDbFileExistance);
        auto copies = local_copies_from(stored_copies);
        // Stored local copies without stored findings mean no findings.
        auto reachability = stored_reachability.is_null()
                                ? std::optional<ReachabilityMap>(ReachabilityMap{})
                                : reachability_from(stored_reachability);
        // Both maps are replaced together or not at all.
        if (!copies || !reachability) {
            log_error("Restoring the media-cache index failed", "the stored index is not JSON");
            co_return;
        }
        state->local_copies = std::move(*copies);
        state->reachability = std::move(*reachability);
    } catch (const std::exception& error) {
        log_error("Restoring the media-cache index failed", error.what());
    }
}

void MediaCache::clear_local_copies() {
    state_->local_copies.clear();
}

}  // namespace corvexa::media
