/*
 * The bulk upload dialog, built with layouts rather than fixed geometry. GUploadClick copies the
 * fields into UploadSettings and disables the input controls. It wraps the child progress window
 * in a WindowBulkFront, then wraps that in a UiThreadFront, so that uploadKeys running off the
 * interface thread drives the progress window on the interface thread. An Error thrown before any
 * rows go in becomes a scrubbed error message; otherwise the result's message is shown with an
 * icon chosen by its outcome.
 */
#include "sqlserver/gui/UploadSQL.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "keylist/KeyGrid.h"
#include "platform/Error.h"
#include "platform/OdbcConnectionString.h"
#include "platform/Ui.h"
#include "platform/gui/ProgressWindow.h"
#include "platform/gui/WindowBulkFront.h"
#include "sqlserver/KeyUpload.h"
#include "sqlserver/gui/OffUiThread.h"

// Null here; this file never sets the pointer.
TFUploadSQL* FUploadSQL = nullptr;

using namespace tolvane;

TFUploadSQL::TFUploadSQL(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FUploadSQL"));
    setWindowTitle(sqlserver::kUploadTitle);
    // A plain dialog with a title and a close button, unlike the tool window used for single keys.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    EConnectionString = new QLineEdit(this);
    EConnectionString->setObjectName(QStringLiteral("EConnectionString"));
    EConnectionString->setReadOnly(true);
    EConnectionString->setMinimumWidth(300);
    GCon = new QPushButton(QStringLiteral("..."), this);
    GCon->setObjectName(QStringLiteral("GCon"));
    GCon->setAutoDefault(false);
    GCon->setFixedWidth(28);
    auto* connection = new QHBoxLayout;
    // The line edit takes all the spare width (stretch 1), while the browse button stays at a
    // fixed 28 pixels.
    connection->addWidget(EConnectionString, 1);
    connection->addWidget(GCon);

    ETableName = new QLineEdit(QStringLiteral("Serials"), this);
    ETableName->setObjectName(QStringLiteral("ETableName"));
    ETableField = new QLineEdit(QStringLiteral("SerialKey"), this);
    ETableField->setObjectName(QStringLiteral("ETableField"));
    EPersonalKey = new QLineEdit(QStringLiteral("FullVersion"), this);
    EPersonalKey->setObjectName(QStringLiteral("EPersonalKey"));
    C1 = new QCheckBox(QStringLiteral("SHA-512 hash encryption"), this);
    C1->setObjectName(QStringLiteral("C1"));
    C1->setChecked(true);
    // Unchecked by default, matching UploadSettings::skipExisting's default of false.
    CSkipExisting = new QCheckBox(QStringLiteral("Skip keys already in the table"), this);
    CSkipExisting->setObjectName(QStringLiteral("CSkipExisting"));
    GUpload = new QPushButton(QStringLiteral("Upload"), this);
    GUpload->setObjectName(QStringLiteral("GUpload"));
    GUpload->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Connection string"), connection);
    form->addRow(QStringLiteral("Table name:"), ETableName);
    form->addRow(QStringLiteral("Table field:"), ETableField);
    form->addRow(QStringLiteral("ID string:"), EPersonalKey);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(C1);
    layout->addWidget(CSkipExisting);
    layout->addWidget(GUpload, 0, Qt::AlignRight);
    // The dialog takes the layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Created once as this dialog's child and reused for every upload.
    Progress = new platform::ProgressWindow(this);

    connect(GCon, &QPushButton::clicked, this, &TFUploadSQL::GConClick);
    connect(GUpload, &QPushButton::clicked, this, &TFUploadSQL::GUploadClick);
}

void TFUploadSQL::GConClick() {
    const QString returned = platform::ui().connectionPrompt(connectionString_);
    if (returned.isEmpty()) return;
    connectionString_ = returned;
    EConnectionString->setText(platform::maskOdbcPasswords(connectionString_));
}

// Each click runs a whole upload and returns only when the worker has finished, been cancelled or
// failed.
void TFUploadSQL::GUploadClick() {
    using platform::MsgIcon;
    if (connectionString_.isEmpty()) {
        // Without a connection string, nothing is disabled or run.
        platform::showMessage(sqlserver::kConnectionMissing, sqlserver::kErrorTitle, MsgIcon::Error);
        return;
    }
    sqlserver::UploadSettings settings;
    settings.table.connectionString = connectionString_;
    settings.table.table = ETableName->text();
    settings.table.field = ETableField->text();
    settings.table.idString = EPersonalKey->text();
    settings.table.hashed = C1->isChecked();
    settings.skipExisting = CSkipExisting->isChecked();

    // Only the progress window takes input while the rows go in; before it
    // shows, this window's controls are disabled (the window itself stays
    // enabled: the progress window is its child, and would go with it).
    const QList<QWidget*> controls{EConnectionString, GCon, ETableName, ETableField, EPersonalKey, C1, CSkipExisting, GUpload};
    // The line edits and buttons are disabled here, not the dialog itself.
    for (QWidget* c : controls) c->setEnabled(false);
    platform::WindowBulkFront window(*Progress);
    // *this is the context object: it lives on the interface thread, so the front calls the worker
    // makes are run there.
    sqlserver::UiThreadFront front(window, *this);
    sqlserver::UploadResult result;
    QString refused;
    try {
        // result is assigned on the worker thread and read only after runOffUiThread has joined
        // that worker.
        sqlserver::runOffUiThread([&] { result = sqlserver::uploadKeys(keylist::mainKeyGrid(), settings, front); });
    } catch (const Error& e) {
        // Per uploadKeys' contract, an Error reaching here was thrown before any row was stored;
        // the connection's secrets are scrubbed from its text.
        refused = platform::scrubOdbcSecrets(QString::fromStdString(e.what()), connectionString_);
    }
    // Controls come back on both paths, before any message is shown.
    for (QWidget* c : controls) c->setEnabled(true);
    if (!refused.isEmpty()) {
        platform::showMessage(refused, sqlserver::kErrorTitle, MsgIcon::Error);
        return;
    }
    // Done shows Information, Cancelled shows Warning, and Failed shows Error.
    const MsgIcon icon = result.outcome == sqlserver::UploadOutcome::Done        ? MsgIcon::Information
                         : result.outcome == sqlserver::UploadOutcome::Cancelled ? MsgIcon::Warning
                                                                                 : MsgIcon::Error;
    platform::showMessage(sqlserver::uploadMessage(result), sqlserver::kUploadTitle, icon);
    // A failed upload leaves the dialog open with its values; Done and Cancelled close it through
    // accept().
    if (result.outcome != sqlserver::UploadOutcome::Failed) accept();
}
