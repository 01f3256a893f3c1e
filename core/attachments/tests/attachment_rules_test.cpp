/*
 * Checks the attachment rules through tables of cases: the kind chosen for a MIME type, chunk
 * counts, base36 ids, the names a file is sent and recorded under, display sizes taken from links,
 * link segments and the convert rule. It then checks the queue lists: tolerant reading of stored
 * JSON, the written form and a round trip through it, and add, drop and forget.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "attachments/attachment_rules.h"
#include "attachments/queue_lists.h"

namespace corvexa::attachments {
namespace {

using nlohmann::json;

TEST(AttachmentRules, KindFromTheMimeType) {
    // Matching ignores case, and only some image subtypes count as images: webp and heic fall to
    // "file".
    const std::pair<const char*, const char*> cases[] = {
        {"image/jpeg", "image"},     {"image/png", "image"},
        {"image/gif", "image"},      {"image/bmp", "image"},
        {"image/svg+xml", "image"},  {"IMAGE/PNG", "image"},
        {"image/webp", "file"},      {"image/heic", "file"},
        {"video/mp4", "video"},      {"video/webm", "video"},
        {"audio/wav", "audio"},      {"audio/ogg", "audio"},
        {"application/pdf", "file"}, {"", "file"},
        {"text/plain", "file"},
    };
    for (const auto& [mime, kind] : cases) {
        EXPECT_EQ(kind_of_mime(mime), kind) << mime;
    }
}

TEST(AttachmentRules, ChunkCountsOfTwoMebibyteSlices) {
    // Sizes are cut into kChunkBytes slices, rounding up. With 2 MiB slices, 5 MiB is 2 + 2 + 1,
    // giving 3, and 50,000,000 / 2,097,152 ≈ 23.8 gives 24. Zero and negative sizes give no
    // chunks.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, 0},
        {-5, 0},
        {1, 1},
        {kChunkBytes - 1, 1},
        {kChunkBytes, 1},
        {kChunkBytes + 1, 2},
        {5 * 1048576, 3},
        {50'000'000, 24},
        {kMaxFileBytes, 512},
    };
    for (const auto& [size, chunks] : cases) {
        EXPECT_EQ(chunk_count(size), chunks) << size;
    }
}

TEST(AttachmentRules, UniqueIdsAreBase36AndStrictlyIncreasing) {
    EXPECT_EQ(base36(0), "0");
    EXPECT_EQ(base36(35), "z");
    EXPECT_EQ(base36(36), "10");
    EXPECT_EQ(base36(1'765'000'000'000), "mitvfg1s");
    // next returns base36 of the given time, or of one more than the previous value when the time
    // does not move forward. So the calls with 1000, 1000 and 900 give 1000, 1001 and 1002, and a
    // later 2000 restarts from 2000.
    UniqueIds ids;
    EXPECT_EQ(ids.next(1000), base36(1000));
    EXPECT_EQ(ids.next(1000), base36(1001)) << "the same millisecond";
    EXPECT_EQ(ids.next(900), base36(1002)) << "a clock going back";
    EXPECT_EQ(ids.next(2000), base36(2000));
    for (const char* id : {"mitvfg1s", "0", "abc123"}) {
        EXPECT_TRUE(is_attachment_id(id)) << id;
    }
    // Refused: an empty id, path characters, uppercase, a space and a 17-character id; lowercase
    // letters and digits pass.
    for (const char* id : {"", "../x", "A1", "a b", "a/b", "12345678901234567"}) {
        EXPECT_FALSE(is_attachment_id(id)) << id;
    }
}

TEST(AttachmentRules, NamesAFileIsSentAndRecordedUnder) {
    // The MIME subtype is appended even when the name already ends with it. Parameters after ";"
    // are dropped, and an empty type leaves the name alone.
    EXPECT_EQ(upload_file_name("x.wav", "audio/wav"), "x.wav.wav");
    EXPECT_EQ(upload_file_name("corvexa", "image/jpeg"), "corvexa.jpeg");
    EXPECT_EQ(upload_file_name("a", "video/webm; codecs=vp9"), "a.webm");
    EXPECT_EQ(upload_file_name("a", ""), "a");

    // Directory parts are cut at either separator, and quotes and line breaks are removed. A name
    // left empty, "..", or ending in a separator becomes "file", and non-ASCII letters are kept.
    const std::pair<const char*, const char*> sendable[] = {
        {"photo.jpg", "photo.jpg"},
        {"../../etc/passwd", "passwd"},
        {"C:\\x\\y.doc", "y.doc"},
        {"a\"b\r\n.txt", "ab.txt"},
        {"", "file"},
        {"..", "file"},
        {"dir/", "file"},
        {"Ünïcödé.png", "Ünïcödé.png"},
    };
    for (const auto& [name, sent] : sendable) {
        EXPECT_EQ(sendable_file_name(name), sent) << name;
    }
    // A long name is cut to 200 bytes.
    EXPECT_EQ(sendable_file_name(std::string(300, 'a')).size(), 200U);

    std::tm when{};
    // std::tm counts years from 1900 and months from 0, so tm_mon 11 is December. Day, hour and
    // minute are zero-padded in the name.
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 14;
    when.tm_hour = 14;
    when.tm_min = 3;
    when.tm_sec = 22;
    EXPECT_EQ(voice_file_name(when), "rec_Dec_14_2026_14_03_22.wav");
    when.tm_mon = 0;
    when.tm_mday = 5;
    when.tm_hour = 0;
    EXPECT_EQ(voice_file_name(when), "rec_Jan_05_2026_00_03_22.wav");
}

TEST(AttachmentRules, DisplaySizeFromTheLink) {
    struct Case {
        const char* link;
        std::optional<DisplaySize> size;
    };
    // The two numbers before the extension are height then width, so 480.320 gives 320 × 480. The
    // 600-wide image comes out 353 wide and its height follows: 300 × 353 / 600 = 176.5, rounded
    // up to 177. Letters, a zero, a negative number, no numbers or an empty link give nothing.
    const Case cases[] = {
        {"http://media.test-api.localhost:8787/sfs/u/2026-12-14/9/ab.480.320.jpg",
         DisplaySize{.width = 320, .height = 480}},
        {"http://media.test-api.localhost:8787/sfs/u/2026-12-14/9/ab.480.393.jpg",
         DisplaySize{.width = 393, .height = 480}},
        {"http://media.test-api.localhost:8787/sfs/u/2026-12-14/9/ab.300.600.jpg",
         DisplaySize{.width = 353, .height = 177}},  // 176.5 rounds up
        {"http://media.test-api.localhost:8787/sfs/u/2026-12-14/9/ab.jpg", std::nullopt},
        {"http://media.test-api.localhost:8787/sfs/u/2026-12-14/9/ab.x.320.jpg", std::nullopt},
        {"http://media.test-api.localhost:8787/sfs/u/2026-12-14/9/ab.480.0.jpg", std::nullopt},
        {"http://media.test-api.localhost:8787/sfs/u/2026-12-14/9/ab.-4.320.jpg", std::nullopt},
        {"http://a.b.c.480.9999999", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(display_size(c.link), c.size) << c.link;
    }
}

TEST(AttachmentRules, LinkSegmentsAndTheUploadPath) {
    const std::string link = "http://media.test-api.localhost:8787/sfs/u/2026-12-14/9/ab.mp4";
    // Split on "/", the link gives "http:", "", the host, "sfs", "u", the date, "9", "ab.mp4", so
    // the eighth segment is "ab.mp4". The short link has no eighth segment and gives "".
    EXPECT_EQ(update_file_name(link), "ab.mp4");
    EXPECT_EQ(update_file_name("http://h/sfs/u/d"), "");
    EXPECT_EQ(last_segment(link + "?download=1#top"), "ab.mp4");
    EXPECT_EQ(last_segment("plain"), "plain");

    // Only video types other than MP4 convert, compared ignoring case; audio/webm does not.
    const std::pair<const char*, bool> convert[] = {
        {"video/webm", true},       {"video/quicktime", true}, {"video/mp4", false},
        {"VIDEO/MP4", false},       {"image/png", false},      {"audio/webm", false},
        {"application/pdf", false},
    };
    for (const auto& [mime, converts] : convert) {
        EXPECT_EQ(needs_convert(mime), converts) << mime;
    }
}

TEST(QueueLists, ReadTolerantlyAndWriteTheStoredForm) {
    // Item by item: k1 is valid, and its 2 MiB + 1 bytes make 2 chunks. "../evil" fails the id
    // rule. k2 gives its size as text and its unknown type becomes "file". k3's negative size, the
    // repeated k1 and "junk" are dropped. Entry by entry: "8" reads as message 8 with no media,
    // and the second 7 goes as a repeat. The blog entry is set aside, and the null or missing
    // message ids and 42 are dropped.
    const json attachments = json::parse(R"([
        {"message_id": 7, "media": [
            {"id": "k1", "type": "image", "url": "", "chunks_list": [0, 1],
             "file": {"name": "a.png", "type": "image/png", "size": 2097153}},
            {"id": "../evil", "type": "file", "file": {"name": "x", "type": "", "size": 1}},
            {"id": "k2", "type": "weird", "file": {"name": "b", "type": "", "size": "3"}},
            {"id": "k3", "type": "file", "file": {"name": "c", "type": "", "size": -1}},
            {"id": "k1", "type": "image", "file": {"name": "dup", "type": "", "size": 1}},
            "junk"]},
        {"message_id": "8", "media": []},
        {"message_id": 7, "media": []},
        {"blog_id": 3, "media": [{"id": "p"}]},
        {"message_id": null, "media": []},
        {"media": "none"},
        42])");
    // k2's chunk "x" reads as 0 and its integer upload id as "12". k9's -3 reads as 0, and k9 is
    // kept although no attachment k9 exists.
    const json chunks = json::parse(R"([
        {"message_id": 7, "media": [
            {"id": "k1", "chunk_num": 1, "id_chunk_file": "up-9"},
            {"id": "k2", "chunk_num": "x", "id_chunk_file": 12},
            {"id": "k9", "chunk_num": -3}]},
        {"blog_id": 3, "media": []}])");
    // The attachments go in as JSON text and the chunks as an array, covering both stored forms.
    UploadLists lists = read_upload_lists(attachments.dump(), chunks);

    ASSERT_EQ(lists.messages.size(), 2U);
    EXPECT_EQ(lists.messages[0].message_id, 7);
    ASSERT_EQ(lists.messages[0].media.size(), 2U);
    EXPECT_EQ(lists.messages[0].media[0],
              (QueuedAttachment{.id = "k1",
                                .type = "image",
                                .url = "",
                                .chunks = 2,
                                .file = {.name = "a.png", .type = "image/png", .size = 2097153}}));
    EXPECT_EQ(lists.messages[0].media[1].type, "file");
    EXPECT_EQ(lists.messages[0].media[1].file.size, 3);
    EXPECT_EQ(lists.messages[1].message_id, 8);
    EXPECT_EQ(lists.other_messages.size(), 1U) << "the post's entry is kept";

    ASSERT_NE(lists.position(7, "k1"), nullptr);
    EXPECT_EQ(*lists.position(7, "k1"),
              (ChunkPosition{.id = "k1", .chunk_num = 1, .upload_id = "up-9"}));
    EXPECT_EQ(*lists.position(7, "k2"),
              (ChunkPosition{.id = "k2", .chunk_num = 0, .upload_id = "12"}));
    EXPECT_EQ(lists.position(7, "k9")->chunk_num, 0);

    const json written = json::parse(write_attachments(lists));
    // k2 comes back with chunks_list [0] from its size of 3 and with url "", because the stored
    // entry had none.
    EXPECT_EQ(written[0], json::parse(R"({"message_id": 7, "media": [
        {"id": "k1", "type": "image", "url": "", "chunks_list": [0, 1],
         "file": {"name": "a.png", "type": "image/png", "size": 2097153}},
        {"id": "k2", "type": "file", "url": "", "chunks_list": [0],
         "file": {"name": "b", "type": "", "size": 3}}]})"));
    // The post entry, the only foreign one, is written after the message entries.
    EXPECT_EQ(written.back(), attachments[3]);
    const json positions = json::parse(write_positions(lists));
    EXPECT_EQ(positions[0]["media"][0],
              json::parse(R"({"id": "k1", "chunk_num": 1, "id_chunk_file": "up-9"})"));
    EXPECT_EQ(read_upload_lists(write_attachments(lists), write_positions(lists)).messages,
              lists.messages)
        << "what is written reads back the same";

    // Null, unparseable text, a number and an object all read as empty lists.
    for (const json& absent : {json(), json("not json"), json(5), json::object()}) {
        const UploadLists empty = read_upload_lists(absent, absent);
        EXPECT_TRUE(empty.messages.empty());
        EXPECT_TRUE(empty.positions.empty());
    }
}

TEST(QueueLists, AddDropAndForget) {
    UploadLists lists;
    const QueuedFile file{.name = "f", .type = "image/png", .size = 10};
    lists.add(QueuedMessage{
        .message_id = 1,
        .media = {{.id = "a", .type = "image", .url = "", .chunks = 1, .file = file},
                  {.id = "b", .type = "image", .url = "", .chunks = 1, .file = file}}});
    lists.add(QueuedMessage{
        .message_id = 2,
        .media = {{.id = "c", .type = "image", .url = "", .chunks = 1, .file = file}}});
    // add started each attachment at chunk 0.
    EXPECT_EQ(lists.position(1, "b")->chunk_num, 0);
    EXPECT_EQ(lists.ids(), (std::vector<std::string>{"a", "b", "c"}));

    lists.drop(1, "a");
    EXPECT_EQ(lists.attachment(1, "a"), nullptr);
    EXPECT_EQ(lists.position(1, "a"), nullptr);
    ASSERT_NE(lists.attachment(1, "b"), nullptr);
    lists.drop(1, "b");
    EXPECT_EQ(lists.message(1), nullptr) << "an emptied entry goes";
    // Message 1's position entry emptied along with its attachment entry and went, leaving only
    // message 2's.
    EXPECT_EQ(lists.positions.size(), 1U);

    // forget removes message 2 from both lists at once.
    lists.forget(2);
    EXPECT_TRUE(lists.messages.empty());
    EXPECT_TRUE(lists.positions.empty());
}

}  // namespace
}  // namespace corvexa::attachments
