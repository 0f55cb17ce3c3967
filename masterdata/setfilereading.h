#pragma once

#include "serializationerror.h"

#include <model/streamreader.h>
#include <platform/result.h>

#include <QJsonArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tarnwick {

namespace platform {
class ObjectContext;
class RowReplacement;
} // namespace platform
class ExternalDataTransaction;

/// What the readers of the set files share: their errors, the ways they trim and cut fields,
/// and how they open text and JSON files.
struct SetFileReading {
    /// The error of a file that does not have its set's format.
    static platform::Error formatError();
    /// An error with `title`, detailed with the format error's text.
    static platform::Error formatErrorTitled(const QString &title);

    /// A decimal 32-bit number: an optional sign, then digits only, within range.
    static std::optional<std::int32_t> int32(QStringView text);
    /// Every space (U+0020) removed.
    static QString withoutSpaces(QStringView text);
    /// Blanks (tab and the Unicode space separators, not line breaks) removed at both ends.
    static QString trimmedOfBlanks(QStringView text);
    /// The same, without a copy.
    static QStringView blanksTrimmed(QStringView text);

    /// The store context a writer inserts into; null when the transaction is not the store's.
    static platform::ObjectContext *context(ExternalDataTransaction &transaction);
    /// The store's plain-row writer for a set's new rows (see `MasterDataTransaction::rows`);
    /// `noStoreContext()` when the transaction is not the store's.
    static platform::Result<platform::RowReplacement *> rows(ExternalDataTransaction &transaction,
                                                             const QStringList &keys);
    /// What a writer answers when it got no store context.
    static platform::Error noStoreContext();

    /// The longest line of a set file, in bytes: many times any record, and a bound on what
    /// one line of a broken or hostile file can take.
    static constexpr qsizetype maximumLineLength = 64 * 1024;

    /// A text set file, read in chunks of 4096 bytes, lines cut at a line feed; reading stops
    /// at a line longer than `maximumLineLength`.
    static std::optional<StreamReader> openLines(const QString &path,
                                                 StreamReader::Encoding encoding);
    /// Whether \a reader stopped at the end of its file, not at a line it could not read, a
    /// line too long or a read that broke off: none of those may pass for the end.
    static bool readToTheEnd(const StreamReader &reader)
    {
        return !reader.decodingError() && !reader.readError() && !reader.overlongLine();
    }

    /// The records of a UTF-8 text set file, one a line after a header line whose content does
    /// not matter. `parse` makes a record of a line, or none when the line is not one: then the
    /// whole file fails with `lineError`. A file that does not open or a line that does not
    /// decode fails with the format error; such a line must not pass for the end of the file.
    template<typename Record, typename Parse>
    static platform::Result<std::vector<Record>>
    readRecordsAfterHeader(const QString &path, const platform::Error &lineError, Parse parse)
    {
        auto reader = openLines(path, StreamReader::Encoding::UTF8);
        if (!reader)
            return platform::Unexpected(formatError());
        std::vector<Record> records;
        (void)reader->nextLine();
        while (auto line = reader->nextLine()) {
            std::optional<Record> record = parse(*line);
            if (!record)
                return platform::Unexpected(lineError);
            records.push_back(std::move(*record));
        }
        if (!readToTheEnd(*reader))
            return platform::Unexpected(formatError());
        return records;
    }

    /// How a JSON file failed to read.
    enum class JsonFailure { unreadable, notJson, notArrayOfObjects };
    struct JsonOutcome {
        std::optional<QJsonArray> array;
        JsonFailure failure = JsonFailure::notJson;
        /// The error of the file or of the parser, for `unreadable` and `notJson`.
        platform::Error error;
    };
    /// Reads a whole JSON file whose top level must be an array of objects. A top-level number,
    /// text, truth value or null is JSON, only not an array: it gives `notArrayOfObjects`.
    static JsonOutcome readArrayOfObjects(const QString &path);
};

} // namespace tarnwick
