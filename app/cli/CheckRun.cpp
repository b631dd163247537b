// The --check runner: worker threads take the next file of the sorted list, the calling thread
// prints each record once every record before it is printed, so output never depends on jobs.
#include "app/cli/CheckRun.h"

#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <ostream>
#include <system_error>
#include <thread>

#include "app/cli/MarkupText.h"
#include "app/intake/PictureRead.h"

namespace {

using TClock = std::chrono::steady_clock;

// What the JUnit report keeps of a record once it is printed.
struct TCaseLine {
    std::string Path;
    std::string FirstFailed;
    std::string Problems;
    std::string Warnings;
    double Seconds = 0;
};

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

void WriteJUnit(std::ostream &xml, const std::vector<TCaseLine> &cases, size_t failures, double seconds,
                const TCheckSettings &settings)
{
    std::string name = "tessellon --check";
    if (settings.ShardCount > 1)
        name += " (shard " + std::to_string(settings.ShardIndex) + "/" + std::to_string(settings.ShardCount) + ")";
    const std::string counts = " tests=\"" + std::to_string(cases.size()) + "\" failures=\"" +
                               std::to_string(failures) + "\" errors=\"0\" time=\"" + Seconds(seconds) + "\"";
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml << "<testsuites name=\"" << XmlText(name) << "\"" << counts << ">\n";
    xml << "  <testsuite name=\"" << XmlText(name) << "\"" << counts << " skipped=\"0\">\n";
    for (const TCaseLine &c : cases) {
        xml << "    <testcase classname=\"tessellon.check\" name=\"" << XmlText(c.Path) << "\" file=\""
            << XmlText(c.Path) << "\" time=\"" << Seconds(c.Seconds) << "\"";
        if (c.Problems.empty() && c.Warnings.empty()) {
            xml << "/>\n";
            continue;
        }
        xml << ">\n";
        if (!c.Problems.empty())
            xml << "      <failure type=\"" << XmlText(c.FirstFailed) << "\" message=\"" << XmlText(c.Problems)
                << "\">" << XmlText(c.Problems) << "</failure>\n";
        if (!c.Warnings.empty())
            xml << "      <system-out>" << XmlText(c.Warnings) << "</system-out>\n";
        xml << "    </testcase>\n";
    }
    xml << "  </testsuite>\n</testsuites>\n";
}

// Every picture needs the same few blocks of a megabyte or so (the file's
// bytes, the pixels, the decoder's rows). By default the allocator hands the
// freed ones back to the system after each picture and the next picture
// faults every page in again: on a virtual machine that was over half the
// time of a check, and the page faults of two jobs wait for each other.
// Kept instead, each job's memory stays at its largest picture's, and
// pictures too large to be kept (over 32 MB a block) are still mapped and
// unmapped on their own.
void KeepFreedPictureMemory()
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

} // namespace

int AvailableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

