#pragma once
// The options dialog of the SQL script export. It is created once and reused,
// so the values last entered stay for the next export of the run. It has no
// cancel button: only GGenerate ("OK") accepts; the close box rejects.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "keylist/SqlScript.h"

class TFSQLGenOpt : public QDialog {
    Q_OBJECT
public:
    explicit TFSQLGenOpt(QWidget* parent = nullptr);

    // The options as the controls hold them now (names exactly as typed).
    tolvane::keylist::SqlScriptOptions options() const;

    QComboBox* CEngine;       // "MS SQL" (0), "MySQL" (1); not editable
    QLineEdit* ETableName;    // "Serials"
    QLineEdit* ETableField;   // "SerialKey"
    QLineEdit* EPersonalKey;  // the ID string, "FullVersion"
    QCheckBox* C1;            // "SHA-512 hash encryption", checked
    QPushButton* GGenerate;   // "OK"
};

extern TFSQLGenOpt* FSQLGenOpt;
