// Loads a key file into the GUI model on the offscreen platform and times the
// import, the first paint of the view, and a jump to the last row.
//   grid_model FILE
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <cstdio>

#include "keylist/Import.h"
#include "keylist/gui/KeyGridModel.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: grid_model FILE\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using namespace tolvane::keylist;
    KeyGrid grid;
    KeyGridModel model(&grid);
    QTableView view;
    view.setModel(&model);
    configureKeyGridView(&view);
    view.resize(427, 398);
    view.show();
    QApplication::processEvents();

    QElapsedTimer t;
    t.start();
    loadKeyFile(grid, QString::fromLocal8Bit(argv[1]));
    const qint64 loadMs = t.elapsed();
    model.reload();
    view.repaint();
    QApplication::processEvents();
    const qint64 shownMs = t.elapsed();
    view.scrollToBottom();
    view.repaint();
    QApplication::processEvents();
    const qint64 bottomMs = t.elapsed();
    std::printf("model: %d rows x %d columns; load %lld ms, shown %lld ms, last row %lld ms (cumulative)\n",
                model.rowCount(), model.columnCount(), static_cast<long long>(loadMs),
                static_cast<long long>(shownMs), static_cast<long long>(bottomMs));
    return 0;
}
