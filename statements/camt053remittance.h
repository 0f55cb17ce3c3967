#pragma once

#include "camt053common.h"
#include "camt053parties.h"
#include "xmlarraydeserializer.h"
#include "xmlpartdeserializer.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <span>

namespace tarnwick {

/// One unstructured remittance line ("Ustrd") on its own; the remittance information reads its
/// lines through a text list.
class Camt053Unstructured final : public XMLStringDeserializer {
public:
    Camt053Unstructured();
};

/// The referred document of structured remittance information; `issuer` is the issuer of its
/// type.
///
/// `date` is the document's own date: its related date as the editions before 2023 write it,
/// and in the later ones the related date whose type says it is the invoice date ("INDA" of the
/// ISO external code set of date types). From 2023 on the related date comes with its type,
/// which says what date it is; `typedDate` and `dateType` keep it whatever its type, a due date
/// or a type that the code set lacks included.
struct Camt053RefDocInfo {
    Camt053Type type;
    QString number;
    QString date;
    QString issuer;
    Camt053CodeOrProprietary dateType;
    QString typedDate;

    friend bool operator==(const Camt053RefDocInfo &, const Camt053RefDocInfo &) = default;
};

/// Reads "RltdDt": the date written in the element itself, or, from the 2023 edition on, its
/// "Dt" with the type of the date beside it.
class Camt053RelatedDateDeserializer final : public XMLBasePartDeserializer<QString> {
public:
    Camt053RelatedDateDeserializer();

    /// The code of the date type that makes a related date the document's own date.
    static constexpr QStringView invoiceDate = u"INDA";

    /// The type of the date, empty in the editions that give none.
    Camt053CodeOrProprietary type() const { return m_type.makeElement(); }
    /// The date that the 2023 edition gives with its type ("Dt"), as written.
    const QString &typedDate() const { return m_date.element(); }

    QStringView elementKey() const override { return u"RltdDt"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    /// The document's own date: the element's text, or a typed date of the invoice-date type
    /// (or, leniently, of no type at all).
    QString makeElement() const override;
    bool didEndElement(QStringView name, QStringView text) override;
    void reset() override
    {
        XMLBasePartDeserializer::reset();
        m_text = QString();
    }

private:
    Camt053CodeOrProprietaryDeserializer m_type;
    XMLStringDeserializer m_date;
    QString m_text;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_type, &m_date};
};

class Camt053RefDocInfoDeserializer final : public XMLBasePartDeserializer<Camt053RefDocInfo> {
public:
    Camt053RefDocInfoDeserializer();

    QStringView elementKey() const override { return u"RfrdDocInf"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053RefDocInfo makeElement() const override
    {
        return {m_type.makeElement(), m_number.element(), m_date.makeElement(),
                m_type.issuer(),      m_date.type(),      m_date.typedDate()};
    }

private:
    Camt053TypeDeserializer m_type;
    XMLStringDeserializer m_number;
    Camt053RelatedDateDeserializer m_date;
    std::array<XMLPartDeserializerMethods *, 3> m_children{&m_type, &m_number, &m_date};
};

/// The creditor reference: its type, the issuer of that type and the reference.
struct Camt053CreditorReferenceInfo {
    Camt053Type type;
    QString issuer;
    QString reference;

    friend bool operator==(const Camt053CreditorReferenceInfo &,
                           const Camt053CreditorReferenceInfo &) = default;
};

class Camt053CreditorReferenceInfoDeserializer final
    : public XMLBasePartDeserializer<Camt053CreditorReferenceInfo> {
public:
    Camt053CreditorReferenceInfoDeserializer();

    QStringView elementKey() const override { return u"CdtrRefInf"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053CreditorReferenceInfo makeElement() const override
    {
        return {m_type.makeElement(), m_type.issuer(), m_reference.element()};
    }
    Camt053CreditorReferenceInfo takeElement() override
    {
        QString issuer = m_type.issuer();
        return {m_type.takeElement(), std::move(issuer), m_reference.takeElement()};
    }

private:
    Camt053TypeDeserializer m_type;
    XMLStringDeserializer m_reference;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_type, &m_reference};
};

/// An amount with its kind: a discount applied or a tax of a referred document.
struct Camt053TypedAmount {
    Camt053CodeOrProprietary type;
    Camt053Amount amount;

