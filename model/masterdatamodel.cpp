#include "masterdatamodel.h"

#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace tarnwick {

using platform::AttributeType;
using platform::DeleteRule;
using platform::Indexing;
using platform::ModelBuilder;

namespace {

std::shared_ptr<const platform::ManagedObjectModel> buildMasterDataModel()
{
    ModelBuilder builder(u"BankMasterData"_s, u"1"_s);
    // The clearing numbers stay unset when the bank master-data file gives none.
    builder.entity(u"BankRecord"_s)
        .attribute(u"bcNo"_s, AttributeType::Int32, {}, Indexing::Indexed)
        .attribute(u"branchID"_s, AttributeType::Int32, 0)
        .attribute(u"newBCNo"_s, AttributeType::Int32)
        .attribute(u"headOfficeIID"_s, AttributeType::Int32)
        .attribute(u"bank"_s, AttributeType::String)
        .attribute(u"shortName"_s, AttributeType::String)
        .attribute(u"address"_s, AttributeType::String)
        .attribute(u"postalAddress"_s, AttributeType::String)
        .attribute(u"zipCode"_s, AttributeType::String)
        .attribute(u"place"_s, AttributeType::String)
        .attribute(u"countryCode"_s, AttributeType::String)
        .attribute(u"swift"_s, AttributeType::String)
        .attribute(u"postAccountNumber"_s, AttributeType::String)
        .attribute(u"rawLanguage"_s, AttributeType::Int32, 0);
    builder.entity(u"PostalCode"_s)
        .attribute(u"id"_s, AttributeType::String)
        .attribute(u"code"_s, AttributeType::String, {}, Indexing::Indexed)
        .attribute(u"townShortName"_s, AttributeType::String)
        .attribute(u"townLongName"_s, AttributeType::String)
        .attribute(u"rawLanguage"_s, AttributeType::Int32, 0)
        .attribute(u"isMain"_s, AttributeType::Boolean, false)
        .attribute(u"countryCode"_s, AttributeType::String)
        // The municipality the locality is part of, where its name is another ("Davos" of
        // "Davos Platz"): addresses name the town by it too.
        .attribute(u"municipality"_s, AttributeType::String);
    builder.entity(u"InternationalPayment"_s)
        .attribute(u"product"_s, AttributeType::String)
        .attribute(u"rawAccountType"_s, AttributeType::Int32, 0)
        .attribute(u"countryCode"_s, AttributeType::String)
        .attribute(u"currencyCode"_s, AttributeType::String)
        .attribute(u"isOurCost"_s, AttributeType::Boolean, false)
        .attribute(u"isUrgent"_s, AttributeType::Boolean, false);
    builder.entity(u"SEPABank"_s)
        .attribute(u"bic"_s, AttributeType::String, {}, Indexing::Indexed)
        .attribute(u"name"_s, AttributeType::String)
        .attribute(u"address"_s, AttributeType::String)
        .attribute(u"city"_s, AttributeType::String)
        .attribute(u"country"_s, AttributeType::String);
    builder.entity(u"SEPACountry"_s)
        .attribute(u"name"_s, AttributeType::String)
        .attribute(u"iban"_s, AttributeType::String)
        .attribute(u"bic"_s, AttributeType::String)
        .attribute(u"currencyCode"_s, AttributeType::String);
    builder.entity(u"IBANFormat"_s)
        .attribute(u"countryCode"_s, AttributeType::String)
        .attribute(u"format"_s, AttributeType::String);
    builder.entity(u"Holiday"_s)
        .attribute(u"name"_s, AttributeType::String)
        .attribute(u"dateString"_s, AttributeType::String, {}, Indexing::Indexed)
        .attribute(u"isDomestic"_s, AttributeType::Boolean, false)
        .attribute(u"isInternational"_s, AttributeType::Boolean, false)
        .attribute(u"iids"_s, AttributeType::String);
    // Values hold a number or a truth value and keep which one it was.
    builder.entity(u"ConfigurationEntity"_s)
        .attribute(u"name"_s, AttributeType::String)
        .attribute(u"defaultValue"_s, AttributeType::Variant)
        .toMany(u"values"_s, u"ConfigurationValue"_s, u"configuration"_s, DeleteRule::Cascade);
    builder.entity(u"ConfigurationValue"_s)
        .attribute(u"from"_s, AttributeType::Int32, 0)
        .attribute(u"to"_s, AttributeType::Int32, 0)
        .attribute(u"value"_s, AttributeType::Variant)
        .toOne(u"configuration"_s, u"ConfigurationEntity"_s, u"values"_s);
    builder.entity(u"Dates"_s)
        .attribute(u"rawType"_s, AttributeType::Int32, 0)
        .attribute(u"lastUpdate"_s, AttributeType::Date)
        .attribute(u"lastUpdateServerDate"_s, AttributeType::Date);
    auto model = builder.build();
    if (!model)
        qCritical("The %s model is inconsistent: %s", "master-data",
                  qUtf8Printable(model.error().detail));
    Q_ASSERT_X(model.has_value(), "masterDataModel", "the master-data model is consistent");
    return model ? *model : nullptr;
}

} // namespace

std::shared_ptr<const platform::ManagedObjectModel> masterDataModel()
{
    static const std::shared_ptr<const platform::ManagedObjectModel> model = buildMasterDataModel();
    return model;
}

} // namespace tarnwick
