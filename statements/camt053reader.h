#pragma once

#include "camt053entries.h"
#include "camt053statements.h"

#include <QString>

#include <functional>
#include <optional>

class QIODevice;

namespace tarnwick {

/// Reads an ISO 20022 camt.053 bank-to-customer statement in one pass straight from its device.
///
/// Versions camt.053.001.02 to camt.053.001.13 are read, and documents without a namespace; the
/// namespace may be the default one or have a prefix. Every value is taken from its own place in
/// the message: an element of the same name elsewhere (a credit line's amount in a balance, a
/// transaction's reference in an entry) is not taken for it.
///
/// The reader is lenient: elements it does not know, and texts it cannot convert, are passed
/// over and the rest still reads. A document that is not well-formed keeps what was read up to
/// the fault, the statement it stopped in included, and says where the fault is. It is not
/// lenient with what would make a small file cost much memory: a document type declaration, a
/// text over a megabyte, or more kept values than the read allows end the read with an error,
/// keeping what was read before.
class Camt053Reader final {
public:
    struct Error {
        enum class Code {
            /// The device cannot be opened or read.
            unreadable,
            /// The XML is not well-formed; what came before the fault was kept.
            malformedXML,
            /// The file ends before the document does: it was cut off. What came before was kept.
            truncated,
            /// The bytes are not in the encoding the document declares, or not in UTF-8 when it
            /// declares none (a Latin-1 file without a declaration). What came before was kept.
            invalidEncoding,
            /// Holds no statement message ("BkToCstmrStmt"), or is another message altogether.
            noStatementMessage,
            /// A statement message of a version that is not read; nothing of it was read.
            unsupportedVersion,
            /// The document has a document type declaration; none was expanded.
            documentTypeDeclaration,
            /// A text, the nesting, one piece of markup or the values kept passed their limit.
            limitExceeded,
            /// An element that is no part of a statement stands where the statements, a
            /// statement's entries or an entry's transactions are; it and what follows it were
            /// not read.
            unexpectedElement,
        };

        Code code = Code::unreadable;
        qint64 line = 0;
        qint64 column = 0;
        QString message;

        friend bool operator==(const Error &, const Error &) = default;
    };

    struct Result {
        Camt053BankToCustomerStatement statement;
        std::optional<Error> error;
    };

    /// Takes each entry, with the index of its statement, as soon as its end tag is read.
    using EntryHandler = std::function<void(qsizetype statementIndex, Camt053Entity entity)>;

    /// What the values of a whole read may take, by the readers' own account. With the rest of
    /// the read (the readers, the parser) the process stays below a gigabyte.
    static constexpr qint64 wholeReadLimit = qint64(768) << 20;
    /// What the values of a read that hands entries over may take: the open statement with its
    /// account and balances, and the one entry being read. A growing list leaves the memory it
    /// outgrew behind, so the process may take about three times this. The statements that
    /// closed before, which the result keeps, count against `wholeReadLimit` instead.
    static constexpr qint64 streamingReadLimit = qint64(4) << 20;
    /// What an entry read entry by entry may take beyond `streamingReadLimit` for each byte it
    /// has in the file, up to `wholeReadLimit` in all: a batch entry of ten thousand
    /// transactions holds several megabytes of records, and an entry that a whole read could
    /// hold reads entry by entry too, in memory that follows its own size and not the file's.
    /// A bank's transaction takes three to fifteen times its bytes; the most a record can take
    /// for the bytes that make it (an empty element) is some twenty times.
    static constexpr qint64 streamingBytesPerEntryByte = 64;

    /// The largest statement file that is read whole. A whole read of a bank's statement takes
    /// about 1.2 to 1.6 times the file's size, but one whose texts are long takes more (each
    /// character two bytes in memory): a real statement of 219 MB took 2.6 times. A file larger
    /// than this is refused at once, before it takes that memory or time, with the advice to
    /// read it entry by entry, which reads a file of any size and any entry a whole read could
    /// hold.
    static constexpr qint64 wholeReadFileLimit = qint64(128) << 20;

    /// Reads the whole statement message into memory; a file larger than `wholeReadFileLimit`
    /// is refused before anything is read.
    static Result read(QIODevice &device);
    /// Hands each entry to `handler` and keeps none of them, so that a statement of any size
    /// reads in bounded memory; the statements come back with their accounts and balances.
    static Result read(QIODevice &device, const EntryHandler &handler);
};

} // namespace tarnwick
