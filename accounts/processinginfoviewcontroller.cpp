#include "processinginfoviewcontroller.h"

#include "accountnumbermessage.h"
#include "ibantextfieldadapter.h"

#include <masterdata/configurationentity.h>
#include <rules/debitaccountviewmodel.h>
#include <rules/iid.h>

#include <model/wildcardtoken.h>
#include <platform/standardfolders.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <rules/masterdatacontext.h>
#include <ui/chooselocationbutton.h>
#include <ui/errortextfield.h>
#include <ui/errortokenfield.h>
#include <ui/errorview.h>
#include <ui/radiobuttonshandler.h>
#include <ui/wildcardtokensfieldmanager.h>

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

const QString fileLocationKey = u"debitAccountFileLocation"_s;

struct AdviceTexts {
    const char *title;
    const char *description;
};

/// Indexed by the raw values of the debit advice.
constexpr AdviceTexts adviceTexts[] = {
    {"debit_account.debit_advice.no_advice", "debit_account.debit_advice.no_advice.description"},
    {"debit_account.debit_advice.single_advice",
     "debit_account.debit_advice.single_advice.description"},
    {"debit_account.debit_advice.col_without_details",
     "debit_account.debit_advice.col_without_details.description"},
    {"debit_account.debit_advice.col_with_details",
     "debit_account.debit_advice.col_with_details.description"},
};

QString text(const char *key)
{
    return LocalizedStrings::lookup(QString::fromLatin1(key));
}

std::optional<DebitAccountFormat> formatOf(qint32 raw)
{
    return debitAccountFormat(raw);
}

/// \a fileTemplate as one file name with the extension of \a format: folders in front are
/// dropped, and an extension is replaced.
QString withExtension(const QString &fileTemplate, std::optional<DebitAccountFormat> format)
{
    QString name = fileTemplate.section(u'/', -1);
    if (const qsizetype dot = name.lastIndexOf(u'.'); dot > 0)
        name.truncate(dot);
    return name + (format == DebitAccountFormat::iso ? u".xml"_s : u".dta"_s);
}

/// A bank's setting; none when it has none or the master data cannot be read.
std::optional<bool> bankSetting(const QString &name, const QString &iid)
{
    platform::ObjectContext *masterData = masterDataViewContext();
    if (!masterData)
        return std::nullopt;
    const auto value = ConfigurationEntity::boolValue(name, iid, *masterData);
    return value ? *value : std::nullopt;
}

} // namespace

ProcessingInfoViewController::ProcessingInfoViewController(QWidget *parent)
    : BaseAccountViewController(parent)
    , m_ibanDelegate(new DebitAccountIBANDelegate(this))
{
    createFileBox();
    createFeeAndAdvice();
    createButtons();
    m_ibanDelegate->couldBeEmpty = true;
    new IBANTextFieldAdapter(m_accountNumberField, m_ibanDelegate);
    m_ibanDelegate->setCallbacksHandler(this);

    // Each failed check of the number says what failed, also when the continue button finds it.
    registerErrorField(Error::invalidFeeIBAN, m_accountNumberField, [this] {
        const QString number = model() ? model()->feeNumber() : QString();
        const auto failure = number.isEmpty() ? std::optional<DebitAccountIBANValidator::Error>()
                                              : validator().ibanError(number);
        return failure ? describeAccountNumberError(*failure,
                                                    u"debit_account.error.fee_account_number"_s)
                       : LocalizedStrings::lookup(u"debit_account.error.fee_account_number"_s);
    });
    registerErrorField(Error::emptyFormat, m_formatErrorView, u"debit_account.error.file_format"_s);
    registerErrorField(Error::storageInvalid, m_fileLocationButton,
                       u"debit_account.error.file_storage"_s);
    registerErrorField(Error::emptyTemplate, m_fileTemplateField,
                       u"debit_account.error.template"_s);

    whenEdited(m_accountNumberField, [this] { setFeeNumber(m_accountNumberField->text(), false); });
    connect(m_templateDelegate, &WildcardTokensFieldManager::editingEnded, this, [this] {
        if (model() && m_templateDelegate->text() != model()->fileTemplate())
            setFileTemplate(m_templateDelegate->text(), false);
    });
    connect(m_fileTemplateField, &QTextEdit::textChanged, this, [this] {
        if (m_fileTemplateField->hasFocus())
            m_fileTemplateField->setHint(std::nullopt);
    });
    m_formatHandler->setHandler([this](QAbstractButton *button) {
        m_selectedFormat = button == m_isoButton ? Format::iso : Format::dta;
        setFormat(m_selectedFormat, false);
        m_formatErrorView->setHint(std::nullopt);
    });
    connect(m_advicePopUp, &QComboBox::activated, this,
            [this](int index) { setDebitAdvice(index, false); });
}

