/*
 * Wraps a UTF-8 text in the fixed binary layout of the save files and takes it out again. Packing
 * checks the text, then appends the parts in order; unpacking walks the same parts with a Cursor
 * that throws at the first one out of place, so the two must change together. The file functions
 * add disk access: writing packs before it touches the disk, and reading tells a file that cannot
 * be read from one that is damaged.
 */
#include "records/TextContainer.h"

#include <cstdint>
#include <limits>

#include "platform/io/PersistentData.h"
#include "records/SaveFileError.h"

namespace tb {

namespace {

constexpr uint8_t kStreamHeader = 0x00;
constexpr uint8_t kStringObject = 0x06;
constexpr uint8_t kEndOfStream = 0x0B;
constexpr int32_t kRootId = 1;
constexpr int32_t kNoHeaderId = -1;
constexpr int32_t kMajorVersion = 1;
constexpr int32_t kMinorVersion = 0;
constexpr size_t kMaxLengthBytes = 5;  // 35 bits of LEB128 hold any 32-bit length
// Everything but the length and the text: the 17-byte stream header, the string object's kind
// and identifier, and the end byte.
constexpr size_t kFixedBytes = 23;

// Writes the least significant byte first whatever the machine's byte order: 1 becomes 01 00 00 00
// and -1 becomes FF FF FF FF.
void putInt32(std::string& out, int32_t v) {
    const uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) out += char(uint8_t(u >> (8 * i)));
}

// Index of the first byte that does not start a well-formed UTF-8 sequence, or npos.
size_t invalidUtf8At(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const uint8_t c = uint8_t(s[i]);
        size_t n;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 4;
            cp = c & 0x07;
        } else {
            return i;
        }
        // A sequence cut off by the end of the text is reported at its lead byte; this check also
        // keeps the loop below inside the view.
        if (s.size() - i < n) return i;
        for (size_t k = 1; k < n; ++k) {
            const uint8_t cc = uint8_t(s[i + k]);
            if ((cc & 0xC0) != 0x80) return i;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Over-long forms, UTF-16 surrogates and values past U+10FFFF are not UTF-8.
        static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        // kMin is indexed by sequence length. C0 AF decodes to 0x2F in two bytes, below the
        // minimum of 0x80, so it is refused as over-long.
        if (cp < kMin[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return i;
        i += n;
    }
    return std::string_view::npos;
}

// Reads the fixed parts of a container in order, failing on the first byte out of place.
class Cursor {
  public:
    // Keeps a view of the bytes and a reference to the file name, so both must outlive the cursor.
    Cursor(std::string_view bytes, const std::string& file) : bytes_(bytes), file_(file) {}

    uint8_t byte(const char* what) {
        need(1, what);
        return uint8_t(bytes_[at_++]);
    }
    int32_t int32(const char* what) {
        need(4, what);
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= uint32_t(uint8_t(bytes_[at_ + i])) << (8 * i);
        at_ += 4;
        return int32_t(u);
    }
    void expectByte(uint8_t want, const char* what) {
        // Taken before the read moves the position, so the message points at the start of the
        // faulty part.
        const size_t at = at_;
        if (uint8_t got = byte(what); got != want) fail(at, what, "is " + hex(got) + ", not " + hex(want));
    }
    void expectInt32(int32_t want, const char* what) {
        const size_t at = at_;
        if (int32_t got = int32(what); got != want)
            fail(at, what, "is " + std::to_string(got) + ", not " + std::to_string(want));
    }
    // Each byte carries seven bits, lowest group first, and a set high bit means another follows:
    // AC 02 is 44 + (2 << 7) = 300. The sum is 64 bits wide because five bytes can carry 35 bits;
    // a result above the largest int32_t fails, as does a fifth byte that still asks for more.
    uint32_t length() {
        const size_t start = at_;
        uint64_t n = 0;
        for (size_t k = 0; k < kMaxLengthBytes; ++k) {
            const uint8_t b = byte("text length");
            n |= uint64_t(b & 0x7F) << (7 * k);
            if (!(b & 0x80)) {
                if (n > uint64_t(std::numeric_limits<int32_t>::max()))
                    fail(start, "text length", std::to_string(n) + " is beyond 32 bits");
                return uint32_t(n);
            }
        }
        fail(start, "text length", "runs past 5 bytes");
    }
    // Returns a view into the input, not a copy, which is why unpackTextContainer builds a string
    // from it before returning.
    std::string_view take(size_t n, const char* what) {
        need(n, what);
        std::string_view s = bytes_.substr(at_, n);
        at_ += n;
        return s;
    }
    size_t at() const { return at_; }
    size_t left() const { return bytes_.size() - at_; }

    [[noreturn]] void fail(size_t at, const std::string& what, const std::string& why) const {
        throw SaveFileError::damagedFile(
            file_, "not a save file: " + what + " at byte " + std::to_string(at) + " " + why);
    }

  private:
    void need(size_t n, const char* what) const {
        // Compares n with what is left instead of adding it to the position, so a huge length from
        // a damaged file cannot overflow the sum.
        if (left() < n)
            throw SaveFileError::damagedFile(file_, "not a save file: cut off at byte " +
                                                        std::to_string(bytes_.size()) + ", in the " + what);
    }
    static std::string hex(uint8_t b) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        return std::string{'0', 'x', kDigits[b >> 4], kDigits[b & 15]};
    }

    std::string_view bytes_;
    const std::string& file_;
    size_t at_ = 0;
};

}  // namespace

