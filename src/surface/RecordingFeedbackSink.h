#pragma once

#include "surface/FeedbackSink.h"

#include <string>
#include <vector>

namespace tavrin::surface {

// A sink for tests: it keeps what was played, described ("impact medium 0.75", "selection").
class RecordingFeedbackSink final : public FeedbackSink {
public:
    void play(const SensoryFeedback& feedback) override { played.push_back(describe(feedback)); }

    std::vector<std::string> played;
};

} // namespace tavrin::surface
