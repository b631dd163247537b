// The table of checks --check makes, each judged from one read of the file, and the record of
// the verdicts as a line of text or of JSON.
#include "app/cli/TextureChecks.h"

#include <cmath>

#include "app/cli/MarkupText.h"
#include "app/intake/PictureRead.h"
#include "image/SeamScore.h"

namespace {

std::string SizeText(const TPictureFacts &f) { return std::to_string(f.Width) + " x " + std::to_string(f.Height); }

// Like the other judges, it writes the problem only along with Fail or Warn; Pass and Skip leave
// it untouched.
TVerdict JudgeSize(const TPictureFacts &f, const TCheckSettings &, std::string &problem)
{
    switch (f.Status) {
    case isNotPowerOfTwo:
        problem = "size " + SizeText(f) + ": " + f.Problem;
        return TVerdict::Fail;
    case isTooLarge:
        // Refused unread: a file larger than any picture the decoders hold.
        problem = f.Width > 0 ? "size: " + f.Problem : "size: the file is larger than any picture the tool takes";
        return TVerdict::Fail;
    // These passed the size rules before they failed.
    case isOk:
    case isOutOfMemory:
    case isUnreadable: return TVerdict::Pass;
    // With any other status nothing is known about the size rules, so no verdict is given.
    default: return TVerdict::Skip;
    }
}

TVerdict JudgeDecode(const TPictureFacts &f, const TCheckSettings &, std::string &problem)
{
    if (f.Status == isOk)
        return TVerdict::Pass;
    // Refused for its size from the header: never decoded.
    if (f.Status == isNotPowerOfTwo || f.Status == isTooLarge)
        return TVerdict::Skip;
    // The window calls it too large; here it is this run's memory that ran
    // out, which fewer jobs may cure.
    problem = f.Status == isOutOfMemory ? "decode: not enough memory for " + SizeText(f) + " pixels"
                                        : "decode: " + f.Problem;
    return TVerdict::Fail;
}

TVerdict JudgeSeam(const TPictureFacts &f, const TCheckSettings &s, std::string &problem)
{
    if (!f.HasSeams)
        return TVerdict::Skip;
    // Both axes are gathered before the verdict, so one failure names each axis over the limit, as
    // in "x 2.3 > 2, y 3.1 > 2" for a limit text of "2". A score equal to the limit passes.
    std::string over;
    for (const auto &[axis, score] : {std::pair{"x", f.SeamX}, std::pair{"y", f.SeamY}})
        if (score > s.MaxSeam)
            over += std::string(over.empty() ? "" : ", ") + axis + " " + ScoreText(score, s.MaxSeam) + " > " +
                    s.MaxSeamText;
    if (over.empty())
        return TVerdict::Pass;
    problem = "seam " + over;
    return TVerdict::Fail;
}

TVerdict JudgeRepetition(const TPictureFacts &f, const TCheckSettings &s, std::string &problem)
{
    // A negative limit turns the check off. The empty optional is ruled out here too, before it is
    // dereferenced below.
    if (!f.Repetition || s.MaxRepetition < 0)
        return TVerdict::Skip;
    if (*f.Repetition <= s.MaxRepetition)
        return TVerdict::Pass;
    problem = "repetition " + ScoreText(*f.Repetition, s.MaxRepetition) + " > " + s.MaxRepetitionText;
    return TVerdict::Fail;
}

// An opaque alpha channel is only a warning, which leaves the record's Ok as it was.
TVerdict JudgeAlpha(const TPictureFacts &f, const TCheckSettings &, std::string &problem)
{
    switch (f.Alpha) {
    case TAlphaUse::Unknown: return TVerdict::Skip;
    case TAlphaUse::Opaque:
        problem = "alpha: the alpha channel is fully opaque";
        return TVerdict::Warn;
    default: return TVerdict::Pass;
    }
}

// Four decimals whatever the limit, unlike ScoreText; null keeps a score that was not measured
// apart from a real 0.
std::string JsonScore(bool known, double score) { return known ? FormatSeamScore(score, 4) : "null"; }

} // namespace