void ProcessingInfoViewController::createFileBox()
{
    m_isoButton = new QRadioButton(text("debit_account.payment_files.format.iso"), this);
    m_isoButton->setObjectName(u"isoButton"_s);
    m_dtaButton = new QRadioButton(text("debit_account.payment_files.format.dta"), this);
    m_dtaButton->setObjectName(u"dtaButton"_s);
    m_formatHandler = new TwoButtonsHandler(this);
    m_formatHandler->setB1(m_isoButton);
    m_formatHandler->setB2(m_dtaButton);
    m_formatErrorView = new ErrorView(this);
    m_formatErrorView->setObjectName(u"formatErrorView"_s);
    auto *radios = new QHBoxLayout(m_formatErrorView);
    radios->addWidget(m_isoButton);
    radios->addWidget(m_dtaButton);
    m_infoFormatButton = new QPushButton(u"i"_s, this);
    m_infoFormatButton->setObjectName(u"infoFormatButton"_s);
    m_formatContainer = new QWidget(this);
    m_formatContainer->setObjectName(u"formatContainer"_s);
    auto *formatRow = new QHBoxLayout(m_formatContainer);
    formatRow->setContentsMargins({});
    formatRow->addWidget(new QLabel(text("debit_account.payment_files.format"), this));
    formatRow->addWidget(m_formatErrorView, 1);
    formatRow->addWidget(m_infoFormatButton);

    m_fileLocationButton = new ChooseLocationButton(this);
    m_fileLocationButton->setObjectName(u"fileLocationButton"_s);
    m_fileLocationButton->setMinimumWidth(280);
    m_fileLocationButton->setActionHandler([this](const QString &folder) { chooseFolder(folder); });

    m_fileTemplateField = new ErrorTokenField(this);
    m_fileTemplateField->setObjectName(u"fileTemplateField"_s);
    m_fileTemplateField->setMinimumWidth(280);
    m_templateDelegate = new WildcardTokensFieldManager(this);
    m_templateDelegate->setTokenField(m_fileTemplateField);
    m_templateDelegate->setSupportedTokens(
        {WildcardToken::day(), WildcardToken::month(), WildcardToken::year()});
    m_templateDelegate->setDidInsertToken(
        [this] { setFileTemplate(m_templateDelegate->text(), false); });
    auto *tokensButton = new QToolButton(this);
    tokensButton->setObjectName(u"tokensButton"_s);
    tokensButton->setText(u"${}"_s);
    connect(tokensButton, &QToolButton::clicked, this,
            [this, tokensButton] { m_templateDelegate->tokensAction(tokensButton); });
    m_infoTemplateButton = new QPushButton(u"i"_s, this);
    m_infoTemplateButton->setObjectName(u"infoTemplateButton"_s);
    auto *templateRow = new QHBoxLayout;
    templateRow->addWidget(m_fileTemplateField, 1);
    templateRow->addWidget(tokensButton);
    templateRow->addWidget(m_infoTemplateButton);

    connect(m_infoFormatButton, &QPushButton::clicked, this, [this] {
        QString kind;
        if (model()->oldFormat) {
            switch (*model()->oldFormat) {
            case yorvel::QZAccountType::postal:
                kind = text("debit_account.info.format.post");
                break;
            case yorvel::QZAccountType::bank:
                kind = text("debit_account.info.format.bank");
                break;
            case yorvel::QZAccountType::wir:
                kind = text("debit_account.info.format.wir");
                break;
            }
        }
        showInfo(text("debit_account.info.format") + u' ' + kind, m_infoFormatButton);
    });
    connect(m_infoTemplateButton, &QPushButton::clicked, this, [this] {
        showInfo(text("debit_account.info.template") + u' ' +
                     model()->oldTemplate.value_or(QString()),
                 m_infoTemplateButton);
    });

    auto *fileBox = new QGroupBox(text("debit_account.payment_files.title"), this);
    auto *form = new QFormLayout(fileBox);
    form->addRow(m_formatContainer);
    form->addRow(text("debit_account.payment_files.storage"), m_fileLocationButton);
    form->addRow(text("debit_account.payment_files.file_name"), templateRow);
    fieldsLayout()->addWidget(fileBox);
}

