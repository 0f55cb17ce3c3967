/*
 * Turns a clearing number and an account number into an IBAN by filling in a form on a configured
 * server, from within a Qt dialog. convert() checks the fields on the main thread and gives copies
 * to a background task, which looks up the bank and then works the page through a shared reader.
 * The result is queued back to finishConversion(), which accepts it, offers it to the user or
 * reports a failure. Failures travel as one variant and become escaped rich text in the describe()
 * overloads. A sheet closed during a run is only hidden, and deleted once the result is in.
 */
#include "ibanconversioncontroller.h"

#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <rules/ibanformatter.h>
#include <rules/iid.h>
#include <rules/masterdatatasks.h>

#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkRequest>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStringDecoder>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <array>
#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using ConvertError = IBANConversionController::ConvertError;
using Failure = IBANConversionController::Failure;
using platform::Expected;
using platform::Unexpected;

QString text(const QString &key)
{
    return LocalizedStrings::lookup(key);
}

/// A form field's value as the form's answer reads it back. Everything a form decoder could
/// take for structure is encoded: "&" and "=" part the fields, "+" stands for a blank.
QByteArray formValue(const QString &value)
{
    // For example, "ab+/=" becomes "ab%2B/%3D": the slash is on the list of characters left alone,
    // the plus and the equals sign are not.
    return QUrl::toPercentEncoding(value, "!$'()*,;:@/?");
}

// Label1 and innerText give document.getElementById("Label1").innerText. Both parts go in
// unescaped, so pass plain names only, never text from a page or a user.
QString elementScript(const QString &id, const QString &property)
{
    return u"document.getElementById(\"%1\").%2"_s.arg(id, property);
}

// Compares the exact type because QVariant::toString() also converts numbers and booleans, which
// would then pass for text of the page.
bool isText(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<QString>();
}

/// Fills in and sends the page's form, then reads the IBAN from the answer. Runs on a worker
/// thread: every step waits for the reader on the main thread.
Expected<QString, Failure> convertOnPage(WebPageReader &reader, const QUrl &page,
                                         const QString &iid, const QString &number,
                                         std::chrono::milliseconds timeout)
{
    QNetworkRequest request(page);
    // Set once on the request, which serves both the load and the later post.
    request.setTransferTimeout(int(timeout.count()));
    if (const auto loaded = reader.load(request); !loaded)
        return Unexpected(Failure(loaded.error()));

    // The order is fixed by the indexes used for the body below: 0 to 2 are the state fields of an
    // ASP.NET form, which the server expects back, and 3 is the button.
    const std::array<QString, 4> hidden{u"__VIEWSTATE"_s, u"__VIEWSTATEGENERATOR"_s,
                                        u"__EVENTVALIDATION"_s, u"Button1"_s};
    std::array<QByteArray, 4> values;
    for (std::size_t index = 0; index < hidden.size(); ++index) {
        const auto value = reader.evaluateJavaScript(elementScript(hidden[index], u"value"_s));
        if (!value)
            return Unexpected(Failure(value.error()));
        // A value that is not text is sent as an empty field; only a failed evaluation ends the
        // conversion.
        values[index] = isText(*value) ? formValue(value->toString()) : QByteArray();
    }
    // The values from the page were encoded in the loop and must not be encoded again, or "%3D"
    // would turn into "%253D". The two typed numbers are encoded here.
    const QByteArray body = "TextBox1=" + formValue(iid) + "&TextBox2=" + formValue(number) +
                            "&Button1=" + values[3] + "&__VIEWSTATE=" + values[0] +
                            "&__VIEWSTATEGENERATOR=" + values[1] +
                            "&__EVENTVALIDATION=" + values[2];
    const auto answer = reader.post(request, body);
    if (!answer)
        return Unexpected(Failure(answer.error()));
    if (answer->isEmpty())
        return Unexpected(Failure(ConvertError{ConvertError::Code::emptyResult, {}}));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString html = utf8.decode(*answer);
    // Refused rather than read with replacement characters, since text from this page may end up
    // as the IBAN.
    if (utf8.hasError())
        return Unexpected(Failure(ConvertError{ConvertError::Code::invalidEncoding, {}}));
    // The answer has to become the reader's page first, because the scripts below ask that page.
    if (const auto shown = reader.loadHTML(html); !shown)
        return Unexpected(Failure(shown.error()));

    // A page without the IBAN's element is no failure yet: its status says what went wrong.
    const auto iban = reader.evaluateJavaScript(elementScript(u"Label1"_s, u"innerText"_s));
    if (iban && isText(*iban) && !iban->toString().isEmpty())
        return iban->toString();
    const auto status =
        reader.evaluateJavaScript(elementScript(u"lblStatusText"_s, u"innerText"_s));
    // An error from reading the IBAN has been dropped by now; if the status cannot be read either,
    // this second error is the one reported.
    if (!status)
        return Unexpected(Failure(status.error()));
    // Without a status text the error carries none, and describe() shows an empty one.
    return Unexpected(
        Failure(ConvertError{ConvertError::Code::serverError,
                             isText(*status) ? std::optional(status->toString()) : std::nullopt}));
}

