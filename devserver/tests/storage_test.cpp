// The storage service: uploads whole and in chunks (resumed, out of order, another's upload id),
// the convert variant, replacing a stored file, the bearer token, per-chunk faults, the stored
// names and their checks, and the public file host (GET, HEAD and ranges) over real sockets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "devserver/dispatcher.h"
#include "devserver/file_digest.h"
#include "devserver/file_store.h"
#include "devserver/schema.h"
#include "devserver/state.h"
#include "running_server.h"

namespace corvexa::devserver {
namespace {

// The chunk routes end in a slash because chunk_target appends the query straight after them.
const std::string kUpload = "/api-sfs/v1/app-media/upload";
const std::string kChunks = "/api-sfs/v1/app-media/upload-chunks/";
const std::string kConvert = "/api-sfs/v1/app-media/convert/upload";
const std::string kConvertChunks = "/api-sfs/v1/app-media/convert/upload-chunks/";
const std::string kUpdate = "/api-sfs/v1/file/update";
// form_with_file and kFormType both use this value, so every body is split at the boundary that
// its Content-Type names.
constexpr std::string_view kBoundary = "storage-test-boundary";

// A multipart body with the file in the "uploadfile" field.
std::string form_with_file(std::string_view file_name, std::string_view bytes,
                           std::string_view type = "application/octet-stream") {
    // The file name goes between the quotes unescaped, and the body ends with the closing
    // delimiter, so it parses as exactly one file part.
    std::string body = "--" + std::string(kBoundary) + "\r\n";
    body += "Content-Disposition: form-data; name=\"uploadfile\"; filename=\"" +
            std::string(file_name) + "\"\r\n";
    body += "Content-Type: " + std::string(type) + "\r\n\r\n";
    body += bytes;
    body += "\r\n--" + std::string(kBoundary) + "--\r\n";
    return body;
}

const std::string kFormType = "multipart/form-data; boundary=" + std::string(kBoundary);

// Query values are not percent-encoded, and the id is added only when given, so a first chunk goes
// without one; e.g. (kChunks, 1, 3, "abc") ends in
// "?filename=notes.txt&chunk_num=1&total_chunks=3&id=abc".
std::string chunk_target(const std::string& base, int chunk, int total, const std::string& id = {},
                         const std::string& file_name = "notes.txt") {
    auto target = base + "?filename=" + file_name + "&chunk_num=" + std::to_string(chunk) +
                  "&total_chunks=" + std::to_string(total);
    return id.empty() ? target : target + "&id=" + id;
}

// The path and query of a link ("http://host:port/sfs/..." -> "/sfs/...").
std::string path_of(const std::string& link) {
    const auto scheme_end = link.find("://");
    return link.substr(link.find('/', scheme_end + 3));
}

State fresh_state() {
    // Each fixture gets its own in-memory database with the schema created, so no test sees
    // another test's accounts, uploads or files.
    State state{.db = Database::open_in_memory()};
    create_schema(state.db);
    return state;
}

// Requests through the dispatcher (faults included), without sockets.
class Storage : public ::testing::Test {
  protected:
    struct Answer {
        int status = 0;
        Json body;
        HttpResponse response;
    };

    Answer send(Method method, const std::string& target, std::string body = {},
                const std::string& token = {}, const std::string& content_type = kFormType,
                const std::string& range = {}) {
        // The target is split at its first question mark, the token gets the Bearer prefix, and a
        // content type goes only with a non-empty body.
        const auto question = target.find('?');
        const HttpRequest request{
            .method = method,
            .method_text = std::string(method_name(method)),
            .path = target.substr(0, question),
            .query = question == std::string::npos ? std::string() : target.substr(question + 1),
            .authorization = token.empty() ? "" : "Bearer " + token,
            .content_type = body.empty() ? "" : content_type,
            .range = range,
            .body = std::move(body),
            .from_loopback = true};
        // answer takes the ticket that admit returned for this same request, so admit must run
        // first.
        const auto ticket = dispatcher_.admit(request);
        auto response = dispatcher_.answer(request, ticket);
        return {response.status, Json::parse(response.body, nullptr, false), response};
    }

    Answer dev(Method method, const std::string& path, const Json& body = nullptr) {
        // Dev routes go without a token, and a null body sends no body and therefore no content
        // type.
        return send(method, path, body.is_null() ? "" : body.dump(), {}, "application/json");
    }