void ProcessingInfoViewController::createFeeAndAdvice()
{
    m_accountNumberField = new ErrorTextField(this);
    m_accountNumberField->setObjectName(u"feeAccountNumberField"_s);
    m_feeAccountBox = new QGroupBox(text("debit_account.fee"), this);
    m_feeAccountBox->setObjectName(u"feeAccountBox"_s);
    auto *feeForm = new QFormLayout(m_feeAccountBox);
    feeForm->addRow(text("debit_account.fee.acc_number"), m_accountNumberField);
    // Shown only for banks that debit fees from an account of their own.
    m_feeAccountBox->hide();
    fieldsLayout()->addWidget(m_feeAccountBox);

    m_advicePopUp = new QComboBox(this);
    m_advicePopUp->setObjectName(u"advicePopUp"_s);
    for (const AdviceTexts &advice : adviceTexts)
        m_advicePopUp->addItem(text(advice.title));
    m_adviceInfo = new QLabel(this);
    m_adviceInfo->setObjectName(u"adviceInfo"_s);
    m_adviceInfo->setTextFormat(Qt::MarkdownText);
    m_adviceInfo->setWordWrap(true);
    auto *adviceBox = new QGroupBox(text("debit_account.debit_advice"), this);
    auto *adviceForm = new QFormLayout(adviceBox);
    adviceForm->addRow(text("debit_account.debit_advice.label"), m_advicePopUp);
    adviceForm->addRow(m_adviceInfo);
    fieldsLayout()->addWidget(adviceBox);
}

