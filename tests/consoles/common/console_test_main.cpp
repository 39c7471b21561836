// The start of every SDL console test executable: GoogleTest's own flags,
// then --console-module=PATH, the module the tests load. One executable can
// so run against either console, one console per process (SDL is one per
// process).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "module_fixture.h"

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const char option[] = "--console-module=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], option, sizeof option - 1) != 0) {
            std::fprintf(stderr, "unknown argument %s (want %sPATH)\n", argv[i], option);
            return 2;
        }
        set_console_module_path(argv[i] + sizeof option - 1);
    }
    return RUN_ALL_TESTS();
}
