// The greet command. Any thread.
#include "dispatch/greet.h"

#include "dispatch/command_table.h"

namespace ombry {

std::string greet(std::string name) { return "Hello, " + name + "! Welcome to Ombry Desktop."; }

void add_greet_command(CommandTable& table) { table.push_back(plain_command("greet", &greet, {"name"})); }

}  // namespace ombry
