/*
 * Defines the global about-dialog pointer, which starts null, and builds a dialog whose one label
 * it owns as Qt parent.
 */
#include "app/About.h"

TFAbout* FAbout = nullptr;

TFAbout::TFAbout(QWidget* parent) : QDialog(parent) {
    LName = new QLabel(this);
}
