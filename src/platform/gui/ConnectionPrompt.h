#pragma once
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include "platform/ConnectionFields.h"

namespace tolvane::platform {

// The connection dialog behind Ui::connectionPrompt: lets the user build an
// ODBC connection string, pre-filled from `initial`; returns `initial` on Cancel.
QString runConnectionPrompt(const QString& initial);

class ConnectionDialog : public QDialog {
public:
    explicit ConnectionDialog(const QString& initial, QWidget* parent = nullptr);

    ConnectionFields fields() const;
    QString connectionString() const { return connectionStringFrom(fields()); }
    // Opens a connection with the string as it stands and says how that went.
    void testConnection();

    QComboBox* source = nullptr;  // drivers and data sources
    QLineEdit* server = nullptr;
    QLineEdit* port = nullptr;
    QLineEdit* database = nullptr;
    QLabel* databaseLabel = nullptr;  // "Database", or "Database file" for a file database
    QLineEdit* user = nullptr;
    QLineEdit* password = nullptr;
    QLineEdit* extra = nullptr;
    QPushButton* browse = nullptr;  // chooses the database file of a file database
    QPushButton* test = nullptr;

    // Enables the fields that the chosen driver takes; called on every change of choice.
    void showFieldsOfChoice();
    // Lets the user pick an existing database file (through ui()).
    void browseForFile();

private:
    void fillSources(const ConnectionFields& initial);
    ConnectionFields choice() const;  // only driver or dataSource set
};

}  // namespace tolvane::platform
