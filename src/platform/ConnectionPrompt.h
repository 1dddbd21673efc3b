#pragma once
#include <QComboBox>
#include <QDialog>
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
// as written), and the string for the fields.
ConnectionFields connectionFieldsFrom(const QString& connectionString);
QString connectionStringFrom(const ConnectionFields& fields);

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
    QLineEdit* user = nullptr;
    QLineEdit* password = nullptr;
    QLineEdit* extra = nullptr;
    QPushButton* test = nullptr;

private:
    void fillSources(const ConnectionFields& initial);
};

}  // namespace tolvane::platform