// Runs on the worker thread with that task's context. A missing context, a number outside 32 bits
// and an unknown bank all give the same "invalid" error, and none of them reaches the service.
Expected<QString, Failure> lookUpAndConvert(platform::ObjectContext *context, qint64 clearing,
                                            WebPageReader &reader, const QUrl &page,
                                            const QString &iid, const QString &number,
                                            std::chrono::milliseconds timeout)
{
    const auto invalid = Unexpected(Failure(
        DebitAccountIBANValidator::Error{DebitAccountIBANValidator::Error::Code::invalid, {}}));
    // Only a known bank is worth asking the service about; the bank itself is not needed.
    if (!context || clearing < std::numeric_limits<qint32>::min() ||
        clearing > std::numeric_limits<qint32>::max())
        return invalid;
    // The range check above makes this cast lossless; 2147483648 would otherwise wrap to a
    // negative number and could name another bank.
    const auto bank = findBank(qint32(clearing), *context);
    // Two layers: the outer one fails when the store does, the inner one is empty when no such
    // bank exists.
    if (!bank)
        return Unexpected(Failure(bank.error()));
    if (!*bank)
        return invalid;
    return convertOnPage(reader, page, iid, number, timeout);
}

// Returns rich text for the message label. Server text is escaped before it is put between the
// tags, so a "<" in it shows as a character and starts no markup.
QString describe(const ConvertError &error)
{
    switch (error.code) {
    case ConvertError::Code::serverError:
        return text(u"iban_conversion.error.server_error"_s).toHtmlEscaped() + u"<i>"_s +
               error.statusText.value_or(QString()).toHtmlEscaped() + u"</i>"_s;
    case ConvertError::Code::emptyResult:
        return text(u"iban_conversion.error.empty_server_result"_s).toHtmlEscaped();
    case ConvertError::Code::emptyNumber:
        return text(u"iban_conversion.error.empty_account"_s).toHtmlEscaped();
    case ConvertError::Code::invalidIID:
        return text(u"iban_conversion.error.validation_iid"_s).toHtmlEscaped();
    case ConvertError::Code::notConfigured:
        return text(u"iban_conversion.error.not_configured"_s).toHtmlEscaped();
    case ConvertError::Code::insecureAddress:
        return text(u"iban_conversion.error.insecure_address"_s).toHtmlEscaped();
    case ConvertError::Code::invalidEncoding:
        return text(u"iban_conversion.error.invalid_encoding"_s).toHtmlEscaped();
    case ConvertError::Code::invalidIBAN:
        return text(u"iban_conversion.error.invalid_iban"_s).toHtmlEscaped() + u"<i>"_s +
               error.statusText.value_or(QString()).toHtmlEscaped() + u"</i>"_s;
    // finishConversion() has already put this sentence together in the user's language, so it is
    // only escaped here.
    case ConvertError::Code::otherClearing:
        return error.statusText.value_or(QString()).toHtmlEscaped();
    }
    // The switch has no default, so that a compiler can warn about an unhandled code; this line
    // serves values outside the enum.
    return {};
}

QString describe(const DebitAccountIBANValidator::Error &error)
{
    switch (error.code) {
    case DebitAccountIBANValidator::Error::Code::invalid:
        return text(u"iban_conversion.error.invalid_iid"_s).toHtmlEscaped();
    case DebitAccountIBANValidator::Error::Code::notSwiss:
        return text(u"iban_conversion.error.iid_not_swiss"_s).toHtmlEscaped();
    case DebitAccountIBANValidator::Error::Code::formatterError:
        return error.description.toHtmlEscaped();
    case DebitAccountIBANValidator::Error::Code::qrIBAN:
        return text(u"debit_account.error.qr_iban"_s).toHtmlEscaped();
    }
    return {};
}

