/*
 * The window that adds or deletes one key at a time in a SQL Server key table. The constructor
 * places every widget at fixed pixel positions inside a fixed-size window. GConClick keeps the
 * full connection string from the prompt and shows only its masked form. The connection string
 * must be set before either key button does anything. Both key buttons go through runKeyOperation,
 * which copies the fields into KeyTableSettings, runs addKey or deleteKey on a worker thread while
 * the window is disabled, and ends with exactly one message box, either the outcome's message or
 * the scrubbed error text.
 */
#include "sqlserver/gui/MSSQLContent.h"

#include <QApplication>
#include <QFrame>
#include <QScreen>
#include <QStyle>

#include "platform/Error.h"
#include "platform/OdbcConnectionString.h"
#include "platform/Ui.h"
#include "sqlserver/KeyTableOperation.h"
#include "sqlserver/gui/OffUiThread.h"

// Null until some caller creates the window; nothing in this file sets it.
TFMSSQLContent* FMSSQLContent = nullptr;

using namespace tolvane;

namespace {

// The window's fixed client size in pixels; every child geometry below is laid out inside it.
constexpr int kWidth = 336;
constexpr int kHeight = 289;
// Height of the white header band; the sunken rule is placed at this y, directly below the band.
constexpr int kHeaderHeight = 48;

// Each label is 16 pixels high and defaults to 120 wide; its parent owns it, so Qt deletes it with
// the window.
QLabel* label(const QString& text, QWidget* parent, int x, int y, int w = 120) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, 16);
    return l;
}

// The window waits while the server works; the cursor says so, on every path.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Copying is deleted so that each override pushed in the constructor is matched by exactly one
    // restore.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

// All children are given this window or the header as parent, so Qt deletes them with the dialog.
TFMSSQLContent::TFMSSQLContent(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FMSSQLContent"));
    setWindowTitle(QStringLiteral("SQL Server table content"));
    // A tool window with only a title and a close button, with a fixed-size hint on Windows.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(kWidth, kHeight);

    // Header band across the top.
    auto* header = new QFrame(this);
    header->setGeometry(0, 0, kWidth, kHeaderHeight);
    // Without auto-fill the frame would not paint its palette's Window colour, and the band would
    // not show white.
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, Qt::white);
    header->setPalette(pal);
    header->setFrameShape(QFrame::NoFrame);
    HeaderTitle = new QLabel(QStringLiteral("MS SQL Server "), header);
    QFont titleFont(QStringLiteral("Segoe UI"), 11);
    titleFont.setBold(true);
    HeaderTitle->setFont(titleFont);
    HeaderTitle->setGeometry(12, 6, 260, 20);
    HeaderSubtitle = new QLabel(QStringLiteral("Add or delete single keys in a key table"), header);
    HeaderSubtitle->setGeometry(12, 27, 276, 16);
    HeaderIcon = new QLabel(header);
    HeaderIcon->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    // kWidth - 44 gives x = 292, so the 32-pixel icon ends at 324, leaving the same 12-pixel
    // margin as the title on the left.
    HeaderIcon->setGeometry(kWidth - 44, 8, 32, 32);
    auto* rule = new QFrame(this);
    rule->setGeometry(0, kHeaderHeight, kWidth, 2);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    Label1 = label(QStringLiteral("Connection string"), this, 8, 56);
    EConnectionString = new QLineEdit(this);
    EConnectionString->setObjectName(QStringLiteral("EConnectionString"));
    // Read-only because it shows only the masked string; connectionString_ changes only through
    // the prompt.
    EConnectionString->setReadOnly(true);
    EConnectionString->setGeometry(8, 73, 288, 21);
    GCon = new QPushButton(QStringLiteral("..."), this);
    GCon->setObjectName(QStringLiteral("GCon"));
    GCon->setGeometry(300, 72, 28, 23);
    // Auto-default is off so this button never becomes the dialog's default, which Enter in a line
    // edit would press.
    GCon->setAutoDefault(false);

    AdvGroupBox1 = new QGroupBox(QStringLiteral("Database table information"), this);
    AdvGroupBox1->setGeometry(8, 100, 320, 100);
    Label5 = label(QStringLiteral("Table name"), AdvGroupBox1, 10, 22, 80);
    // The table, field and ID string fields start out filled with default names, which the user
    // can overwrite.
    ETableName = new QLineEdit(QStringLiteral("Serials"), AdvGroupBox1);
    ETableName->setObjectName(QStringLiteral("ETableName"));
    ETableName->setGeometry(96, 20, 212, 21);
    Label6 = label(QStringLiteral("Field name"), AdvGroupBox1, 10, 49, 80);
    EFieldName = new QLineEdit(QStringLiteral("SerialKey"), AdvGroupBox1);
    EFieldName->setObjectName(QStringLiteral("EFieldName"));
    EFieldName->setGeometry(96, 47, 212, 21);
    CAreHashed = new QCheckBox(QStringLiteral("SHA-512 hash encryption"), AdvGroupBox1);
    CAreHashed->setObjectName(QStringLiteral("CAreHashed"));
    // Hashing starts switched on, so settings.hashed is true unless the user clears the box.
    CAreHashed->setChecked(true);
    CAreHashed->setGeometry(10, 74, 240, 20);

    Label2 = label(QStringLiteral("ID string (case sensitive)"), this, 8, 207, 150);
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    Image2->setGeometry(160, 205, 16, 16);
    Image2->setToolTip(QStringLiteral("The ID string is a unique name for one set of your serial keys."));
    EPersonalKey = new QLineEdit(QStringLiteral("FullVersion"), this);
    EPersonalKey->setObjectName(QStringLiteral("EPersonalKey"));
    EPersonalKey->setGeometry(8, 224, 320, 21);

    GAdd = new QPushButton(QStringLiteral("Add key..."), this);
    GAdd->setObjectName(QStringLiteral("GAdd"));
    GAdd->setGeometry(8, 256, 156, 25);
    GAdd->setAutoDefault(false);
    GDelete = new QPushButton(QStringLiteral("Delete key..."), this);
    GDelete->setObjectName(QStringLiteral("GDelete"));
    GDelete->setGeometry(172, 256, 156, 25);
    GDelete->setAutoDefault(false);

    // Tab order: the hashing check box comes straight after the browse button and before the table
    // and field names, although it sits below them on screen.
    setTabOrder(EConnectionString, GCon);
    setTabOrder(GCon, CAreHashed);
    setTabOrder(CAreHashed, ETableName);
    setTabOrder(ETableName, EFieldName);
    setTabOrder(EFieldName, EPersonalKey);
    setTabOrder(EPersonalKey, GAdd);
    setTabOrder(GAdd, GDelete);

    connect(GCon, &QPushButton::clicked, this, &TFMSSQLContent::GConClick);
    connect(GAdd, &QPushButton::clicked, this, &TFMSSQLContent::GAddClick);
    connect(GDelete, &QPushButton::clicked, this, &TFMSSQLContent::GDeleteClick);

    // Centres the window on the primary screen's available area; if there is no primary screen,
    // the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFMSSQLContent::GConClick() {
    // The prompt is seeded with the current full string; an empty return is treated as a cancel
    // and keeps the old string.
    const QString returned = platform::ui().connectionPrompt(connectionString_);
    if (returned.isEmpty()) return;
    connectionString_ = returned;
    EConnectionString->setText(platform::maskOdbcPasswords(connectionString_));
}

