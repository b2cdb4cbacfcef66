// primeval: the game. Windowed with a display; headless with --headless, the
// demo with --demo (or when there is no display).
#include <iostream>
#include <string>
#include <vector>

#include "app/headless.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string err;
    std::optional<app::RunOptions> options = app::ParseArguments(args, err);
    if (!options) {
        if (err == "help") {
            std::cout << app::UsageText();
            return 0;
        }
        std::cerr << "primeval: " << err << "\n" << app::UsageText();
        return 2;
    }
    return app::RunHeadless(*options);
}
