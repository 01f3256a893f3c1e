// multipart/form-data bodies (RFC 7578) for the file-storage kinds: text fields and file parts.
#pragma once

#include <string>
#include <string_view>

namespace corvexa::net {

struct MultipartFile {
    std::string field;         // form field name, e.g. "file"
    std::string file_name;     // sent as filename="..."
    std::string content_type;  // "application/octet-stream" when empty
    std::string bytes;
};

class MultipartForm {
  public:
    // A fresh random boundary.
    MultipartForm();
    // A fixed boundary, for tests; it must not occur in any part.
    explicit MultipartForm(std::string boundary);

    void add_field(std::string_view name, std::string_view value);
    void add_file(const MultipartFile& file);

    // "multipart/form-data; boundary=...".
    [[nodiscard]] std::string content_type() const;
    // The body: every part, then the closing delimiter. The form is empty afterwards.
    [[nodiscard]] std::string take_body();

  private:
    void open_part(std::string_view name, const std::string* file_name);

    std::string boundary_;
    std::string body_;
};

}  // namespace corvexa::net
