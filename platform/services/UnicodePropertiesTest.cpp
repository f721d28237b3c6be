/*
 * Checks the alphanumeric classes and the conversions between UTF-8 and UTF-16, including an
 * invalid UTF-8 byte turned into U+FFFD and a lone high surrogate replaced.
 */
#include "platform/services/UnicodeProperties.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(UnicodePropertiesTest, ClassifiesAndDecodes)
{
    for (char32_t character : {U'a', U'Z', U'7', U'é', U'中', U'\u0301'})
        EXPECT_TRUE(isAlphanumericCharacter(character)) << static_cast<uint32_t>(character);
    for (char32_t character : {U' ', U'-', U'\u30FB', U'!', U'\n'})
        EXPECT_FALSE(isAlphanumericCharacter(character)) << static_cast<uint32_t>(character);
    EXPECT_EQ(codePointsOfUTF8("a中\xff"), (std::vector<char32_t>{U'a', U'中', 0xFFFD}));
    EXPECT_EQ(utf8OfCodePoint(U'中'), "中");
    // One unit each for a and 中 plus a surrogate pair for U+20000 make 4.
    EXPECT_EQ(utf16Length("a中\U00020000"), 4u);
    EXPECT_EQ(utf16OfUTF8("a中\U00020000"), std::u16string(u"a中\U00020000"));
    EXPECT_EQ(utf8OfUTF16(u"a中\U00020000"), "a中\U00020000");
    // A lone half of a pair is not text of its own.
    EXPECT_EQ(utf8OfUTF16(std::u16string{u'a', char16_t(0xD840), u'b'}), "a\uFFFDb");
}

} // namespace
} // namespace platform
