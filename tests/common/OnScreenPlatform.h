#pragma once

// Include in one file of a test executable whose tests need on-screen OpenGL widgets: with an X display
// (the test runner starts Xvfb) the executable uses the X platform, which has them; without one it
// falls back to the offscreen platform and those tests skip. Runs before the test main picks a platform.
#include <cstdlib>

namespace testsupport {

inline const bool onScreenPlatformChosen = [] {
    if (std::getenv("DISPLAY") && !std::getenv("CORVANE_TEST_KEEP_PLATFORM")) {
        ::setenv("CORVANE_TEST_KEEP_PLATFORM", "1", 1);
        ::setenv("QT_QPA_PLATFORM", "xcb;offscreen", 1);
    }
    return true;
}();

} // namespace testsupport
