#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace tb {

// tetherblade bot LEVEL [--data-dir DIR] [--aim-error DEG] [--shots DIR]: plays the level with
// the bot headless, prints its timeline, and with --shots writes screenshots and a contact
// sheet. Returns 0 when the level was completed, 1 when the bot died or ran out of time (or
// the command line is wrong), 3 when the game data did not load.
int botCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tb
