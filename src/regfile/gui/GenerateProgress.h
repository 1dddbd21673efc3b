#pragma once
// The progress window of create and append (FProgress), created once at
// start-up: the bulk runs' progress window (caption line, bar P1, "x").
#include "platform/gui/ProgressWindow.h"

class TFProgress : public tolvane::platform::ProgressWindow {
    Q_OBJECT
public:
    explicit TFProgress(QWidget* parent = nullptr);
};

extern TFProgress* FProgress;
