/*
 * Strict reading of single arguments, with failure told by the return value.
 */
#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace app {

bool ToNumber(const std::string& text, double& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // from_chars accepts "inf", and reads "5x" as 5 and stops, hence both last checks.
    return !text.empty() && ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

bool FlagValue(const std::vector<std::string>& args, size_t& i, std::string& out, std::string& err) {
    if (i + 1 >= args.size()) {
        err = args[i] + " needs a value";
        return false;
    }
    out = args[++i];
    return true;
}

}  // namespace app
