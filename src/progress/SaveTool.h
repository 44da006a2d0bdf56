#pragma once
// The save file tools of the command line, on the game's own container reader and writer:
//   save dump FILE   prints the text a save file holds, byte for byte (no newline added)
//   save pack FILE   writes standard input (UTF-8 text) to FILE as the game writes a save file
// Returns the exit status: 0 done, 1 for a bad command line, a file that cannot be read or
// written, a pack target that is not a regular file, or input that cannot be read (the message,
// naming the file, goes to `err`).
#include <iosfwd>
#include <string>
#include <vector>

namespace tb {

int runSaveTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
// The same, reading `pack`'s text from the process's standard input, whose read errors fail it.
int runSaveToolOnStandardInput(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tb
