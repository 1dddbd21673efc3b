#pragma once
// The program's icons, drawn in code so that they need no image plug-in and
// share one look: dark outlines on a 32-unit grid with one accent colour.
#include <QIcon>

namespace tolvane::app {

enum class IconKind {
    ExportText,     // a document with an arrow leaving it
    ImportText,     // a document with an arrow entering it
    Exit,           // a door with an arrow
    NewFile,        // a document with a plus
    AppendFile,     // a document with an arrow down into it
    EditFile,       // a document with a pencil
    Checksum,       // a hash sign
    SqlScript,      // a database with an arrow leaving it
    SqlEdit,        // a database with a pencil
    Help,           // a question mark in a circle
    Video,          // a play sign in a frame
    About,          // an "i" in a circle
    Download,       // an arrow down onto a tray
};

QIcon icon(IconKind kind);
// The product's own icon (a key), for the window frames and the About window.
QIcon productIcon();

}  // namespace tolvane::app
