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

template<typename Self>
Camt053RemittanceInformation Camt053RemittanceInformationDeserializer::make(Self &self)
{
    // A list made from its reader shares its block with the reader until the reader is reset:
    // its first value is copied alone, not the list along with it.
    QList<Camt053Structured> blocks = valueOf(self.m_structured);
    Camt053Rare<Camt053Structured> first;
    if (!blocks.isEmpty())
        first = blocks.constFirst();
    return {std::move(first), valueOf(self.m_unstructured), std::move(blocks)};
}

Camt053RemittanceInformation Camt053RemittanceInformationDeserializer::makeElement() const
{
    return make(*this);
}

Camt053RemittanceInformation Camt053RemittanceInformationDeserializer::takeElement()
{
    return make(*this);
}

Camt053RelatedDateDeserializer::Camt053RelatedDateDeserializer()
    : m_type(u"Tp"_s)
    , m_date(u"Dt"_s)
{}

QString Camt053RelatedDateDeserializer::makeElement() const
{
    if (m_date.element().isEmpty())
        return m_text;
    const Camt053CodeOrProprietary type = m_type.makeElement();
    const bool untyped = type.code.isEmpty() && type.proprietary.isEmpty();
    return untyped || type.code == invoiceDate ? m_date.element() : QString();
}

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

namespace {

using Field = Camt053DocumentAmountField;

/// ExternalDocumentAmountType1Code as ISO 20022 publishes it. Each amount that the editions
/// before 2023 give an element of its own has its code: "DuePyblAmt" due payable, "DscntApldAmt"
/// a discount of the discount types (whose codes are the same here), "CdtNoteAmt" credit note,
/// "TaxAmt" a tax (of the tax types, whose codes are the same here), "RmtdAmt" remitted.
constexpr Camt053DocumentAmountType documentAmountTypes[] = {
    {u"APDS", u"AdditionalPromotionalDiscount", Field::discountApplied},
    {u"CHAR", u"NewCharges", Field::none},
    {u"CITY", u"CityTax", Field::tax},
    {u"CNTY", u"CountyTax", Field::tax},
    {u"CREN", u"CreditNote", Field::creditNote},
    {u"CRTL", u"AvailableCredit", Field::none},
    {u"DUPA", u"DuePayable", Field::duePayable},
    {u"ESCO", u"Escrow", Field::none},
    {u"FEES", u"Fees", Field::none},
    {u"INSU", u"Insurance", Field::none},
    {u"INTC", u"InterestCharges", Field::none},
    {u"INTE", u"InterestPayment", Field::none},
    {u"LOCL", u"LocalTax", Field::tax},
    {u"MIDU", u"MinimumDue", Field::none},
    {u"OBAL", u"OutstandingBalance", Field::none},
    {u"PADU", u"PastDue", Field::none},
    {u"PBAL", u"PreviousBalance", Field::none},
    {u"PRIN", u"OutstandingPrincipal", Field::none},
    {u"PROV", u"ProvinceTax", Field::tax},
    {u"REMI", u"Remitted", Field::remitted},
    {u"SBAL", u"StatementBalance", Field::none},
    {u"STAT", u"StateTax", Field::tax},
    {u"STDS", u"StandingDiscount", Field::discountApplied},
    {u"TAXS", u"Tax", Field::tax},
    {u"TMDS", u"TermsDiscount", Field::discountApplied},
    {u"TOTA", u"TotalPayment", Field::none},
};

/// A discount written "DISC", which the code set does not list, is taken as a discount applied:
/// it can mean nothing else.
constexpr QStringView discount = u"DISC";

} // namespace

std::span<const Camt053DocumentAmountType> camt053DocumentAmountTypes()
{
    return documentAmountTypes;
}

Camt053DocumentAmountField camt053DocumentAmountField(QStringView code)
{
    if (code.size() != 4)
        return Field::none;
    if (code == discount)
        return Field::discountApplied;
    for (const Camt053DocumentAmountType &type : documentAmountTypes) {
        if (type.code == code)
            return type.field;
    }
    return Field::none;
}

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
        switch (camt053DocumentAmountField(typed.type.code)) {
        case Field::none:
            break;
        case Field::duePayable:
            fill(amount.duePayable, typed);
            break;
        case Field::discountApplied:
            amount.discountsApplied.append(typed);
            break;
        case Field::creditNote:
            fill(amount.creditNote, typed);
            break;
        case Field::tax:
            amount.taxes.append(typed);
            break;
        case Field::remitted:
            fill(amount.remitted, typed);
            break;
        }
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

template<typename Self>
Camt053Structured Camt053StructuredDeserializer::make(Self &self)
{
    QList<Camt053RefDocInfo> documents = valueOf(self.m_documents);
    QList<QString> addInfoLines = valueOf(self.m_addInfo);
    return {documents.isEmpty() ? Camt053RefDocInfo() : documents.constFirst(),
            rareValue(self.m_amount),
            valueOf(self.m_creditor),
            rareValue(self.m_invoicer),
            rareValue(self.m_invoicee),
            addInfoLines.isEmpty() ? QString() : addInfoLines.constFirst(),
            std::move(documents),
            std::move(addInfoLines)};
}

Camt053Structured Camt053StructuredDeserializer::makeElement() const
{
    return make(*this);
}

Camt053Structured Camt053StructuredDeserializer::takeElement()
{
    return make(*this);
}

} // namespace tarnwick
