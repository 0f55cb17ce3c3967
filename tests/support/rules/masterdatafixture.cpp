/*
 * Fills an in-memory master-data store with rows chosen for their edge cases, saves them once and
 * publishes the context as the view context until the fixture ends. The IBAN formats come from the
 * registry file, or from a short built-in list when that yields nothing. The view context is
 * shared state, so two such fixtures must not overlap.
 */
#include "masterdatafixture.h"

#include "ibanformats.h"

#include <model/masterdatamodel.h>
#include <rules/masterdatacontext.h>
#include <support/testenvironment.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <tuple>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

namespace {

QList<std::pair<QString, QString>> ibanFormats()
{
    QList<std::pair<QString, QString>> formats;
    const QString folder = testDataFolder();
    // Without a test data folder the file name is empty, open() fails and the built-in list below
    // is used.
    QFile file(folder.isEmpty() ? QString() : QDir(folder).filePath(u"iban/iban.dat"_s));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        static const QRegularExpression line(u"^([A-Z]{2}) .*bban=\"([^\"]*)\""_s);
        while (!file.atEnd()) {
            const auto match = line.match(QString::fromUtf8(file.readLine()));
            if (match.hasMatch())
                formats.append(
                    {match.captured(1), match.captured(1) + u"2!n"_s + match.captured(2)});
        }
    }
    // Also reached when the file opens but no line of it matches.
    if (formats.isEmpty()) {
        const auto common = MapIBANFormats::common();
        // Each country here must be one that common() holds, as the result is dereferenced
        // directly.
        for (const QString &country : {u"CH"_s, u"LI"_s, u"DE"_s, u"GB"_s})
            formats.append({country, *common->format(country)});
    }
    return formats;
}

} // namespace

MasterDataFixture::MasterDataFixture()
{
    auto store = platform::PersistentStore::openInMemory(masterDataModel());
    Q_ASSERT(store);
    m_store = *store;
    auto context = platform::ObjectContext::create(m_store);
    Q_ASSERT(context);
    m_context = std::move(*context);

    for (const auto &[country, format] : ibanFormats()) {
        platform::ManagedObject *row = m_context->insertObject(u"IBANFormat"_s);
        // Stored lower-cased: the look-up must not depend on the case.
        row->setValue(u"countryCode"_s, country.toLower());
        row->setValue(u"format"_s, format);
    }

    // Bank 762 has two rows with different postal accounts, so a look-up that ignores branchID can
    // be told from one that heeds it.
    insertBank(762, 0, u"Test Bank AG"_s, u"01-000162-8"_s, std::nullopt);
    insertBank(762, 3, u"Test Bank AG, Filiale Bern"_s, u"30-1-2"_s, std::nullopt);
    insertBank(8390, 0, u"Alternative Bank"_s, {}, 762);
    insertBank(4835, 1, u"Branch Only Bank"_s, u"80-2-5"_s, std::nullopt);
    insertBank(9000, 0, u"Orphan Bank"_s, {}, 9999);

    const QList<std::tuple<QString, QString, QString>> postalCodes = {
        {u"8000"_s, u"Zürich"_s, u"CH"_s},
        {u"2501"_s, u"Biel/Bienne"_s, u"CH"_s},
        {u"9490"_s, u"Vaduz"_s, u"li"_s}};
    for (const auto &[code, town, country] : postalCodes) {
        platform::ManagedObject *row = m_context->insertObject(u"PostalCode"_s);
        row->setValue(u"code"_s, code);
        row->setValue(u"townShortName"_s, town);
        row->setValue(u"townLongName"_s, town);
        row->setValue(u"countryCode"_s, country);
    }
    // The mixed case is deliberate test data: a reader that compares these codes exactly with "DE"
    // or "AT" finds neither.
    for (const QString &iban : {u"dE"_s, u"at"_s, u"FR"_s}) {
        platform::ManagedObject *row = m_context->insertObject(u"SEPACountry"_s);
        row->setValue(u"iban"_s, iban);
    }
    // The save stands outside the assertion so that it also runs where Q_ASSERT is compiled out.
    const auto saved = m_context->save();
    Q_ASSERT(saved);
    setMasterDataViewContext(m_context.get());
}

MasterDataFixture::~MasterDataFixture()
{
    setMasterDataViewContext(nullptr);
}

// Does not save: the constructor saves after its last row, and a test that adds a bank later must
// save the context itself if other contexts are to see it.
void MasterDataFixture::insertBank(int bcNo, int branchID, const QString &bank,
                                   const QString &postAccount, std::optional<int> headOffice)
{
    platform::ManagedObject *row = m_context->insertObject(u"BankRecord"_s);
    row->setValue(u"bcNo"_s, bcNo);
    row->setValue(u"branchID"_s, branchID);
    row->setValue(u"bank"_s, bank);
    row->setValue(u"postalAddress"_s, u"Bahnhofstrasse 12a"_s);
    row->setValue(u"zipCode"_s, u"8001"_s);
    row->setValue(u"place"_s, u"Zürich"_s);
    // An empty account leaves the attribute unset instead of storing an empty text; a missing head
    // office is treated likewise.
    if (!postAccount.isEmpty())
        row->setValue(u"postAccountNumber"_s, postAccount);
    if (headOffice)
        row->setValue(u"headOfficeIID"_s, *headOffice);
}

} // namespace tarnwick::test
