// The rules of attachments that need no I/O: the kind of a MIME type, the attachments' unique ids,
// chunk counts, the names a file is sent and recorded under, the display size a link names, and
// which upload path a file takes.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace corvexa::attachments {

// Files are kept and sent in slices of this size (the last one shorter).
inline constexpr std::int64_t kChunkBytes = 2 * 1024 * 1024;
// The largest file the composer keeps.
inline constexpr std::int64_t kMaxFileBytes = std::int64_t{1} << 30;

// "image" (image/jpeg, png, gif, bmp, svg+xml), else "video" or "audio" when the type contains
// the word, else "file" (image/webp is a file). Case does not matter.
[[nodiscard]] std::string kind_of_mime(std::string_view mime_type);

// The kind a media item's "type" names; anything else draws as a file.
[[nodiscard]] std::string known_kind(std::string_view type);

// The size over kChunkBytes rounded up: 0 for an empty file (or a negative size).
[[nodiscard]] std::int64_t chunk_count(std::int64_t size);

// Lower-case base 36 of a non-negative number.
[[nodiscard]] std::string base36(std::int64_t value);

// Attachment ids: the time in milliseconds in base 36, strictly increasing within a run (a call
// in the same millisecond as, or earlier than, the previous one takes the previous value + 1).
class UniqueIds {
  public:
    [[nodiscard]] std::string next(std::int64_t now_milliseconds);

  private:
    std::int64_t last_ = -1;
};

// Whether a text can be an attachment id: 1 to 16 characters of [0-9a-z]. Ids name chunk files,
// so an id read from the store that is not one is never used.
[[nodiscard]] bool is_attachment_id(std::string_view id);

// The MIME subtype: "wav" of "audio/wav; codecs=1"; empty without a "/".
[[nodiscard]] std::string mime_subtype(std::string_view mime_type);

// The name of a single-file upload: the file's name, ".", its MIME subtype (x.wav of audio/wav
// goes up as x.wav.wav); the name alone when the type has no subtype.
[[nodiscard]] std::string upload_file_name(std::string_view name, std::string_view mime_type);

// A name safe to send as a multipart file name: the last "/" or "\" segment, control characters
// and quotes dropped, at most 200 bytes; "file" when nothing is left.
[[nodiscard]] std::string sendable_file_name(std::string_view name);

// The recorded voice file's name at a local time: rec_Dec_14_2026_14_03_22.wav.
[[nodiscard]] std::string voice_file_name(const std::tm& local_time);

struct DisplaySize {
    std::int64_t width = 0;
    std::int64_t height = 0;
    friend bool operator==(const DisplaySize&, const DisplaySize&) = default;
};

// The link split at ".": with more than four parts, the fourth is the height and the fifth the
// width; a width above 393 is shown 353 wide (the height scaled, rounded). No size when those
// parts are not positive whole numbers.
[[nodiscard]] std::optional<DisplaySize> display_size(std::string_view link);

// The last "/" segment of a link, without its query or fragment.
[[nodiscard]] std::string last_segment(std::string_view link);

// The eighth "/"-separated segment of a link (the stored name PUT /v1/file/update replaces);
// empty when the link has fewer.
[[nodiscard]] std::string update_file_name(std::string_view link);

// Video that is not video/mp4 goes to the convert variant of the upload calls.
[[nodiscard]] bool needs_convert(std::string_view mime_type);

}  // namespace corvexa::attachments
