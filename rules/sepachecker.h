#pragma once

#include "ibanvalidator.h"

#include <platform/store/objectcontext.h>

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarnwick {

class IBANFormatsProvider;

/// The country of the payee's bank, whose membership of SEPA decides whether a payment to
/// \a iban goes as a SEPA payment (the prefix of the IBAN alone does not: New Caledonia, French
/// Polynesia and Wallis and Futuna pay in francs CFP outside SEPA with French IBANs). A valid
/// \a bic names it (its fifth and sixth letters). Without one, the first of \a namedCountries
/// (the bank's country as the payment names it) whose accounts have
/// IBANs of \a iban's country by \a formats; else the IBAN's own country. Two capitals, or
/// empty for an account that does not start as an IBAN does.
QString payeeBankCountry(const QString &iban, const QString &bic, const QStringList &namedCountries,
                         const IBANFormatsProvider &formats);
/// Whether the master data's SEPA countries list \a country (two letters, any case), as the
/// country of a BIC or of an IBAN; false when the fetch fails.
bool isSEPATerritory(const QString &country, platform::ObjectContext &context);

/// The regions of the SEPA area as the master data lists them (as BIC or as IBAN countries),
/// read once: a run that judges many payments asks this rather than the master data.
class SEPAArea {
public:
    /// The area \a context lists, read on the context's thread; none when the fetch fails.
    static std::optional<SEPAArea> read(platform::ObjectContext &context);
    /// An area of the \a countries given (two letters each, any case).
    static SEPAArea of(const QStringList &countries);

    /// Whether \a region lies in the area; a region some tables name apart (the Canary
    /// Islands) lies where its country does.
    bool contains(const QString &region) const;

private:
    QSet<QString> m_countries;
};

/// Whether a payment to \a iban can go as a SEPA payment by where its account and its bank
/// lie: both the IBAN's country and the bank's country (`payeeBankCountry`) must be in the SEPA
/// area. A Turkish account at a bank whose BIC is German is outside SEPA, as is a French IBAN
/// of a bank in New Caledonia, French Polynesia or Wallis and Futuna (francs CFP): told by its
/// BIC, else by the bank's country as the payment names it in \a namedCountries, else, where
/// the payment names neither, by \a creditorCountry being such a territory, which then needs
/// the bank's BIC to say otherwise.
bool isPayeeBankInSEPA(const QString &iban, const QString &bic, const QStringList &namedCountries,
                       const QString &creditorCountry, const IBANFormatsProvider &formats,
                       const SEPAArea &area);
/// The same, asking \a context for each country.
bool isPayeeBankInSEPA(const QString &iban, const QString &bic, const QStringList &namedCountries,
                       const QString &creditorCountry, const IBANFormatsProvider &formats,
                       platform::ObjectContext &context);
/// The same for a payment that names no creditor's country.
bool isPayeeBankInSEPA(const QString &iban, const QString &bic, const QStringList &namedCountries,
                       const IBANFormatsProvider &formats, platform::ObjectContext &context);

/// Says whether stored or imported payment data can go as a SEPA payment: the creditor's bank
/// named by a BIC the master data lists, in a country of the SEPA area, a euro amount, and a
/// valid IBAN.
/// The caller fills the four properties, then asks `isSEPA()`.
class SEPAChecker {
public:
    /// \a context is the master-data context the look-ups read.
    explicit SEPAChecker(platform::ObjectContext *context);

    std::optional<bool> isBic;
    /// The creditor's bank; a BIC when `isBic` is true.
    std::optional<QString> clearingID;
    QString currency;
    /// The creditor's IBAN, taken as it is (blanks are not removed).
    QString accountNumber;

    platform::ObjectContext *context() const;

    /// Any thread may ask. Off the context's own thread the look-ups run on a connection of
    /// their own, so a worker never waits for a thread that may be waiting for it.
    bool isSEPA() const;

private:
    bool lookUp(platform::ObjectContext &context) const;
    bool isAccountValid(const IBANValidator &validator) const;

    QPointer<platform::ObjectContext> m_context;
    IBANValidator m_ibanValidator;
};

} // namespace tarnwick
