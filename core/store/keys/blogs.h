// Keys of the storedBlogs record: blog lists and per-blog and per-post caches.
#pragma once

#include <string>
#include <string_view>

namespace corvexa::store::keys::blogs {

// The string, not the constant's name, is what gets stored, so editing it orphans values saved
// under the old text.
inline constexpr std::string_view kExplore = "stored_blogs_explore";
inline constexpr std::string_view kFeedAll = "stored_blogs_feed_all";
inline constexpr std::string_view kFollowingList = "stored_blogs_following_list";
inline constexpr std::string_view kMoments = "stored_blogs_moments";
inline constexpr std::string_view kMyBlogs = "stored_blogs_my_blogs";
inline constexpr std::string_view kMyBlogsCounter = "stored_blogs_my_blogs_counter";

// Starts every key built by blog_key and blog_post_key.
inline constexpr std::string_view kBlogPrefix = "stored_blogs_blog_";

}  // namespace corvexa::store::keys::blogs

namespace corvexa::store::keys {

// Each value needs a case in blog_part_suffix, and each PostPart a case in post_part_suffix.
enum class BlogPart { Info, Feed, Participants, ParticipantsInvited, Subscribers };
enum class PostPart { Info, Comments, Reactions };

// Every BlogPart has a case. The return after the switch gives an empty suffix only for a value
// outside the enum, such as one made by a cast.
[[nodiscard]] constexpr std::string_view blog_part_suffix(BlogPart part) {
    switch (part) {
        case BlogPart::Info:
            return "_info";
        case BlogPart::Feed:
            return "_feed";
        case BlogPart::Participants:
            return "_participants";
        case BlogPart::ParticipantsInvited:
            return "_participants_invited";
        case BlogPart::Subscribers:
            return "_subscribers";
    }
    return {};
}

[[nodiscard]] constexpr std::string_view post_part_suffix(PostPart part) {
    switch (part) {
        case PostPart::Info:
            return "_info";
        case PostPart::Comments:
            return "_comments";
        case PostPart::Reactions:
            return "_reactions";
    }
    return {};
}

// "stored_blogs_blog_" + blog id + the part's suffix.
[[nodiscard]] inline std::string blog_key(std::string_view blog_id, BlogPart part) {
    // Example: blog "7" with BlogPart::Feed gives "stored_blogs_blog_7_feed".
    return std::string(blogs::kBlogPrefix).append(blog_id).append(blog_part_suffix(part));
}

// "stored_blogs_blog_" + blog id + "_post_" + post id + the part's suffix.
[[nodiscard]] inline std::string blog_post_key(std::string_view blog_id, std::string_view post_id,
                                               PostPart part) {
    // Example: blog "7", post "3" and PostPart::Comments give
    // "stored_blogs_blog_7_post_3_comments".
    return std::string(blogs::kBlogPrefix)
        .append(blog_id)
        .append("_post_")
        .append(post_id)
        .append(post_part_suffix(part));
}

}  // namespace corvexa::store::keys
