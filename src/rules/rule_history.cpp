// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/rule_history.h"

#include <algorithm>

namespace quellix {

void RuleHistory::beginStep()
{
    if (openSteps_++ == 0)
        lastStepOpen_ = false;
}

void RuleHistory::endStep()
{
    if (openSteps_ > 0 && --openSteps_ == 0)
        lastStepOpen_ = false;
}

void RuleHistory::record(Change change)
{
    if (openSteps_ == 0 || !lastStepOpen_) {
        steps_.emplace_back();
        lastStepOpen_ = openSteps_ > 0;
    }
    steps_.back().push_back(std::move(change));
}

bool RuleHistory::canUndo() const
{
    return std::any_of(steps_.begin(), steps_.end(), [](const auto& step) { return !step.empty(); });
}

std::vector<RuleHistory::Change> RuleHistory::takeLastStep()
{
    // A step emptied by forget() is passed over.
    while (!steps_.empty() && steps_.back().empty())
        steps_.pop_back();
    lastStepOpen_ = false;
    if (steps_.empty())
        return {};
    std::vector<Change> step = std::move(steps_.back());
    steps_.pop_back();
    std::reverse(step.begin(), step.end());
    return step;
}

void RuleHistory::forget(RuleListId list)
{
    for (auto& step : steps_)
        std::erase_if(step, [list](const Change& change) { return change.list == list; });
    // The open step stays, even when emptied, so that the rest of its command joins it.
    const auto kept = lastStepOpen_ ? steps_.end() - 1 : steps_.end();
    steps_.erase(std::remove_if(steps_.begin(), kept, [](const auto& step) { return step.empty(); }), kept);
}

} // namespace quellix
