/*
 * Refuses to change a database unless the whole-file check passes, raising a single Error with the
 * "damaged" prefix: either the check's own error, or the first kProblemsShown problems it reports.
 */
#include "jet/write/OpenCheck.h"

#include "jet/Error.h"
#include "jet/check/Checker.h"
#include "jet/file/PathText.h"

namespace tolvane::jet::write {

namespace {

// Enough problems to see what is the matter; the check lists them all.
constexpr std::size_t kProblemsShown = 3;

}  // namespace

void checkBeforeChanging(const std::filesystem::path& path, file::Env& env) {
    const std::string damaged = "The database \"" + file::pathText(path) + "\" is damaged and cannot be changed: ";
    check::CheckResult result;
    try {
        result = check::checkDatabase(path, env);
    } catch (const Error& e) {
        // A file too broken for the check to finish is reported the same way as one with listed
        // problems.
        throw Error(damaged + e.what());
    }
    if (result.ok()) return;
    std::string what;
    for (std::size_t i = 0; i < result.problems.size() && i < kProblemsShown; ++i)
        what += (i ? "; " : "") + result.problems[i].line();
    // With 5 problems: three joined by "; ", then " (and 2 more problems)".
    if (result.problems.size() > kProblemsShown)
        what += " (and " + std::to_string(result.problems.size() - kProblemsShown) + " more problems)";
    throw Error(damaged + what);
}

}  // namespace tolvane::jet::write
