// Throughput of the primitives the store uses on every value: seal, open and SHA-256.
#include <benchmark/benchmark.h>

#include "crypto/aes_gcm.h"
#include "crypto/random.h"
#include "crypto/sha256.h"

namespace corvexa::crypto {
namespace {

// Static, so one random key is drawn on first use and shared by every benchmark in the process.
const Bytes& bench_key() {
    static const Bytes key = random_bytes(kAes256KeySize);
    return key;
}

// A fresh Aes256Key is built on each call, and the loops call this every iteration, so that
// construction is part of the measured time.
Aes256Key key() {
    return Aes256Key(bench_key().data(), kAes256KeySize);
}

void BM_Seal(benchmark::State& state) {
    // The input size is the benchmark argument; the random content is drawn once, outside the
    // timed loop.
    const Bytes plaintext = random_bytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            aes256_gcm_seal(key(), plaintext, as_bytes("storedChats:stored_chats_personal")));
    }
    // Reporting the argument's bytes per iteration turns the result into a throughput.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Open(benchmark::State& state) {
    // Sealed once before timing, so only opening is measured; it uses the same key and associated
    // text as the open calls.
    const Bytes sealed = aes256_gcm_seal(
        key(), random_bytes(static_cast<std::size_t>(state.range(0))), as_bytes("aad"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(aes256_gcm_open(key(), sealed, as_bytes("aad")));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Sha256(benchmark::State& state) {
    const Bytes data = random_bytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(sha256(data));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Sizes run from 64 bytes to 1 MiB for the cipher, and up to 64 KiB for SHA-256.
BENCHMARK(BM_Seal)->Arg(64)->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(BM_Open)->Arg(64)->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(BM_Sha256)->Arg(64)->Arg(1024)->Arg(64 * 1024);

}  // namespace
}  // namespace corvexa::crypto
