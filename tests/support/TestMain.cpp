// The test programs' main: brings the toolkit up around the run and makes death tests re-run the
// program, since forking would copy the toolkit's threads half-way.
#include <gtest/gtest.h>

#include "toolkit/Application.h"

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The toolkit starts threads of its own; a forking death test would copy
    // them half-way, so death tests re-run the program instead.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Application->Initialize();
    const int result = RUN_ALL_TESTS();
    Application->Shutdown();
    return result;
}
