// The key operations against the real devserver (in-process): a signed-in account with a store in
// a temporary folder, the key services the app would make, a save dialog that answers a path in
// a downloads folder from another thread, and the bridge's key methods.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/method_registry.h"
#include "devserver/testing/local_devserver.h"
#include "keys/key_methods.h"
#include "keys/key_services.h"
#include "net/api_context.h"
#include "net/http_client.h"
#include "net_test_support.h"
#include "store/keys/account.h"
#include "store/store.h"

namespace corvexa::keys::testing {

using net::testing::run_on_loop;
using nlohmann::json;
namespace account = store::keys::account;

class AgainstDevserver : public ::testing::Test {
  protected:
    AgainstDevserver() {
        std::filesystem::create_directories(downloads_);
        add_key_methods(registry_, services_);
    }
    AgainstDevserver(const AgainstDevserver&) = delete;
    AgainstDevserver& operator=(const AgainstDevserver&) = delete;
    AgainstDevserver(AgainstDevserver&&) = delete;
    AgainstDevserver& operator=(AgainstDevserver&&) = delete;
    ~AgainstDevserver() override {
        loop_.stop();
        for (std::thread& dialog : dialogs_) {
            dialog.join();
        }
    }

    // A /dev/ control request; its answer's JSON body.
    json dev(net::HttpMethod method, const std::string& path, const json& body = nullptr) {
        return server_.dev(method, path, body);
    }

    // Signs in (a fresh account, or fresh tokens for a known one) and stores the tokens.
    void sign_in(const std::string& username) {
        const json tokens = server_.make_account(username);
        put(account::kAccessToken, tokens["access"]);
        put(account::kRefreshToken, tokens["refresh"]);
    }

    void put(std::string_view key, const json& value) {
        store_.run_blocking(
            [&](store::SyncStore& store) { store.set(store::Record::Account, key, value); });
    }
    json stored(std::string_view key) {
        return store_.run_blocking(
            [&](store::SyncStore& store) { return store.get(store::Record::Account, key); });
    }
    void forget(std::string_view key) {
        store_.run_blocking(
            [&](store::SyncStore& store) { store.remove(store::Record::Account, key); });
    }

    // A bridge method's answer, as the UI would get it.
    Result<json> call_method(const std::string& name, json params = json::object()) {
        const bridge::MethodHandler* handler = registry_.find(name);
        if (handler == nullptr) {
            ADD_FAILURE() << "no method " << name;
            return NoResult{};
        }
        return run_on_loop(loop_, (*handler)(std::move(params), CancellationScope{}));
    }
    json method_value(const std::string& name, json params = json::object()) {
        Result<json> result = call_method(name, std::move(params));
        if (!result.has_value()) {
            ADD_FAILURE() << name << " gave "
                          << (result.is_error() ? result.error().message : "no result");
            return nullptr;
        }
        return std::move(result).value();
    }

    // The save dialog answers "cancel" from now on.
    void cancel_save_dialogs() { cancel_dialogs_ = true; }

    [[nodiscard]] std::vector<std::string> suggested_names() const {
        const std::scoped_lock lock(mutex_);
        return suggested_names_;
    }
    [[nodiscard]] std::vector<json> published() const {
        const std::scoped_lock lock(mutex_);
        return published_;
    }

    corvexa::testing::TempDir dir_;
    std::filesystem::path downloads_ = dir_.path() / "downloads";
    EventLoop loop_;  // before the store and the pool: their threads finish while it exists
    store::Store store_{dir_.path()};
    net::testing::FakeSleeper sleeper_;
    net::testing::CapturedLogs logs_;
    ThreadPool pool_{2};
    net::HttpClient http_{loop_.executor()};
    corvexa::testing::LocalDevserver server_{loop_, http_};
    mutable std::mutex mutex_;
    std::vector<std::string> suggested_names_;
    std::vector<json> published_;
    std::vector<std::thread> dialogs_;  // touched on the loop only
    bool cancel_dialogs_ = false;
    net::ApiContext api_{
        .store = store_,
        .http = http_,
        .settings = server_.api_settings(),
        .sleep = sleeper_.sleeper(),
        .publish_update =
            [this](const json& update) {
                const std::scoped_lock lock(mutex_);
                published_.push_back(update);
            },
    };
    KeyServices services_{
        .api = api_,
        .pool = pool_,
        .user_agent = [] { return std::string("Mozilla/5.0 (X11; Linux x86_64) Chrome/102"); },
        .save_file =
            [this](std::string name, SaveFileAnswer answer) {
                {
                    const std::scoped_lock lock(mutex_);
                    suggested_names_.push_back(name);
                }
                std::optional<std::filesystem::path> chosen;
                if (!cancel_dialogs_) {
                    chosen = downloads_ / name;
                }
                // Answered from another thread, as a desktop dialog does.
                dialogs_.emplace_back([answer = std::move(answer), chosen] { answer(chosen); });
            },
    };
    bridge::MethodRegistry registry_;
};

}  // namespace corvexa::keys::testing