int RunChecks(const std::vector<std::string> &Inputs, const TCheckRun &Run, std::ostream &Out, std::ostream &Err)
{
    const TCheckSettings &settings = Run.Settings;
    const TClock::time_point start = TClock::now();
    // A report that cannot be written is said at once, not after the work.
    std::ofstream junit;
    if (!settings.JUnitFile.empty()) {
        errno = 0;
        junit.open(settings.JUnitFile, std::ios::binary | std::ios::trunc);
        if (!junit) {
            Err << "tessellon: cannot write " << settings.JUnitFile << ": "
                << std::strerror(errno ? errno : EIO) << "\n";
            return 1;
        }
    }

    KeepFreedPictureMemory();
    const std::vector<TWalkEntry> entries =
        TakeShard(WalkPictures(Inputs, Run.Walk), settings.ShardIndex, settings.ShardCount);
    const size_t count = entries.size();

    std::mutex lock;
    std::condition_variable ready;
    std::vector<std::optional<TCheckRecord>> records(count);
    std::vector<double> seconds(count, 0.0);
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i; (i = next++) < count;) {
            const TWalkEntry &entry = entries[i];
            const TClock::time_point begun = TClock::now();
            TCheckRecord record;
            if (!entry.Problem.empty()) {
                record = ProblemRecord(entry.Path, "walk", entry.Problem, entry.Warning);
            } else {
                try {
                    TTextureLimit limit(LargestTextureSide);
                    const TPictureFacts facts = Run.Read ? Run.Read(entry.Path, limit)
                                                         : ReadPictureFacts(entry.Path, limit);
                    record = JudgePicture(entry.Path, facts, settings);
                } catch (const std::exception &error) {
                    // Never a hole in the output: the file is named with why.
                    record = ProblemRecord(entry.Path, "decode", std::string("cannot be checked: ") + error.what(),
                                           false);
                }
            }
            const double took = std::chrono::duration<double>(TClock::now() - begun).count();
            const std::lock_guard<std::mutex> guard(lock);
            records[i] = std::move(record);
            seconds[i] = took;
            ready.notify_all();
        }
    };
    const int jobs = int(std::min<size_t>(size_t(settings.Jobs > 0 ? settings.Jobs : AvailableProcessors()),
                                          std::max<size_t>(count, 1)));
    std::vector<std::thread> workers;
    try {
        for (int j = 0; j < jobs; ++j)
            workers.emplace_back(work);
    } catch (const std::system_error &) {
        // Fewer threads than asked for do the same work; none at all, and
        // this thread does it before printing.
        if (workers.empty())
            work();
    }

    std::vector<TCaseLine> cases;
    size_t failed = 0;
    TClock::time_point drawn{};
    bool progressShown = false;
    const auto clearProgress = [&] {
        if (progressShown)
            Err << "\r\033[K" << std::flush;
        progressShown = false;
    };
    for (size_t i = 0; i < count; ++i) {
        TCheckRecord record;
        double took = 0;
        {
            std::unique_lock<std::mutex> guard(lock);
            ready.wait(guard, [&] { return records[i].has_value(); });
            record = std::move(*records[i]);
            records[i].reset();
            took = seconds[i];
        }
        clearProgress();
        Out << (Run.Json ? RecordJson(record) : RecordLine(record, settings)) << "\n" << std::flush;
        failed += record.Ok ? 0 : 1;
        if (junit.is_open()) {
            TCaseLine line{record.Path, {}, RecordProblems(record, false), {}, took};
            for (const TCheckOutcome &check : record.Checks)
                if (check.Verdict == TVerdict::Fail && line.FirstFailed.empty())
                    line.FirstFailed = check.Name;
                else if (check.Verdict == TVerdict::Warn)
                    line.Warnings += (line.Warnings.empty() ? "" : "; ") + check.Problem;
            cases.push_back(std::move(line));
        }
        if (Run.Progress && i + 1 < count && TClock::now() - drawn > std::chrono::milliseconds(100)) {
            drawn = TClock::now();
            Err << "\r\033[K[" << i + 1 << "/" << count << "] " << record.Path << std::flush;
            progressShown = true;
        }
    }
    for (std::thread &worker : workers)
        worker.join();
    clearProgress();

    const std::string summary = std::to_string(count) + " files: " + std::to_string(count - failed) + " ok, " +
                                std::to_string(failed) + " failed";
    (Run.Json ? Err : Out) << summary << "\n" << std::flush;
    // A report lost (a full disk) must not pass for a clean check.
    if (!Out) {
        Err << "tessellon: cannot write the report to standard output\n";
        return 1;
    }
    if (junit.is_open()) {
        WriteJUnit(junit, cases, failed, std::chrono::duration<double>(TClock::now() - start).count(), settings);
        junit.close();
        if (!junit) {
            Err << "tessellon: cannot write " << settings.JUnitFile << "\n";
            return 1;
        }
    }
    return failed ? 1 : 0;
}
