// What --check was asked to judge and how to run it: the limits of the checks, the jobs, the
// shard and the reports, as the command line sets them.
#pragma once

#include <string>

struct TCheckSettings {
    // Largest seam score (either axis) that passes, and as the user wrote it,
    // so a problem quotes the limit in the user's own digits.
    double MaxSeam = 2.0;
    std::string MaxSeamText = "2.0";
    // Largest repetition score that passes; off (negative) unless asked for.
    double MaxRepetition = -1.0;
    std::string MaxRepetitionText;
    // Pictures decoded and scored at once; 0: one per processor available.
    int Jobs = 0;
    // This run takes part ShardIndex (1-based) of ShardCount parts of the
    // sorted file list.
    int ShardIndex = 1;
    int ShardCount = 1;
    // When not empty, a JUnit XML report is written here as well.
    std::string JUnitFile;
};