    std::string sign_in(const std::string& username) {
        // Creates the account through the dev route and returns its access token; ann_ is made
        // this way for every Storage test.
        return dev(Method::post, "/dev/accounts", {{"username", username}}).body["access"];
    }

    Answer upload_chunk(const std::string& token, int chunk, int total, std::string_view bytes,
                        const std::string& id = {}, const std::string& base = kChunks,
                        const std::string& file_name = "notes.txt") {
        // The file name in the form matches the filename in the query.
        return send(Method::post, chunk_target(base, chunk, total, id, file_name),
                    form_with_file(file_name, bytes), token);
    }

    // Sends every chunk in order; the link of the last answer.
    std::string upload_in_chunks(const std::string& token, const std::vector<std::string>& chunks,
                                 const std::string& file_name = "notes.txt") {
        std::string id;
        Json last;
        for (std::size_t k = 0; k < chunks.size(); ++k) {
            const auto answer =
                upload_chunk(token, static_cast<int>(k), static_cast<int>(chunks.size()), chunks[k],
                             id, kChunks, file_name);
            EXPECT_EQ(answer.status, 200) << answer.body;
            // Each answer's id goes to the next chunk; if the id is missing, value gives an empty
            // string, and the next chunk then goes without an id.
            id = answer.body.value("id", "");
            last = answer.body;
        }
        return last.value("link", "");
    }

    // What the public file host serves for the link: status, type and the bytes.
    struct Served {
        int status = 0;
        std::string content_type;
        std::string bytes;
    };
    Served fetch(const std::string& link, const std::string& range = {}) {
        const auto answer = send(Method::get, path_of(link), {}, {}, {}, range);
        // The response points at a window of a file (path, offset, length) instead of carrying the
        // bytes, so that window is read from disk here; with no file, as on a 404, the bytes stay
        // empty.
        Served served{answer.status, answer.response.content_type, {}};
        if (const auto& file = answer.response.file) {
            std::ifstream input(file->path, std::ios::binary);
            input.seekg(static_cast<std::streamoff>(file->offset));
            served.bytes.resize(file->length);
            input.read(served.bytes.data(), static_cast<std::streamsize>(file->length));
        }
        return served;
    }

    Json stored_files() { return dev(Method::get, "/dev/storage/files").body; }

    // Members initialize in declaration order: the dispatcher needs state_, and ann_ signs in
    // through the dispatcher, so this order must be kept.
    State state_ = fresh_state();
    Dispatcher dispatcher_{state_, true};
    std::string ann_ = sign_in("ann");
};

TEST_F(Storage, ChunkedUploadAnswersTheIdThenTheLinkAndKeepsTheBytesInOrder) {
    ::testing::internal::CaptureStderr();
    // Stderr is captured from the line above until GetCapturedStderr, so the log holds what all
    // three chunks wrote.
    const auto first = upload_chunk(ann_, 0, 3, "alpha-");
    ASSERT_EQ(first.status, 200) << first.body;
    const auto id = first.body.value("id", "");
    EXPECT_EQ(id.size(), 32U);
    // Only the final chunk's answer carries a link; earlier answers give just the upload id.
    EXPECT_FALSE(first.body.contains("link"));
    const auto second = upload_chunk(ann_, 1, 3, "beta-", id);
    EXPECT_EQ(second.status, 200) << second.body;
    EXPECT_FALSE(second.body.contains("link"));
    const auto last = upload_chunk(ann_, 2, 3, "gamma", id);
    const auto log = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(last.status, 200) << last.body;

    const auto link = last.body.value("link", "");
    // The link holds the media host, a numeric folder, a dated folder, the upload id, and a
    // version-4 UUID with the extension taken from notes.txt.
    const std::regex shape(
        R"(http://media\.test-api\.localhost:8787/sfs/\d+/\d{4}-\d\d-\d\d/)" + id +
        R"(/[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\.txt)");
    EXPECT_TRUE(std::regex_match(link, shape)) << link;
    const auto served = fetch(link);
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.bytes, "alpha-beta-gamma");
    EXPECT_EQ(served.content_type, "text/plain");

