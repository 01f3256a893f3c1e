// The account methods against the real devserver (in-process): a client core with its store in a
// temporary folder, the account's bridge methods as the app registers them, and the devserver's
// development control for accounts and one-time codes.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "account/account_methods.h"
#include "bridge/method_registry.h"
#include "devserver/testing/local_devserver.h"
#include "net/api_context.h"
#include "net/http_client.h"
#include "net_test_support.h"
#include "store/keys/account.h"
#include "store/store.h"

namespace corvexa::account::testing {

using net::testing::run_on_loop;
using nlohmann::json;
namespace account_keys = store::keys::account;

inline constexpr std::string_view kUserAgent =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/102";

class AgainstDevserver : public ::testing::Test {
  protected:
    AgainstDevserver() {
        add_account_methods(registry_,
                            {.api = api_,
                             .pool = pool_,
                             .user_agent = [] { return std::string(kUserAgent); },
                             .preferred_languages = [this] { return languages_; },
                             .data_dir = {},
                             .keys = {.api = api_,
                                      .pool = pool_,
                                      .user_agent = [] { return std::string(kUserAgent); },
                                      .save_file = nullptr}});
    }
    AgainstDevserver(const AgainstDevserver&) = delete;
    AgainstDevserver& operator=(const AgainstDevserver&) = delete;
    AgainstDevserver(AgainstDevserver&&) = delete;
    AgainstDevserver& operator=(AgainstDevserver&&) = delete;
    ~AgainstDevserver() override { loop_.stop(); }

    // A request to the devserver (its /dev/ control included); the answer's JSON body.
    json dev(net::HttpMethod method, const std::string& path, const json& body = nullptr,
             const std::string& token = {}) {
        return server_.dev(method, path, body, token);
    }

    // An account made by development control; its tokens (a session named "devserver").
    json make_account(const std::string& username, const std::string& email,
                      const std::string& phone = {}) {
        return server_.make_account(username, email, phone);
    }

    // The last code sent to `destination`.
    std::string code_sent_to(const std::string& destination) {
        return server_.code_sent_to(destination);
    }

    // "METHOD path status" of every request served since the last call, /dev/ ones and health
    // checks (a test build checks the server for every client it makes) left out.
    std::vector<std::string> served() { return server_.served(false); }

    json stored(std::string_view key) {
        return store_.run_blocking(
            [&](store::SyncStore& store) { return store.get(store::Record::Account, key); });
    }
    void put(std::string_view key, const json& value) {
        store_.run_blocking(
            [&](store::SyncStore& store) { store.set(store::Record::Account, key, value); });
    }

    // `scope` stands for the call's: cancelled when the UI cancels it or its connection ends.
    Result<json> call_method(const std::string& name, json params = json::object(),
                             CancellationScope scope = {}) {
        const bridge::MethodHandler* handler = registry_.find(name);
        if (handler == nullptr) {
            ADD_FAILURE() << "no method " << name;
            return NoResult{};
        }
        return run_on_loop(loop_, (*handler)(std::move(params), std::move(scope)));
    }
    // Cancels `scope` on the loop, as the bridge does.
    void cancel_on_loop(CancellationScope scope) { run_on_loop(loop_, cancel(std::move(scope))); }
    static Task<> cancel(CancellationScope scope) {
        scope.cancel();
        co_return;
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

    [[nodiscard]] std::vector<json> published(std::string_view type) const {
        const std::scoped_lock lock(mutex_);
        std::vector<json> found;
        for (const auto& update : published_) {
            if (update.value("type", "") == type) {
                found.push_back(update);
            }
        }
        return found;
    }

    corvexa::testing::TempDir dir_;
    EventLoop loop_;  // before the store and the pool: their threads finish while it exists
    store::Store store_{dir_.path()};
    net::testing::FakeSleeper sleeper_;
    net::testing::CapturedLogs logs_;
    ThreadPool pool_{2};
    std::vector<std::string> languages_{"en-GB"};
    mutable std::mutex mutex_;
    std::vector<json> published_;
    net::HttpClient http_{loop_.executor()};
    corvexa::testing::LocalDevserver server_{loop_, http_};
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
    bridge::MethodRegistry registry_;
};

}  // namespace corvexa::account::testing
