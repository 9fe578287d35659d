/*
 * Checks an uploaded run in this order: the score, the count and sign of the details, the progress
 * ceiling and then the run time its waves need. It returns the first failure as a sentence, or an
 * empty string when all pass.
 */
#include "server/UploadChecks.h"

namespace {

const char* const DETAIL_NAMES[RUN_DETAIL_COUNT] = {"best combo", "kits caught", "kits missed",
                                                    "run time",   "progress",    "kills"};

} // namespace

std::string impossibleRun(int64_t score, const std::vector<int64_t>& details)
{
    if (score < 0)
        return "the score is below zero";
    if (details.size() != RUN_DETAIL_COUNT)
        return "a run has " + std::to_string(RUN_DETAIL_COUNT) + " details";
    for (int i = 0; i < RUN_DETAIL_COUNT; ++i) {
        if (details[i] < 0)
            return std::string("the ") + DETAIL_NAMES[i] + " (detail " + std::to_string(i) + ") is below zero";
    }
    const int64_t progress = details[DETAIL_PROGRESS];
    if (progress > PROGRESS_DETAIL_MAX)
        return "the progress (detail 4) is " + std::to_string(progress) + ", above the " +
               std::to_string(PROGRESS_DETAIL_MAX) + " a run can reach";
    const int64_t waves = progress / PROGRESS_PER_WAVE;
    // Progress 100 means 20 waves and 40 s; a stored time of 39 passes, since the run may have
    // lasted up to 40, while 38 fails.
    const int64_t secondsNeeded = waves * MIN_SECONDS_PER_WAVE;
    // The run time is whole seconds, truncated: the run lasted less than one more.
    if (details[DETAIL_RUN_SECONDS] + 1 < secondsNeeded)
        return "a run time of " + std::to_string(details[DETAIL_RUN_SECONDS]) + " s is too short for a progress of " +
               std::to_string(progress) + " (at least " + std::to_string(MIN_SECONDS_PER_WAVE) + " s for each of its " +
               std::to_string(waves) + " waves)";
    return "";
}
