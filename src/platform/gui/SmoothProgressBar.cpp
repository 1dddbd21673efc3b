/*
 * Maps a floating-point position and maximum onto the bar's fixed integer range of kSteps, so the
 * Qt bar repaints only when that scaled value changes.
 */
#include "platform/gui/SmoothProgressBar.h"

#include <algorithm>

namespace tolvane::platform {
namespace {
constexpr int kSteps = 10000;  // resolution of the drawn bar
}

SmoothProgressBar::SmoothProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, kSteps);
    setValue(0);
    setTextVisible(false);
}

void SmoothProgressBar::setMax(double max) {
    max_ = max;
    sync();
}

void SmoothProgressBar::setPosition(double position) {
    position_ = position;
    sync();
}

void SmoothProgressBar::sync() {
    // A maximum of zero or less draws an empty bar; position 3 of max 8 gives 0.375, i.e. 3750
    // steps.
    const double fraction = max_ > 0.0 ? std::clamp(position_ / max_, 0.0, 1.0) : 0.0;
    const int steps = static_cast<int>(fraction * kSteps);
    if (steps != value()) setValue(steps);
}

}  // namespace tolvane::platform