    // The log names every chunk and the finished file's checksum; the control lists it.
    for (const auto* line : {" chunk 0/3", " chunk 1/3", " chunk 2/3"}) {
        EXPECT_NE(log.find("upload " + id + line), std::string::npos) << log;
    }
    const auto sha = sha256_of("alpha-beta-gamma");
    EXPECT_NE(log.find("sha256 " + sha), std::string::npos) << log;
    const auto files = stored_files();
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(files[0]["link"], link);
    EXPECT_EQ(files[0]["name"], "notes.txt");
    // 16 is alpha- (6), beta- (5) and gamma (5) together.
    EXPECT_EQ(files[0]["size"], 16);
    EXPECT_EQ(files[0]["sha256"], sha);
}

TEST_F(Storage, AResentChunkReplacesItselfAndIsNeverAppendedTwice) {
    const auto id = upload_chunk(ann_, 0, 3, "one-").body.value("id", "");
    // Chunk 0 again (a client that saved position 0 and restarted), then chunk 1 twice.
    EXPECT_EQ(upload_chunk(ann_, 0, 3, "one-", id).status, 200);
    EXPECT_EQ(upload_chunk(ann_, 1, 3, "two-", id).status, 200);
    EXPECT_EQ(upload_chunk(ann_, 1, 3, "two-", id).status, 200);
    // After chunks 0 and 1 were each sent twice, a size of 8 is "one-" plus "two-" once, so a
    // repeated chunk overwrites its slot instead of growing the file.
    const auto uploads = dev(Method::get, "/dev/storage/uploads").body;
    ASSERT_EQ(uploads.size(), 1U);
    EXPECT_EQ(uploads[0]["last_chunk"], 1);
    EXPECT_EQ(uploads[0]["size"], 8);

    const auto link = upload_chunk(ann_, 2, 3, "three", id).body.value("link", "");
    EXPECT_EQ(fetch(link).bytes, "one-two-three");

    // A finished upload answers its link again for the last chunk, and ignores earlier ones.
    const auto again = upload_chunk(ann_, 2, 3, "three", id);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body.value("link", ""), link);
    // The earlier chunk is still answered with 200, and the fetch below shows it changed nothing.
    EXPECT_EQ(upload_chunk(ann_, 1, 3, "two-", id).status, 200);
    EXPECT_EQ(fetch(link).bytes, "one-two-three");
    EXPECT_EQ(stored_files().size(), 1U);
}

TEST_F(Storage, AClientThatStoppedBeforeSavingItsPositionGoesBackOneChunk) {
    // Chunks 0 to 2 were accepted, but the client saved position 1 only: it sends 1 again.
    // Going back further than that is refused (see the next test).
    const auto id = upload_chunk(ann_, 0, 4, "aaaa").body.value("id", "");
    ASSERT_EQ(upload_chunk(ann_, 1, 4, "bbbb", id).status, 200);
    ASSERT_EQ(upload_chunk(ann_, 2, 4, "cccc", id).status, 200);
    // Chunk 1 is one behind the last accepted chunk 2, which is allowed; the 14 bytes of the
    // result show that resent chunks are not appended twice.
    EXPECT_EQ(upload_chunk(ann_, 1, 4, "bbbb", id).status, 200);
    EXPECT_EQ(upload_chunk(ann_, 2, 4, "cccc", id).status, 200);
    const auto link = upload_chunk(ann_, 3, 4, "dd", id).body.value("link", "");
    EXPECT_EQ(fetch(link).bytes, "aaaabbbbccccdd");
}

