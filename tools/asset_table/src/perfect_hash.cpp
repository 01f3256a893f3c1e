/*
 * Builds a minimal perfect hash over distinct string keys by hash and displace. Each seeded key
 * hash picks a bucket, and buckets are placed largest first. Each bucket gets the smallest
 * displacement that moves all its keys onto free slots, one key per slot, with as many slots as
 * keys. place_keys tries one seed and gives up at the first bucket it cannot place, and
 * build_perfect_hash retries with up to 256 seeds.
 */
#include "corvexa/asset_table/perfect_hash.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

namespace corvexa::asset_table {
namespace {

constexpr int max_seed_attempts = 256;

// Duplicate keys would need the same slot, so they are rejected before any seed is tried.
bool has_duplicates(std::span<const std::string_view> keys) {
    std::vector<std::string_view> sorted(keys.begin(), keys.end());
    std::ranges::sort(sorted);
    return std::ranges::adjacent_find(sorted) != sorted.end();
}

// Two keys of one bucket with the same start and step share a slot under every displacement.
bool has_inseparable_pair(std::span<const std::uint64_t> member_hashes, std::size_t slot_count) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> probes;
    probes.reserve(member_hashes.size());
    for (const std::uint64_t hash : member_hashes) {
        // The low and high 32 bits of the hash, each reduced modulo slot_count, form the pair
        // compared here.
        probes.emplace_back((hash & 0xffffffffULL) % slot_count, (hash >> 32U) % slot_count);
    }
    std::ranges::sort(probes);
    return std::ranges::adjacent_find(probes) != probes.end();
}

class Placement {
  public:
    explicit Placement(std::size_t slot_count) : taken_(slot_count, false) {}

    // Finds the smallest displacement that puts every member on a free slot of its own, and takes
    // those slots. Returns nullopt when there is none.
    std::optional<std::uint32_t> place(std::span<const std::uint64_t> member_hashes) {
        const std::size_t count = taken_.size();
        // Caps the search so that limit = max_step_count * count stays within the uint32 range:
        // with 10 slots, max_step_count is 10 and 100 displacements are tried.
        const std::uint64_t max_step_count =
            std::min<std::uint64_t>(count, std::numeric_limits<std::uint32_t>::max() / count);
        const std::uint64_t limit = max_step_count * count;
        slots_.resize(member_hashes.size());
        for (std::uint64_t candidate = 0; candidate < limit; ++candidate) {
            const auto displacement = static_cast<std::uint32_t>(candidate);
            if (fits(member_hashes, displacement)) {
                // Slots are claimed only after the whole bucket fits, so a rejected candidate
                // leaves taken_ untouched.
                for (const std::size_t slot : slots_) {
                    taken_[slot] = true;
                }
                return displacement;
            }
        }
        return std::nullopt;
    }

    [[nodiscard]] std::span<const std::size_t> last_slots() const { return slots_; }

  private:
    // Fills slots_ in member order and also rejects two members of this bucket landing on one
    // slot; the next candidate overwrites a partial fill left by a rejected one.
    bool fits(std::span<const std::uint64_t> member_hashes, std::uint32_t displacement) {
        for (std::size_t i = 0; i < member_hashes.size(); ++i) {
            const std::size_t slot =
                slot_with_displacement(member_hashes[i], displacement, taken_.size());
            if (taken_[slot] ||
                std::find(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(i), slot) !=
                    slots_.begin() + static_cast<std::ptrdiff_t>(i)) {
                return false;
            }
            slots_[i] = slot;
        }
        return true;
    }

    std::vector<bool> taken_;
    std::vector<std::size_t> slots_;
};

std::optional<PerfectHash> place_keys(std::span<const std::string_view> keys, std::uint64_t seed) {
    const std::size_t slot_count = keys.size();
    const std::size_t bucket_count = bucket_count_for(slot_count);

    std::vector<std::uint64_t> hashes(slot_count);
    std::vector<std::vector<std::size_t>> buckets(bucket_count);
    for (std::size_t key = 0; key < slot_count; ++key) {
        hashes[key] = hash_key(keys[key], seed);
        buckets[bucket_of(hashes[key], bucket_count)].push_back(key);
    }

    // Largest buckets first, while the table is still empty.
    std::vector<std::size_t> order(bucket_count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The sort is stable, so buckets of equal size stay in index order and a given seed always
    // gives the same placement.
    std::ranges::stable_sort(order, [&buckets](std::size_t left, std::size_t right) {
        return buckets[left].size() > buckets[right].size();
    });

    PerfectHash result{.seed = seed,
                       .displacements = std::vector<std::uint32_t>(bucket_count, 0),
                       .key_of_slot = std::vector<std::size_t>(slot_count, 0)};
    Placement placement(slot_count);
    std::vector<std::uint64_t> member_hashes;
    for (const std::size_t bucket : order) {
        const auto& members = buckets[bucket];
        // Buckets are sorted by size, so the first empty one means all that follow are empty;
        // their displacements stay 0.
        if (members.empty()) {
            break;
        }
        member_hashes.clear();
        for (const std::size_t key : members) {
            member_hashes.push_back(hashes[key]);
        }
        // No displacement can separate such a pair, so the seed is abandoned without searching.
        if (has_inseparable_pair(member_hashes, slot_count)) {
            return std::nullopt;
        }
        const auto displacement = placement.place(member_hashes);
        if (!displacement) {
            return std::nullopt;
        }
        result.displacements[bucket] = *displacement;
        const auto slots = placement.last_slots();
        for (std::size_t i = 0; i < members.size(); ++i) {
            // Each key lands in a distinct slot and the slot count equals the key count, so every
            // slot of key_of_slot is written exactly once.
            result.key_of_slot[slots[i]] = members[i];
        }
    }
    return result;
}

}  // namespace

std::optional<PerfectHash> build_perfect_hash(std::span<const std::string_view> keys) {
    if (has_duplicates(keys) || keys.size() > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    // No keys yields the default PerfectHash without searching for a seed.
    if (keys.empty()) {
        return PerfectHash{};
    }
    for (int attempt = 0; attempt < max_seed_attempts; ++attempt) {
        // Seeds depend only on the attempt number, so the same keys give the same table on every
        // run.
        const std::uint64_t seed = detail::mix(static_cast<std::uint64_t>(attempt) + 1U);
        if (auto layout = place_keys(keys, seed)) {
            return layout;
        }
    }
    return std::nullopt;
}

}  // namespace corvexa::asset_table
