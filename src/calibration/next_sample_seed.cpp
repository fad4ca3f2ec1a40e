// The sample seeds of the global strategies and their file
// "RandomNumberSeeds.prn", one "%d" seed per line in the order of drawing.
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

#include "calibration/global_search.h"
#include "calibration/slm_routines.h"
#include "core/text_parse.h"

// Sample seeds come either from a linear congruential generator, each one appended to the seed
// file as it is drawn (choice 'Y'), or from the seeds an earlier run wrote there (choice 'N'), so
// that a later run can repeat earlier samples. OpenSeedFile resets the record and picks the mode,
// CheckSeedsAvailable makes sure enough recorded seeds remain, and NextSampleSeed hands out one
// seed per sample. The sample_seeds record carries the generator state, the count of seeds used,
// the recorded seeds and the output file, which the destructor closes when one was opened.
sample_seeds::~sample_seeds()
{
    if (fp)
        std::fclose(fp);
}

int next_lcg_seed(std::uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    // The state wraps modulo 2^32 and is halved and negated, so every generated seed lies in
    // -2147483647..0 and fits an int. Example: state 1 becomes 1015568748, and the seed is
    // -507784374.
    return static_cast<int>(static_cast<double>(state) * -0.5);
}

int OpenSeedFile(sample_seeds& s, char choice, std::uint32_t seed)
{
    s.state = seed;
    s.choice = choice;
    s.used = 0;
    // Every field is reset here, so a reopened record starts again from seed and from the first
    // recorded seed.
    s.recorded.clear();
    if (choice == 'Y') {
        // Mode "w" empties any existing seed file, so it holds only the seeds of this run.
        s.fp = std::fopen(sample_seed_file, "w");
        if (!s.fp) {
            std::printf("Cannot create the seed file %s.\n", sample_seed_file);
            return 1;
        }
        return 0;
    }
    if (choice != 'N') {
        std::printf("The seed choice must be Y (write %s) or N (read it).\n", sample_seed_file);
        return 1;
    }
    std::ifstream in(sample_seed_file);
    if (!in) {
        std::printf("The seed choice is N, but there is no seed file %s to read the seeds from.\n",
                    sample_seed_file);
        return 1;
    }
    std::string line;
    for (int no = 1; std::getline(in, line); ++no) {
        std::string_view text(line);
        // Trailing CR, spaces and tabs are cut so files with CRLF line ends still parse; blank
        // lines are skipped, but the reported line number still counts them.
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
        if (text.empty())
            continue;
        int v = 0;
        const num_status st = parse_int_strict(text, v);
        if (st != num_status::ok) {
            std::printf("Error in the seed file %s, line %d: the seed \"%s\" %s.\n", sample_seed_file, no,
                        line.c_str(), num_status_text(st));
            return 1;
        }
        s.recorded.push_back(v);
    }
    return 0;
}

int CheckSeedsAvailable(const sample_seeds& s, int needed)
{
    // Only the read mode can run out: with 'Y', seeds are generated and the check always passes.
    if (s.choice != 'N' || int(s.recorded.size()) - s.used >= needed)
        return 0;
    std::printf("The seed file %s holds %zu seeds, fewer than the %d samples to be drawn.\n",
                sample_seed_file, s.recorded.size(), s.used + needed);
    return 1;
}

int NextSampleSeed(sample_seeds& s, int& seed)
{
    // The generator advances even when the seed is read, which keeps its state in step with the
    // run that wrote the file.
    const int generated = next_lcg_seed(s.state);
    if (s.choice == 'N') {
        if (CheckSeedsAvailable(s, 1) != 0)
            return 1;
        seed = s.recorded[s.used++];
        return 0;
    }
    seed = generated;
    ++s.used;
    errno = 0;
    // Each seed is flushed at once, so the file keeps every seed already used even if the run
    // stops later.
    if (std::fprintf(s.fp, "%d\n", seed) < 0 || std::fflush(s.fp) != 0) {
        report_cannot_write(std::string("the seed file ") + sample_seed_file, errno);
        return 1;
    }
    return 0;
}

int StartSampleSeeds(sample_seeds& s, char choice, std::uint32_t seed, int needed)
{
    std::printf("This program will either generate or read seeds associated with\n");
    std::printf("random sampling - the ability to read thus precludes having\n");
    std::printf("to recompute previously computed pre-inversion runs.\n\n");
    // A failure to open, or too few recorded seeds for needed samples, gives 1 before any sample
    // is drawn.
    return OpenSeedFile(s, choice, seed) != 0 || CheckSeedsAvailable(s, needed) != 0 ? 1 : 0;
}
