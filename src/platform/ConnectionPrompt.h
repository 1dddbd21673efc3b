#pragma once
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

namespace tolvane::platform {

// The connection dialog behind Ui::connectionPrompt: lets the user build an
// ODBC connection string, pre-filled from `initial`; returns `initial` on Cancel.
QString runConnectionPrompt(const QString& initial);

// What the dialog's fields hold. Exactly one of driver and dataSource is
// normally set; `extra` is "KEY=value;KEY=value" as typed.
struct ConnectionFields {
    QString driver, dataSource, server, port, database, user, password, extra;
};

// The fields for a connection string (attributes it does not know go to `extra`
// as written), and the string for the fields. Fields that the chosen driver
// does not take (disabled in the dialog) are left out of the string.
ConnectionFields connectionFieldsFrom(const QString& connectionString);
QString connectionStringFrom(const ConnectionFields& fields);

// Which of the dialog's fields a choice of driver or data source takes.
enum class ConnectionFieldSet {
    Any,         // nothing chosen: every field, as the user types them
    Server,      // a server's driver: server, port, database, user, password
    File,        // a file database's driver (SQLite): the database file only
    DataSource,  // a data source: it names server and port itself
};
ConnectionFieldSet fieldSetFor(const ConnectionFields& choice);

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
