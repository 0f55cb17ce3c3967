#pragma once

#include "camt053common.h"
#include "camt053parties.h"
#include "xmlarraydeserializer.h"
#include "xmlpartdeserializer.h"

#include <QList>
#include <QString>

#include <array>

namespace tarnwick {

/// One unstructured remittance line ("Ustrd") on its own; the remittance information reads its
/// lines through a text list.
class Camt053Unstructured final : public XMLStringDeserializer {
public:
    Camt053Unstructured();
};

/// The referred document of structured remittance information.
struct Camt053RefDocInfo {
    Camt053Type type;
    QString number;
    QString date;

    friend bool operator==(const Camt053RefDocInfo &, const Camt053RefDocInfo &) = default;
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
        return {m_type.makeElement(), m_number.element(), m_date.element()};
    }

private:
    Camt053TypeDeserializer m_type;
    XMLStringDeserializer m_number;
    XMLStringDeserializer m_date;
    std::array<XMLPartDeserializerMethods *, 3> m_children{&m_type, &m_number, &m_date};
};

/// The creditor reference: its type, issuer and reference.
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
        return {m_type.makeElement(), m_issuer.element(), m_reference.element()};
    }

private:
    Camt053TypeDeserializer m_type;
    XMLStringDeserializer m_issuer;
    XMLStringDeserializer m_reference;
    std::array<XMLPartDeserializerMethods *, 3> m_children{&m_type, &m_issuer, &m_reference};
};

struct Camt053Structured {
    Camt053RefDocInfo docInfo;
    QString amount;
    Camt053CreditorReferenceInfo creditor;
    Camt053InvoiceInfo invoicer;
    Camt053InvoiceInfo invoicee;
    QString addInfo;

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

private:
    XMLLazyDeserializer<Camt053RefDocInfoDeserializer> m_docInfo;
    XMLStringDeserializer m_amount;
    XMLLazyDeserializer<Camt053CreditorReferenceInfoDeserializer> m_creditor;
    XMLLazyDeserializer<Camt053InvoiceInfoDeserializer> m_invoicer;
    XMLLazyDeserializer<Camt053InvoiceInfoDeserializer> m_invoicee;
    XMLStringDeserializer m_addInfo;
    std::array<XMLPartDeserializerMethods *, 6> m_children{&m_docInfo,  &m_amount,   &m_creditor,
                                                           &m_invoicer, &m_invoicee, &m_addInfo};
};

/// The remittance information of a transaction: every unstructured line, the first structured
/// block.
struct Camt053RemittanceInformation {
    Camt053Structured structured;
    QList<QString> unstructured;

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
    Camt053RemittanceInformation makeElement() const override
    {
        return {m_structured.makeElement(), m_unstructured.makeElement()};
    }

private:
    XMLTextListDeserializer m_unstructured;
    Camt053StructuredDeserializer m_structured;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_unstructured, &m_structured};
};

} // namespace tarnwick