const char *VerdictName(TVerdict Verdict)
{
    switch (Verdict) {
    case TVerdict::Pass: return "pass";
    case TVerdict::Fail: return "fail";
    case TVerdict::Warn: return "warn";
    case TVerdict::Skip: return "skip";
    }
    // Reached only by a value outside the enumeration; the switch has no default.
    return "skip";
}

// The order of the rows is the order of the outcomes in a record, and so of the problems in its
// text line and of the keys in its JSON. The table is built on the first call and lives on, so the
// reference stays valid.
const std::vector<TCheck> &TextureChecks()
{
    static const std::vector<TCheck> checks = {
        {"size", true, JudgeSize},
        {"decode", true, JudgeDecode},
        {"seam", true, JudgeSeam},
        {"repetition", true, JudgeRepetition},
        {"alpha", true, JudgeAlpha},
    };
    return checks;
}

// A name that is not in the table also gives false.
bool CheckIsMeasured(const std::string &Name)
{
    for (const TCheck &check : TextureChecks())
        if (Name == check.Name)
            return check.Measured;
    return false;
}

// Runs every measured check even after one has failed, so the record holds all the verdicts. Ok
// can only go from true to false along the way; Warn and Skip do not change it.
TCheckRecord JudgePicture(const std::string &Path, const TPictureFacts &Facts, const TCheckSettings &Settings)
{
    TCheckRecord record;
    record.Path = Path;
    record.Picture = true;
    record.Facts = Facts;
    for (const TCheck &check : TextureChecks()) {
        if (!check.Measured)
            continue;
        // A fresh outcome for each check, so no judge sees the problem text of the one before.
        TCheckOutcome outcome;
        outcome.Name = check.Name;
        outcome.Verdict = check.Judge(Facts, Settings, outcome.Problem);
        record.Ok = record.Ok && outcome.Verdict != TVerdict::Fail;
        record.Checks.push_back(std::move(outcome));
    }
    return record;
}

// A record with one outcome, for a path that gets no judged facts: Picture is not set here, and Ok
// is true only for a warning. The check's name is put before the problem, in the form the judges
// use for theirs.
TCheckRecord ProblemRecord(const std::string &Path, const std::string &Check, const std::string &Problem,
                           bool Warning)
{
    TCheckRecord record;
    record.Path = Path;
    record.Ok = Warning;
    record.Checks.push_back({Check, Warning ? TVerdict::Warn : TVerdict::Fail, Check + ": " + Problem});
    return record;
}

TPictureFacts ReadPictureFacts(const std::string &Path, TTextureLimit &MaxTextureSize)
{
    const TPictureRead read = ReadPictureFile(Path, MaxTextureSize);
    TPictureFacts facts;
    facts.Status = read.Result.Status;
    facts.Problem = read.Problem;
    facts.Width = read.Result.Width;
    facts.Height = read.Result.Height;
    // Once decoded, the picture's own dimensions replace the ones reported by the read.
    if (read.Result.Status == isOk) {
        facts.Width = int(read.Result.Image.Width());
        facts.Height = int(read.Result.Image.Height());
    }
    facts.HasSeams = read.Result.HasSeams;
    facts.SeamX = read.Result.Seams.X;
    facts.SeamY = read.Result.Seams.Y;
    if (read.Result.Seams.HasRepetition)
        facts.Repetition = read.Result.Seams.Repetition.Score;
    // Alpha use is worked out from the decoded pixels, so after a failed read the field keeps its
    // initial value.
    if (facts.Status == isOk)
        facts.Alpha = AlphaUseOf(read.Result.Image);
    return facts;
}

