#include "camt053remittance.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

Camt053Unstructured::Camt053Unstructured()
    : XMLStringDeserializer(u"Ustrd"_s)
{}

Camt053RemittanceInformationDeserializer::Camt053RemittanceInformationDeserializer()
    : m_unstructured(u"Ustrd"_s)
{}

Camt053RefDocInfoDeserializer::Camt053RefDocInfoDeserializer()
    : m_number(u"Nb"_s)
    , m_date(u"RltdDt"_s)
{}

Camt053CreditorReferenceInfoDeserializer::Camt053CreditorReferenceInfoDeserializer()
    : m_reference(u"Ref"_s)
{}

Camt053TypedAmountDeserializer::Camt053TypedAmountDeserializer(QString key)
    : m_key(std::move(key))
    , m_type(u"Tp"_s)
{}

Camt053TypedAmount Camt053TypedAmountDeserializer::makeElement() const
{
    if (m_amount.numberString())
        return {m_type.makeElement(), m_amount.makeElement()};
    return {m_type.makeElement(), ownAmount()};
}

Camt053DiscountAmountDeserializer::Camt053DiscountAmountDeserializer()
    : Camt053TypedAmountDeserializer(u"DscntApldAmt"_s)
{}

Camt053TaxAmountDeserializer::Camt053TaxAmountDeserializer()
    : Camt053TypedAmountDeserializer(u"TaxAmt"_s)
{}

Camt053DocumentAdjustmentDeserializer::Camt053DocumentAdjustmentDeserializer()
    : m_reason(u"Rsn"_s)
    , m_addInfo(u"AddtlInf"_s)
{}

Camt053ReferredDocumentAmountDeserializer::Camt053ReferredDocumentAmountDeserializer()
    : m_duePayable(u"DuePyblAmt"_s)
    , m_creditNote(u"CdtNoteAmt"_s)
    , m_remitted(u"RmtdAmt"_s)
{}

Camt053ReferredDocumentAmount Camt053ReferredDocumentAmountDeserializer::makeElement() const
{
    return {m_duePayable.makeElement(),  m_discountsApplied.makeElement(),
            m_creditNote.makeElement(),  m_taxes.makeElement(),
            m_adjustments.makeElement(), m_remitted.makeElement()};
}

Camt053StructuredDeserializer::Camt053StructuredDeserializer()
    : m_docInfo(u"RfrdDocInf"_s)
    , m_amount(u"RfrdDocAmt"_s)
    , m_creditor(u"CdtrRefInf"_s)
    , m_invoicer(u"Invcr"_s)
    , m_invoicee(u"Invcee"_s)
    , m_addInfo(u"AddtlRmtInf"_s)
{}

Camt053Structured Camt053StructuredDeserializer::makeElement() const
{
    return {m_docInfo.makeElement(),  m_amount.makeElement(),   m_creditor.makeElement(),
            m_invoicer.makeElement(), m_invoicee.makeElement(), m_addInfo.element()};
}

} // namespace tarnwick
