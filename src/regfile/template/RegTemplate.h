#pragma once
// The registration-file template, resource TEMPREGFILE: a complete, empty
// registration file (table Hash, no rows, AutoNumber unused), built from
// nothing by the engine at build time. New registration files are these
// bytes written unchanged.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace tolvane::regfile {

std::span<const std::uint8_t> registrationTemplateBytes();

// Creates the file at `path` (replacing one that is there), writes the
// template in one piece and closes it. Raises tolvane::Error with the
// system's reason when it cannot.
void writeRegistrationTemplate(const std::filesystem::path& path);

}  // namespace tolvane::regfile