void ProcessingInfoViewController::createButtons()
{
    auto *help = new QPushButton(u"?"_s, this);
    help->setObjectName(u"helpButton"_s);
    auto *cancelButton = new QPushButton(text("general.button.cancel"), this);
    cancelButton->setObjectName(u"cancelButton"_s);
    auto *backButton = new QPushButton(text("general.button.back"), this);
    backButton->setObjectName(u"backButton"_s);
    m_continueButton = new QPushButton(text("general.button.save"), this);
    m_continueButton->setObjectName(u"continueButton"_s);
    m_continueButton->setDefault(true);
    connect(help, &QPushButton::clicked, this, [this] { helpAction(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(backButton, &QPushButton::clicked, this, [this] {
        const auto back = m_backHandler;
        back();
    });
    connect(m_continueButton, &QPushButton::clicked, this, [this] { continueAction(); });
    auto *row = new QHBoxLayout;
    row->addWidget(help);
    row->addStretch(1);
    row->addWidget(cancelButton);
    row->addWidget(backButton);
    row->addWidget(m_continueButton);
    addButtonRow(row);
}

void ProcessingInfoViewController::viewWillAppear()
{
    if (isInitialized())
        updateControls();
    BaseAccountViewController::viewWillAppear();
    offerFormatAndFee();
}

void ProcessingInfoViewController::registerUndo(std::function<void()> undo)
{
    if (platform::UndoManager *manager = model()->undoManager())
        manager->registerUndo(this, std::move(undo));
}

void ProcessingInfoViewController::setFormat(std::optional<Format> format, bool updateControl)
{
    registerUndo([this, old = formatOf(model()->rawFormat())] { setFormat(old, true); });
    model()->setRawFormat(format ? static_cast<qint16>(*format) : qint16(0));
    if (!model()->fileTemplate().isEmpty())
        setFileTemplate(withExtension(model()->fileTemplate(), format), true);
    m_advicePopUp->setEnabled(format == Format::iso);
    updateAdviceInfo();
    if (updateControl)
        showFormat(format);
}

void ProcessingInfoViewController::setFileTemplate(const QString &fileTemplate, bool updateControl)
{
    registerUndo([this, old = model()->fileTemplate()] { setFileTemplate(old, true); });
    model()->setFileTemplate(fileTemplate);
    if (updateControl)
        m_templateDelegate->setText(fileTemplate);
}

void ProcessingInfoViewController::setFeeNumber(const QString &number, bool updateControl)
{
    registerUndo([this, old = model()->feeNumber()] { setFeeNumber(old, true); });
    model()->setFeeNumber(QString(number).remove(u' '));
    if (updateControl)
        m_ibanDelegate->display(number);
}

void ProcessingInfoViewController::setDebitAdvice(qint32 advice, bool updateControl)
{
    registerUndo([this, old = model()->rawDebitAdvice()] { setDebitAdvice(old, true); });
    model()->setRawDebitAdvice(advice);
    updateAdviceInfo();
    if (updateControl)
        m_advicePopUp->setCurrentIndex(advice);
}

void ProcessingInfoViewController::showInvalidNumber(const DebitAccountIBANValidator::Error &error)
{
    m_accountNumberField->setHint(
        Hint{Hint::State::error,
             describeAccountNumberError(error, u"debit_account.error.fee_account_number"_s)});
}

void ProcessingInfoViewController::finishStep()
{
    DebitAccountViewModel *account = model();
    account->isUpdatesBlock = true;
    account->setIsDone(true);
    account->isUpdatesBlock = false;
    if (account->autoSave)
        account->save();
}

void ProcessingInfoViewController::bindModel()
{
    DebitAccountViewModel *account = model();
    disconnect(m_locationBinding);
    m_locationBinding = connect(account, &DebitAccountViewModel::fileLocationChanged, this,
                                [this] { m_fileLocationButton->setPath(model()->fileLocation()); });
    if (account->fileLocation().isEmpty()) {
        // A folder remembered from an earlier account counts only while it is still a folder.
        const QString remembered =
            platform::UserDefaults::standard().value<QString>(fileLocationKey).value_or(QString());
        if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
            account->setFileLocation(remembered);
        else
            account->setFileLocation(
                platform::StandardFolders::madeDocuments().value_or(QString()));
    }
    m_fileLocationButton->setPath(account->fileLocation());
}

void ProcessingInfoViewController::updateControls()
{
    DebitAccountViewModel *account = model();
    showFormat(formatOf(account->rawFormat()));
    account->defaultFileTemplate();
    m_templateDelegate->setText(account->fileTemplate());
    m_infoFormatButton->setVisible(account->oldFormat.has_value());
    m_infoTemplateButton->setVisible(account->oldFormat.has_value() &&
                                     !account->oldTemplate.value_or(QString()).isEmpty());
    m_ibanDelegate->display(account->feeNumber());
    m_advicePopUp->setCurrentIndex(account->rawDebitAdvice());
    m_advicePopUp->setEnabled(formatOf(account->rawFormat()) == Format::iso);
    updateAdviceInfo();
}

void ProcessingInfoViewController::showFormat(std::optional<Format> format)
{
    m_isoButton->setChecked(format == Format::iso);
    m_dtaButton->setChecked(format == Format::dta);
    if (format)
        m_formatErrorView->setHint(std::nullopt);
    m_selectedFormat = format;
}

void ProcessingInfoViewController::offerFormatAndFee()
{
    const std::optional<QString> bank = iid(model()->number());
    if (!bank)
        return;
    const std::optional<bool> showsFormat = bankSetting(u"showFileFormat"_s, *bank);
    const std::optional<bool> hasFee = bankSetting(u"hasFeeDebitAccount"_s, *bank);
    m_formatContainer->setVisible(showsFormat.value_or(true));
    m_feeAccountBox->setVisible(hasFee.value_or(false));
    if (showsFormat.value_or(true))
        return;
    // The bank takes ISO 20022 only. The template's extension follows the format, or a DTA
    // account's ".dta" template would name the XML files it writes.
    DebitAccountViewModel *account = model();
    if (formatOf(account->rawFormat()) != Format::iso) {
        account->setRawFormat(qint16(Format::iso));
        if (!account->fileTemplate().isEmpty()) {
            account->setFileTemplate(withExtension(account->fileTemplate(), Format::iso));
            m_templateDelegate->setText(account->fileTemplate());
        }
    }
    showFormat(Format::iso);
    m_advicePopUp->setEnabled(true);
    updateAdviceInfo();
}

void ProcessingInfoViewController::updateAdviceInfo()
{
    if (!m_advicePopUp->isEnabled()) {
        m_adviceInfo->setText(text("debit_account.debit_advice.descriptions"));
        return;
    }
    const qint32 advice = model() ? model()->rawDebitAdvice() : -1;
    const AdviceTexts &texts = advice >= 1 && advice <= 3 ? adviceTexts[advice] : adviceTexts[0];
    m_adviceInfo->setText(text(texts.description));
}

void ProcessingInfoViewController::setFolderChooser(FolderChooser chooser)
{
    m_fileLocationButton->setFolderPanel(ChooseLocationButton::ModalFolderPanel(
        [chooser = std::move(chooser)](QWidget *parent, const QString &folder) {
            const QString chosen = chooser(parent, folder);
            return chosen.isEmpty() ? std::nullopt : std::optional(chosen);
        }));
}

void ProcessingInfoViewController::chooseFolder(const QString &folder)
{
    m_fileLocationButton->setHint(std::nullopt);
    platform::UserDefaults::standard().setValue(fileLocationKey, folder);
    model()->setFileLocation(folder);
}

} // namespace tarnwick
