#include "zrbfixture.h"

#include <model/documentmodel.h>
#include <model/masterdatamodel.h>
#include <rules/masterdatacontext.h>

#include <QFile>

#include <tuple>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

ZRBMasterData::ZRBMasterData()
{
    auto store =
        platform::PersistentStore::open(m_folder.filePath(u"masterdata.sqlite"_s),
                                        masterDataModel(), platform::PersistentStore::Kind::Shared);
    Q_ASSERT(store);
    m_store = *store;
    auto context = platform::ObjectContext::create(m_store);
    Q_ASSERT(context);
    m_context = std::move(*context);
    const std::pair<QString, QString> formats[] = {
        {u"CH"_s, u"CH2!n5!n12!c"_s}, {u"LI"_s, u"LI2!n5!n12!c"_s}, {u"DE"_s, u"DE2!n8!n10!n"_s}};
    for (const auto &[country, format] : formats) {
        platform::ManagedObject *row = m_context->insertObject(u"IBANFormat"_s);
        row->setValue(u"countryCode"_s, country);
        row->setValue(u"format"_s, format);
    }
    platform::ManagedObject *bank = m_context->insertObject(u"BankRecord"_s);
    bank->setValue(u"bcNo"_s, 8810);
    bank->setValue(u"branchID"_s, 0);
    bank->setValue(u"bank"_s, u"LGT Bank AG"_s);
    bank->setValue(u"place"_s, u"Vaduz"_s);
    bank->setValue(u"zipCode"_s, u"9490"_s);
    bank->setValue(u"postalAddress"_s, u"Herrengasse 12"_s);
    const std::tuple<QString, QString, QString> postalCodes[] = {{u"8000"_s, u"Zürich"_s, u"CH"_s},
                                                                 {u"9490"_s, u"Vaduz"_s, u"LI"_s}};
    for (const auto &[code, town, country] : postalCodes) {
        platform::ManagedObject *row = m_context->insertObject(u"PostalCode"_s);
        row->setValue(u"code"_s, code);
        row->setValue(u"townShortName"_s, town);
        row->setValue(u"townLongName"_s, town);
        row->setValue(u"countryCode"_s, country);
    }
    const auto saved = m_context->save();
    Q_ASSERT(saved);
    setMasterDataViewContext(m_context.get());
}

ZRBMasterData::~ZRBMasterData()
{
    setMasterDataViewContext(nullptr);
}

ZRBDocument::ZRBDocument()
{
    auto opened = platform::PersistentStore::openInMemory(documentModel());
    Q_ASSERT(opened);
    store = *opened;
    auto created = platform::ObjectContext::create(store);
    Q_ASSERT(created);
    context = std::move(*created);
}

QByteArray zrbTable(const std::vector<testing::DbaseWriter::Column> &columns,
                    const std::vector<ZRBRecord> &records, quint8 version)
{
    testing::DbaseWriter writer(columns, 0x57);
    writer.setVersion(version);
    for (const ZRBRecord &record : records) {
        std::vector<QByteArray> values;
        for (const auto &column : columns) {
            const auto found = record.find(column.name);
            values.push_back(found == record.end() ? QByteArray() : found->second);
        }
        writer.addRecord(values, record.contains("deleted"));
    }
    return writer.data();
}

std::vector<testing::DbaseWriter::Column> zrbAccountColumns()
{
    return {{"KONTO", 'C', 34},    {"BC", 'C', 5},        {"ORT", 'C', 40},
            {"PLZ", 'C', 12},      {"WAEHRUNG", 'C', 3},  {"BEZEICHNER", 'C', 40},
            {"ADRESSE1", 'C', 90}, {"ADRESSE2", 'C', 40}, {"ADRESSE3", 'C', 40}};
}

std::vector<testing::DbaseWriter::Column> zrbPaymentColumns()
{
    return {{"BUCHUNG", 'C', 40},     {"BETRAG", 'N', 15, 2}, {"LASTKONTO", 'C', 34},
            {"TERMIN", 'D', 8},       {"SALAER", 'L', 1},     {"GRUND", 'C', 140},
            {"KATEGORIE", 'N', 6, 1}, {"WAEHRUNG", 'C', 3},   {"ENDKONTO", 'C', 34},
            {"BANKKONTO", 'C', 34},   {"ANBC", 'C', 10},      {"ENDORT", 'C', 35},
            {"ENDPLZ", 'C', 10},      {"ENDADDR1", 'C', 35},  {"ENDADDR2", 'C', 35},
            {"ENDADDR3", 'C', 35},    {"BANKORT", 'C', 35},   {"BANKPLZ", 'C', 10},
            {"BANKADDR1", 'C', 35},   {"BANKADDR2", 'C', 35}, {"BANKADDR3", 'C', 35},
            {"REFNUM", 'C', 27},      {"ZA", 'C', 1},         {"AUSLAND", 'L', 1},
            {"SWIFT", 'L', 1},        {"INSTRUKT", 'C', 20},  {"BANKSWIFT", 'C', 11},
            {"LAND", 'C', 3}};
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace tarnwick::test
