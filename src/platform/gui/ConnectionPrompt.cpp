/*
 * Builds a modal dialog that turns a connection string into editable fields and back. The
 * constructor splits `initial` into fields, fills the source list with drivers and data sources,
 * and enables only the edits that the chosen source takes. Each source item carries a tagged
 * string in its item data, which choice() reads back. fields() joins that with the enabled edits,
 * and connectionString() turns the result into text. Test connection and Browse both go through
 * ui(), and runConnectionPrompt returns the built string only when the dialog is accepted.
 */
#include "platform/gui/ConnectionPrompt.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/Error.h"
#include "platform/OdbcCatalog.h"
#include "platform/OdbcConnectionString.h"
#include "platform/OdbcFileDatabase.h"
#include "platform/OdbcSession.h"
#include "platform/Ui.h"
#include "platform/gui/QtFileDialog.h"

namespace tolvane::platform {
namespace {

// Item data of the source combo box: "D:" + driver name or "S:" + data source name.
const QString kDriverTag = QStringLiteral("D:");
// Both tags are two characters long, which is what the mid(2) calls below strip off.
const QString kSourceTag = QStringLiteral("S:");

}  // namespace

ConnectionDialog::ConnectionDialog(const QString& initial, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Connection properties"));
    auto* form = new QFormLayout;
    source = new QComboBox(this);
    server = new QLineEdit(this);
    port = new QLineEdit(this);
    database = new QLineEdit(this);
    user = new QLineEdit(this);
    password = new QLineEdit(this);
    password->setEchoMode(QLineEdit::Password);
    extra = new QLineEdit(this);
    extra->setPlaceholderText(QStringLiteral("KEY=value;KEY=value"));
    form->addRow(QStringLiteral("Driver or data source"), source);
    form->addRow(QStringLiteral("Server"), server);
    form->addRow(QStringLiteral("Port"), port);
    browse = new QPushButton(QStringLiteral("Browse..."), this);
    // Not auto-default, so Enter pressed while this button has focus does not open the file
    // dialog.
    browse->setAutoDefault(false);
    auto* databaseRow = new QHBoxLayout;
    databaseRow->addWidget(database, 1);
    databaseRow->addWidget(browse);
    databaseLabel = new QLabel(this);
    form->addRow(databaseLabel, databaseRow);
    // Made after the other edits, so put in its place in the tab order.
    setTabOrder(database, browse);
    setTabOrder(browse, user);
    form->addRow(QStringLiteral("User name"), user);
    form->addRow(QStringLiteral("Password"), password);
    form->addRow(QStringLiteral("Extra properties"), extra);

    test = new QPushButton(QStringLiteral("Test connection"), this);
    test->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(test, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(test, &QPushButton::clicked, this, [this] { testConnection(); });
    connect(browse, &QPushButton::clicked, this, [this] { browseForFile(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    const ConnectionFields f = connectionFieldsFrom(initial);
    fillSources(f);
    server->setText(f.server);
    port->setText(f.port);
    database->setText(f.database);
    user->setText(f.user);
    password->setText(f.password);
    extra->setText(f.extra);
    // The edits are filled before this first call, and the signal is connected only after it. The
    // setCurrentIndex inside fillSources therefore triggers nothing, and this explicit call sets
    // the starting state.
    showFieldsOfChoice();
    connect(source, &QComboBox::currentIndexChanged, this, [this] { showFieldsOfChoice(); });
    resize(420, sizeHint().height());
}

ConnectionFields ConnectionDialog::choice() const {
    ConnectionFields f;
    const QString chosen = source->currentData().toString();
    // For example, the data "D:SQLite3" gives the driver "SQLite3"; the "(none)" item's empty data
    // sets neither field.
    if (chosen.startsWith(kDriverTag)) f.driver = chosen.mid(2);
    if (chosen.startsWith(kSourceTag)) f.dataSource = chosen.mid(2);
    return f;
}

void ConnectionDialog::showFieldsOfChoice() {
    const ConnectionFieldSet set = fieldSetFor(choice());
    const bool file = set == ConnectionFieldSet::File;
    // A file database takes none of server, port, user and password; a data source choice disables
    // only server and port.
    server->setEnabled(!file && set != ConnectionFieldSet::DataSource);
    port->setEnabled(!file && set != ConnectionFieldSet::DataSource);
    user->setEnabled(!file);
    password->setEnabled(!file);
    browse->setVisible(file);
    databaseLabel->setText(file ? QStringLiteral("Database file") : QStringLiteral("Database"));
    database->setPlaceholderText(file ? QStringLiteral("full path of an existing file") : QString());
}

void ConnectionDialog::browseForFile() {
    FileDialog dialog;
    dialog.mode = FileDialog::Mode::Open;
    dialog.title = QStringLiteral("Select the database file");
    dialog.filter = QStringLiteral("SQLite databases (*.db, *.sqlite, *.sqlite3)|*.db;*.sqlite;*.sqlite3|All files|*");
    dialog.fileName = database->text();
    dialog.fileMustExist = true;
    dialog.pathMustExist = true;
    // The chosen file is stored as an absolute path with the platform's separators.
    if (ui().runFileDialog(dialog)) database->setText(shownPath(QFileInfo(dialog.fileName).absoluteFilePath()));
}

void ConnectionDialog::fillSources(const ConnectionFields& initial) {
    source->addItem(QStringLiteral("(none)"), QString());
    QString listFailure;
    // A listing failure keeps any entries added before it and shows its text as the combo box's
    // tool tip instead of ending the dialog.
    try {
        for (const auto& d : listOdbcDrivers()) source->addItem(QStringLiteral("Driver: ") + d.name, kDriverTag + d.name);
        for (const auto& s : listOdbcDataSources())
            source->addItem(QStringLiteral("Data source: %1 (%2)").arg(s.name, s.driver), kSourceTag + s.name);
    } catch (const Error& e) {
        listFailure = QString::fromStdString(e.what());
    }
    if (!listFailure.isEmpty()) source->setToolTip(listFailure);

    // The initial string's choice, added when it is not registered (a driver
    // named by its library path, say).
    const QString wanted = !initial.driver.isEmpty() ? kDriverTag + initial.driver
                           : !initial.dataSource.isEmpty() ? kSourceTag + initial.dataSource
                                                           : QString();
    if (wanted.isEmpty()) return;
    int index = -1;
    for (int i = 0; i < source->count(); ++i) {
        // Matching ignores case and does not stop early, so the last matching item wins; item 0
        // never matches, because wanted is not empty here.
        if (source->itemData(i).toString().compare(wanted, Qt::CaseInsensitive) == 0) index = i;
    }
    // An unlisted choice gets its own item, so it can still be selected and is read back by
    // choice().
    if (index < 0) {
        const bool isDriver = wanted.startsWith(kDriverTag);
        source->addItem((isDriver ? QStringLiteral("Driver: ") : QStringLiteral("Data source: ")) + wanted.mid(2), wanted);
        index = source->count() - 1;
    }
    source->setCurrentIndex(index);
}

ConnectionFields ConnectionDialog::fields() const {
    ConnectionFields f = choice();
    // Disabled edits count as empty, so text typed for an earlier choice is dropped; database and
    // extra are always taken.
    auto taken = [](const QLineEdit* edit) { return edit->isEnabled() ? edit->text() : QString(); };
    f.server = taken(server);
    f.port = taken(port);
    f.database = database->text();
    f.user = taken(user);
    f.password = taken(password);
    f.extra = extra->text();
    return f;
}

void ConnectionDialog::testConnection() {
    const QString title = QStringLiteral("Test connection");
    try {
        // Constructing the session opens the connection; the session lives only until the end of
        // the try block.
        OdbcSession session(connectionString());
        showMessage(QStringLiteral("Test connection succeeded."), title, MsgIcon::Information);
    } catch (const Error& e) {
        // The error text goes through scrubOdbcSecrets, together with the current string, before
        // it is shown.
        showMessage(scrubOdbcSecrets(QString::fromStdString(e.what()), connectionString()), title, MsgIcon::Error);
    }
}

QString runConnectionPrompt(const QString& initial) {
    ConnectionDialog dialog(initial, QApplication::activeWindow());
    // Cancel or closing the window returns initial unchanged, whatever was edited.
    if (dialog.exec() != QDialog::Accepted) return initial;
    return dialog.connectionString();
}

}  // namespace tolvane::platform
