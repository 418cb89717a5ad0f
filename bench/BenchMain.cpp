// The benchmarks' main: runs them as BENCHMARK_MAIN does (every --benchmark_* flag works), then
// prints how our "realtime" compares with darc's on the same programme, e.g.
//   1x HEAT / darc: 1.35
// (ours / darc; 1 or more means we are faster). The ratio is the figure to quote: both sides run
// under the same load in the same run. The steadiest is the head-to-head one ("block for block in
// turn"), whose two sides take turns block by block. With a non-console --benchmark_format the
// lines go to stderr so stdout stays parseable.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
/** Our runs by name prefix, and the darc run each is compared with. */
struct Comparison
{
    const char* ours;
    const char* label;
    const char* peer;
};
const Comparison comparisons[] = {
    { "processBlock/", "", "darc/programme" },
    { "processBlockIdle/", "idle ", "darc/silence" },
};

/** Forwards everything to the display reporter --benchmark_format asks for, keeping each run's
    "realtime" counter: of every repetition, or the median when only aggregates are reported. */
class RatioReporter : public benchmark::BenchmarkReporter
{
public:
    bool ReportContext (const Context& context) override { return display->ReportContext (context); }

    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            const bool isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type != Run::RT_Iteration && ! isMedian) || run.error_occurred)
                continue;
            const auto name = run.run_name.str();
            if (const auto ratio = run.counters.find ("ratio"); ratio != run.counters.end())
            {
                // A head-to-head run measures the ratio itself.
                (isMedian ? medians : realtime)[name].push_back (ratio->second.value);
                headToHeads.insert (name);
                continue;
            }
            const auto counter = run.counters.find ("realtime");
            if (counter == run.counters.end())
                continue;
            names.insert (name);
            (isMedian ? medians : realtime)[name].push_back (counter->second.value);
        }
        display->ReportRuns (runs);
    }

    void Finalize() override { display->Finalize(); }

    void printRatios() const
    {
        FILE* out = dynamic_cast<benchmark::ConsoleReporter*> (display) != nullptr ? stdout : stderr;
        // Sorted by label ("1x CLEAN", "1x GLOSS", ... "2x CLEAN"), whatever order the runs took.
        std::vector<std::pair<std::string, std::string>> lines;
        for (const auto& comparison : comparisons)
        {
            const size_t first = lines.size();
            const double peer = figure (comparison.peer);
            for (const auto& name : names)
            {
                if (name.rfind (comparison.ours, 0) != 0)
                    continue;
                char ratio[96];
                if (peer <= 0.0)
                    std::snprintf (ratio, sizeof (ratio), "no figure (%s was skipped or filtered out)", comparison.peer);
                else
                    std::snprintf (ratio, sizeof (ratio), "%.2f", figure (name) / peer);
                lines.emplace_back (comparison.label + describe (name.substr (std::strlen (comparison.ours))), ratio);
            }
            std::sort (lines.begin() + (std::ptrdiff_t) first, lines.end());
        }

        for (const auto& name : headToHeads)
        {
            char ratio[32];
            std::snprintf (ratio, sizeof (ratio), "%.2f", figure (name));
            lines.emplace_back (describe (name.substr (std::strlen (headToHead))) + ", block for block in turn", ratio);
        }

        if (lines.empty())
            return;
        std::fprintf (out, "\nrealtime, ours / darc (1 or more: we are faster)\n");
        for (const auto& [label, ratio] : lines)
            std::fprintf (out, "%s / darc: %s\n", label.c_str(), ratio.c_str());
    }

private:
    /** "HEAT/oversampling:2" as "2x HEAT". */
    static std::string describe (const std::string& run)
    {
        const std::string key = "/oversampling:";
        const auto at = run.find (key);
        if (at == std::string::npos)
            return run;
        return run.substr (at + key.size()) + "x " + run.substr (0, at);
    }

    /** The run's median "realtime" (or head-to-head "ratio") over its repetitions, 0 if it did
        not run. */
    double figure (const std::string& name) const
    {
        if (const auto m = medians.find (name); m != medians.end())
            return m->second.front();
        const auto found = realtime.find (name);
        if (found == realtime.end())
            return 0.0;
        auto values = found->second;
        std::sort (values.begin(), values.end());
        const size_t mid = values.size() / 2;
        return values.size() % 2 == 1 ? values[mid] : 0.5 * (values[mid - 1] + values[mid]);
    }

    // Owned by the benchmark library.
    benchmark::BenchmarkReporter* display = benchmark::CreateDefaultDisplayReporter();
    std::map<std::string, std::vector<double>> realtime;
    std::map<std::string, std::vector<double>> medians;
    std::set<std::string> names, headToHeads;
    static constexpr const char* headToHead = "headToHead/";
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
