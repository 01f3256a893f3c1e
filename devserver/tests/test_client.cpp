/*
 * Helpers that let tests talk to the devserver over loopback, one blocking call at a time.
 * http_call opens a fresh connection, builds a request with make_request, writes it, and has
 * read_reply parse the answer and shut the socket. http_call_asking_first does the same, but
 * writes the header alone and waits for the interim answer before sending the body. TestWebSocket
 * keeps one upgraded connection, with its own io_context, alive until destruction.
 */
#include "test_client.h"

// clang-format off
#include <utility>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
// clang-format on

namespace corvexa::devserver::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Only IPv4 loopback is dialled, so the server under test must listen on 127.0.0.1.
tcp::endpoint server_endpoint(std::uint16_t port) {
    return {asio::ip::address_v4::loopback(), port};
}

}  // namespace

nlohmann::json Reply::json() const {
    // With exceptions disabled, a body that is not JSON yields a discarded value instead of
    // throwing.
    return nlohmann::json::parse(body, nullptr, false);
}

namespace {

http::request<http::string_body> make_request(const HttpCall& call) {
    http::request<http::string_body> request;
    request.method_string(beast::string_view(call.method.data(), call.method.size()));
    request.target(beast::string_view(call.target.data(), call.target.size()));
    request.version(11);
    request.set(http::field::host, beast::string_view(call.host.data(), call.host.size()));
    if (!call.token.empty()) {
        request.set(http::field::authorization, "Bearer " + std::string(call.token));
    }
    if (!call.range.empty()) {
        request.set(http::field::range, beast::string_view(call.range.data(), call.range.size()));
    }
    if (!call.body.empty()) {
        const auto type =
            call.content_type.empty() ? std::string_view("application/json") : call.content_type;
        request.set(http::field::content_type, beast::string_view(type.data(), type.size()));
        request.body() = std::string(call.body);
    }
    // Fills in Content-Length (or chunking) from the body that was set above.
    request.prepare_payload();
    return request;
}

Reply read_reply(beast::tcp_stream& stream, beast::flat_buffer& buffer, const HttpCall& call) {
    http::response_parser<http::string_body> parser;
    // 256 MiB, well above Beast's default limit, so replies with large file bodies still parse.
    parser.body_limit(256ULL * 1024 * 1024);
    // Without skip, the parser would wait for as many body bytes as the Content-Length of a HEAD
    // reply announces.
    parser.skip(call.method == "HEAD");  // announces a length, carries no body
    http::read(stream, buffer, parser);
    const auto& response = parser.get();
    beast::error_code ignored;
    // One request per connection: the socket is shut after the reply, and a failed shutdown is
    // ignored.
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    return Reply{.status = static_cast<int>(response.result_int()),
                 .body = response.body(),
                 .allow = std::string(response[http::field::allow]),
                 .content_type = std::string(response[http::field::content_type]),
                 .content_range = std::string(response[http::field::content_range]),
                 .content_length = std::string(response[http::field::content_length])};
}

}  // namespace

Reply http_call(std::uint16_t port, const HttpCall& call) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(server_endpoint(port));
    http::write(stream, make_request(call));
    beast::flat_buffer buffer;
    return read_reply(stream, buffer, call);
}

// The same serializer goes on to write the body after its header, and the same buffer carries any
// bytes read past the interim header into read_reply. An answer other than 100 is returned as
// nullopt, and its body is left unread.
std::optional<Reply> http_call_asking_first(std::uint16_t port, const HttpCall& call) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(server_endpoint(port));
    auto request = make_request(call);
    request.set(http::field::expect, "100-continue");
    http::request_serializer<http::string_body> serializer(request);
    http::write_header(stream, serializer);

    beast::flat_buffer buffer;
    http::response_parser<http::empty_body> interim;
    http::read_header(stream, buffer, interim);
    if (interim.get().result() != http::status::continue_) {
        return std::nullopt;
    }
    http::write(stream, serializer);
    return read_reply(stream, buffer, call);
}

// io must be declared before socket, which is built from it, so it outlives the socket on
// destruction.
struct TestWebSocket::Impl {
    asio::io_context io;
    websocket::stream<beast::tcp_stream> socket{io};
};

TestWebSocket::TestWebSocket(std::uint16_t port, std::string_view target)
    : impl_(std::make_unique<Impl>()) {
    beast::get_lowest_layer(impl_->socket).connect(server_endpoint(port));
    // The upgrade's Host is fixed to 127.0.0.1.
    impl_->socket.handshake("127.0.0.1", beast::string_view(target.data(), target.size()));
}

TestWebSocket::~TestWebSocket() {
    // Close errors are swallowed so the destructor never throws.
    if (impl_->socket.is_open()) {
        beast::error_code ignored;
        impl_->socket.close(websocket::close_code::normal, ignored);
    }
}

void TestWebSocket::send(std::string_view text) {
    // Every write is flagged as a text frame.
    impl_->socket.text(true);
    impl_->socket.write(asio::buffer(text.data(), text.size()));
}

std::optional<std::string> TestWebSocket::receive() {
    beast::flat_buffer buffer;
    beast::error_code error;
    // Any read error, including the server's close frame, ends in nullopt. A binary frame is still
    // returned as a string.
    impl_->socket.read(buffer, error);
    if (error) {
        return std::nullopt;
    }
    return beast::buffers_to_string(buffer.data());
}

int TestWebSocket::close_code() const {
    return impl_->socket.reason().code;
}

}  // namespace corvexa::devserver::testing