    friend bool operator==(const Camt053TypedAmount &, const Camt053TypedAmount &) = default;
};

/// Reads a discount or tax amount of a referred document: a type and an "Amt" in the newer
/// editions, an amount written in the element itself in the 2009 edition.
class Camt053TypedAmountDeserializer : public Camt053OwnAmountPartDeserializer<Camt053TypedAmount> {
public:
    explicit Camt053TypedAmountDeserializer(QString key);

    QStringView elementKey() const override { return m_key; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053TypedAmount makeElement() const override;

private:
    QString m_key;
    Camt053CodeOrProprietaryDeserializer m_type;
    Camt053AmountDeserializer m_amount;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_type, &m_amount};
};

class Camt053DiscountAmountDeserializer final : public Camt053TypedAmountDeserializer {
public:
    Camt053DiscountAmountDeserializer();
};

class Camt053TaxAmountDeserializer final : public Camt053TypedAmountDeserializer {
public:
    Camt053TaxAmountDeserializer();
};

/// The field of `Camt053ReferredDocumentAmount` that an amount of the 2023 edition fills by the
/// code of its type, beside the list of every typed amount.
enum class Camt053DocumentAmountField {
    none,
    duePayable,
    discountApplied,
    creditNote,
    tax,
    remitted
};

/// A code of the ISO 20022 external code set of document amount types
/// (ExternalDocumentAmountType1Code), with its name in the code set and the field it fills.
struct Camt053DocumentAmountType {
    QStringView code;
    QStringView name;
    Camt053DocumentAmountField field;
};

/// The codes of the code set, in its order; a code it lacks fills no field.
std::span<const Camt053DocumentAmountType> camt053DocumentAmountTypes();
/// The field that an amount typed `code` fills.
Camt053DocumentAmountField camt053DocumentAmountField(QStringView code);

/// An amount of a referred document with its type, as the 2023 edition gives all of them.
class Camt053AmountAndTypeDeserializer final : public Camt053TypedAmountDeserializer {
public:
    Camt053AmountAndTypeDeserializer();
};

/// An adjustment of a referred document's amount, with its reason.
struct Camt053DocumentAdjustment {
    Camt053Amount amount;
    std::optional<CreditDebitType> creditDebitIndicator;
    QString reason;
    QString addInfo;

