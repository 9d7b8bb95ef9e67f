/*
 * Forwards each argument request to whatever system layer TheOs() holds when called.
 */
#include "app/command_argument.h"

#include "runtime/os.h"

std::string CommandArgument(int n) { return TheOs().Argument(n); }