std::string packTextContainer(std::string_view text, const std::string& file) {
    // The same limit that Cursor::length enforces, so a text accepted here has a length that can
    // be read back; it also makes the cast to uint32_t below lossless.
    if (text.size() > size_t(std::numeric_limits<int32_t>::max()))
        throw SaveFileError(file, "the text is too long for a save file");
    if (size_t bad = invalidUtf8At(text); bad != std::string_view::npos)
        throw SaveFileError(file, "the text is not UTF-8 (byte " + std::to_string(bad) + ")");
    std::string out;
    out.reserve(kFixedBytes + kMaxLengthBytes + text.size());
    out += char(kStreamHeader);
    putInt32(out, kRootId);
    putInt32(out, kNoHeaderId);
    putInt32(out, kMajorVersion);
    putInt32(out, kMinorVersion);
    out += char(kStringObject);
    putInt32(out, kRootId);
    uint32_t n = uint32_t(text.size());
    // Tests at the end so that an empty text still gets its one length byte, 00. A length of 300
    // gives AC, with the high bit set because 2 remains, then 02.
    do {
        uint8_t b = n & 0x7F;
        n >>= 7;
        out += char(n ? b | 0x80 : b);
    } while (n);
    out.append(text);
    out += char(kEndOfStream);
    return out;
}

std::string unpackTextContainer(std::string_view bytes, const std::string& file) {
    Cursor c(bytes, file);
    c.expectByte(kStreamHeader, "stream header");
    c.expectInt32(kRootId, "root object identifier");
    c.expectInt32(kNoHeaderId, "header object identifier");
    c.expectInt32(kMajorVersion, "format major version");
    c.expectInt32(kMinorVersion, "format minor version");
    {
        const size_t at = c.at();
        if (uint8_t kind = c.byte("root object"); kind != kStringObject)
            c.fail(at, "root object", "is not a text string (record kind " + std::to_string(kind) + ")");
    }
    c.expectInt32(kRootId, "string object identifier");
    const uint32_t n = c.length();
    const size_t textAt = c.at();
    std::string_view text = c.take(n, "text");
    // The position within the text is shifted by textAt, so the message gives the byte's place in
    // the whole file.
    if (size_t bad = invalidUtf8At(text); bad != std::string_view::npos)
        c.fail(textAt + bad, "text", "is not UTF-8");
    c.expectByte(kEndOfStream, "end of stream");
    if (c.left() > 0)
        c.fail(c.at(), "end of stream", "is followed by " + std::to_string(c.left()) + " more bytes");
    return std::string(text);
}

void writeTextContainerFile(const std::string& path, std::string_view text, SaveCopies copies) {
    std::string bytes = packTextContainer(text, path);
    std::string error;
    const bool written = copies == SaveCopies::WithLastGood ? writeFileWithLastGood(path, bytes, &error)
                                                            : writeFileAtomic(path, bytes, &error);
    if (!written) throw SaveFileError(path, error);
}

std::string readTextContainerFile(const std::string& path) {
    std::string error;
    ReadFailure failure = ReadFailure::None;
    std::optional<std::string> bytes = readFile(path, &error, &failure);
    if (!bytes && failure == ReadFailure::NotAFile) throw SaveFileError::damagedFile(path, error);
    if (!bytes) throw SaveFileError(path, "cannot read: " + error);
    return unpackTextContainer(*bytes, path);
}

}  // namespace tb