QString describe(const WebPageReader::Error &error)
{
    switch (error.code) {
    case WebPageReader::Error::Code::insecureAddress:
        return text(u"iban_conversion.error.insecure_address"_s).toHtmlEscaped();
    case WebPageReader::Error::Code::timedOut:
        return text(u"iban_conversion.error.timed_out"_s).toHtmlEscaped();
    case WebPageReader::Error::Code::tooLarge:
        return text(u"iban_conversion.error.too_large"_s).toHtmlEscaped();
    case WebPageReader::Error::Code::tooComplex:
        return text(u"iban_conversion.error.too_complex"_s).toHtmlEscaped();
    case WebPageReader::Error::Code::invalidEncoding:
        return text(u"iban_conversion.error.invalid_encoding"_s).toHtmlEscaped();
    // These three have no localized text of their own and show the reader's description.
    case WebPageReader::Error::Code::mainThread:
    case WebPageReader::Error::Code::network:
    case WebPageReader::Error::Code::evaluation:
        return error.description.toHtmlEscaped();
    }
    return {};
}

// showMessage() picks an overload by the type held in Failure, so a new alternative there needs a
// matching describe() to compile.
QString describe(const platform::StoreError &error)
{
    return error.detail.toHtmlEscaped();
}

} // namespace

QString IBANConversionController::serverAddressKey()
{
    return u"iban_conversion.server_url"_s;
}

// Keeps the scheme, host and port of the setting and replaces the rest: a configured path
// "/tools/x?a=1" becomes "/iban/default.aspx" without a query.
Expected<QUrl, ConvertError>
IBANConversionController::conversionPageAddress(const platform::UserDefaults &defaults)
{
    const QUrl server(defaults.value<QString>(serverAddressKey()).value_or(QString()).trimmed());
    // A bare host name is a valid QUrl but parses as a path, with no scheme and no host, so it
    // counts as not configured.
    if (!server.isValid() || server.scheme().isEmpty() || server.host().isEmpty())
        return Unexpected(ConvertError{ConvertError::Code::notConfigured, {}});
    QUrl page = server.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    page.setPath(u"/iban/default.aspx"_s);
    if (!WebPageReader::isAllowedAddress(page))
        return Unexpected(ConvertError{ConvertError::Code::insecureAddress, {}});
    return page;
}

// The reader is shared with the background task, so its last reference may go on the worker
// thread. Its deleter therefore uses deleteLater(), which destroys it on the thread it lives in.
IBANConversionController::IBANConversionController(QWidget *parent)
    : QDialog(parent)
    , m_webPageReader(new WebPageReader, [](WebPageReader *reader) { reader->deleteLater(); })
{
    setObjectName(u"ibanConversionSheet"_s);
    createControls();
    const auto page = conversionPageAddress(platform::UserDefaults::standard());
    // Needs the controls to exist. With an empty address the description shows its link text
    // without a link.
    IBANConversionLocalizer::localize(*this, page ? *page : QUrl());
    m_messageLabel->clear();
    m_messageLabel->hide();
    m_waitingIndicator->hide();
    if (!page) {
        // Said at once, rather than after the user has typed both numbers.
        showMessage(page.error());
        m_convertButton->setEnabled(false);
    }
}

IBANConversionController::~IBANConversionController() = default;

