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
/// The reader is lenient: elements it does not know, and texts it cannot convert, are passed
/// over and the rest still reads. A document that is not well-formed keeps what was read up to
/// the fault and says where the fault is.
class Camt053Reader final {
public:
    struct Error {
        enum class Code {
            /// The device cannot be opened or read.
            unreadable,
            /// The XML is not well-formed; what came before the fault was kept.
            malformedXML,
            /// Well-formed, but holds no statement message ("BkToCstmrStmt").
            noStatementMessage,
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

    /// Reads the whole statement message into memory.
    static Result read(QIODevice &device);
    /// Hands each entry to `handler` and keeps none of them, so that a statement of any size
    /// reads in bounded memory; the statements come back with their accounts and balances.
    static Result read(QIODevice &device, const EntryHandler &handler);
};

} // namespace tarnwick
