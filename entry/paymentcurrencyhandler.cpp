#include "paymentcurrencyhandler.h"

#include <model/debitaccount.h>
#include <resources/localizedstrings.h>
#include <rules/bankpaymentrules.h>
#include <rules/izvutils.h>
#include <rules/masterdatacontext.h>

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>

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
            for (const QString &code : BankPaymentRules::currenciesInUse()) {
                if (code != u"CHF"_s && code != u"EUR"_s)
                    codes.append(code);
            }
        }
        break;
    case PaymentViewType::internationalCash:
        break;
    }
    if (codes.isEmpty())
        codes = {u"CHF"_s};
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
        const QSignalBlocker blocker(m_currencyButton);
        m_currencyButton->clear();
        m_currencyButton->addItems(codes);
    }
    if (const qsizetype index = codes.indexOf(current); index >= 0) {
        const QSignalBlocker blocker(m_currencyButton);
        m_currencyButton->setCurrentIndex(static_cast<int>(index));
        return;
    }
    const bool inEuros = model->type() == PaymentViewType::international ||
                         model->type() == PaymentViewType::internationalCash;
    const qsizetype fallback = codes.indexOf(inEuros ? u"EUR"_s : u"CHF"_s);
    {
        const QSignalBlocker blocker(m_currencyButton);
        m_currencyButton->setCurrentIndex(fallback >= 0 ? static_cast<int>(fallback) : 0);
    }
    model->setCurrencyCode(m_currencyButton->currentText());
    if (reason != ChangeReason::type && model->isAlertEnabled())
        showCurrencyChangeAlert(reason == ChangeReason::country);
}

void PaymentCurrencyHandler::selectCurrentCurrency()
{
    if (!m_viewModel || !m_currencyButton)
        return;
    const QSignalBlocker blocker(m_currencyButton);
    m_currencyButton->setCurrentIndex(
        m_currencyButton->findText(m_viewModel->currencyCode().toUpper()));
}

QStringList PaymentCurrencyHandler::internationalPaymentCurrencies() const
{
    const PaymentViewModel *model = m_viewModel;
    if (!model)
        return {};
    const bool byBIC =
        model->isCreditorAgentIDIsBIC() && model->type() == PaymentViewType::international;
    QString country = byBIC ? model->creditorCountryCode() : model->countryCode();
    if (country.isEmpty())
        country = u"CH"_s;
    const DebitAccount *account = model->debitAccount();
    const QString accountCurrency = account ? account->currency().value_or(QString()) : QString();
    QStringList codes = IZVUtils(masterDataViewContext()).currencies(accountCurrency, country);
    codes.sort();
    return codes;
}

void PaymentCurrencyHandler::showCurrencyChangeAlert(bool countryChanged)
{
    QWidget *window = m_currencyButton ? m_currencyButton->window() : nullptr;
    if (!window || !window->isVisible())
        return;
    const QString prefix = countryChanged ? u"international.change_country"_s
                                          : u"international.change_account_default"_s;
    auto *alert = new QMessageBox(
        QMessageBox::Information, LocalizedStrings::lookup(prefix + u".title"_s),
        LocalizedStrings::lookup(prefix + u".title"_s), QMessageBox::NoButton, window);
    alert->setInformativeText(LocalizedStrings::lookup(prefix + u".description"_s));
    alert->addButton(LocalizedStrings::lookup(u"general.button.ok"_s), QMessageBox::AcceptRole);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
}

} // namespace tarnwick
