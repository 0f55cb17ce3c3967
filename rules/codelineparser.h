#pragma once

#include "ibanformatsprovider.h"

#include <yorvel/codeline.h>

#include <QString>

#include <memory>
#include <optional>

namespace tarnwick {

class AddressViewModel;
class PaymentViewModel;

namespace platform {
class ObjectContext;
}

/// Writes the name, street, building number, postal code and town of the bank that the master
/// data holds for the clearing number inside the Swiss IBAN \a iban into \a address; false,
/// with \a address untouched, when there is no such number or bank.
bool fillBankAddressFromIBAN(const QString &iban, AddressViewModel &address,
                             platform::ObjectContext &masterData);

/// Recognises what a user types or pastes into an account field, or what the phone sends: the
/// code line of an orange or a red bank slip, a postal account, or an IBAN.
class CodeLineParser {
public:
    /// What was recognised.
    struct Code {
        enum class Kind { orange, red, national, qr, international };

        Kind kind = Kind::orange;
        /// orange: the interpreter's record.
        yorvel::CodeLine codeLine;
        /// red: the bank's clearing number; none for a postal account.
        std::optional<QString> iid;
        /// red: the beneficiary's account or the postal account; the others: the IBAN grouped.
        QString number;

        friend bool operator==(const Code &, const Code &) = default;

        /// Writes the account, reference, amount and currency, and the bank's name and address
        /// found in \a masterData, into \a model. A slip without an amount keeps the model's.
        /// A failed look-up ends the writing; what was written stays.
        void apply(PaymentViewModel &model, platform::ObjectContext *masterData) const;
        /// `apply` with the master-data view context.
        void apply(PaymentViewModel &model) const;

        static Code orange(const yorvel::CodeLine &codeLine);
        static Code red(const std::optional<QString> &iid, const QString &number);
        static Code national(const QString &iban);
        static Code qr(const QString &iban);
        static Code international(const QString &iban);
    };

    CodeLineParser() = delete;

    /// The first form whose pattern matches decides; a form that then fails gives nothing.
    static std::optional<Code> parse(const QString &text,
                                     const std::shared_ptr<const IBANFormatsProvider> &formats);
    /// `parse` with the IBAN formats of the master data.
    static std::optional<Code> parse(const QString &text);
};

/// A red slip as passed between the template search and the payment editor.
struct OBJCRedCode {
    std::optional<QString> iid;
    QString number;

    friend bool operator==(const OBJCRedCode &, const OBJCRedCode &) = default;
};

/// A recognised code with one field per kind, exactly one of them set.
struct OBJCCode {
    std::optional<yorvel::CodeLine> orange;
    std::optional<OBJCRedCode> red;
    std::optional<QString> national;
    std::optional<QString> qr;
    std::optional<QString> international;

    explicit OBJCCode(const CodeLineParser::Code &code);

    /// The code of the first field set, tested national, red, orange, international, qr.
    std::optional<CodeLineParser::Code> code() const;

    friend bool operator==(const OBJCCode &, const OBJCCode &) = default;
};

} // namespace tarnwick