// Builds the widgets without their texts, which localize() sets afterwards.
void IBANConversionController::createControls()
{
    m_descriptionLabel = new QLabel(this);
    m_descriptionLabel->setWordWrap(true);
    m_descriptionLabel->setTextFormat(Qt::RichText);
    // Links are clickable but not opened by the label itself; they arrive at openTool() through
    // linkActivated.
    m_descriptionLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(m_descriptionLabel, &QLabel::linkActivated, this, &IBANConversionController::openTool);
    m_messageLabel = new QLabel(this);
    m_messageLabel->setObjectName(u"messageLabel"_s);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setTextFormat(Qt::RichText);
    m_messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_iidField = new QLineEdit(this);
    m_numberField = new QLineEdit(this);
    m_iidTitle = new QLabel(this);
    m_numberTitle = new QLabel(this);
    m_waitingIndicator = new QProgressBar(this);
    // An empty range makes Qt show a busy bar without a percentage, as the duration is unknown.
    m_waitingIndicator->setRange(0, 0);
    m_waitingIndicator->setTextVisible(false);
    m_cancelButton = new QPushButton(this);
    m_convertButton = new QPushButton(this);
    m_convertButton->setDefault(true);
    m_useButton = new QPushButton(this);
    m_useButton->setObjectName(u"useIBANButton"_s);
    // Appears only when finishConversion() has an IBAN to offer.
    m_useButton->hide();
    connect(m_useButton, &QPushButton::clicked, this, &IBANConversionController::useOfferedIBAN);
    connect(m_cancelButton, &QPushButton::clicked, this,
            &IBANConversionController::cancelOperation);
    connect(m_convertButton, &QPushButton::clicked, this, &IBANConversionController::convert);

    auto *fields = new QFormLayout;
    fields->addRow(m_iidTitle, m_iidField);
    fields->addRow(m_numberTitle, m_numberField);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_waitingIndicator);
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_useButton);
    buttons->addWidget(m_convertButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_descriptionLabel);
    layout->addWidget(m_messageLabel);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setMinimumWidth(420);
}

void IBANConversionController::beginSheet(QWidget *window)
{
    // The flags are passed along because setParent() with a parent alone would clear the window
    // flags and embed the dialog in the window as a child widget. It also hides the dialog, so
    // open() has to come after it.
    setParent(window, windowFlags() | Qt::Sheet);
    setWindowModality(Qt::WindowModal);
    open();
}

void IBANConversionController::fill(const QString &iid, const QString &number)
{
    m_iidField->setText(iid);
    m_numberField->setText(number);
}

void IBANConversionController::convert()
{
    // One run at a time: the typed clearing number, the offered IBAN and the buttons describe a
    // single conversion.
    if (m_converting)
        return;
    const QString iid = m_iidField->text();
    const QString number = m_numberField->text();
    if (number.isEmpty()) {
        showMessage(ConvertError{ConvertError::Code::emptyNumber, {}});
        return;
    }
    const std::optional<qint64> clearing = decimalInteger(iid);
    if (!clearing) {
        showMessage(ConvertError{ConvertError::Code::invalidIID, {}});
        return;
    }
    // Read again on each press, since the setting may have changed while the sheet was open.
    const auto configured = conversionPageAddress(platform::UserDefaults::standard());
    if (!configured) {
        showMessage(configured.error());
        return;
    }
    // The language field of the page's form is never shown: the service answers in English.
    QUrl page = *configured;
    page.setQuery(u"lang=en"_s);

    m_converting = true;
    // Remembered for the comparison in finishConversion(), because the field can be edited while
    // the task runs.
    m_typedClearing = *clearing;
    // An offer from an earlier run must not be accepted once a new one has begun.
    m_offeredIBAN.clear();
    m_useButton->hide();
    m_convertButton->hide();
    m_waitingIndicator->show();
    // Everything the worker needs is captured by value, so it touches no widget. It carries the
    // QPointer along but does not look at it.
    performMasterDataBackgroundTask([self = QPointer(this), reader = m_webPageReader,
                                     clearing = *clearing, page, iid, number,
                                     timeout = m_timeout](platform::ObjectContext *context) {
        auto result = lookUpAndConvert(context, clearing, *reader, page, iid, number, timeout);
        // Handed over through the reader, which lives on the main thread for as long as this
        // closure keeps it, whatever became of the sheet.
        QMetaObject::invokeMethod(
            reader.get(),
            [self, reader, result = std::move(result)] {
                // Tested on the main thread, where the sheet is also deleted, so it cannot vanish
                // between the test and the call.
                if (self)
                    self->finishConversion(result);
            },
            Qt::QueuedConnection);
    });
}

