#pragma once

#include <string>

// Argument n (n >= 1) of the command line, or "" when there are fewer. Each
// call asks the system again.
std::string CommandArgument(int n);
