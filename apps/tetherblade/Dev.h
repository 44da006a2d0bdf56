#pragma once
#include <string>

namespace tb {

// Developer commands on the saved progress: starts the game as far as scene 0 (so the placed save
// manager loads, or sets up a first start), runs one of the save manager's commands (Save, Load,
// IncreaseLevel, GetCoins, Reset), prints the balance and level, and quits. Returns the exit
// status: 0 done, 1 unknown command or something could not be stored (the balance is then not
// printed), 3 the game data did not load.
int dev(const std::string& command, const std::string& persistentDir);

// The command names, for the usage text.
const char* devCommands();

}  // namespace tb
