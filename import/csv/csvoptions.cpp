/*
 * Translates the import choices between the enums the program works with and the plain values kept
 * in the user defaults. Loading passes the stored encoding and delimiter through lookups that
 * yield nothing for unknown input, and then falls back to a default. Encoding and action are
 * stored as their enum numbers, so renumbering either enum would change what saved settings mean;
 * the delimiter is stored as its character.
 */
#include "csvoptions.h"

#include <platform/userdefaults.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

const QString encodingKey = u"csv_lastEncodingUsed"_s;
const QString delimiterKey = u"csv_lastDelimiterUsed"_s;
const QString afterImportingKey = u"csv_afterImportingIndex"_s;
const QString moveToKey = u"csv_moveToLocation"_s;
const QString templatesKey = u"csv_templateCheckboxValue"_s;

} // namespace

QChar delimiterCharacter(CSVDelimiter delimiter)
{
    switch (delimiter) {
    case CSVDelimiter::comma:
        return u',';
    case CSVDelimiter::semicolon:
        return u';';
    case CSVDelimiter::tab:
        // Tab shares the final return, which also covers a value outside the enum.
        break;
    }
    return u'\t';
}

std::optional<CSVDelimiter> csvDelimiter(QStringView character)
{
    if (character == u"\t")
        return CSVDelimiter::tab;
    if (character == u",")
        return CSVDelimiter::comma;
    if (character == u";")
        return CSVDelimiter::semicolon;
    return std::nullopt;
}

std::optional<CSVEncoding> csvEncoding(qint64 number)
{
    // Matching in 64 bits before the cast keeps 4294967300 from wrapping round to 4 and passing as
    // UTF-8.
    switch (number) {
    case qint64(CSVEncoding::utf8):
    case qint64(CSVEncoding::windowsLatin1):
    case qint64(CSVEncoding::utf16):
    case qint64(CSVEncoding::macOSRoman):
        return CSVEncoding(number);
    default:
        return std::nullopt;
    }
}

StreamReader::Encoding streamEncoding(CSVEncoding encoding)
{
    switch (encoding) {
    case CSVEncoding::windowsLatin1:
        return StreamReader::Encoding::Windows1252;
    case CSVEncoding::utf16:
        return StreamReader::Encoding::UTF16;
    case CSVEncoding::macOSRoman:
        return StreamReader::Encoding::MacOSRoman;
    case CSVEncoding::utf8:
        break;
    }
    return StreamReader::Encoding::UTF8;
}

CSVImportOptions CSVImportOptions::load(const platform::UserDefaults &defaults)
{
    CSVImportOptions options;
    if (const auto number = defaults.value<qint64>(encodingKey))
        options.encoding = csvEncoding(*number).value_or(CSVEncoding::utf8);
    if (const auto character = defaults.value<QString>(delimiterKey))
        options.delimiter = csvDelimiter(*character).value_or(CSVDelimiter::tab);
    const qint64 index = defaults.value<qint64>(afterImportingKey).value_or(0);
    // An unknown index such as 3 leaves the action at doNothing, so the file stays where it is.
    switch (index) {
    case qint64(CSVAfterImporting::Action::moveTo):
        // With no folder stored the action stays moveTo with an empty folder, which the finishing
        // step reports as NoFolder.
        options.afterImporting = {CSVAfterImporting::Action::moveTo,
                                  defaults.value<QString>(moveToKey).value_or(QString())};
        break;
    case qint64(CSVAfterImporting::Action::deleteFile):
        options.afterImporting.action = CSVAfterImporting::Action::deleteFile;
        break;
    default:
        break;
    }
    options.shouldGenerateTemplates = defaults.value<bool>(templatesKey).value_or(false);
    return options;
}

void CSVImportOptions::save(platform::UserDefaults &defaults) const
{
    defaults.setValue(encodingKey, qint64(encoding));
    defaults.setValue(delimiterKey, QString(delimiterCharacter(delimiter)));
    defaults.setValue(afterImportingKey, qint64(afterImporting.action));
    // Other actions leave the stored folder untouched, so it outlasts an import that does not move
    // the file.
    if (afterImporting.action == CSVAfterImporting::Action::moveTo)
        defaults.setValue(moveToKey, afterImporting.folder);
    defaults.setValue(templatesKey, shouldGenerateTemplates);
}

} // namespace tarnwick
