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
    : m_issuer(u"Issr"_s)
    , m_reference(u"Ref"_s)
{}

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
    return {m_docInfo.makeElement(),  m_amount.element(),       m_creditor.makeElement(),
            m_invoicer.makeElement(), m_invoicee.makeElement(), m_addInfo.element()};
}

} // namespace tarnwick
