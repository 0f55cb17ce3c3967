#pragma once

#include "csvoptions.h"
#include "csvpaymentdeserializer.h"

#include <model/streamreader.h>
#include <platform/expected.h>

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace tarnwick {

namespace platform {
class ObjectContext;
class PersistentStore;
} // namespace platform

class ImportContainer;

/// A rejected line of a CSV file, with its index counted from 0.
struct CSVLineError {
    CSVPaymentDeserializer::Error error;
    qint64 line = 0;

    friend bool operator==(const CSVLineError &, const CSVLineError &) = default;
};

/// What one pass over a CSV file made.
struct CSVReadingResult {
    /// Payments made but not done.
    qint64 invalidCount = 0;
    /// The first `csvMaximumListedErrors` rejected lines; when there were more, a last entry
    /// of the case `moreLines` says how many are left out.
    QList<CSVLineError> errors;
    /// Lines rejected, listed or not.
    qint64 refusedCount = 0;
    /// Lines read, rejected ones included.
    qint64 lineCount = 0;
    /// The file could not be read to its end; nothing of the pass was kept.
    bool readFailed = false;
    /// The index of the line each payment came from, by the payment's id.
    QHash<platform::ObjectId, qint64> paymentLines;
    /// The text of every line that did not become a complete payment, by its index: what the
    /// user would lose with the import window.
    QHash<qint64, QString> refusedLineTexts;
    /// The file holds more than `csvMaximumLines` lines; nothing of the pass was kept.
    bool tooManyLines = false;
};

/// The longest line a CSV payment file may hold, in bytes of its encoding: far above any
/// payment's 28 fields, far below what would strain the memory.
inline constexpr qsizetype csvMaximumLineLength = 64 * 1024;
/// The most lines one import reads, each a payment or a rejected line; a longer file is
/// refused before a line of it becomes a payment. A payment costs a few kilobytes until the
/// import ends, so this keeps an import within a few hundred megabytes.
inline constexpr qint64 csvMaximumLines = 100'000;
/// The most rejected lines the error list names one by one.
inline constexpr qsizetype csvMaximumListedErrors = 1'000;

/// A line reader for a CSV file: lines end at a line feed in the file's encoding, and reading
/// stops at a line longer than `csvMaximumLineLength`.
platform::Expected<StreamReader, StreamReader::Error> openCSVReader(const QString &path,
                                                                    CSVEncoding encoding);

/// The lines a pass will read, for the progress bar; 0 when the file cannot be read. Counts no
/// further than one past `csvMaximumLines`.
qint64 countCSVLines(const QString &path, CSVEncoding encoding);

/// Reads every line of \a reader into a payment of the deserializer's context, or into an error
/// entry, and saves the context at the end. A line that cannot be decoded ends the pass with an
/// `unreadableLine` entry for it, a line past the reader's cap with a `lineTooLong` entry. A
/// read error ends the pass with `readFailed`, a line past `csvMaximumLines` with
/// `tooManyLines`, and both throw away what the pass made, so that no cut-short file passes
/// for a whole one. \a progress is called once per line.
CSVReadingResult readCSVPayments(StreamReader &reader, CSVDelimiter delimiter,
                                 CSVPaymentDeserializer &deserializer,
                                 const std::function<void()> &progress = {});

/// The lines one share of a pass reads at the least: a share costs a context and a thread.
inline constexpr qint64 csvLinesPerShare = 2'000;
/// The lines a share reads into one context before it saves them and lets their objects go:
/// the saves of one share overlap the reading of the others, and the objects of a long file
/// never live all at once.
inline constexpr qint64 csvLinesPerBatch = 250;

/// As `readCSVPayments`, with the lines cut into up to \a shares runs of neighbouring lines,
/// each read on a thread of its own, every `csvLinesPerBatch` lines into payments of a new
/// context of \a context's store, saved there and let go; \a context reads what is left of a
/// share only when no context of its own could be made for it. The file is read to its end
/// first: a read error, or a line past `csvMaximumLines`, ends the pass before any line
/// becomes a payment. The result is the one `readCSVPayments` gives for the file, with
/// `paymentLines` filled; \a progress is called once per line, from the threads that read.
CSVReadingResult
readCSVPaymentsInShares(StreamReader &reader, CSVDelimiter delimiter,
                        platform::ObjectContext &context,
                        const std::shared_ptr<platform::PersistentStore> &masterData, int shares,
                        const std::function<void()> &progress = {});

/// The reading step of the CSV import, without its screen: copies the document's debit accounts
/// into the container's store (when there is a document), then reads the file in a background
/// task of the container. `lines` gets the number of lines at once; `progress` (once per line)
/// and `finished` run on the thread of \a receiver, and not at all once it is gone. Fails when
/// the file cannot be opened. A file of more than `csvMaximumLines` lines is not read at all:
/// `finished` gets `tooManyLines` at once.
struct CSVReadingStep {
    QString filePath;
    CSVEncoding encoding = CSVEncoding::utf8;
    CSVDelimiter delimiter = CSVDelimiter::tab;
    /// The master-data store the bank addresses come from; none leaves them as read.
    std::shared_ptr<platform::PersistentStore> masterData;

    platform::Expected<void, StreamReader::Error>
    start(const ImportContainer &container, platform::ObjectContext *documentContext,
          QObject *receiver, const std::function<void(qint64 lines)> &lines,
          std::function<void()> progress,
          std::function<void(const CSVReadingResult &result)> finished) const;
};

} // namespace tarnwick
