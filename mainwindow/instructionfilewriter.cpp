#include "instructionfilewriter.h"

#include <model/debitaccount.h>
#include <model/paymentinstruction.h>
#include <paymentfiles/dta/dtaserialization.h>
#include <paymentfiles/iso20022/iso20022serialization.h>
#include <rules/externaldataibanformatsprovider.h>
#include <ui/localizedstrings.h>

#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Error = InstructionFileWriter::Error;

platform::Expected<void, Error> writeFile(const QByteArray &data, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return platform::Unexpected(Error{Error::Kind::file, 0, file.errorString()});
    return {};
}

} // namespace

InstructionFileWriter::InstructionFileWriter(std::shared_ptr<const IBANFormatsProvider> ibanFormats)
    : m_ibanFormats(ibanFormats ? std::move(ibanFormats)
                                : std::shared_ptr<const IBANFormatsProvider>(
                                      ExternalDataIBANFormatsProvider::shared()))
{}

platform::Expected<void, Error> InstructionFileWriter::write(PaymentInstruction &order,
                                                             const QString &path) const
{
    if (!writesFiles(order))
        return platform::Unexpected(Error{Error::Kind::noFormat, 0, {}});
    switch (order.debitAccount()->rawFormat()) {
    case qint32(DebitAccount::Format::iso): {
        ISO20022Serialization::Environment environment;
        environment.ibanFormats = m_ibanFormats;
        const auto data = ISO20022Serialization(std::move(environment)).data(order);
        if (!data)
            return platform::Unexpected(Error{Error::Kind::iso20022, errorCode(data.error()), {}});
        return writeFile(*data, path);
    }
    case qint32(DebitAccount::Format::dta): {
        DTASerialization::Environment environment;
        environment.ibanFormats = m_ibanFormats;
        const auto text = DTASerialization(std::move(environment)).serialize(order);
        if (!text)
            return platform::Unexpected(Error{Error::Kind::dta, errorCode(text.error()), {}});
        return writeFile(text->toLatin1(), path);
    }
    }
    return platform::Unexpected(Error{Error::Kind::noFormat, 0, {}});
}

bool InstructionFileWriter::writesFiles(const PaymentInstruction &order)
{
    const DebitAccount *account = order.debitAccount();
    return account && (account->rawFormat() == qint32(DebitAccount::Format::iso) ||
                       account->rawFormat() == qint32(DebitAccount::Format::dta));
}

AlertDescription InstructionFileWriter::describe(const Error &error)
{
    AlertDescription alert;
    alert.style = AlertDescription::Style::critical;
    alert.messageText = LocalizedStrings::lookup(u"payments.export.error.title"_s);
    switch (error.kind) {
    case Error::Kind::iso20022:
    case Error::Kind::dta:
        alert.informativeText =
            LocalizedStrings::formatInt(u"payments.export.error.invalid_order"_s, error.code);
        break;
    case Error::Kind::file:
        alert.informativeText =
            LocalizedStrings::formatValue(u"payments.export.error.file"_s, error.reason);
        break;
    case Error::Kind::noFormat:
        alert.informativeText = LocalizedStrings::lookup(u"payments.export.error.no_format"_s);
        break;
    }
    alert.buttons = {LocalizedStrings::lookup(u"general.button.ok"_s)};
    return alert;
}

} // namespace tarnwick
