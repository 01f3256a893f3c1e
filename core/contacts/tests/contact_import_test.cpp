// Reading the people of an imported vCard or CSV file.
#include <gtest/gtest.h>

#include "contacts/contact_import.h"

namespace corvexa::contacts {
namespace {

using Texts = std::vector<std::string>;

// Compares the three fields one by one, so a failure names the field that differs; the phone and
// email vectors must match in count and in order.
void expect_contact(const RawContact& contact, const std::string& name, const Texts& phones,
                    const Texts& emails) {
    EXPECT_EQ(contact.name, name);
    EXPECT_EQ(contact.phones, phones);
    EXPECT_EQ(contact.emails, emails);
}

// The first card uses CRLF line ends, the second lower-case keywords with LF, the third is version
// 2.1 with quoted-printable text. The TEL line after the last END sits outside every card and must
// add nothing, so exactly three contacts come back.
TEST(ContactImport, ReadsVCardsOfEveryVersion) {
    const std::string file =
        "\xEF\xBB\xBF"
        "BEGIN:VCARD\r\n"
        "VERSION:3.0\r\n"
        "N:Lee;Ann;;;\r\n"
        "FN:Ann Lee\\, PhD\r\n"
        "TEL;TYPE=CELL:+44 121 234\r\n"
        " 5678\r\n"
        "item1.EMAIL;TYPE=INTERNET:ann@example.com\r\n"
        "END:VCARD\r\n"
        "begin:vcard\n"
        "version:4.0\n"
        "n:Kim;Bo;;;\n"
        "tel;value=uri;type=home:tel:+1-201-555-0123\n"
        "email:bo@example.org\n"
        "email:bo@work.example.org\n"
        "end:vcard\n"
        "BEGIN:VCARD\n"
        "VERSION:2.1\n"
        "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Jos=C3=A9 =\n"
        "Garc=C3=ADa\n"
        "TEL;HOME:030 123456\n"
        "END:VCARD\n"
        "TEL:+49 30 999 outside any card\n";
    const auto contacts = read_contacts_file(file);
    ASSERT_EQ(contacts.size(), 3U);
    // The escaped comma in FN is unescaped. The folded TEL line, whose continuation starts with a
    // space, is joined with that space dropped: "+44 121 234" and "5678" give "+44 121 2345678".
    // The "item1." group prefix does not hide the EMAIL.
    expect_contact(contacts[0], "Ann Lee, PhD", {"+44 121 2345678"}, {"ann@example.com"});
    // This card has no FN, so the name is built from N as given name then family name: "Kim;Bo"
    // gives "Bo Kim". The "tel:" URI prefix is stripped, and both EMAIL lines are kept in file
    // order.
    expect_contact(contacts[1], "Bo Kim", {"+1-201-555-0123"},
                   {"bo@example.org", "bo@work.example.org"});
    // The trailing "=" is a soft break that joins the two physical lines. Each "=XX" becomes one
    // byte, which gives the bytes written here. A card with no EMAIL yields an empty list, not a
    // missing one.
    expect_contact(contacts[2],
                   "Jos\xC3\xA9 Garc\xC3\xAD"
                   "a",
                   {"030 123456"}, {});
}

TEST(ContactImport, ReadsCsvWithItsHeaderRow) {
    struct Case {
        std::string what;
        std::string file;
        std::vector<RawContact> contacts;
    };
    // Quoting keeps the comma in "Kim, Bo", and an empty Phone cell adds no phone. Given Name and
    // Family Name join as "Ann Lee". The Type and Label columns are not read as values. " ::: "
    // splits one cell into two phones. Doubled quotes inside quotes become one quote, and a quoted
    // line break stays in the value.
    const std::vector<Case> cases = {
        {"a plain export",
         "Name,Phone,E-mail\r\nAnn Lee,+44 121 234 5678,ann@example.com\r\n\"Kim, "
         "Bo\",,bo@x.org\r\n",
         {{"Ann Lee", {"+44 121 234 5678"}, {"ann@example.com"}}, {"Kim, Bo", {}, {"bo@x.org"}}}},
        {"first and last names, typed columns and several values in one cell",
         "Given Name,Family Name,Phone 1 - Type,Phone 1 - Value,E-mail 1 - Label,"
         "E-mail 1 - Value\n"
         "Ann,Lee,Mobile,+1 201 555 0123 ::: +1 201 555 0124,Home,ann@example.com\n"
         "Cy,,,,,\n",
         {{"Ann Lee", {"+1 201 555 0123", "+1 201 555 0124"}, {"ann@example.com"}},
          {"Cy", {}, {}}}},
        {"quotes inside a quoted field and a line break in it",
         "Full Name,Mobile\n\"Ann \"\"Nan\"\" Lee\",\"+44 121\n234 5678\"\n",
         {{"Ann \"Nan\" Lee", {"+44 121\n234 5678"}, {}}}},
        {"only a header", "Name,Phone\n", {}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) {
        // Labels every failure inside this iteration with the case's description.
        SCOPED_TRACE(c.what);
        const auto contacts = read_contacts_file(c.file);
        // An ASSERT here ends the whole test on a count mismatch, so the index loop below never
        // reads past either vector.
        ASSERT_EQ(contacts.size(), c.contacts.size());
        for (std::size_t i = 0; i < contacts.size(); ++i) {
            expect_contact(contacts[i], c.contacts[i].name, c.contacts[i].phones,
                           c.contacts[i].emails);
        }
    }
}

}  // namespace
}  // namespace corvexa::contacts
