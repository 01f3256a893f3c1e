// Plain TCP or TLS over TCP behind one type, so Beast's HTTP and WebSocket templates are compiled
// once for both kinds of connection. Included only by translation units that use Beast: the net
// library's, its test servers' and the devserver's transport.
#pragma once

#include "base/asio.h"

#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <optional>
#include <utility>

namespace corvexa::net {

class PlainOrTlsStream {
  public:
    using executor_type = boost::beast::tcp_stream::executor_type;

    // TLS when `tls_context` is given, plain TCP otherwise.
    PlainOrTlsStream(const executor_type& executor, boost::asio::ssl::context* tls_context) {
        if (tls_context != nullptr) {
            tls_.emplace(executor, *tls_context);
        } else {
            plain_.emplace(executor);
        }
    }

    // An accepted connection: TLS (handshake still to do) when `tls_context` is given.
    PlainOrTlsStream(boost::asio::ip::tcp::socket&& socket,
                     boost::asio::ssl::context* tls_context) {
        if (tls_context != nullptr) {
            tls_.emplace(std::move(socket), *tls_context);
        } else {
            plain_.emplace(std::move(socket));
        }
    }

    executor_type get_executor() noexcept { return lowest().get_executor(); }
    [[nodiscard]] bool is_tls() const { return tls_.has_value(); }
    boost::beast::tcp_stream& lowest() {
        return tls_ ? boost::beast::get_lowest_layer(*tls_) : *plain_;
    }
    boost::beast::tcp_stream& plain() { return *plain_; }
    boost::beast::ssl_stream<boost::beast::tcp_stream>& tls() { return *tls_; }

    template <class MutableBuffers, class Handler>
    void async_read_some(const MutableBuffers& buffers, Handler&& handler) {
        if (tls_) {
            tls_->async_read_some(buffers, std::forward<Handler>(handler));
        } else {
            plain_->async_read_some(buffers, std::forward<Handler>(handler));
        }
    }

    template <class ConstBuffers, class Handler>
    void async_write_some(const ConstBuffers& buffers, Handler&& handler) {
        if (tls_) {
            tls_->async_write_some(buffers, std::forward<Handler>(handler));
        } else {
            plain_->async_write_some(buffers, std::forward<Handler>(handler));
        }
    }

  private:
    std::optional<boost::beast::tcp_stream> plain_;
    std::optional<boost::beast::ssl_stream<boost::beast::tcp_stream>> tls_;
};

// What Beast's WebSocket stream needs of its next layer to end a connection (found by ADL).
inline void beast_close_socket(PlainOrTlsStream& stream) {
    stream.lowest().close();
}

inline void teardown(boost::beast::role_type role, PlainOrTlsStream& stream,
                     boost::system::error_code& error) {
    if (stream.is_tls()) {
        teardown(role, stream.tls(), error);
    } else {
        teardown(role, stream.plain(), error);
    }
}

template <class TeardownHandler>
void async_teardown(boost::beast::role_type role, PlainOrTlsStream& stream,
                    TeardownHandler&& handler) {
    if (stream.is_tls()) {
        async_teardown(role, stream.tls(), std::forward<TeardownHandler>(handler));
    } else {
        async_teardown(role, stream.plain(), std::forward<TeardownHandler>(handler));
    }
}

}  // namespace corvexa::net
