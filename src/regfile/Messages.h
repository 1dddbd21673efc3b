/*
 * Holds fixed titles, prompts and results as inline QString constants, grouped into create and
 * append texts and entry-editing texts. One helper builds the opened-file message from a count.
 */
#pragma once
// The texts that the registration-file windows show, in one place because
// tolvane-cli prints the same ones.
#include <QString>

namespace tolvane::regfile::text {

// Create and append.
inline const QString kChooseFileName = QStringLiteral("Please choose a filename!");
// Starts with a blank and ends with the question, so it reads as the tail of a longer text.
inline const QString kOverwriteSuffix = QStringLiteral(" already exists!\n\nOverwrite the file?");
inline const QString kOverwriteTitle = QStringLiteral("Overwrite?");
inline const QString kCannotRewrite = QStringLiteral("Cannot rewrite a file! Still in use?");
inline const QString kEmptyIdString = QStringLiteral(
    "ID string is empty! This is only recommended when updating registration files created in old versions "
    "of Tolvane (v3.2 or less).\n\nAre you sure you want to continue?");
inline const QString kWarningTitle = QStringLiteral("Warning");
inline const QString kErrorTitle = QStringLiteral("Error");
inline const QString kExceptionTitle = QStringLiteral("Exception");
// Shares its advice with kCannotWrite, and the two differ only in their first sentence.
inline const QString kDiskWriteError = QStringLiteral(
    "Error writing to disk! Access denied!\n\nPlease make sure you have read/write privileges on your Windows "
    "account for this application or run the application as Administrator.");
inline const QString kWriteErrorTitle = QStringLiteral("Write error");
inline const QString kGeneratingCaption = QStringLiteral("Generating registration file...");
inline const QString kUpdatingCaption = QStringLiteral("Updating registration file...");
// Create and append each have their own cancel question and their own title.
inline const QString kCancelCreate = QStringLiteral("Are you sure you want to cancel?");
inline const QString kCancelCreateTitle = QStringLiteral("Generate encrypted registration file");
inline const QString kCancelAppend = QStringLiteral("Are you sure you want to cancel updating?");
inline const QString kCancelAppendTitle = QStringLiteral("Update registration file");
// Of the two result texts, only this one calls the file optimised.
inline const QString kCreated = QStringLiteral("Encrypted registration file is generated, optimised and saved!");
inline const QString kCreatedTitle = QStringLiteral("Encrypted registration file");
inline const QString kUpdated = QStringLiteral("Registration file is updated!");
inline const QString kUpdatedTitle = QStringLiteral("Registration file");

// Entry editing.
inline const QString kOpenedPrefix = QStringLiteral("File successfully opened!\n\n");
inline const QString kOpenedSuffix = QStringLiteral(" serial keys found!");
// Same text as kCreatedTitle, kept as a separate constant for entry editing.
inline const QString kRegFileTitle = QStringLiteral("Encrypted registration file");
inline const QString kNotRegFile = QStringLiteral("File reading error! Not encrypted registration file?");
// Asks for the key as cased and without delimiters, since the digest is formed from the key
// exactly as typed.
inline const QString kKeyPrompt = QStringLiteral("Please input serial key (without delimiters, case sensitive):");
inline const QString kAddTitle = QStringLiteral("Add serial key");
inline const QString kDeleteTitle = QStringLiteral("Delete serial key");
inline const QString kCannotWrite = QStringLiteral(
    "You cannot write to this file! Access denied!\n\nPlease make sure you have read/write privileges on your "
    "Windows account for this application or run the application as Administrator.");
inline const QString kDeleteErrorTitle = QStringLiteral("Delete error");
inline const QString kKeyExists = QStringLiteral("Serial key already exists!");
inline const QString kKeyAdded = QStringLiteral("Serial key successfully added!");
inline const QString kKeyDeleted = QStringLiteral("Serial key successfully deleted!");
inline const QString kKeyNotFound = QStringLiteral("Serial key not found!");

// Joins prefix, count and suffix, so a count of 3 gives "File successfully opened!\n\n3 serial
// keys found!". QString::number prints the count without grouping separators.
inline QString openedMessage(long long count) {
    return kOpenedPrefix + QString::number(count) + kOpenedSuffix;
}

}  // namespace tolvane::regfile::text