// Runs on the main thread. m_converting is cleared first, so that a handler which closes the sheet
// from here on gets it deleted by cancelOperation().
void IBANConversionController::finishConversion(const Expected<QString, Failure> &result)
{
    m_converting = false;
    m_convertButton->show();
    m_waitingIndicator->hide();
    // The page's text goes where a typed IBAN goes, so it passes the same checks first.
    const IBANFormatter formatter({u"CH"_s, u"LI"_s});
    const auto checked =
        result ? formatter.objectValueOrError(*result) : Expected<QVariant, QString>(QVariant());
    // Either step may yield nothing; a missing clearing number is then treated like one of another
    // bank.
    const std::optional<QString> bank = result ? iid(*result) : std::nullopt;
    const std::optional<qint32> ibanClearing = bank ? clearingNumber(*bank) : std::nullopt;
    if (!result) {
        showMessage(result.error());
    } else if (!checked) {
        showMessage(ConvertError{ConvertError::Code::invalidIBAN, checked.error()});
    } else if (!ibanClearing || *ibanClearing != m_typedClearing) {
        // The service must not choose the payee: an IBAN of another bank than the one typed is
        // handed on only when the user says so.
        m_offeredIBAN = *result;
        // Names the IBAN, the bank number found in it and the number typed, for instance 762
        // against 230, so that the user can decide.
        showMessage(ConvertError{ConvertError::Code::otherClearing,
                                 LocalizedStrings::format(u"iban_conversion.error.other_clearing"_s,
                                                          {*result, bank.value_or(QString()),
                                                           QString::number(m_typedClearing)})});
        m_useButton->show();
    } else {
        m_completion(*result);
    }
    // Emitted after success and failure alike, and after m_completion has been called.
    Q_EMIT conversionEnded();
    // The sheet was closed during the run and left for this function to delete. Deletion waits for
    // the event loop because this object is still in use on the call stack.
    if (m_closed)
        deleteLater();
}

void IBANConversionController::useOfferedIBAN()
{
    if (m_offeredIBAN.isEmpty())
        return;
    // Emptied before the call, so a second click finds nothing and the IBAN is handed over once.
    const QString iban = std::exchange(m_offeredIBAN, QString());
    m_useButton->hide();
    m_completion(iban);
}

void IBANConversionController::showMessage(const Failure &failure)
{
    m_descriptionLabel->hide();
    m_messageLabel->show();
    // The label interprets this as rich text, so each describe() has to return escaped text.
    m_messageLabel->setText(std::visit([](const auto &error) { return describe(error); }, failure));
}

void IBANConversionController::cancelOperation()
{
    m_closed = true;
    hide();
    // During a run the sheet stays alive, hidden, until finishConversion() has handled the result.
    if (!m_converting)
        deleteLater();
}

// QDialog calls this for the Escape key and for closing the window; its own version would hide the
// sheet without deleting it.
void IBANConversionController::reject()
{
    cancelOperation();
}

void IBANConversionController::openTool(const QString &link)
{
    const QUrl address(link);
    // A link without a scheme is ignored.
    if (address.isValid() && !address.scheme().isEmpty())
        QDesktopServices::openUrl(address);
}

void IBANConversionLocalizer::localize(IBANConversionController &controller, const QUrl &service)
{
    controller.m_iidTitle->setText(text(u"iban_conversion.iid_field"_s));
    controller.m_numberTitle->setText(text(u"iban_conversion.account_field"_s));
    controller.m_cancelButton->setText(text(u"general.button.cancel"_s));
    controller.m_convertButton->setText(text(u"iban_conversion.convert"_s));
    controller.m_useButton->setText(text(u"iban_conversion.use_anyway"_s));
    controller.m_descriptionLabel->setText(
        description(text(u"iban_conversion.description"_s),
                    text(u"iban_conversion.description.link.text"_s), service));
}

// Replaces the first placeholder only, and escapes the text around it piece by piece so that the
// link's tags survive. In "Open ${LINK} now" it is found at 5 and is 7 long, so the rest starts at
// 12.
QString IBANConversionLocalizer::description(const QString &description, const QString &linkText,
                                             const QUrl &link)
{
    const QString placeholder = u"${LINK}"_s;
    const qsizetype at = description.indexOf(placeholder);
    if (at < 0)
        return description.toHtmlEscaped();
    // Both arguments go in with one arg() call: with two calls, a "%2F" inside the encoded address
    // would be taken for the place of the link text.
    const QString shown =
        link.isValid() && !link.isEmpty()
            ? u"<a href=\"%1\">%2</a>"_s.arg(link.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                             linkText.toHtmlEscaped())
            : linkText.toHtmlEscaped();
    return description.left(at).toHtmlEscaped() + shown +
           description.mid(at + placeholder.size()).toHtmlEscaped();
}

} // namespace tarnwick