TEST_F(Storage, ChunksOutOfOrderOrOfAnUnknownOrAnothersUploadAreRefused) {
    const auto id = upload_chunk(ann_, 0, 5, "a").body.value("id", "");
    ASSERT_EQ(upload_chunk(ann_, 1, 5, "b", id).status, 200);
    ASSERT_EQ(upload_chunk(ann_, 2, 5, "c", id).status, 200);
    const auto bob = sign_in("bob");
    struct Case {
        const char* what;
        std::string token;
        std::string target;
        std::string field;
    };
    // Chunks 0 to 2 are accepted, so 3 comes next: 4 skips ahead, 0 is two behind, 5 is outside 0
    // to 4, and a total of 6 contradicts the 5 the upload began with.
    const std::vector<Case> cases = {
        {"a chunk skipped", ann_, chunk_target(kChunks, 4, 5, id), "chunk_num"},
        {"two chunks back", ann_, chunk_target(kChunks, 0, 5, id), "chunk_num"},
        {"a later chunk without id", ann_, chunk_target(kChunks, 1, 5), "id"},
        {"an unknown id", ann_, chunk_target(kChunks, 3, 5, std::string(32, 'f')), "id"},
        {"another user's upload", bob, chunk_target(kChunks, 3, 5, id), "id"},
        {"another chunk count", ann_, chunk_target(kChunks, 3, 6, id), "total_chunks"},
        {"a chunk past the count", ann_, chunk_target(kChunks, 5, 5, id), "chunk_num"},
        {"no file name", ann_, kChunks + "?chunk_num=0&total_chunks=1", "filename"},
        {"no chunk count", ann_, kChunks + "?filename=a&chunk_num=0", "total_chunks"},
        {"a negative chunk", ann_, chunk_target(kChunks, -1, 5), "chunk_num"},
    };
    for (const auto& c : cases) {
        const auto answer = send(Method::post, c.target, form_with_file("x.txt", "z"), c.token);
        EXPECT_EQ(answer.status, 400) << c.what << ": " << answer.body;
        // Each refusal names the offending query field in its body.
        EXPECT_TRUE(answer.body.contains(c.field)) << c.what << ": " << answer.body;
    }
    // Nothing of that reached the upload: chunk 3 still comes next.
    EXPECT_EQ(upload_chunk(ann_, 3, 5, "d", id).status, 200);
    EXPECT_EQ(fetch(upload_chunk(ann_, 4, 5, "e", id).body.value("link", "")).bytes, "abcde");
}

TEST_F(Storage, TwoFilesOfTheSameNameAreKeptApart) {
    const auto first = upload_in_chunks(ann_, {"first ", "copy"}, "same.bin");
    const auto second = upload_in_chunks(ann_, {"second ", "copy"}, "same.bin");
    // Each upload gets its own UUID-named link, so files with equal names never overwrite each
    // other.
    EXPECT_NE(first, second);
    EXPECT_EQ(fetch(first).bytes, "first copy");
    EXPECT_EQ(fetch(second).bytes, "second copy");
    // The list is checked in upload order, the first copy before the second.
    const auto files = stored_files();
    ASSERT_EQ(files.size(), 2U);
    EXPECT_EQ(files[0]["sha256"], sha256_of("first copy"));
    EXPECT_EQ(files[1]["sha256"], sha256_of("second copy"));
}

TEST_F(Storage, SingleUploadsKeepTheTypeAndConvertedOnesAreMp4) {
    const auto voice =
        send(Method::post, kUpload,
             form_with_file("rec_Dec_14_2026_14_03_22.wav.wav", "RIFF....WAVE", "audio/wav"), ann_);
    ASSERT_EQ(voice.status, 200) << voice.body;
    const auto voice_link = voice.body.value("link", "");
    // The extension comes from the last dot of the file name, and the type served is the declared
    // audio/wav.
    EXPECT_TRUE(voice_link.ends_with(".wav")) << voice_link;
    EXPECT_EQ(fetch(voice_link).content_type, "audio/wav");
    EXPECT_EQ(fetch(voice_link).bytes, "RIFF....WAVE");

    const auto converted =
        send(Method::post, kConvert, form_with_file("clip.webm", "webm bytes", "video/webm"), ann_);
    ASSERT_EQ(converted.status, 200) << converted.body;
    const auto converted_link = converted.body.value("link", "");
    // The convert routes store the file as .mp4 and serve it as video/mp4 but keep the bytes as
    // sent, as the chunked fetch of "webm" shows.
    EXPECT_TRUE(converted_link.ends_with(".mp4")) << converted_link;
    EXPECT_EQ(fetch(converted_link).content_type, "video/mp4");

    const auto id =
        upload_chunk(ann_, 0, 2, "web", {}, kConvertChunks, "clip.webm").body.value("id", "");
    const auto last = upload_chunk(ann_, 1, 2, "m", id, kConvertChunks, "clip.webm");
    ASSERT_EQ(last.status, 200) << last.body;
    const auto chunked_link = last.body.value("link", "");
    EXPECT_TRUE(chunked_link.ends_with(".mp4")) << chunked_link;
    EXPECT_EQ(fetch(chunked_link).bytes, "webm");
}

// A PNG's first 24 bytes: signature and IHDR with the width and height.
std::string png_header(std::uint32_t width, std::uint32_t height) {
    // The length 16 must be given because NUL bytes follow the signature.
    std::string bytes("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
    // Each side is written as 32 bits, most significant byte first: shifts of 24, 16, 8 and 0 turn
    // 640 into 00 00 02 80.
    for (const auto value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<char>((value >> static_cast<unsigned>(shift)) & 0xFFU));
        }
    }
    return bytes + std::string("\x08\x06\x00\x00\x00", 5);
}

