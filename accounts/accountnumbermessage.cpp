/*
 * Turns a failed account-number check into the text a field shows as its hint. A case with a
 * particular reason returns at once; the others leave the switch and end in the general text that
 * the calling field names by its key.
 */
#include "accountnumbermessage.h"

#include <resources/localizedstrings.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

QString describeAccountNumberError(const DebitAccountIBANValidator::Error &error,
                                   const QString &fallbackKey)
{
    using Code = DebitAccountIBANValidator::Error::Code;
    switch (error.code) {
    case Code::formatterError:
        // The formatter names the fault: check digits, length, country or a character.
        if (!error.description.isEmpty())
            return error.description;
        break;
    case Code::invalid:
        // Without a clearing number to name, the field's general text serves.
        if (error.clearingNumber) {
            return LocalizedStrings::formatValue(u"debit_account.error.unknown_clearing_number"_s,
                                                 QString::number(*error.clearingNumber));
        }
        break;
    case Code::qrIBAN:
        return LocalizedStrings::lookup(u"debit_account.error.qr_iban"_s);
    case Code::notSwiss:
        break;
    }
    return LocalizedStrings::lookup(fallbackKey);
}

} // namespace tarnwick
