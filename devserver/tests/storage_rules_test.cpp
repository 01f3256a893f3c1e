// The storage service's parsing of what clients send: picture sizes from header bytes (hostile
// ones included), byte ranges, multipart bodies, and the extension and type a file is kept with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devserver/byte_range.h"
#include "devserver/image_size.h"
#include "devserver/multipart_parser.h"
#include "devserver/ops/storage_files.h"

namespace corvexa::devserver {
namespace {

std::string bytes_of(std::initializer_list<int> values) {
    std::string out;
    for (const int value : values) {
        out.push_back(static_cast<char>(value));
    }
    return out;
}

// SOI, an APP0 segment of `app_length`, then a baseline frame header of 300 x 200.
std::string jpeg(int app_length = 16) {
    // The length field is big-endian and counts its own two bytes: the default 16 gives 0x00 0x10
    // and then 16 - 2 = 14 zero bytes, so the frame marker starts where the segment ends; std::max
    // keeps that padding at zero for jpeg(1).
    std::string out = bytes_of({0xFF, 0xD8, 0xFF, 0xE0, app_length >> 8, app_length & 0xFF});
    out += std::string(static_cast<std::size_t>(std::max(app_length - 2, 0)), '\0');
    out += bytes_of({0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0xC8, 0x01, 0x2C, 0x03});
    return out;
}

TEST(ImageSize, ReadsPngGifAndJpegHeadersAndNothingElse) {
    // The length 16 must be given because NUL bytes follow the signature, and building from a
    // plain C string would stop at the first of them.
    const std::string png_prefix("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<ImageSize> size;
    };
    // In the fill-bytes case, substr(2) drops the start marker that the prefix already supplies,
    // which leaves extra 0xFF bytes ahead of the first segment marker; jpeg(0xFFF0) cut to 100
    // bytes declares a segment that runs past the input.
    const std::vector<Case> cases = {
        {"png", png_prefix + bytes_of({0, 0, 2, 128, 0, 0, 1, 224}), ImageSize{640, 480}},
        {"gif89a", "GIF89a" + bytes_of({0x20, 0x03, 0x58, 0x02}), ImageSize{800, 600}},
        {"gif87a", "GIF87a" + bytes_of({1, 0, 1, 0}), ImageSize{1, 1}},
        {"jpeg", jpeg(), ImageSize{300, 200}},
        {"jpeg with fill bytes", bytes_of({0xFF, 0xD8, 0xFF, 0xFF}) + jpeg().substr(2),
         ImageSize{300, 200}},
        {"truncated png", png_prefix + bytes_of({0, 0, 2}), std::nullopt},
        {"png of width 0", png_prefix + bytes_of({0, 0, 0, 0, 0, 0, 1, 224}), std::nullopt},
        {"png of a huge side", png_prefix + bytes_of({0x7F, 0, 0, 0, 0, 0, 1, 224}), std::nullopt},
        {"jpeg segment longer than the bytes", jpeg(0xFFF0).substr(0, 100), std::nullopt},
        {"jpeg segment length below 2", jpeg(1), std::nullopt},
        {"jpeg cut inside the frame header", jpeg().substr(0, jpeg().size() - 3), std::nullopt},
        {"jpeg scan before a frame", bytes_of({0xFF, 0xD8, 0xFF, 0xDA, 0, 4, 0, 0}), std::nullopt},
        {"text", "hello, world", std::nullopt},
        {"empty", "", std::nullopt},
    };
    // The label tells which input failed, since every case runs in one test body.
    for (const auto& c : cases) {
        EXPECT_EQ(image_size(c.bytes), c.size) << c.what;
    }
}

// Reversed ends, several ranges, a unit other than bytes, a bound that is not a number and a start
// too large for 64 bits all fall back to WholeFile rather than an error.
TEST(ByteRanges, ResolveAgainstTheFileSize) {
    struct Case {
        const char* header;
        std::uint64_t size;
        RangeAnswer answer;
    };
    // ByteRange ends are inclusive and clipped to size - 1: on 100 bytes, "bytes=-5" gives 95-99
    // and "bytes=-500" gives 0-99, while a start of 100, a zero suffix or any range of an empty
    // file is Unsatisfiable.
    const std::vector<Case> cases = {
        {"", 100, WholeFile{}},
        {"bytes=0-9", 100, ByteRange{0, 9}},
        {"bytes=90-", 100, ByteRange{90, 99}},
        {"bytes=-5", 100, ByteRange{95, 99}},
        {"bytes=-500", 100, ByteRange{0, 99}},
        {"bytes=50-500", 100, ByteRange{50, 99}},
        {"bytes=100-", 100, Unsatisfiable{}},
        {"bytes=-0", 100, Unsatisfiable{}},
        {"bytes=0-0", 0, Unsatisfiable{}},
        {"bytes=9-3", 100, WholeFile{}},
        {"bytes=0-1,4-5", 100, WholeFile{}},
        {"items=0-1", 100, WholeFile{}},
        {"bytes=x-1", 100, WholeFile{}},
        {"bytes=99999999999999999999-", 100, WholeFile{}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolve_range(c.header, c.size), c.answer) << c.header;
    }
}

TEST(Multipart, ReadsNamesFileNamesTypesAndBytes) {
    // The media type matches in any case, other parameters may come first, and a quoted boundary
    // may hold a semicolon; 71 characters is one over the RFC 2046 limit of 70.
    EXPECT_EQ(multipart_boundary("multipart/form-data; boundary=abc"), "abc");
    EXPECT_EQ(multipart_boundary("Multipart/Form-Data; charset=utf-8; boundary=\"a;b\""), "a;b");
    EXPECT_EQ(multipart_boundary("application/json"), std::nullopt);
    EXPECT_EQ(multipart_boundary("multipart/form-data"), std::nullopt);
    EXPECT_EQ(multipart_boundary("multipart/form-data; boundary=" + std::string(71, 'b')),
              std::nullopt);

    // The second header name is lowercase, and its filename holds escaped quotes and a semicolon;
    // the CRLF before each delimiter belongs to the delimiter, so the file keeps its inner CRLF
    // but not the last one.
    const std::string body =
        "--B\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhi\r\n"
        "--B\r\ncontent-disposition: form-data; name=\"uploadfile\"; "
        "filename=\"a \\\"quoted\\\"; name.txt\"\r\nContent-Type: text/plain\r\n\r\n"
        "line 1\r\nline 2\r\n--B--\r\n";
    const auto parts = parse_multipart(body, "B");
    ASSERT_TRUE(parts.has_value());
    ASSERT_EQ(parts->size(), 2U);
    EXPECT_EQ((*parts)[0].name, "note");
    EXPECT_FALSE((*parts)[0].file_name.has_value());
    EXPECT_EQ((*parts)[0].bytes, "hi");
    EXPECT_EQ((*parts)[1].name, "uploadfile");
    EXPECT_EQ((*parts)[1].file_name, "a \"quoted\"; name.txt");
    EXPECT_EQ((*parts)[1].content_type, "text/plain");
    EXPECT_EQ((*parts)[1].bytes, "line 1\r\nline 2");

    // In order: empty body, another boundary, no closing delimiter, no Content-Disposition, an
    // unclosed quote, and a header block that runs 9000 bytes without ending.
    for (const std::string& bad : std::vector<std::string>{
             "",
             "--C\r\n\r\nx\r\n--C--",
             "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nno end",
             "--B\r\nContent-Type: text/plain\r\n\r\nx\r\n--B--",
             "--B\r\nContent-Disposition: form-data; name=\"a\r\n\r\nx\r\n--B--",
             "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n" + std::string(9000, 'x'),
         }) {
        EXPECT_FALSE(parse_multipart(bad, "B").has_value()) << bad.substr(0, 60);
    }
    EXPECT_TRUE(parse_multipart("--B--", "B").has_value());  // no parts at all
}

TEST(StoredNames, ExtensionsAndTypesComeOnlyFromSafeText) {
    struct Case {
        const char* file_name;
        const char* extension;
    };
    // Only the lowercased text after the last dot counts; it becomes bin when that text is empty,
    // follows a slash or backslash, or holds punctuation, bytes above 127 or too many characters.
    for (const auto& c : std::vector<Case>{{"photo.JPG", "jpg"},
                                           {"rec_Dec_14_2026_14_03_22.wav.wav", "wav"},
                                           {"archive.tar.gz", "gz"},
                                           {"noextension", "bin"},
                                           {"trailing.", "bin"},
                                           {"../../etc/passwd", "bin"},
                                           {"dir.d/file", "bin"},
                                           {"c:\\x.y\\evil", "bin"},
                                           {"a.<script>", "bin"},
                                           {"a.verylongextension", "bin"},
                                           {"a.\xc3\xa9t\xc3\xa9", "bin"}}) {
        EXPECT_EQ(stored_extension(c.file_name), c.extension) << c.file_name;
    }
    struct Type {
        const char* part_type;
        const char* extension;
        const char* mime;
    };
    // A known declared type is lowercased and its parameters are dropped; an empty type,
    // octet-stream, or a type carrying CR LF lets the extension decide, and
    // application/octet-stream is the answer when neither type nor extension is known.
    for (const auto& c : std::vector<Type>{{"image/png", "png", "image/png"},
                                           {"Audio/WAV; codecs=1", "wav", "audio/wav"},
                                           {"", "jpg", "image/jpeg"},
                                           {"application/octet-stream", "pdf", "application/pdf"},
                                           {"text/html\r\nX-Evil: 1", "txt", "text/plain"},
                                           {"nonsense", "zzz", "application/octet-stream"}}) {
        EXPECT_EQ(stored_mime(c.part_type, c.extension), c.mime) << c.part_type;
    }
}

// Index 14 is the version digit of a 36-character version-4 UUID; each comparison uses a fresh
// call.
TEST(StoredNames, IdsAreFreshAndOfTheirShape) {
    const auto first = new_uuid();
    EXPECT_EQ(first.size(), 36U);
    EXPECT_EQ(first[14], '4');
    EXPECT_NE(first, new_uuid());
    EXPECT_EQ(new_upload_id().size(), 32U);
    EXPECT_NE(new_upload_id(), new_upload_id());
}

}  // namespace
}  // namespace corvexa::devserver
