/*
 * Registers dev.storeGet and dev.storeSet, which read, write or remove any store value named by a
 * record name and a key. Both go through address_of before touching the store, and
 * add_development_methods adds them on top of the raw channel methods.
 */
#include "test_hooks.h"

#include "bridge/typed_method.h"
#include "contract/dev.h"
#include "counters/realtime_methods.h"
#include "store/record.h"

namespace corvexa::web {
namespace {

using json = nlohmann::json;
namespace api = contract::dev;

struct Address {
    store::Record record;
    std::string key;
};

// An unknown record name or an empty key becomes an invalid-param error naming that field, and the
// store is not touched.
Result<Address> address_of(const std::string& record_name, const std::string& key) {
    const auto record = store::record_from_name(record_name);
    if (!record) {
        return bridge::invalid_param("record");
    }
    if (key.empty()) {
        return bridge::invalid_param("key");
    }
    return Address{*record, key};
}

Task<Result<api::DevStoreGet::Result>> store_get(store::Store& store,
                                                 api::DevStoreGet::Params params) {
    const Result<Address> address = address_of(params.record, params.key);
    if (address.is_error()) {
        co_return address.error();
    }
    json value = co_await store.get(address.value().record, address.value().key);
    co_return api::DevStoreGet::Result{.value = std::move(value)};
}

Task<Result<Done>> store_set(store::Store& store, api::DevStoreSet::Params params) {
    const Result<Address> address = address_of(params.record, params.key);
    if (address.is_error()) {
        co_return address.error();
    }
    // A JSON null means removal, so a null value can never be stored through this method.
    if (params.value.is_null()) {
        co_await store.remove(address.value().record, address.value().key);
    } else {
        co_await store.set(address.value().record, address.value().key, params.value);
    }
    co_return Done{};
}

}  // namespace

void add_test_hook_methods(bridge::MethodRegistry& registry, store::Store& store) {
    bridge::add_method<api::DevStoreGet>(
        registry, [&store](api::DevStoreGet::Params params, CancellationScope) {
            return store_get(store, std::move(params));
        });
    bridge::add_method<api::DevStoreSet>(
        registry, [&store](api::DevStoreSet::Params params, CancellationScope) {
            return store_set(store, std::move(params));
        });
}

void add_development_methods(bridge::MethodRegistry& registry, net::ApiContext& api) {
    counters::add_raw_channel_methods(registry, api);
    add_test_hook_methods(registry, api.store);
}

}  // namespace corvexa::web
