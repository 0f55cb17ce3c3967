#include "camt053remittance.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

Camt053Unstructured::Camt053Unstructured()
    : XMLStringDeserializer(u"Ustrd"_s)
{}

Camt053RemittanceInformationDeserializer::Camt053RemittanceInformationDeserializer()
    : m_unstructured(u"Ustrd"_s)
{
    m_structured.setDropsEmptyValues(true);
}

Camt053RemittanceInformation Camt053RemittanceInformationDeserializer::makeElement() const
{
    QList<Camt053Structured> blocks = m_structured.makeElement();
    Camt053Rare<Camt053Structured> first;
    if (!blocks.isEmpty())
        first = blocks.first();
    return {std::move(first), m_unstructured.makeElement(), std::move(blocks)};
}

Camt053RelatedDateDeserializer::Camt053RelatedDateDeserializer()
    : m_type(u"Tp"_s)
    , m_date(u"Dt"_s)
{}

bool Camt053RelatedDateDeserializer::didEndElement(QStringView name, QStringView text)
{
    const bool finished = XMLBasePartDeserializer::didEndElement(name, text);
    // The editions before 2023 write the date as the element's own text.
    if (finished && !text.isEmpty()) {
        m_text = keptText(text);
        chargeText(text.size());
    }
    return finished;
}

Camt053RefDocInfoDeserializer::Camt053RefDocInfoDeserializer()
    : m_number(u"Nb"_s)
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

Camt053AmountAndTypeDeserializer::Camt053AmountAndTypeDeserializer()
    : Camt053TypedAmountDeserializer(u"RmtAmtAndTp"_s)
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
    Camt053ReferredDocumentAmount amount{
        m_duePayable.makeElement(),     m_discountsApplied.makeElement(),
        m_creditNote.makeElement(),     m_taxes.makeElement(),
        m_adjustments.makeElement(),    m_remitted.makeElement(),
        m_amountsAndTypes.makeElement()};
    // A field that the document gave in the older shape keeps that; the first typed amount of
    // its kind fills it otherwise, and every discount and tax joins its list.
    const auto fill = [](Camt053Amount &field, const Camt053TypedAmount &typed) {
        if (field.numberString.isEmpty() && field.currency.isEmpty())
            field = typed.amount;
    };
    for (const Camt053TypedAmount &typed : std::as_const(amount.amountsAndTypes)) {
        const QString &code = typed.type.code;
        if (code == u"DUEP")
            fill(amount.duePayable, typed);
        else if (code == u"CREN")
            fill(amount.creditNote, typed);
        else if (code == u"RPAI")
            fill(amount.remitted, typed);
        else if (code == u"DSCA")
            amount.discountsApplied.append(typed);
        else if (code == u"TAXA")
            amount.taxes.append(typed);
    }
    return amount;
}

Camt053StructuredDeserializer::Camt053StructuredDeserializer()
    : m_amount(u"RfrdDocAmt"_s)
    , m_creditor(u"CdtrRefInf"_s)
    , m_invoicer(u"Invcr"_s)
    , m_invoicee(u"Invcee"_s)
    , m_addInfo(u"AddtlRmtInf"_s)
{
    m_amount.setChargedBytes(Camt053Rare<Camt053ReferredDocumentAmount>::heldBytes);
    m_invoicer.setChargedBytes(Camt053Rare<Camt053InvoiceInfo>::heldBytes);
    m_invoicee.setChargedBytes(Camt053Rare<Camt053InvoiceInfo>::heldBytes);
}

Camt053Structured Camt053StructuredDeserializer::makeElement() const
{
    QList<Camt053RefDocInfo> documents = m_documents.makeElement();
    QList<QString> addInfoLines = m_addInfo.makeElement();
    return {documents.isEmpty() ? Camt053RefDocInfo() : documents.first(),
            rareValue(m_amount),
            m_creditor.makeElement(),
            rareValue(m_invoicer),
            rareValue(m_invoicee),
            addInfoLines.isEmpty() ? QString() : addInfoLines.first(),
            std::move(documents),
            std::move(addInfoLines)};
}

} // namespace tarnwick
