// Fixed-size text buffers: copies and formatted texts are cut to fit, always terminated, and
// never end in half a UTF-8 character.
#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace {

TEST(Text, CutsKeepWholeCharacters) {
    struct Row {
        const char* src;
        size_t size;
        const char* want;
        bool fits;
    } rows[] = {
        {"abc", 4, "abc", true},
        {"abcd", 4, "abc", false},
        {"a\xC3\xA9", 4, "a\xC3\xA9", true},                 // "aé" fits exactly
        {"a\xC3\xA9", 3, "a", false},                        // é would be cut in half
        {"\xC3\xA9z", 3, "\xC3\xA9", false},                 // é fits whole, z does not
        {"ab\xE2\x9C\x88", 5, "ab", false},                  // three-byte ✈ cut after two
        {"ab\xE2\x9C\x88", 4, "ab", false},                  // ... or after one
        {"\xF0\x9F\x98\x80!", 4, "", false},                 // four-byte character cut after three
        {"\xF0\x9F\x98\x80!", 5, "\xF0\x9F\x98\x80", false}, // kept whole
        {"x\x80\x80\x80\x80y", 6, "x\x80\x80\x80\x80", false}, // stray bytes are kept as they were
        {"", 1, "", true},
    };
    for (const Row& r : rows) {
        char copy[16];
        char formatted[16];
        ASSERT_LE(r.size, sizeof copy);
        EXPECT_EQ(copy_text(copy, r.size, r.src), r.fits) << r.src;
        EXPECT_STREQ(copy, r.want) << r.src << " in " << r.size;
        EXPECT_EQ(format_text(formatted, r.size, "%s", r.src), r.fits) << r.src;
        EXPECT_STREQ(formatted, r.want) << r.src << " in " << r.size;
    }
}

} // namespace
