// A modal window that the window manager minimises comes back at once, with
// its owner: nothing else on screen could bring them back.
#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>

#include "platform/gui/WindowFrame.h"

namespace tolvane::test {
namespace {

TEST(ModalWindows, AMinimisedModalWindowComesBackWithItsOwner) {
    platform::keepModalWindowsOnScreen();
    QWidget owner;
    owner.show();
    QDialog modal(&owner);
    modal.setModal(true);
    modal.show();
    owner.setWindowState(Qt::WindowMinimized);
    modal.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !modal.isMinimized() && !owner.isMinimized(); }, 2000));
    EXPECT_TRUE(modal.isVisible());

    // A window without modality may stay minimised.
    QDialog tool(&owner);
    tool.show();
    tool.setWindowState(Qt::WindowMinimized);
    QTest::qWait(50);
    EXPECT_TRUE(tool.isMinimized());
}

}  // namespace
}  // namespace tolvane::test
