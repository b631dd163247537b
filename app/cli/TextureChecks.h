// The checks --check makes of each picture, as one table of named checks judged from what one
// read of the file found; a new score becomes a new row.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/cli/AlphaProbe.h"
#include "app/cli/CheckSettings.h"
#include "app/intake/ImageIntake.h"

class TTextureLimit;

// The largest side the size check passes: what the tool takes (GL 4.1
// guarantees it, and the decoders hold 16384 x 16384), not what this
// machine's GL says, so every runner of a split check gives the same verdict
// and none needs GL at all.
constexpr int LargestTextureSide = 16384;

// What one read of a picture file found: the window's verdict on it, its
// scores, and what its alpha channel holds.
struct TPictureFacts {
    TIntakeStatus Status = isNoImage;
    // The window's words for a refusal; empty with isOk.
    std::string Problem;
    int Width = 0;
    int Height = 0;
    bool HasSeams = false;
    double SeamX = 1.0;
    double SeamY = 1.0;
    // Not measured by this version: the repetition check judges it once a
    // score fills it in.
    std::optional<double> Repetition;
    TAlphaUse Alpha = TAlphaUse::Unknown;
};

enum class TVerdict { Pass, Fail, Warn, Skip };
const char *VerdictName(TVerdict Verdict); // "pass", "fail", "warn", "skip"

// One named check: what it judges of the facts. Judge sets Problem, in a
// line's words, with Fail and Warn.
struct TCheck {
    const char *Name;
    // Whether this version measures what the check judges; a check that is
    // not measured is never run and its limit cannot be asked for.
    bool Measured;
    TVerdict (*Judge)(const TPictureFacts &Facts, const TCheckSettings &Settings, std::string &Problem);
};

// The checks in the order they are reported: size, decode, seam,
// repetition, alpha.
const std::vector<TCheck> &TextureChecks();
// Whether the check of that name exists and is measured.
bool CheckIsMeasured(const std::string &Name);

struct TCheckOutcome {
    std::string Name;
    TVerdict Verdict = TVerdict::Pass;
    std::string Problem;
};

// The verdicts on one path: a picture's checks, or the walk's word on a
// place it could not go through (one check named "walk").
struct TCheckRecord {
    std::string Path;
    // No check failed; warnings leave a record ok.
    bool Ok = true;
    std::vector<TCheckOutcome> Checks;
    // Only for a picture: its facts.
    bool Picture = false;
    TPictureFacts Facts;
};

// Every measured check run on Facts, in table order.
TCheckRecord JudgePicture(const std::string &Path, const TPictureFacts &Facts, const TCheckSettings &Settings);
// The record of a path that only one check speaks of (the walk's word on a
// place, a read that could not be made): that check failed, or warned.
TCheckRecord ProblemRecord(const std::string &Path, const std::string &Check, const std::string &Problem,
                           bool Warning);

// Reads the picture file as the window reads it (the one decode path, its
// rules and words), and looks at its alpha channel.
TPictureFacts ReadPictureFacts(const std::string &Path, TTextureLimit &MaxTextureSize);

// A score as a line shows it: one decimal, or as many more (up to four) as
// it takes not to look equal to Limit when it is not, nor on the wrong side
// of it, so "2.04 > 2.0" never reads "2.0 > 2.0".
std::string ScoreText(double Score, double Limit);

// The record as one line of text: "ok  PATH  seam x 1.0, y 1.1" or
// "FAIL  PATH  " and the problems, warnings after them, all separated by
// "; ". No newline.
std::string RecordLine(const TCheckRecord &Record, const TCheckSettings &Settings);
// The record as one JSON object on one line: path, ok, checks (name to
// verdict), problems, warnings, width, height, seam_x, seam_y (null when
// not known). No newline.
std::string RecordJson(const TCheckRecord &Record);
// Everything a record says is wrong, failures first, "; " between.
std::string RecordProblems(const TCheckRecord &Record, bool Warnings);
