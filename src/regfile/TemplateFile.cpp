/*
 * Passes the path through enginePath and hands the result to writeRegistrationTemplate.
 */
#include "regfile/TemplateFile.h"

#include "regfile/EnginePath.h"
#include "regfile/template/RegTemplate.h"

namespace tolvane::regfile {

void writeTemplate(const QString& path) { writeRegistrationTemplate(enginePath(path)); }

}  // namespace tolvane::regfile
