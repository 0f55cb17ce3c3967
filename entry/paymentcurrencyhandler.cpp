/*
 * Fills a currency popup from the payment's type, debit account and country, and writes a new
 * currency to the model when the present one is not on the list. Attaching a model starts
 * observers that each pass a reason to reloadCurrencies, and the reason decides which replacement
 * may be chosen. The popup is changed with its signals blocked, so only the final write to the
 * model tells others. Both popup and model are held weakly and may vanish first.
 */
#include "paymentcurrencyhandler.h"

#include <model/debitaccount.h>
#include <rules/bankpaymentrules.h>
#include <rules/izvutils.h>
#include <rules/masterdatacontext.h>

#include <QComboBox>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

bool isPostFinance(const DebitAccount *account)
{
    platform::ObjectContext *masterData = masterDataViewContext();
    // Without readable master data the account counts as one of another bank.
    return account && masterData && account->isPostFinanceAccount(*masterData);
}

} // namespace

PaymentCurrencyHandler::PaymentCurrencyHandler(QComboBox *currencyButton, QObject *parent)
    : QObject(parent)
    , m_currencyButton(currencyButton)
    , m_observers(new QObject(this))
{}

// Deleting the old owner ends the observations of the earlier model at once; a null model leaves
// the handler idle, with the popup as it was.
void PaymentCurrencyHandler::setViewModel(PaymentViewModel *model)
{
    delete m_observers;
    m_observers = new QObject(this);
    m_viewModel = model;
    if (model)
        observeViewModel();
}

void PaymentCurrencyHandler::observeViewModel()
{
    PaymentViewModel *model = m_viewModel;
    const auto reloading = [this](ChangeReason reason) {
        return [this, reason](const auto &) { reloadCurrencies(reason); };
    };
    model->debitAccountChanged()->add(m_observers, reloading(ChangeReason::debitAccount));
    model->rawTypeChanged()->add(m_observers, reloading(ChangeReason::type));
    model->countryCodeChanged()->add(m_observers, reloading(ChangeReason::country));
    model->creditorCountryCodeChanged()->add(m_observers, reloading(ChangeReason::country));
    // The first fill counts as a change of type, so a payment whose currency is not offered gets a
    // default instead of an empty choice.
    reloadCurrencies(ChangeReason::type);
}

QStringList PaymentCurrencyHandler::offeredCurrencies(const PaymentViewModel &model) const
{
    QStringList codes;
    switch (model.type()) {
    case PaymentViewType::orange:
    case PaymentViewType::red:
    case PaymentViewType::qr:
        codes = {u"CHF"_s, u"EUR"_s};
        break;
    case PaymentViewType::national:
    case PaymentViewType::international:
        if (isPostFinance(model.debitAccount())) {
            codes = internationalPaymentCurrencies();
        } else {
            codes = {u"CHF"_s, u"EUR"_s};
            // CHF and EUR stay in front and are not repeated: with USD, EUR and CHF in use the
            // list is CHF, EUR, USD.
            for (const QString &code : BankPaymentRules::currenciesInUse()) {
                if (code != u"CHF"_s && code != u"EUR"_s)
                    codes.append(code);
            }
        }
        break;
    case PaymentViewType::internationalCash:
        break;
    }
    // Cash payments, and a lookup that finds nothing, end up with CHF alone.
    if (codes.isEmpty())
        codes = {u"CHF"_s};
    // The callers compare in upper case, so the offered codes must be in upper case as well.
    for (QString &code : codes)
        code = code.toUpper();
    return codes;
}

void PaymentCurrencyHandler::reloadCurrencies(ChangeReason reason)
{
    PaymentViewModel *model = m_viewModel;
    if (!model || !m_currencyButton)
        return;
    const QString current = model->currencyCode().toUpper();
    const QStringList codes = offeredCurrencies(*model);
    {
        // Clearing and refilling move the current index to -1 and then to 0; unblocked, listeners
        // could take that for a choice of the user's.
        const QSignalBlocker blocker(m_currencyButton);
        m_currencyButton->clear();
        m_currencyButton->addItems(codes);
    }
    // A currency still offered is only selected again, and the model is not written.
    if (const qsizetype index = codes.indexOf(current); index >= 0) {
        const QSignalBlocker blocker(m_currencyButton);
        m_currencyButton->setCurrentIndex(static_cast<int>(index));
        return;
    }
    // An amount must never silently change its currency: after the user changed the country the
    // field is left empty to choose; after a debit account the user agreed to change, the
    // account's own currency is taken when offered. Only a new form takes a default.
    QString replacement;
    if (reason == ChangeReason::type) {
        const bool inEuros = model->type() == PaymentViewType::international ||
                             model->type() == PaymentViewType::internationalCash;
        replacement = inEuros ? u"EUR"_s : u"CHF"_s;
    } else if (reason == ChangeReason::debitAccount) {
        const DebitAccount *account = model->debitAccount();
        replacement = account ? account->currency().value_or(QString()).toUpper() : QString();
    }
    // If USD is dropped after a switch to an account in EUR, and CHF and EUR are offered, EUR is
    // found at index 1 and goes to the model. An account without a currency gives -1.
    const qsizetype index = replacement.isEmpty() ? -1 : codes.indexOf(replacement);
    {
        const QSignalBlocker blocker(m_currencyButton);
        // A new form never stays empty: a cash payment asks for EUR, finds only CHF and takes
        // index 0. For the other reasons -1 leaves the popup without text, and the model then gets
        // an empty code.
        m_currencyButton->setCurrentIndex(index >= 0 ? static_cast<int>(index)
                                                     : (reason == ChangeReason::type ? 0 : -1));
    }
    // Setting an unchanged code would notify again and reload the countries without end.
    if (model->currencyCode() != m_currencyButton->currentText())
        model->setCurrencyCode(m_currencyButton->currentText());
}

void PaymentCurrencyHandler::selectCurrentCurrency()
{
    if (!m_viewModel || !m_currencyButton)
        return;
    // Only the popup moves here. A currency that is not offered gives -1 and deselects, while the
    // model keeps its code.
    const QSignalBlocker blocker(m_currencyButton);
    m_currencyButton->setCurrentIndex(
        m_currencyButton->findText(m_viewModel->currencyCode().toUpper()));
}

QStringList PaymentCurrencyHandler::internationalPaymentCurrencies() const
{
    const PaymentViewModel *model = m_viewModel;
    if (!model)
        return {};
    // The creditor's own country counts only for an international payment whose bank is given by
    // BIC; otherwise the payment's country code is used, and CH when the chosen one is empty.
    const bool byBIC =
        model->isCreditorAgentIDIsBIC() && model->type() == PaymentViewType::international;
    QString country = byBIC ? model->creditorCountryCode() : model->countryCode();
    if (country.isEmpty())
        country = u"CH"_s;
    const DebitAccount *account = model->debitAccount();
    const QString accountCurrency = account ? account->currency().value_or(QString()) : QString();
    QStringList codes = IZVUtils(masterDataViewContext()).currencies(accountCurrency, country);
    // This list is purely alphabetical, so CHF and EUR do not lead it as they do for accounts of
    // other banks.
    codes.sort();
    return codes;
}

} // namespace tarnwick
