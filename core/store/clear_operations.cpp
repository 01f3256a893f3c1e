/*
 * Clears the store in two ways, each with a synchronous form on a SyncStore and a Task form that
 * hands the same work to Store::run. The cache clear empties whole records first, then picks off
 * storedSystemData keys one by one.
 */
#include "store/clear_operations.h"

#include "store/keys/system.h"
#include "store/store.h"

namespace corvexa::store {

void clear_application_cache(SyncStore& store) {
    for (const Record record : kApplicationCacheRecords) {
        store.clear_record(record);
    }
    // Of SystemData, only the first-run flag and the backend address survive this loop; keys of
    // other records are left alone.
    for (const StoreKey& entry : store.keys()) {
        if (entry.record == Record::SystemData &&
            entry.key != keys::system::kAreDefaultSettingsApplied &&
            entry.key != keys::system::kBackendIp) {
            store.remove(entry.record, entry.key);
        }
    }
}

Task<> clear_application_cache(Store& store) {
    return store.run([](SyncStore& sync_store) { clear_application_cache(sync_store); });
}

void remove_every_key(SyncStore& store) {
    for (const StoreKey& entry : store.keys()) {
        store.remove(entry.record, entry.key);
    }
}

Task<> remove_every_key(Store& store) {
    return store.run([](SyncStore& sync_store) { remove_every_key(sync_store); });
}

}  // namespace corvexa::store
