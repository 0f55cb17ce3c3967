#pragma once

#include <model/streamreader.h>

#include <QChar>
#include <QString>
#include <QStringView>

#include <optional>

namespace tarnwick {

namespace platform {
class UserDefaults;
}

/// The field separator of a CSV payment file, chosen by the user and never guessed.
enum class CSVDelimiter : qint32 { tab = 0, comma = 1, semicolon = 2 };

/// The character that separates fields.
QChar delimiterCharacter(CSVDelimiter delimiter);
/// The delimiter stored as its own character; none for any other text.
std::optional<CSVDelimiter> csvDelimiter(QStringView character);

/// The encodings offered for a CSV file, by the numbers the settings store.
enum class CSVEncoding : quint32 { utf8 = 4, windowsLatin1 = 5, utf16 = 10, macOSRoman = 30 };

/// The encoding stored as \a number; none for a number that is not offered.
std::optional<CSVEncoding> csvEncoding(qint64 number);
/// How the line reader decodes the encoding. "Windows Latin 1" reads as Windows-1252: files
/// from Windows programs use 0x80–0x9F for the euro sign, quotes and dashes.
StreamReader::Encoding streamEncoding(CSVEncoding encoding);

/// What happens to the imported file once the payments are in the document.
struct CSVAfterImporting {
    enum class Action : qint32 { doNothing = 0, moveTo = 1, deleteFile = 2 };

    Action action = Action::doNothing;
    /// The folder the file moves into; only for `moveTo`.
    QString folder;

    friend bool operator==(const CSVAfterImporting &, const CSVAfterImporting &) = default;
};

/// The choices of the CSV import window, as the settings remember them.
struct CSVImportOptions {
    CSVEncoding encoding = CSVEncoding::utf8;
    CSVDelimiter delimiter = CSVDelimiter::tab;
    CSVAfterImporting afterImporting;
    bool shouldGenerateTemplates = false;

    /// The remembered choices; a value that is missing or unusable gives the default.
    static CSVImportOptions load(const platform::UserDefaults &defaults);
    void save(platform::UserDefaults &defaults) const;

    friend bool operator==(const CSVImportOptions &, const CSVImportOptions &) = default;
};

} // namespace tarnwick
