/*
 * Keeps a bounded in-memory log of served requests and renders it as a JSON list with ISO 8601 UTC
 * times; a token appears only as the short prefix of its hash.
 */
#include "devserver/request_log.h"

#include <cmath>
#include <string>

#include "devserver/tokens.h"

namespace corvexa::devserver {

std::string token_hash_prefix(std::string_view token) {
    constexpr std::size_t kPrefixLength = 12;
    // substr stops at the end of the string, so a hash shorter than 12 characters would be
    // returned whole.
    return token_hash(token).substr(0, kPrefixLength);
}

void RequestLog::add(RequestRecord record) {
    // Once 10000 records are held, the oldest is dropped before each new one is added, so the log
    // always keeps the most recent requests.
    if (records_.size() == kCapacity) {
        records_.pop_front();
    }
    records_.push_back(std::move(record));
}

Json RequestLog::to_json() const {
    Json list = Json::array();
    for (const auto& record : records_) {
        // A record with no hash prefix gets JSON null, and the duration is rounded to three
        // decimals, for example 1.23456 ms → round(1234.56) = 1235 → 1.235.
        list.push_back(
            {{"method", record.method},
             {"path", record.path},
             {"token_hash", record.token_hash_prefix ? Json(*record.token_hash_prefix) : Json()},
             {"status", record.status},
             {"time", iso_utc(record.time)},
             {"ms", std::round(record.duration_ms * 1000) / 1000}});
    }
    return list;
}

std::string iso_utc(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // floor splits the time at midnight, so even times before 1970 land on the right date. The
    // remainder, floored to milliseconds, supplies the clock fields.
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{floor<milliseconds>(time - day)};
    // Pads with zeros on the left up to the width and never cuts: padded(7, 2) gives "07", and
    // padded(123, 2) stays "123".
    const auto padded = [](long value, std::size_t width) {
        auto text = std::to_string(value);
        return std::string(width > text.size() ? width - text.size() : 0, '0') + text;
    };
    return padded(static_cast<int>(date.year()), 4) + "-" +
           padded(static_cast<unsigned>(date.month()), 2) + "-" +
           padded(static_cast<unsigned>(date.day()), 2) + "T" + padded(clock.hours().count(), 2) +
           ":" + padded(clock.minutes().count(), 2) + ":" + padded(clock.seconds().count(), 2) +
           "." + padded(clock.subseconds().count(), 3) + "Z";
}

}  // namespace corvexa::devserver