// Finds the fewest decimals, from one to four, at which the printed score still stands on its true
// side of the limit. With a limit of 2, a score of 2.04 would print as 2.0 and seem to pass, so it
// gets two decimals. Four is the ceiling, even for a score still closer to the limit.
std::string ScoreText(double Score, double Limit)
{
    int decimals = 1;
    for (; decimals < 4; ++decimals) {
        const double scale = std::pow(10.0, decimals);
        const double shown = std::round(Score * scale), limit = std::round(Limit * scale);
        // The second test covers scores below the limit: 2.01 against 2.04 is on the right side at
        // one decimal, but both round to 2.0, so it goes on to 2.01. A score equal to its limit is
        // allowed to look equal.
        if ((Score > Limit) == (shown / scale > Limit) && (shown != limit || Score == Limit))
            break;
    }
    return FormatSeamScore(Score, decimals);
}

// Failures come first and warnings after them, each group in the order of the checks. Warn is the
// last verdict wanted, so leaving the loop there drops nothing else.
std::string RecordProblems(const TCheckRecord &Record, bool Warnings)
{
    std::string text;
    for (TVerdict wanted : {TVerdict::Fail, TVerdict::Warn}) {
        if (wanted == TVerdict::Warn && !Warnings)
            break;
        for (const TCheckOutcome &check : Record.Checks)
            if (check.Verdict == wanted)
                text += (text.empty() ? "" : "; ") + check.Problem;
    }
    return text;
}

std::string RecordLine(const TCheckRecord &Record, const TCheckSettings &Settings)
{
    std::string line = (Record.Ok ? "ok  " : "FAIL  ") + Record.Path;
    std::string detail;
    // Only a passing record shows its seam scores here; a failing one shows its problems alone,
    // and a failed seam check already carries the scores over the limit.
    if (Record.Ok && Record.Facts.HasSeams)
        detail = "seam x " + ScoreText(Record.Facts.SeamX, Settings.MaxSeam) + ", y " +
                 ScoreText(Record.Facts.SeamY, Settings.MaxSeam);
    const std::string problems = RecordProblems(Record, true);
    if (!problems.empty())
        detail += (detail.empty() ? "" : "; ") + problems;
    return detail.empty() ? line : line + "  " + detail;
}

// Builds one object without line breaks: JsonString escapes any newline in a path or problem. Both
// arrays are written even when empty, and unknown numbers as null, so every record has the same
// keys after "checks".
std::string RecordJson(const TCheckRecord &Record)
{
    std::string json = "{\"path\": " + JsonString(Record.Path) + ", \"ok\": " + (Record.Ok ? "true" : "false");
    json += ", \"checks\": {";
    const char *comma = "";
    for (const TCheckOutcome &check : Record.Checks) {
        // The separator is empty before the first entry and set after it, so no comma leads or
        // trails; it is reset for each array below.
        json += comma + JsonString(check.Name) + ": \"" + VerdictName(check.Verdict) + "\"";
        comma = ", ";
    }
    json += "}";
    for (const auto &[key, wanted] : {std::pair{"problems", TVerdict::Fail}, std::pair{"warnings", TVerdict::Warn}}) {
        json += std::string(", \"") + key + "\": [";
        comma = "";
        for (const TCheckOutcome &check : Record.Checks)
            if (check.Verdict == wanted) {
                json += comma + JsonString(check.Problem);
                comma = ", ";
            }
        json += "]";
    }
    const TPictureFacts &f = Record.Facts;
    // A record from ProblemRecord is no picture, and a refused file may have no known size; both
    // give null instead of a misleading 0.
    const bool sized = Record.Picture && f.Width > 0 && f.Height > 0;
    json += ", \"width\": " + (sized ? std::to_string(f.Width) : std::string("null"));
    json += ", \"height\": " + (sized ? std::to_string(f.Height) : std::string("null"));
    json += ", \"seam_x\": " + JsonScore(f.HasSeams, f.SeamX);
    json += ", \"seam_y\": " + JsonScore(f.HasSeams, f.SeamY);
    return json + "}";
}