void TFMSSQLContent::GAddClick() { runKeyOperation(Operation::Add); }

void TFMSSQLContent::GDeleteClick() { runKeyOperation(Operation::Delete); }

// Shared by both key buttons; op picks the dialog title and whether addKey or deleteKey runs.
void TFMSSQLContent::runKeyOperation(Operation op) {
    using platform::MsgIcon;
    if (connectionString_.isEmpty()) {
        // Without a connection string, no key is asked for and only the error message shows.
        platform::showMessage(sqlserver::kConnectionMissing, sqlserver::kErrorTitle, MsgIcon::Error);
        return;
    }
    const QString title = op == Operation::Add ? sqlserver::kAddTitle : sqlserver::kDeleteTitle;
    const platform::InputBoxResult answer = platform::ui().inputBox(title, sqlserver::kKeyPrompt, QString());
    // An empty answer ends the operation with no message and no database call.
    if (answer.text.isEmpty()) return;

    // Settings are read from the fields at click time, so edits take effect on the next operation
    // without any saving.
    sqlserver::KeyTableSettings settings;
    settings.connectionString = connectionString_;
    settings.table = ETableName->text();
    settings.field = EFieldName->text();
    settings.hashed = CAreHashed->isChecked();
    settings.idString = EPersonalKey->text();
    sqlserver::KeyMessage message;
    try {
        // The server may take its time (up to the session's time-outs): the
        // window stays painted meanwhile and takes no input.
        const WaitCursor wait;
        // The Enable guard below re-enables the window in its destructor, so it comes back even
        // when the work throws. Because it is declared after the WaitCursor, it is destroyed
        // first: the window is re-enabled before the cursor is restored.
        setEnabled(false);
        struct Enable {
            QWidget* w;
            ~Enable() { w->setEnabled(true); }
        } enable{this};
        // Assigned on the worker thread through the reference capture. That capture stays valid
        // because runOffUiThread does not return until the worker has been joined.
        sqlserver::KeyOutcome outcome{};
        sqlserver::runOffUiThread([&] {
            outcome = op == Operation::Add ? sqlserver::addKey(settings, answer.text)
                                           : sqlserver::deleteKey(settings, answer.text);
        });
        // Reached only when the work returned normally; a thrown Error skips straight to the
        // catch.
        message = sqlserver::messageFor(outcome);
    } catch (const Error& e) {
        // The layers below scrub driver texts already; this keeps any other
        // error from showing the password as well.
        message = {platform::scrubOdbcSecrets(QString::fromStdString(e.what()), connectionString_),
                   sqlserver::kErrorTitle, MsgIcon::Error};
    }
    // One message box for both paths: the outcome's own text, title and icon, or the scrubbed
    // error.
    platform::showMessage(message.text, message.title, message.icon);
}
