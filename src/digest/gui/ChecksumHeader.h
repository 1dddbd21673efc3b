#pragma once
// The white band across the top of the checksum window: icon, bold title
// and subtitle.
#include <QWidget>

class QLabel;

namespace tolvane::digest {

class ChecksumHeader : public QWidget {
public:
    ChecksumHeader(QWidget* parent, QLabel*& title, QLabel*& subtitle);
};

}  // namespace tolvane::digest
