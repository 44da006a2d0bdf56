#include "platform/data/DataFile.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace tb {

namespace {

namespace fs = std::filesystem;

// Builds the document from the parser's events and keeps the JSON pointer of the place being
// read, so a fault anywhere in a file is named where it is.
class StrictBuilder : public nlohmann::json_sax<json> {
  public:
    explicit StrictBuilder(const std::string& file) : file_(file) { levels_.reserve(32); }
    json root;

    bool null() override { return put(json(nullptr)); }
    bool boolean(bool v) override { return put(json(v)); }
    bool number_integer(number_integer_t v) override { return put(json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return put(json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return put(json(v)); }
    bool string(string_t& v) override { return put(json(std::move(v))); }
    bool binary(binary_t& v) override { return put(json::binary(std::move(v))); }
    bool start_object(std::size_t) override { return open(json::object(), false); }
    bool start_array(std::size_t) override { return open(json::array(), true); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& k) override {
        Level& l = levels_.back();
        l.key = std::move(k);
        l.haveKey = true;
        // The parser would keep the last value silently; in designer data a repeated key is a slip.
        if (l.value->contains(l.key)) fail("key \"" + l.key + "\" is given twice");
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        std::string what = e.what();
        // "[json.exception.parse_error.101] parse error at line 1, ..." reads better without the tag.
        if (size_t close = what.find("] ");
            what.rfind("[json.exception.", 0) == 0 && close != std::string::npos)
            what.erase(0, close + 2);
        fail("not valid JSON: " + what);
    }

  private:
    struct Level {
        json* value;
        bool array;
        bool haveKey = false;  // objects: `key` names the value being read
        std::string key;
    };

    // JSON pointer of the value being read: the open containers, then the place in the innermost.
    std::string path() const {
        std::string p;
        for (size_t i = 0; i < levels_.size(); ++i) {
            const Level& l = levels_[i];
            bool inner = i + 1 == levels_.size();
            if (l.array) {
                size_t n = l.value->size();
                p += '/' + std::to_string(inner ? n : n - 1);
            } else if (!inner || l.haveKey) {
                p += '/';
                for (char c : l.key)
                    p += c == '~' ? std::string("~0") : c == '/' ? std::string("~1") : std::string(1, c);
            }
        }
        return p;
    }

    [[noreturn]] void fail(const std::string& message) const { throw DataError(file_, path(), message); }

    json* insert(json&& v) {
        if (levels_.empty()) {
            root = std::move(v);
            return &root;
        }
        Level& l = levels_.back();
        if (l.array) {
            l.value->push_back(std::move(v));
            return &l.value->back();
        }
        json& slot = (*l.value)[l.key];
        slot = std::move(v);
        return &slot;
    }

    bool put(json&& v) {
        insert(std::move(v));
        if (!levels_.empty()) levels_.back().haveKey = false;
        return true;
    }

    bool open(json&& container, bool array) {
        if (levels_.size() >= size_t(kMaxJsonDepth))
            fail("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        // Stays valid while the container is open: its parent grows only after it closes.
        json* slot = insert(std::move(container));
        levels_.push_back({slot, array, false, {}});
        return true;
    }

    bool close() {
        levels_.pop_back();
        if (!levels_.empty()) levels_.back().haveKey = false;
        return true;
    }

    const std::string& file_;
    std::vector<Level> levels_;
};

}  // namespace

json parseDataText(std::string_view text, const std::string& file) {
    StrictBuilder builder(file);
    json::sax_parse(text, &builder);
    return std::move(builder.root);
}

json readDataFile(const std::string& path) {
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (!fs::exists(st)) throw DataError::cannotOpen(path);
    if (fs::is_directory(st)) throw DataError(path, "", "is a folder, not a file");
    if (!fs::is_regular_file(st)) throw DataError(path, "", "is not a regular file");
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) throw DataError(path, "", "cannot read file (" + ec.message() + ")");
    if (size > kMaxDataFileBytes)
        throw DataError(path, "",
                        "is " + std::to_string(size) + " bytes, larger than the " +
                            std::to_string(kMaxDataFileBytes >> 20) + " MB a data file may hold");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataError(path, "", "cannot open file");
    // No more than the size checked, should the file grow meanwhile.
    std::string text(size_t(size), '\0');
    in.read(text.data(), std::streamsize(size));
    if (in.bad()) throw DataError(path, "", "cannot read file");
    text.resize(size_t(in.gcount()));
    return parseDataText(text, path);
}

}  // namespace tb
