/*
 * Fills a small in-memory master-data store, saves it and publishes its context as the view
 * context, then opens an empty document store beside it. The destructor only withdraws the view
 * context; the members then go in reverse order of declaration, each context before its store.
 */
#include "formerfixture.h"

#include <model/documentmodel.h>
#include <model/masterdatamodel.h>
#include <rules/masterdatacontext.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

FormerFixture::FormerFixture()
{
    m_masterStore = *platform::PersistentStore::openInMemory(masterDataModel());
    m_masterContext = std::move(*platform::ObjectContext::create(m_masterStore));
    // Formats as the public IBAN registry gives them.
    const QList<std::pair<QString, QString>> formats{{u"CH"_s, u"CH2!n5!n12!c"_s},
                                                     {u"LI"_s, u"LI2!n5!n12!c"_s},
                                                     {u"DE"_s, u"DE2!n8!n10!n"_s},
                                                     {u"FR"_s, u"FR2!n5!n5!n11!c2!n"_s}};
    for (const auto &[country, format] : formats) {
        platform::ManagedObject *row = m_masterContext->insertObject(u"IBANFormat"_s);
        // The code is stored as "ch" while the format text keeps its upper-case "CH".
        row->setValue(u"countryCode"_s, country.toLower());
        row->setValue(u"format"_s, format);
    }
    m_masterContext->insertObject(u"SEPACountry"_s)->setValue(u"iban"_s, u"de"_s);
    m_masterContext->insertObject(u"SEPABank"_s)->setValue(u"bic"_s, u"DEUTDEFF"_s);
    // Saved outside the assertion, since Q_ASSERT does not evaluate its argument in release
    // builds.
    [[maybe_unused]] const auto saved = m_masterContext->save();
    Q_ASSERT(saved);
    setMasterDataViewContext(m_masterContext.get());

    m_store = *platform::PersistentStore::openInMemory(documentModel());
    m_context = std::move(*platform::ObjectContext::create(m_store));
}

FormerFixture::~FormerFixture()
{
    setMasterDataViewContext(nullptr);
}

} // namespace tarnwick::test
