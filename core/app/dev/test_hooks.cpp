/*
 * Registers dev.storeGet and dev.storeSet, which read, write or remove one key of one store record
 * named in the params; both parse the address through address_of first and pass its
 * invalid-parameter error back unchanged.
 */
#include "test_hooks.h"

#include "app/params.h"
#include "store/record.h"

namespace corvexa::web {
namespace {

using json = nlohmann::json;

struct Address {
    store::Record record;
    std::string key;
};

Result<Address> address_of(const json& params) {
    const auto record_text = app::text_param(params, "record");
    // A missing "record" and a name that record_from_name does not know both end in the same
    // invalid "record" error.
    const auto record = record_text ? store::record_from_name(*record_text) : std::nullopt;
    if (!record) {
        return app::invalid_param("record");
    }
    auto key = app::text_param(params, "key");
    // An empty key is refused just like a missing one.
    if (!key || key->empty()) {
        return app::invalid_param("key");
    }
    return Address{*record, std::move(*key)};
}

}  // namespace

void add_test_hook_methods(bridge::MethodRegistry& registry, app::CoreContext& context) {
    registry
        .add("dev.storeGet",
             [&context](json params, CancellationScope) -> Task<Result<json>> {
                 const Result<Address> address = address_of(params);
                 if (address.is_error()) {
                     co_return address.error();
                 }
                 json value =
                     co_await context.store.get(address.value().record, address.value().key);
                 co_return json{{"value", std::move(value)}};
             })
        .add("dev.storeSet", [&context](json params, CancellationScope) -> Task<Result<json>> {
            const Result<Address> address = address_of(params);
            if (address.is_error()) {
                co_return address.error();
            }
            // A missing "value" falls back to null, so leaving it out and sending null both remove
            // the key rather than storing null.
            const json value = params.value("value", json(nullptr));
            if (value.is_null()) {
                co_await context.store.remove(address.value().record, address.value().key);
            } else {
                co_await context.store.set(address.value().record, address.value().key, value);
            }
            co_return json::object();
        });
}

}  // namespace corvexa::web
