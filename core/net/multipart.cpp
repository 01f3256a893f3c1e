/*
 * Builds a multipart/form-data body in memory. Each field or file becomes a part that opens with
 * the boundary line and a Content-Disposition header, and take_body appends the closing boundary
 * and hands the text over, leaving the form empty. content_type gives the header value naming the
 * same boundary, so both must come from one form.
 */
#include "net/multipart.h"

#include <utility>

#include "crypto/hex.h"
#include "crypto/random.h"

namespace corvexa::net {
namespace {

// Names inside a quoted header parameter: quotes and line breaks are percent-encoded, as
// browsers do, so a file name cannot end the header or start another one.
std::string quoted(std::string_view text) {
    // For example a"b becomes "a%22b", surrounding quotes included.
    std::string result = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                result.append("%22");
                break;
            case '\r':
                result.append("%0D");
                break;
            case '\n':
                result.append("%0A");
                break;
            default:
                result.push_back(c);
        }
    }
    return result.append("\"");
}

// A header value on one line: line breaks are dropped.
std::string single_line(std::string_view text) {
    std::string result;
    for (const char c : text) {
        if (c != '\r' && c != '\n') {
            result.push_back(c);
        }
    }
    return result;
}

}  // namespace

// A fixed prefix plus the hex of 16 random bytes; part contents are not searched for the boundary,
// so its randomness is what keeps it from appearing in them.
MultipartForm::MultipartForm()
    : MultipartForm("----CorvexaFormBoundary" + crypto::to_hex(crypto::random_bytes(16))) {}

MultipartForm::MultipartForm(std::string boundary) : boundary_(std::move(boundary)) {}

void MultipartForm::open_part(std::string_view name, const std::string* file_name) {
    body_.append("--").append(boundary_).append("\r\n");
    body_.append("Content-Disposition: form-data; name=").append(quoted(name));
    if (file_name != nullptr) {
        body_.append("; filename=").append(quoted(*file_name));
    }
    body_.append("\r\n");
}

void MultipartForm::add_field(std::string_view name, std::string_view value) {
    open_part(name, nullptr);
    // The first CRLF is the blank line ending the part's headers; the last ends the value before
    // the next boundary line.
    body_.append("\r\n").append(value).append("\r\n");
}

void MultipartForm::add_file(const MultipartFile& file) {
    open_part(file.field, &file.file_name);
    // An empty content type is sent as application/octet-stream.
    body_.append("Content-Type: ")
        .append(file.content_type.empty() ? "application/octet-stream"
                                          : single_line(file.content_type))
        .append("\r\n\r\n")
        .append(file.bytes)
        .append("\r\n");
}

std::string MultipartForm::content_type() const {
    return "multipart/form-data; boundary=" + boundary_;
}

std::string MultipartForm::take_body() {
    // The closing delimiter is the boundary with a trailing "--"; std::exchange leaves body_ empty
    // for a new form.
    body_.append("--").append(boundary_).append("--\r\n");
    return std::exchange(body_, {});
}

}  // namespace corvexa::net
