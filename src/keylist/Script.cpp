/*
 * Defines the global window pointer, null at start, the QMainWindow constructor and three methods
 * with empty bodies.
 */
#include "keylist/Script.h"

TFScript* FScript = nullptr;

TFScript::TFScript(QWidget* parent) : QMainWindow(parent) {}

void TFScript::ClearText() {}
void TFScript::Plaintext1Click(QObject*) {}
void TFScript::GGenerateClick(QObject*) {}