TEST_F(Storage, PicturesCarryTheirSizeInTheStoredName) {
    const auto picture = send(Method::post, kUpload,
                              form_with_file("cover.PNG", png_header(640, 480), "image/png"), ann_);
    const auto link = picture.body.value("link", "");
    // Split at ".": the fourth part is the height, the fifth the width.
    std::vector<std::string> parts;
    for (std::size_t at = 0, dot = 0; dot != std::string::npos; at = dot + 1) {
        dot = link.find('.', at);
        parts.push_back(link.substr(at, dot == std::string::npos ? dot : dot - at));
    }
    ASSERT_EQ(parts.size(), 6U) << link;
    EXPECT_EQ(parts[3], "480");
    EXPECT_EQ(parts[4], "640");
    EXPECT_EQ(parts[5], "png");

    // A file that only claims to be a picture gets no size, and a hostile name no path.
    const auto text = send(Method::post, kUpload,
                           form_with_file("../../etc/passwd", "not a picture", "image/png"), ann_);
    const auto text_link = text.body.value("link", "");
    // With no size read, the name is just the 36-character UUID, and since a slash follows the dot
    // in "../../etc/passwd" the extension is bin.
    EXPECT_TRUE(std::regex_match(text_link, std::regex(R"(.*/[0-9a-f-]{36}\.bin)"))) << text_link;
}

TEST_F(Storage, OnlyTheOwnerReplacesAFile) {
    const auto link =
        send(Method::post, kUpload, form_with_file("a.txt", "old"), ann_).body.value("link", "");
    // The stored name is the last path segment of the link, which is what file_name takes.
    const auto name = link.substr(link.rfind('/') + 1);
    const auto bob = sign_in("bob");

    // The attempts from another user (403), for an unknown name (404) and with no file_name (400)
    // all leave the old bytes served.
    EXPECT_EQ(
        send(Method::put, kUpdate + "?file_name=" + name, form_with_file("b.txt", "bob's"), bob)
            .status,
        403);
    EXPECT_EQ(
        send(Method::put, kUpdate + "?file_name=missing.txt", form_with_file("b.txt", "x"), ann_)
            .status,
        404);
    EXPECT_EQ(send(Method::put, kUpdate, form_with_file("b.txt", "x"), ann_).status, 400);
    EXPECT_EQ(fetch(link).bytes, "old");

    const auto replaced =
        send(Method::put, kUpdate + "?file_name=" + name, form_with_file("a.txt", "new"), ann_);
    ASSERT_EQ(replaced.status, 200) << replaced.body;
    const auto new_link = replaced.body.value("link", "");
    // A replacement gets a new link and the old link stops serving, while the store still counts
    // one file.
    EXPECT_NE(new_link, link);
    EXPECT_EQ(fetch(new_link).bytes, "new");
    EXPECT_EQ(fetch(link).status, 404);
    EXPECT_EQ(stored_files().size(), 1U);
}

TEST_F(Storage, EveryCallNeedsAnAccessTokenAndAFileWithAName) {
    const auto form = form_with_file("a.txt", "x");
    for (const auto& [method, target] : std::vector<std::pair<Method, std::string>>{
             {Method::post, kUpload},
             {Method::post, chunk_target(kChunks, 0, 1)},
             {Method::post, kConvert},
             {Method::post, chunk_target(kConvertChunks, 0, 1)},
             {Method::put, kUpdate + "?file_name=a.txt"}}) {
        // Every upload route answers 401 both without a token and with a token it does not know.
        EXPECT_EQ(send(method, target, form).status, 401) << target;
        EXPECT_EQ(send(method, target, form, "not-a-token").status, 401) << target;
    }
    struct Case {
        const char* what;
        std::string body;
        std::string content_type;
    };
    // The unterminated body is the form cut to its first 60 bytes, which ends before the closing
    // delimiter.
    const std::vector<Case> refused = {
        {"a JSON body", R"({"uploadfile": "x"})", "application/json"},
        {"no file part",
         "--" + std::string(kBoundary) +
             "\r\nContent-Disposition: form-data; name=\"other\"\r\n\r\nx\r\n--" +
             std::string(kBoundary) + "--\r\n",
         kFormType},
        {"a file without a name", form_with_file("", "x"), kFormType},
        {"an unterminated body", form_with_file("a.txt", "x").substr(0, 60), kFormType},
    };
    for (const auto& c : refused) {
        const auto answer = send(Method::post, kUpload, c.body, ann_, c.content_type);
        EXPECT_EQ(answer.status, 400) << c.what << ": " << answer.body;
    }
    // None of the refused requests left a stored file.
    EXPECT_TRUE(stored_files().empty());
}

