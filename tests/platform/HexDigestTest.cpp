/*
 * Checks the digest type with correct texts and slightly wrong ones: only 32 lower-case
 * hexadecimal digits are taken, and a parsed digest gives back the same text. The test parses each
 * text first and then compares the accepted digests in pairs, so that equality and order agree
 * with those of the texts.
 */
#include "platform/HexDigest.h"

#include <QString>

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace corvat;

namespace {

// Digests, and beside each every text one digit off it in every place: a neighbouring digit, the
// same digit in upper case, a character just outside the digits' ranges.
std::vector<std::string> texts() {
    const std::vector<std::string> digests = {"0123456789abcdef0fedcba987654321", "00000000000000000000000000000000",
                                              "ffffffffffffffffffffffffffffffff", "9a9a9a9a9a9a9a9a0f0f0f0f0f0f0f0f"};
    std::vector<std::string> result;
    for (const std::string& digest : digests) {
        result.push_back(digest);
        for (std::size_t k = 0; k < digest.size(); ++k) {
            // In ASCII "/" and ":" lie just outside 0 to 9, and "`" and "g" just outside a to f,
            // which catches a range check that is off by one.
            for (const char other : {'0', '9', 'a', 'f', 'A', 'F', '/', ':', '`', 'g', ' ', char(0xC3)}) {
                if (other == digest[k]) continue;
                std::string text = digest;
                text[k] = other;
                result.push_back(text);
            }
        }
        result.push_back(digest.substr(1));
        result.push_back(digest + "0");
    }
    return result;
}

}  // namespace

TEST(HexDigest, TakesOnlyItsOwnSpellingAndKeepsTheTextsOrder) {
    const std::vector<std::string> all = texts();
    std::vector<std::pair<std::string, HexDigest>> digests;
    for (const std::string& text : all) {
        const auto digest = HexDigest::fromText(text);
        const bool canonical = text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
        ASSERT_EQ(digest.has_value(), canonical) << text;
        // Latin-1 turns each byte into one character, so both overloads see the same length.
        EXPECT_EQ(HexDigest::fromText(QStringView(QString::fromLatin1(text.data(), qsizetype(text.size())))), digest)
            << text;
        if (!digest) continue;
        // There is no room for a terminating zero, so the length is passed along below.
        char spelled[HexDigest::kTextSize];
        digest->write(spelled);
        EXPECT_EQ(std::string(spelled, HexDigest::kTextSize), text);
        EXPECT_EQ(digest->toString().toStdString(), text);
        digests.emplace_back(text, *digest);
    }
    for (const auto& [text, digest] : digests) {
        for (const std::string& other : all) EXPECT_EQ(digest.spelledBy(other), other == text) << text << " " << other;
        for (const auto& [otherText, otherDigest] : digests)
            EXPECT_EQ(digest < otherDigest, text < otherText) << text << " " << otherText;
    }
}
