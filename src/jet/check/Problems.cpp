/*
 * Collects problems, listing at most kMaxPerGroup for each object and kind, and hands them over
 * with one summary line for each group that was cut short.
 */
#include "jet/check/Problems.h"

namespace tolvane::jet::check {

void Problems::add(ProblemKind kind, const std::string& where, const std::string& text) {
    // Counting goes on past the cap, so 13 problems of one group list 10 and take() adds "and 3
    // more".
    if (++counts_[{where, kind}] <= kMaxPerGroup) list_.push_back({kind, where, text});
}

std::vector<Problem> Problems::take() {
    std::vector<Problem> out = std::move(list_);
    for (const auto& [group, count] : counts_) {
        if (count > kMaxPerGroup) {
            out.push_back({group.second, group.first,
                           "and " + std::to_string(count - kMaxPerGroup) + " more problems like the ones above"});
        }
    }
    list_.clear();
    counts_.clear();
    return out;
}

}  // namespace tolvane::jet::check
