#pragma once
// A progress bar whose maximum and position are floating-point values. A bulk
// run sets the position once per item, so the widget underneath is touched
// only when the drawn fraction actually changes.
#include <QProgressBar>

namespace tolvane::platform {

class SmoothProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit SmoothProgressBar(QWidget* parent = nullptr);

    double Max() const { return max_; }
    double Position() const { return position_; }
    void setMax(double max);
    void setPosition(double position);

private:
    void sync();

    double max_ = 100.0;
    double position_ = 0.0;
};

}  // namespace tolvane::platform
