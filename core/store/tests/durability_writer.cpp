// Test helper: opens the store of argv[1] and writes stored_x_{n} = n for n = argv[2], argv[2]+1,
// ... until killed, printing "ack n" once each write has returned.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "store/store.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <data folder> <first number>\n", argv[0]);
        return 2;
    }
    try {
        corvexa::store::Store store(argv[1]);
        for (long n = std::stol(argv[2]);; ++n) {
            store.run_blocking([n](corvexa::store::SyncStore& sync_store) {
                sync_store.set(corvexa::store::Record::SystemData, "stored_x_" + std::to_string(n),
                               n);
            });
            std::printf("ack %ld\n", n);
            std::fflush(stdout);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "store failed: %s\n", error.what());
        return 1;
    }
}
