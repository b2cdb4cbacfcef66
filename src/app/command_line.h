// Pieces the command-line readers share (the game's own flags in headless.cpp
// and the balance runner's in balance.cpp), so both read values alike.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace app {

// A whole argument as a finite number, in the same notation everywhere (no
// locale, no leading spaces, no hexadecimal); false for anything else.
bool ToNumber(const std::string& text, double& out);

// The value after the flag at `args[i]`, moving `i` onto it; without one,
// false and "FLAG needs a value" in `err`.
bool FlagValue(const std::vector<std::string>& args, size_t& i, std::string& out, std::string& err);

}  // namespace app
