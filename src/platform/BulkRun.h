#pragma once
// The user's side of a long run over many items (rows written into a
// registration file, keys generated or checked, rows sent to a server table):
// the questions before it, a labelled progress with a way to stop it while it
// runs, and the messages at its end. The run itself is plain C++ that talks
// only to this interface; the windows use platform/gui/WindowBulkFront (a
// progress window, questions and messages through ui()), the command line a
// front of its own that answers from its flags and prints.
#include <QString>
#include <cstdint>

#include "platform/Ui.h"

namespace tolvane::platform {

// What one kind of run shows while it runs.
struct BulkRunTexts {
    QString caption;         // the progress's label ("Generating registration file...")
    QString cancelQuestion;  // asked when the user asks to stop
    QString cancelTitle;
};

class BulkFront {
public:
    virtual ~BulkFront() = default;

    // A Yes/No question with a warning icon before the run; true for Yes.
    virtual bool confirm(const QString& text, const QString& title, MsgResult defaultButton) = 0;
    // A message: a refusal, an error, the final result.
    virtual void tell(const QString& text, const QString& title, MsgIcon icon) = 0;

    // The run starts over `total` items; the progress shows 0 of them.
    virtual void begin(const BulkRunTexts& texts, std::int64_t total) = 0;
    // `done` items are finished. False when the user asked to stop and
    // confirmed it: the caller stops at once, keeping what it finished.
    virtual bool advance(std::int64_t done) = 0;
    // The run is over, however it ended: the progress goes away.
    virtual void end() = 0;
};

}  // namespace tolvane::platform
