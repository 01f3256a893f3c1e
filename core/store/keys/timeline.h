// Keys of the storedTimeline record: timeline streams, tags and filters.
#pragma once

#include <string_view>

namespace corvexa::store::keys::timeline {

// All keys share the "stored_timeline_" prefix and belong to Record::Timeline, so
// clear_record(Record::Timeline) removes them as one group without touching other records.
inline constexpr std::string_view kAll = "stored_timeline_all";
inline constexpr std::string_view kTags = "stored_timeline_tags";
inline constexpr std::string_view kTagsFeed = "stored_timeline_tags_feed";
inline constexpr std::string_view kCategoriesAll = "stored_timeline_categories_all";
inline constexpr std::string_view kCurrentCustomTagList = "stored_timeline_current_custom_tag_list";
inline constexpr std::string_view kFilterTagsSelected = "stored_timeline_filter_tags_selected";
inline constexpr std::string_view kSocketTagsList = "stored_timeline_socket_tags_list";

}  // namespace corvexa::store::keys::timeline
