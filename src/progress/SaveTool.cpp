#include "progress/SaveTool.h"

#include <istream>
#include <iterator>
#include <ostream>

#include "records/SaveFileError.h"
#include "records/TextContainer.h"

namespace tb {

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
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) {
            err << file << ": standard input could not be read\n";
            return 1;
        }
        writeTextContainerFile(file, text);
        return 0;
    } catch (const SaveFileError& e) {
        err << e.what() << "\n";
        return 1;
    }
}

}  // namespace tb
