#pragma once

#include <cstdio>
#include <cstring>

namespace platform {

// Whether the arguments ask for the usage (-h or --help).
inline bool asksForUsage(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h"))
            return true;
    return false;
}

// What a program does with its arguments before anything else, so that no display or session bus is needed
// for it: -h and --help print the usage to standard output; any other argument that starts with '-' is an
// option the program does not know, never a folder or file to write.
//
// The exit code when the arguments were answered here (0 for help, 2 for an unknown option), else -1.
inline int answerUsage(int argc, char **argv, const char *usage)
{
    if (asksForUsage(argc, argv)) {
        std::printf("usage: %s\n", usage);
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "unknown option %s\nusage: %s\n", argv[i], usage);
            return 2;
        }
    }
    return -1;
}

} // namespace platform
