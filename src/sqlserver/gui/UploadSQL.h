#pragma once
// "Upload to SQL Server table...": asks for what the SQL options dialog asks
// (table, field, ID string, hashing), the connection string (through the
// connection prompt) and whether keys already in the table are skipped, then
// uploads every data row of the main key grid with a progress window and
// its cancel. The work runs off the interface thread, so the windows stay
// painted while the server takes its time.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tolvane::platform {
class ProgressWindow;
}

class TFUploadSQL : public QDialog {
    Q_OBJECT
public:
    explicit TFUploadSQL(QWidget* parent = nullptr);

    QLineEdit* EConnectionString = nullptr;
    QPushButton* GCon = nullptr;
    QLineEdit* ETableName = nullptr;
    QLineEdit* ETableField = nullptr;
    QLineEdit* EPersonalKey = nullptr;
    QCheckBox* C1 = nullptr;             // "SHA-512 hash encryption"
    QCheckBox* CSkipExisting = nullptr;  // "Skip keys already in the table"
    QPushButton* GUpload = nullptr;
    tolvane::platform::ProgressWindow* Progress = nullptr;

public slots:
    void GConClick();
    void GUploadClick();

private:
    // The complete connection string last returned by the prompt; only its
    // masked form is shown.
    QString connectionString_;
};

// Created on first use, kept for the run, so the values typed stay.
extern TFUploadSQL* FUploadSQL;
