/*
 * Checks that a text survives packing into a binary container and unpacking again, and that bad
 * input on either side raises SaveFileError. The tests pin the exact bytes: a fixed 22-byte
 * header, a variable-length byte count, the text, then an end byte. hexOf makes byte strings
 * comparable and readable in failures, while bytesOf builds damaged length fields. Each test packs
 * its own data, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/SaveFileError.h"
#include "records/TextContainer.h"

namespace {

using tb::packTextContainer;
using tb::SaveFileError;
using tb::unpackTextContainer;

std::string hexOf(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    // Reading as unsigned char keeps bytes from 0x80 up non-negative, since a negative value would
    // index outside kDigits.
    for (unsigned char c : bytes) {
        if (!s.empty()) s += ' ';
        s += kDigits[c >> 4];
        s += kDigits[c & 15];
    }
    return s;
}

std::string bytesOf(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += char(b);
    return s;
}

TEST(TextContainer, TheTwoCharacterTextIsTheTwentySixBytesOfTheLayout) {
    const std::string file = packTextContainer("{}", "x.data");
    EXPECT_EQ(hexOf(file), "00 01 00 00 00 FF FF FF FF 01 00 00 00 00 00 00 00 06 01 00 00 00 02 7B 7D 0B");
    EXPECT_EQ(unpackTextContainer(file, "x.data"), "{}");
}

TEST(TextContainer, LengthIsLeb128OfOneToFiveBytesAndRoundTrips) {
    struct Case {
        size_t length;
        std::string prefix;  // the length bytes
    };
    // Each length byte carries 7 bits, low group first, with the top bit set while more follow. So
    // 200 = 72 + 1 * 128 gives C8 01, and the lengths sit on both sides of each step to a longer
    // prefix.
    const Case cases[] = {
        {0, "00"},
        {1, "01"},
        {127, "7F"},
        {128, "80 01"},
        {200, "C8 01"},
        {16383, "FF 7F"},
        {16384, "80 80 01"},
        {2097151, "FF FF 7F"},
        {2097152, "80 80 80 01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // Multi-byte UTF-8 counts in bytes: "é" is two.
        std::string text(c.length, 'a');
        if (c.length >= 2) text.replace(0, 2, "\xC3\xA9");
        const std::string file = packTextContainer(text, "x.data");
        // Each byte prints as two digits, with a space between bytes: "80 01" has 5 characters, so
        // k = 6 / 3 = 2.
        const size_t k = (c.prefix.size() + 1) / 3;
        EXPECT_EQ(file.size(), 23 + k + c.length);
        EXPECT_EQ(hexOf(file.substr(22, k)), c.prefix);
        EXPECT_EQ(uint8_t(file.back()), 0x0B);
        EXPECT_EQ(unpackTextContainer(file, "x.data"), text);
    }
    EXPECT_EQ(packTextContainer(std::string(200, 'a'), "x.data").size(), 225u);
}

TEST(TextContainer, WriterRefusesTextThatIsNotUtf8) {
    // In turn: a byte UTF-8 never uses, a sequence cut short, an overlong form, a surrogate, and a
    // code point above U+10FFFF after valid text.
    for (const char* text : {"\xFF", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "ok\xF4\x90\x80\x80"}) {
        SCOPED_TRACE(hexOf(text));
        EXPECT_THROW(packTextContainer(text, "x.data"), SaveFileError);
    }
    EXPECT_NO_THROW(packTextContainer("\xF0\x9F\x97\xA1 \xE2\x82\xAC", "x.data"));
}

TEST(TextContainer, ReaderRejectsEveryDamagedFileNamingIt) {
    const std::string good = packTextContainer("{\"a\":1}", "x.data");  // length 7 at byte 22
    // Patches a copy, so each case differs from the good file in one byte only.
    auto with = [&](size_t at, int byte) {
        std::string s = good;
        s[at] = char(byte);
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"empty file", ""},
        {"cut inside the header", good.substr(0, 9)},
        {"cut before the length", good.substr(0, 22)},
        {"cut inside the text", good.substr(0, 26)},
        {"cut before the end byte", good.substr(0, good.size() - 1)},
        {"trailing bytes", good + '\0'},
        {"another record kind first", with(0, 0x01)},
        {"another root identifier", with(1, 0x02)},
        {"a header object", with(5, 0x00)},
        {"format version 2", with(9, 0x02)},
        {"minor version 1", with(13, 0x01)},
        {"root is not a text string", with(17, 0x05)},
        {"another string object identifier", with(18, 0x07)},
        {"length longer than the file", with(22, 0x7F)},
        {"length shorter than the text", with(22, 0x03)},
        {"no end byte", with(good.size() - 1, 0x0A)},
        {"text not UTF-8", with(23, 0xFF)},
        {"length past five bytes", good.substr(0, 22) + bytesOf({0x80, 0x80, 0x80, 0x80, 0x80, 0x01})},
        {"length beyond 32 bits", good.substr(0, 22) + bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0x0F})},
        {"length cut off", good.substr(0, 22) + bytesOf({0x80})},
        {"a text file", "{\"a\":1}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // The path differs from the one given when packing, so the name in the error must come
            // from this call.
            unpackTextContainer(c.bytes, "/saves/player.data");
            ADD_FAILURE() << "accepted";
        } catch (const SaveFileError& e) {
            EXPECT_EQ(e.file, "/saves/player.data");
            EXPECT_EQ(std::string(e.what()).rfind("/saves/player.data: ", 0), 0u) << e.what();
        }
    }
}

}  // namespace
