// --check from start to end: the walk, this run's shard, pictures read and judged on several
// threads, records printed in path order, the summary, the JUnit report and the exit status.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/cli/CheckSettings.h"
#include "app/cli/TextureChecks.h"
#include "app/cli/TreeWalk.h"

struct TCheckRun {
    TCheckSettings Settings;
    // One JSON object a line instead of text lines; the summary then goes
    // to the error stream, so the output stays pure JSON Lines.
    bool Json = false;
    // A progress line on the error stream (a terminal), redrawn in place.
    bool Progress = false;
    TWalkHooks Walk;
    // Reads one picture; ReadPictureFacts unless set (tests).
    std::function<TPictureFacts(const std::string &Path, TTextureLimit &MaxTextureSize)> Read;
};

// Judges every picture under Inputs (see WalkPictures) and prints one record
// a picture, or a place the walk could not go through, in path order
// whatever the jobs, then "N files: A ok, B failed". Returns the exit
// status: 0 when every record is ok (warnings allowed), else 1; 1 also when
// the JUnit report cannot be written, said on Err before any work.
int RunChecks(const std::vector<std::string> &Inputs, const TCheckRun &Run, std::ostream &Out, std::ostream &Err);

// Processors this process may run on (at least 1): the default of --jobs.
int AvailableProcessors();