TEST_F(Storage, AChunkLargerThanTwoMebibytesAndSomeSlackIsRefused) {
    // 2,162,689 bytes is one over 2 MiB plus 64 KiB and gets 413, while exactly 2 MiB passes even
    // with the form framing around it.
    const std::string big(2 * 1024 * 1024 + 64 * 1024 + 1, 'x');
    EXPECT_EQ(upload_chunk(ann_, 0, 1, big).status, 413);
    const std::string full(2 * 1024 * 1024, 'x');
    EXPECT_EQ(upload_chunk(ann_, 0, 1, full).status, 200);
}

TEST_F(Storage, AChunkFaultFailsThatChunkItsCountOfTimesThenLetsItThrough) {
    // The fault makes chunk 1 of the chunk route fail twice with 503; creating it answers 201.
    ASSERT_EQ(dev(Method::post, "/dev/faults",
                  {{"path", kChunks}, {"chunk", 1}, {"count", 2}, {"status", 503}})
                  .status,
              201);
    const auto id = upload_chunk(ann_, 0, 3, "a").body.value("id", "");
    // Chunk 0 went through untouched; chunk 1 fails twice and then passes, and the finished "abc"
    // shows the failed tries wrote nothing.
    EXPECT_EQ(upload_chunk(ann_, 1, 3, "b", id).status, 503);
    EXPECT_EQ(upload_chunk(ann_, 1, 3, "b", id).status, 503);
    EXPECT_EQ(upload_chunk(ann_, 1, 3, "b", id).status, 200);
    const auto link = upload_chunk(ann_, 2, 3, "c", id).body.value("link", "");
    EXPECT_EQ(fetch(link).bytes, "abc");
}

TEST_F(Storage, APermanentFaultFailsEveryChunkUntilCleared) {
    // A permanent fault has no count and fails every chunk until the fault list is deleted.
    ASSERT_EQ(
        dev(Method::post, "/dev/faults", {{"path", kChunks}, {"permanent", true}, {"status", 500}})
            .status,
        201);
    for (int attempt = 0; attempt < 5; ++attempt) {
        EXPECT_EQ(upload_chunk(ann_, 0, 1, "a").status, 500);
    }
    EXPECT_EQ(dev(Method::get, "/dev/faults").body[0]["permanent"], true);
    // A one-chunk upload finishes at once, so an empty list shows that the faulted chunks stored
    // nothing.
    EXPECT_TRUE(stored_files().empty());
    dev(Method::delete_, "/dev/faults");
    EXPECT_EQ(upload_chunk(ann_, 0, 1, "a").status, 200);
}

TEST(FileStore, ATemporaryFolderGoesWithTheStoreAndAGivenOneStays) {
    std::filesystem::path temporary;
    {
        // A store made without a folder creates a temporary one with an uploads folder inside.
        FileStore store;
        temporary = store.root();
        EXPECT_TRUE(std::filesystem::is_directory(temporary / "uploads"));
        FileStore moved(std::move(store));
        // The folder survives the move and is gone once both the original and the moved store have
        // left the scope.
        EXPECT_TRUE(std::filesystem::exists(temporary));
    }
    EXPECT_FALSE(std::filesystem::exists(temporary));

    // The store in the braces ends at once, yet a folder that was given to it stays, with its
    // files folder created.
    const auto given = std::filesystem::temp_directory_path() / "corvexa-storage-test-kept";
    { const FileStore store(given); }
    EXPECT_TRUE(std::filesystem::is_directory(given / "files"));
    std::filesystem::remove_all(given);

    const FileStore store;
    // Names with "..", a leading dot or a slash throw std::invalid_argument instead of yielding a
    // path.
    EXPECT_THROW((void)store.file_path("../outside"), std::invalid_argument);
    EXPECT_THROW((void)store.upload_path(".hidden"), std::invalid_argument);
    EXPECT_THROW((void)store.upload_path("a/b"), std::invalid_argument);
}

