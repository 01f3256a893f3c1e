// Turns a request into its answer: fault injection, routing, 404/405, the route's access rule,
// the JSON body, the handler, error bodies, the request log and the one-line log on stderr.
// The transport calls admit() first, waits the ticket's delay, then answer() (or upgrade() for a
// WebSocket upgrade).
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "devserver/channels.h"
#include "devserver/faults.h"
#include "devserver/http.h"
#include "devserver/router.h"

namespace corvexa::devserver {

struct State;

struct Ticket {
    std::chrono::steady_clock::time_point start;
    std::optional<Fault> fault;

    [[nodiscard]] std::chrono::milliseconds delay() const {
        return fault ? fault->delay : std::chrono::milliseconds(0);
    }
};

struct Upgrade {
    std::optional<HttpResponse> refusal;  // answer this instead of upgrading
    std::string channel;                  // the {name} of /ws/{name}/
};

// Routing, 404/405, the route's access rule, the JSON body, the handler and its errors.
[[nodiscard]] HttpResponse serve_request(const Router& router, State& state,
                                         const HttpRequest& request);

class Dispatcher {
  public:
    // Builds the route table of every service, plus /dev/ routes and the test channels when
    // dev_control is set.
    Dispatcher(State& state, bool dev_control);

    // Starts the clock and uses up the fault that matches the request, if any.
    [[nodiscard]] Ticket admit(const HttpRequest& request);
    [[nodiscard]] HttpResponse answer(const HttpRequest& request, const Ticket& ticket);
    [[nodiscard]] Upgrade upgrade(const HttpRequest& request, const Ticket& ticket);

    // A session for an accepted upgrade; nothing for an unknown channel.
    [[nodiscard]] std::unique_ptr<ChannelSession> open_channel(
        const std::string& channel, std::shared_ptr<ChannelConnection> connection);

  private:
    void record(const HttpRequest& request, int status, const Ticket& ticket);

    State& state_;
    Router router_;
};

}  // namespace corvexa::devserver
