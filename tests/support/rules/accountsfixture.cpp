#include "accountsfixture.h"

#include <model/documentmodel.h>
#include <model/masterdatamodel.h>
#include <rules/masterdatacontext.h>
#include <support/testenvironment.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

namespace {

QList<std::pair<QString, QString>> ibanFormats()
{
    QList<std::pair<QString, QString>> formats;
    const QString folder = testDataFolder();
    QFile file(QDir(folder).filePath(u"iban/iban.dat"_s));
    if (!folder.isEmpty() && file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        static const QRegularExpression line(u"^(CH|LI|DE) .*bban=\"([^\"]*)\""_s);
        while (!file.atEnd()) {
            const auto match = line.match(QString::fromUtf8(file.readLine()));
            if (match.hasMatch())
                formats.append(
                    {match.captured(1), match.captured(1) + u"2!n"_s + match.captured(2)});
        }
    }
    if (formats.isEmpty()) {
        formats = {{u"CH"_s, u"CH2!n5!n12!c"_s},
                   {u"LI"_s, u"LI2!n5!n12!c"_s},
                   {u"DE"_s, u"DE2!n8!n10!n"_s}};
    }
    return formats;
}

std::shared_ptr<const platform::ManagedObjectModel> formatsOnlyModel()
{
    platform::ModelBuilder builder(u"BankMasterData"_s, u"1"_s);
    builder.entity(u"IBANFormat"_s)
        .attribute(u"countryCode"_s, platform::AttributeType::String)
        .attribute(u"format"_s, platform::AttributeType::String);
    auto model = builder.build();
    Q_ASSERT(model);
    return *model;
}

} // namespace

AccountsMasterData::AccountsMasterData(bool complete)
{
    Q_ASSERT(m_folder.isValid());
    auto store = platform::PersistentStore::open(m_folder.filePath(u"masterdata.sqlite"_s),
                                                 complete ? masterDataModel() : formatsOnlyModel(),
                                                 platform::PersistentStore::Kind::Shared);
    Q_ASSERT(store);
    m_store = *store;
    auto context = platform::ObjectContext::create(m_store);
    Q_ASSERT(context);
    m_context = std::move(*context);

    for (const auto &[country, format] : ibanFormats()) {
        platform::ManagedObject *row = m_context->insertObject(u"IBANFormat"_s);
        row->setValue(u"countryCode"_s, country);
        row->setValue(u"format"_s, format);
    }
    if (complete) {
        // The head records as the bank master file of 2016 has them.
        insertBank(4835, 0, u"Credit Suisse (Schweiz) AG"_s);
        insertBank(4835, 1, u"Credit Suisse (Schweiz) AG, Affoltern"_s);
        insertBank(8810, 0, u"LGT Bank AG"_s);
        insertBank(9000, 0, u"PostFinance AG"_s);
        platform::ManagedObject *setting = insertSetting(u"showFileFormat"_s, false);
        insertRange(*setting, 700, 799, true);
    }
    save();
    setMasterDataViewContext(m_context.get());
}

AccountsMasterData::~AccountsMasterData()
{
    setMasterDataViewContext(nullptr);
}

void AccountsMasterData::insertBank(int bcNo, int branchID, const QString &bank)
{
    platform::ManagedObject *row = m_context->insertObject(u"BankRecord"_s);
    row->setValue(u"bcNo"_s, bcNo);
    row->setValue(u"branchID"_s, branchID);
    row->setValue(u"bank"_s, bank);
}

platform::ManagedObject *AccountsMasterData::insertSetting(const QString &name,
                                                           const QVariant &defaultValue)
{
    platform::ManagedObject *setting = m_context->insertObject(u"ConfigurationEntity"_s);
    setting->setValue(u"name"_s, name);
    if (defaultValue.isValid())
        setting->setValue(u"defaultValue"_s, defaultValue);
    return setting;
}

void AccountsMasterData::insertRange(platform::ManagedObject &setting, int from, int to,
                                     const QVariant &value)
{
    platform::ManagedObject *range = m_context->insertObject(u"ConfigurationValue"_s);
    range->setValue(u"from"_s, from);
    range->setValue(u"to"_s, to);
    if (value.isValid())
        range->setValue(u"value"_s, value);
    range->setObject(u"configuration"_s, &setting);
}

void AccountsMasterData::save()
{
    const auto saved = m_context->save();
    Q_ASSERT(saved);
}

DocumentStore::DocumentStore()
{
    auto store = platform::PersistentStore::openInMemory(documentModel());
    Q_ASSERT(store);
    m_store = *store;
    auto context = platform::ObjectContext::create(m_store);
    Q_ASSERT(context);
    m_context = std::move(*context);
}

} // namespace tarnwick::test
