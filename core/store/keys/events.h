// Keys of the storedEvents record: event calendars and per-event caches.
#pragma once

#include <string>
#include <string_view>

namespace corvexa::store::keys::events {

// These fixed keys never start with either prefix below, so a key built by events_date_key or
// event_key cannot collide with one of them.
inline constexpr std::string_view kCalendarPrivate = "stored_events_calendar_private";
inline constexpr std::string_view kCalendarPublic = "stored_events_calendar_public";
inline constexpr std::string_view kUrgent = "stored_events_urgent";
inline constexpr std::string_view kWeekStart = "stored_events_week_start";

// Both prefixes end with an underscore, and the builders below append their text directly after
// it.
inline constexpr std::string_view kDatePrefix = "stored_events_date_";
inline constexpr std::string_view kEventPrefix = "stored_events_event_";

}  // namespace corvexa::store::keys::events

namespace corvexa::store::keys {

enum class EventsCalendar { Public, Private };
// Record is event_key's default part and adds no suffix; the other two parts choose the suffix
// appended after the event id.
enum class EventPart { Record, Participants, ParticipantsInvited };

// "stored_events_date_" + date + "_public" or "_private".
[[nodiscard]] inline std::string events_date_key(std::string_view date, EventsCalendar calendar) {
    // The date text is appended unchecked: date "d1" with Private gives
    // "stored_events_date_d1_private", and an empty date gives "stored_events_date__public" for
    // Public.
    return std::string(events::kDatePrefix)
        .append(date)
        .append(calendar == EventsCalendar::Public ? "_public" : "_private");
}

// "stored_events_event_" + event id, followed by "_participants" or "_participants_invited"
// for those parts.
[[nodiscard]] inline std::string event_key(std::string_view event_id,
                                           EventPart part = EventPart::Record) {
    std::string key = std::string(events::kEventPrefix).append(event_id);
    // Event id "7" gives "stored_events_event_7" for Record and
    // "stored_events_event_7_participants_invited" for ParticipantsInvited.
    switch (part) {
        case EventPart::Record:
            break;
        case EventPart::Participants:
            key.append("_participants");
            break;
        case EventPart::ParticipantsInvited:
            key.append("_participants_invited");
            break;
    }
    return key;
}

}  // namespace corvexa::store::keys