    friend bool operator==(const Camt053DocumentAdjustment &,
                           const Camt053DocumentAdjustment &) = default;
};

class Camt053DocumentAdjustmentDeserializer final
    : public XMLBasePartDeserializer<Camt053DocumentAdjustment> {
public:
    Camt053DocumentAdjustmentDeserializer();

    QStringView elementKey() const override { return u"AdjstmntAmtAndRsn"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053DocumentAdjustment makeElement() const override
    {
        return {m_amount.makeElement(), m_creditDebitIndicator.makeElement(), m_reason.element(),
                m_addInfo.element()};
    }

private:
    Camt053AmountDeserializer m_amount;
    Camt053CreditDebitType m_creditDebitIndicator;
    XMLStringDeserializer m_reason;
    XMLStringDeserializer m_addInfo;
    std::array<XMLPartDeserializerMethods *, 4> m_children{&m_amount, &m_creditDebitIndicator,
                                                           &m_reason, &m_addInfo};
};

/// The amounts of a referred document ("RfrdDocAmt").
///
/// The 2023 edition gives every amount with its type in `amountsAndTypes`, typed by the ISO
/// external code set of document amount types. Those of the types that the earlier editions
/// give their own elements fill the same fields as there (see `camt053DocumentAmountTypes`):
/// due payable "DUPA", remitted "REMI", credit note "CREN", the discounts ("APDS", "STDS",
/// "TMDS") and the taxes ("TAXS", and by jurisdiction "CITY", "CNTY", "LOCL", "PROV", "STAT"),
/// whose codes are those of the discount and tax types of the earlier editions; so a statement
/// means the same in every edition. The list keeps them all, of any type.
struct Camt053ReferredDocumentAmount {
    Camt053Amount duePayable;
    QList<Camt053TypedAmount> discountsApplied;
    Camt053Amount creditNote;
    QList<Camt053TypedAmount> taxes;
    QList<Camt053DocumentAdjustment> adjustments;
    Camt053Amount remitted;
    QList<Camt053TypedAmount> amountsAndTypes;

    friend bool operator==(const Camt053ReferredDocumentAmount &,
                           const Camt053ReferredDocumentAmount &) = default;
};

class Camt053ReferredDocumentAmountDeserializer final
    : public XMLBasePartDeserializer<Camt053ReferredDocumentAmount> {
public:
    Camt053ReferredDocumentAmountDeserializer();

    QStringView elementKey() const override { return u"RfrdDocAmt"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053ReferredDocumentAmount makeElement() const override;

private:
    Camt053AmountDeserializer m_duePayable;
    XMLArrayDeserializer<Camt053DiscountAmountDeserializer> m_discountsApplied;
    Camt053AmountDeserializer m_creditNote;
    XMLArrayDeserializer<Camt053TaxAmountDeserializer> m_taxes;
    XMLArrayDeserializer<Camt053DocumentAdjustmentDeserializer> m_adjustments;
    Camt053AmountDeserializer m_remitted;
    XMLArrayDeserializer<Camt053AmountAndTypeDeserializer> m_amountsAndTypes;
    std::array<XMLPartDeserializerMethods *, 7> m_children{
        &m_duePayable,  &m_discountsApplied, &m_creditNote,     &m_taxes,
        &m_adjustments, &m_remitted,         &m_amountsAndTypes};
};

/// One block of structured remittance information ("Strd"). A block may refer to several
/// documents and carry up to three lines of additional information: `docInfo` and `addInfo`
/// are the first of them, `documents` and `addInfoLines` all of them in document order.
///
/// The amounts and the parties, which few blocks give, are held apart (`Camt053Rare`). A block
/// that gives nothing at all is not kept.
struct Camt053Structured {
    Camt053RefDocInfo docInfo;
    Camt053Rare<Camt053ReferredDocumentAmount> amount;
    Camt053CreditorReferenceInfo creditor;
    Camt053Rare<Camt053InvoiceInfo> invoicer;
    Camt053Rare<Camt053InvoiceInfo> invoicee;
    QString addInfo;
    QList<Camt053RefDocInfo> documents;
    QList<QString> addInfoLines;

    friend bool operator==(const Camt053Structured &, const Camt053Structured &) = default;
};

class Camt053StructuredDeserializer final : public XMLBasePartDeserializer<Camt053Structured> {
public:
    Camt053StructuredDeserializer();

    QStringView elementKey() const override { return u"Strd"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053Structured makeElement() const override;
    Camt053Structured takeElement() override;

private:
    template<typename Self>
    static Camt053Structured make(Self &self);

    XMLArrayDeserializer<Camt053RefDocInfoDeserializer> m_documents;
    XMLLazyDeserializer<Camt053ReferredDocumentAmountDeserializer> m_amount;
    XMLLazyDeserializer<Camt053CreditorReferenceInfoDeserializer> m_creditor;
    XMLLazyDeserializer<Camt053InvoiceInfoDeserializer> m_invoicer;
    XMLLazyDeserializer<Camt053InvoiceInfoDeserializer> m_invoicee;
    XMLTextListDeserializer m_addInfo;
    std::array<XMLPartDeserializerMethods *, 6> m_children{&m_documents, &m_amount,   &m_creditor,
                                                           &m_invoicer,  &m_invoicee, &m_addInfo};
};

/// The remittance information of a transaction: every unstructured line and every structured
/// block in document order; `structured` is the first block, for the many that give one.
struct Camt053RemittanceInformation {
    /// Held apart: most transactions give one line or none.
    Camt053Rare<Camt053Structured> structured;
    QList<QString> unstructured;
    QList<Camt053Structured> structuredBlocks;

    friend bool operator==(const Camt053RemittanceInformation &,
                           const Camt053RemittanceInformation &) = default;
};

class Camt053RemittanceInformationDeserializer final
    : public XMLBasePartDeserializer<Camt053RemittanceInformation> {
public:
    Camt053RemittanceInformationDeserializer();

    QStringView elementKey() const override { return u"RmtInf"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053RemittanceInformation makeElement() const override;
    Camt053RemittanceInformation takeElement() override;

private:
    template<typename Self>
    static Camt053RemittanceInformation make(Self &self);

    XMLTextListDeserializer m_unstructured;
    XMLArrayDeserializer<Camt053StructuredDeserializer> m_structured;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_unstructured, &m_structured};
};

} // namespace tarnwick

// Records hold nothing that points into themselves: a list of them grows by moving its block,
// without copying every value into a second block beside the first.
Q_DECLARE_TYPEINFO(tarnwick::Camt053Structured, Q_RELOCATABLE_TYPE);
