// The greet command. Any thread.
#pragma once

#include <string>

namespace ombry {

// "Hello, <name>! Welcome to Ombry Desktop." with the name inserted verbatim.
std::string greet(std::string name);

}  // namespace ombry
