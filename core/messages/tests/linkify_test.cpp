/*
 * Checks linkify on HTML text. Only http and https addresses in the text become links, with target
 * _blank and rel noopener noreferrer. Other schemes, attribute values, existing links and the text
 * around an address stay as they were.
 */
#include "messages/linkify.h"

#include <gtest/gtest.h>

#include <string>

namespace corvexa::messages {
namespace {

// Builds the expected link markup, with the address used as both the href and the link text.
std::string link(const std::string& address) {
    return "<a href=\"" + address + "\" target=\"_blank\" rel=\"noopener noreferrer\">" + address +
           "</a>";
}

// One case: a name for failure output, the input html and the expected output.
struct LinkifyCase {
    const char* name;
    std::string html;
    std::string linked;
};

TEST(Linkify, TurnsOnlyHttpAndHttpsAddressesInTextIntoSafeLinks) {
    // Several cases pin down where an address ends: a quote, an escaped tag or trailing
    // punctuation ends it, and an address glued to a preceding letter is not linked.
    const LinkifyCase cases[] = {
        {"plain text stays", "hello <b>world</b>", "hello <b>world</b>"},
        {"https address", "see https://example.com/a?b=1&amp;c=2 now",
         "see " + link("https://example.com/a?b=1&amp;c=2") + " now"},
        {"http address, upper-case scheme", "HTTP://x.org", link("HTTP://x.org")},
        {"trailing punctuation stays text", "(go to http://x.org/p).",
         "(go to " + link("http://x.org/p") + ")."},
        {"address inside markup", "<i>http://x.org</i>", "<i>" + link("http://x.org") + "</i>"},
        {"javascript scheme is never a link", "javascript:alert(1)", "javascript:alert(1)"},
        {"other schemes stay", "ftp://x.org file:///etc/passwd www.x.org",
         "ftp://x.org file:///etc/passwd www.x.org"},
        {"scheme alone", "http:// and https://", "http:// and https://"},
        {"address in an attribute is untouched", "<img src=\"http://x.org/a.png\">",
         "<img src=\"http://x.org/a.png\">"},
        {"existing link is not nested", "<a href=\"http://x.org\">http://x.org</a>",
         "<a href=\"http://x.org\">http://x.org</a>"},
        {"quote ends the address", "http://x.org\"onmouseover=\"alert(1)",
         link("http://x.org") + "\"onmouseover=\"alert(1)"},
        {"an escaped tag ends the address", "http://x.org&lt;script&gt;",
         link("http://x.org") + "&lt;script&gt;"},
        {"no link inside a word", "xhttp://x.org", "xhttp://x.org"},
        {"event attribute text is left alone", "<span onclick=\"x()\">t</span>",
         "<span onclick=\"x()\">t</span>"},
    };
    for (const auto& c : cases) {
        // Streams the case name on failure so a failing case can be told apart from the others.
        EXPECT_EQ(linkify(c.html), c.linked) << c.name;
    }
}

}  // namespace
}  // namespace corvexa::messages