// The public file host over a real connection: the body is streamed from disk.
class FileHost : public ::testing::Test {
  protected:
    FileHost() {
        // One file is uploaded over a real socket before each test, and the tests read it back
        // through link_.
        const auto reply = server_.call({.method = "POST",
                                         .target = kUpload,
                                         .body = form_,
                                         .token = token_,
                                         .content_type = kFormType});
        EXPECT_EQ(reply.status, 200) << reply.body;
        link_ = reply.json().value("link", "");
        // host_ carries the test server's port and is passed as the host of every file-host
        // request, matching the host in link_.
        host_ = "media.test-api.localhost:" + std::to_string(server_.port());
    }

    testing::Reply get(std::string_view range = {}, std::string_view method = "GET") {
        const auto target = path_of(link_);
        return server_.call({.method = method, .target = target, .range = range, .host = host_});
    }

    static std::string make_bytes() {
        std::string bytes(300 * 1024 + 7, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // The pattern depends on position, so a byte served from the wrong offset shows up:
            // byte 1 is 31 and byte 256 is 1, over 307,207 bytes.
            bytes[i] = static_cast<char>((i * 31 + i / 256) & 0xFFU);
        }
        return bytes;
    }

    // Declaration order is initialization order: server_ starts first, token_ signs in on it, and
    // form_ is built from bytes_.
    testing::RunningServer server_;
    std::string token_ = server_.sign_in("ann").access;
    std::string bytes_ = make_bytes();
    std::string form_ = form_with_file("track.mp3", bytes_, "audio/mpeg");
    std::string link_;
    std::string host_;
};

TEST_F(FileHost, ServesTheWholeFileAHeadAndSingleRanges) {
    EXPECT_TRUE(link_.starts_with("http://" + host_ + "/sfs/")) << link_;
    const auto size = std::to_string(bytes_.size());
    const auto whole = get();
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.content_type, "audio/mpeg");
    EXPECT_EQ(whole.body, bytes_);

    // HEAD reports the full length but sends no body.
    const auto head = get({}, "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.content_length, size);
    EXPECT_TRUE(head.body.empty());

    struct Case {
        std::string range;
        int status;
        std::size_t first;
        std::size_t length;
        std::string content_range;
    };
    const auto n = bytes_.size();
    const std::vector<Case> cases = {
        {"bytes=0-0", 206, 0, 1, "bytes 0-0/" + size},
        {"bytes=70000-", 206, 70000, n - 70000,
         "bytes 70000-" + std::to_string(n - 1) + "/" + size},
        {"bytes=-10", 206, n - 10, 10,
         "bytes " + std::to_string(n - 10) + "-" + std::to_string(n - 1) + "/" + size},
        {"bytes=5-99999999", 206, 5, n - 5, "bytes 5-" + std::to_string(n - 1) + "/" + size},
        {"bytes=0-1,5-6", 200, 0, n, ""},
        {"bytes=" + size + "-", 416, 0, 0, "bytes */" + size},
    };
    for (const auto& c : cases) {
        const auto reply = get(c.range);
        EXPECT_EQ(reply.status, c.status) << c.range;
        EXPECT_EQ(reply.content_range, c.content_range) << c.range;
        EXPECT_EQ(reply.body, bytes_.substr(c.first, c.length)) << c.range;
    }
}

TEST_F(FileHost, AClientThatAsksBeforeSendingTheBodyIsToldToGoOn) {
    // The upload succeeds only if the server tells the waiting client to go on and then reads the
    // body.
    const auto reply = testing::http_call_asking_first(server_.port(), {.method = "POST",
                                                                        .target = kUpload,
                                                                        .body = form_,
                                                                        .token = token_,
                                                                        .content_type = kFormType});
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, 200) << reply->body;
}

TEST_F(FileHost, UnknownOrMismatchedPathsAreNotFound) {
    const auto path = path_of(link_);
    const auto name = path.substr(path.rfind('/') + 1);
    // No target matches a stored file: the right name under another upload's folder, an unknown
    // name in the right folder, and percent-encoded ../ segments that would climb out of the
    // store.
    for (const auto& target : {std::string("/sfs/1/2020-01-01/abc/") + name,
                               path.substr(0, path.rfind('/') + 1) + "missing.mp3",
                               std::string("/sfs/1/2/3/..%2F..%2Fdevserver.sqlite3")}) {
        EXPECT_EQ(server_.call({.target = target, .host = host_}).status, 404) << target;
    }
}

}  // namespace
}  // namespace corvexa::devserver
