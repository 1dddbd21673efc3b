// Every window as it first opens: each caption of a label, button, check box
// and group box fits its control in the font the window uses, so nothing is
// clipped on a machine whose fonts are wider than the ones the sizes were
// made for. Each window is also grabbed to looks/<name>.png in the test's
// build folder, for a look by eye. The tool windows offer only a close box,
// keep their size, and open centred at the same place every time.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTest>

#include "app/gui/Startup.h"
#include "platform/gui/WindowFrame.h"
#include "ScriptedHttpServer.h"

namespace tolvane::app {
namespace {

QString withoutMnemonic(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The width a control needs for its caption, or 0 when it has none to check.
int neededWidth(QWidget* control) {
    const QFontMetrics fm(control->font());
    if (auto* label = qobject_cast<QLabel*>(control)) {
        if (label->text().isEmpty() || label->wordWrap() || !label->pixmap().isNull()) return 0;
        return label->minimumSizeHint().width();
    }
    if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control)) {
        return static_cast<QAbstractButton*>(control)->sizeHint().width();
    }
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        if (button->text().isEmpty()) return 0;
        // A caption may come close to the frame, but not under it.
        return fm.horizontalAdvance(withoutMnemonic(button->text())) + 4;
    }
    if (auto* group = qobject_cast<QGroupBox*>(control)) {
        if (group->title().isEmpty()) return 0;
        return fm.horizontalAdvance(withoutMnemonic(group->title())) + 8;
    }
    return 0;
}

TEST(WindowLooks, EveryCaptionFitsItsControl) {
    startUp(test::refusingHost());
    QDir().mkpath(QStringLiteral("looks"));
    int checked = 0;
    for (const CreatedObject& created : createdObjects()) {
        auto* window = qobject_cast<QWidget*>(created.object);
        if (!window) continue;  // the data module
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << created.global;
        QApplication::processEvents();
        for (QWidget* control : window->findChildren<QWidget*>()) {
            if (!control->isVisibleTo(window)) continue;
            const int needed = neededWidth(control);
            if (needed == 0) continue;
            ++checked;
            EXPECT_LE(needed, control->width())
                << created.global << " " << control->metaObject()->className() << " "
                << control->objectName().toStdString() << " is clipped";
            EXPECT_LE(control->fontMetrics().height(), control->height() + 2)
                << created.global << " " << control->objectName().toStdString() << " is too low for its font";
        }
        window->grab().save(QStringLiteral("looks/%1.png").arg(QString::fromLatin1(created.global)));
        window->hide();
    }
    EXPECT_GT(checked, 20);  // the walk found the windows' controls
}

TEST(WindowLooks, ToolWindowsHaveOnlyACloseBoxAndOpenAtTheSamePlace) {
    startUp(test::refusingHost());
    const QStringList toolWindows = {QStringLiteral("FAbout"), QStringLiteral("FChecksum"), QStringLiteral("FERF"),
                                     QStringLiteral("FNewRegFile"), QStringLiteral("FMSSQLContent"),
                                     QStringLiteral("FSQLGenOpt")};
    int checked = 0;
    for (const CreatedObject& created : createdObjects()) {
        auto* window = qobject_cast<QWidget*>(created.object);
        if (!window || !toolWindows.contains(QString::fromLatin1(created.global))) continue;
        ++checked;
        const Qt::WindowFlags flags = window->windowFlags();
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint) << created.global;
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint))
            << created.global;
        window->show();
        EXPECT_EQ(window->minimumSize(), window->maximumSize()) << created.global << " can be resized";
        EXPECT_GE(window->width(), platform::clientWidthForTitle(window)) << created.global << " cuts its caption";
        const QRect first = window->geometry();
        window->hide();
        window->show();
        EXPECT_EQ(window->geometry(), first) << created.global << " moved between two openings";
        const QRect screen = window->screen()->availableGeometry();
        EXPECT_LE(std::abs(first.center().x() - screen.center().x()), 2) << created.global;
        EXPECT_LE(std::abs(first.center().y() - screen.center().y()), 2) << created.global;
        window->hide();
    }
    EXPECT_EQ(checked, toolWindows.size());
}

}  // namespace
}  // namespace tolvane::app
