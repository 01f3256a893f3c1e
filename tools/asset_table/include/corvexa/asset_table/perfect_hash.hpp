#pragma once

// Minimal perfect hashing by hash-and-displace (CHD).
//
// One seeded 64-bit hash per key. Its high half picks the key's bucket and gives the step h2, its
// low half gives the start h1. Every bucket has one displacement d, read as the pair
// (d0, d1) = (d / n, d % n), and the key's slot is (h1 + d0 * h2 + d1) mod n, where n is the number
// of keys. The builder chooses the seed and the displacements so that the n keys land on n
// distinct slots; a lookup is then one hash, one displacement read and one key comparison.
//
// The same functions run in the generator (build time) and in the lookup (run time), so the
// layout written by the one is read back by the other.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace corvexa::asset_table {

namespace detail {

constexpr std::uint64_t mix(std::uint64_t value) noexcept {
    value ^= value >> 30U;
    value *= 0xbf58476d1ce4e5b9ULL;
    value ^= value >> 27U;
    value *= 0x94d049bb133111ebULL;
    value ^= value >> 31U;
    return value;
}

constexpr std::uint64_t load_little_endian(std::string_view bytes) noexcept {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        value |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8U * i);
    }
    return value;
}

}  // namespace detail

// Seeded 64-bit hash of a byte string; every output bit depends on every input bit.
constexpr std::uint64_t hash_key(std::string_view key, std::uint64_t seed) noexcept {
    constexpr std::size_t word_size = 8;
    std::uint64_t state = detail::mix(seed ^ 0x9e3779b97f4a7c15ULL);
    std::size_t offset = 0;
    for (; offset + word_size <= key.size(); offset += word_size) {
        state = detail::mix(state ^ detail::load_little_endian(key.substr(offset, word_size)));
    }
    // The length is mixed in last, so keys that differ only by trailing zero bytes differ.
    const std::uint64_t tail = detail::load_little_endian(key.substr(offset));
    state = detail::mix(state ^ tail);
    return detail::mix(state ^ static_cast<std::uint64_t>(key.size()));
}

// Number of buckets for a key count: about four keys a bucket.
constexpr std::size_t bucket_count_for(std::size_t key_count) noexcept {
    constexpr std::size_t keys_per_bucket = 4;
    return (key_count + keys_per_bucket - 1) / keys_per_bucket;
}

// Slot of a key hash under the displacement of its bucket.
constexpr std::size_t slot_with_displacement(std::uint64_t hash, std::uint32_t displacement,
                                             std::size_t slot_count) noexcept {
    const std::uint64_t count = slot_count;
    const std::uint64_t start = (hash & 0xffffffffULL) % count;
    const std::uint64_t step = (hash >> 32U) % count;
    const std::uint64_t step_count = displacement / count;
    const std::uint64_t offset = displacement % count;
    return static_cast<std::size_t>((start + step_count * step + offset) % count);
}

// Bucket of a key hash among bucket_count buckets.
constexpr std::size_t bucket_of(std::uint64_t hash, std::size_t bucket_count) noexcept {
    return static_cast<std::size_t>(((hash >> 32U) * bucket_count) >> 32U);
}

// Slot of a key hash. Requires slot_count > 0 and a non-empty displacement array.
constexpr std::size_t slot_of(std::uint64_t hash, std::span<const std::uint32_t> displacements,
                              std::size_t slot_count) noexcept {
    return slot_with_displacement(hash, displacements[bucket_of(hash, displacements.size())],
                                  slot_count);
}

// Slot of a key in a table of slot_count slots built with `seed` and `displacements`.
constexpr std::size_t slot_for(std::string_view key, std::uint64_t seed,
                               std::span<const std::uint32_t> displacements,
                               std::size_t slot_count) noexcept {
    return slot_of(hash_key(key, seed), displacements, slot_count);
}

struct PerfectHash {
    std::uint64_t seed = 0;
    std::vector<std::uint32_t> displacements;  // one per bucket
    std::vector<std::size_t> key_of_slot;      // slot -> index of the key in the builder's input
};

// Builds a minimal perfect hash over `keys` (slot count == keys.size()). Empty input gives an
// empty layout. Returns nullopt when the keys are not distinct.
std::optional<PerfectHash> build_perfect_hash(std::span<const std::string_view> keys);

}  // namespace corvexa::asset_table
