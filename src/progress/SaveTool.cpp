#include "progress/SaveTool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "records/SaveFileError.h"
#include "records/TextContainer.h"

namespace tb {

namespace {
// What stands at `file` when it is there and not a regular file (a link, a folder, a device), or null.
const char* notAFile(const std::string& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return nullptr;
    if (S_ISREG(st.st_mode)) return nullptr;
    if (S_ISLNK(st.st_mode)) return "a link";
    if (S_ISDIR(st.st_mode)) return "a folder";
    return "not a regular file";
}
}  // namespace

int runSaveTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err) {
    if (args.size() != 2 || (args[0] != "dump" && args[0] != "pack")) {
        err << "usage: tetherblade save dump FILE | tetherblade save pack FILE < TEXT\n";
        return 1;
    }
    const std::string& file = args[1];
    try {
        if (args[0] == "dump") {
            const std::string text = readTextContainerFile(file);
            out.write(text.data(), std::streamsize(text.size()));
            out.flush();
            if (!out) {
                err << file << ": the text could not be written to standard output\n";
                return 1;
            }
            return 0;
        }
        // Only a save file is replaced: a device or a link there is left as it is.
        if (const char* what = notAFile(file)) {
            err << file << ": is " << what << ", not a save file; nothing was written\n";
            return 1;
        }
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) {
            err << file << ": standard input could not be read\n";
            return 1;
        }
        writeTextContainerFile(file, text, SaveCopies::One);
        return 0;
    } catch (const SaveFileError& e) {
        err << e.what() << "\n";
        return 1;
    }
}

int runSaveToolOnStandardInput(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2 || args[0] != "pack") {
        std::istringstream none;
        return runSaveTool(args, none, out, err);
    }
    // Read by its descriptor: a stream would take a read error (a folder as input) for the end.
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err << args[1] << ": standard input could not be read (" << std::strerror(errno)
                << "); nothing was written\n";
            return 1;
        }
        if (n == 0) break;
        text.append(buffer, size_t(n));
    }
    std::istringstream in(std::move(text));
    return runSaveTool(args, in, out, err);
}

}  // namespace tb
