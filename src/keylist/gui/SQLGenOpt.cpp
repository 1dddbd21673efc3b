#include "keylist/gui/SQLGenOpt.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/gui/WindowFrame.h"

TFSQLGenOpt* FSQLGenOpt = nullptr;

TFSQLGenOpt::TFSQLGenOpt(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("SQL Query generator"));
    // A close box and no other title-bar buttons (no help, minimise or maximise).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    CEngine = new QComboBox(this);
    CEngine->setObjectName(QStringLiteral("CEngine"));
    CEngine->addItem(QStringLiteral("MS SQL"));
    CEngine->addItem(QStringLiteral("MySQL"));
    CEngine->setEditable(false);
    CEngine->setCurrentIndex(0);

    ETableName = new QLineEdit(QStringLiteral("Serials"), this);
    ETableName->setObjectName(QStringLiteral("ETableName"));
    ETableField = new QLineEdit(QStringLiteral("SerialKey"), this);
    ETableField->setObjectName(QStringLiteral("ETableField"));
    EPersonalKey = new QLineEdit(QStringLiteral("FullVersion"), this);
    EPersonalKey->setObjectName(QStringLiteral("EPersonalKey"));

    C1 = new QCheckBox(QStringLiteral("SHA-512 hash encryption"), this);
    C1->setObjectName(QStringLiteral("C1"));
    C1->setChecked(true);

    GGenerate = new QPushButton(QStringLiteral("OK"), this);
    GGenerate->setObjectName(QStringLiteral("GGenerate"));
    GGenerate->setDefault(true);
    connect(GGenerate, &QPushButton::clicked, this, &QDialog::accept);

    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->setVerticalSpacing(2);
    form->addRow(new QLabel(QStringLiteral("DB engine"), this), CEngine);
    form->addRow(new QLabel(QStringLiteral("Table name:"), this), ETableName);
    form->addRow(new QLabel(QStringLiteral("Table field:"), this), ETableField);
    form->addRow(new QLabel(QStringLiteral("ID string:"), this), EPersonalKey);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(GGenerate);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);
    layout->addLayout(form);
    layout->addWidget(C1);
    layout->addLayout(buttons);

    // Fixed size; the layout must not grow it beyond the design size. Where
    // the window manager's title bar needs more width for the caption (its
    // buttons take room even where the hints ask for a close box alone), the
    // window is that much wider, so that the caption is never cut.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    setFixedSize(std::max(209, tolvane::platform::clientWidthForTitle(this)), 197);
    tolvane::platform::keepCentredOnScreen(this);
}

tolvane::keylist::SqlScriptOptions TFSQLGenOpt::options() const {
    tolvane::keylist::SqlScriptOptions o;
    o.dialect = CEngine->currentIndex() == 1 ? tolvane::keylist::SqlDialect::MySql
                                             : tolvane::keylist::SqlDialect::MsSql;
    o.tableName = ETableName->text();
    o.tableField = ETableField->text();
    o.idString = EPersonalKey->text();
    o.hashed = C1->isChecked();
    return o;
}
