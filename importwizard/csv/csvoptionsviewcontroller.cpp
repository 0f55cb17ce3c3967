#include "csvoptionsviewcontroller.h"

#include "csvgeneratingpaymentsviewcontroller.h"
#include "csvimportwindowcontroller.h"

#include <import/csv/csvpaymentslistviewmodel.h>

#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <ui/chooselocationbutton.h>
#include <ui/navigationviewcontroller.h>
#include <ui/radiobuttonshandler.h>
#include <ui/storyboardscene.h>
#include <ui/windowkeys.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

const QString moveToLocationKey = u"csv_moveToLocation"_s;

QLabel *sectionLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

} // namespace

CSVOptionsViewController::CSVOptionsViewController(QWidget *parent)
    : QWidget(parent)
    , m_services(CSVImportServices::shared())
    , m_defaultMoveToLocation(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
    , m_csvFileField(new QLineEdit(this))
    , m_chooseFileButton(new QPushButton(this))
    , m_encodingPopUp(new QComboBox(this))
    , m_separatorTypePopUp(new QComboBox(this))
    , m_radioHandler(new ThreeButtonsHandler(this))
    , m_moveToLocationButton(new ChooseLocationButton(this))
    , m_templateSwitcher(new QCheckBox(this))
    , m_continueButton(new QPushButton(this))
    , m_cancelButton(new QPushButton(this))
    , m_helpButton(new QToolButton(this))
{
    createControls();
    applyTexts();
    for (CSVEncoding encoding : encodings())
        m_encodingPopUp->addItem(encodingName(encoding), qint64(encoding));
    m_separatorTypePopUp->addItem(LocalizedStrings::importCsvOptionsDelimiterTypeTab(),
                                  qint32(CSVDelimiter::tab));
    m_separatorTypePopUp->addItem(LocalizedStrings::importCsvOptionsDelimiterTypeComma(),
                                  qint32(CSVDelimiter::comma));
    m_separatorTypePopUp->addItem(LocalizedStrings::importCsvOptionsDelimiterTypeSemicolon(),
                                  qint32(CSVDelimiter::semicolon));
    loadDefaults();
    updateContinueButton();

    connect(m_chooseFileButton, &QPushButton::clicked, this, [this] { chooseCSVFile(); });
    connect(m_csvFileField, &QLineEdit::textChanged, this, [this] { updateContinueButton(); });
    m_moveToLocationButton->setFolderPanel([this](
                                               QWidget *window, const QString &folder,
                                               std::function<void(std::optional<QString>)> done) {
        // The desktop's dialog never answers a cancel: the button then keeps its folder.
        if (m_services.chooseFolder)
            m_services.chooseFolder(window, folder, [done](const QString &path) { done(path); });
    });
    m_moveToLocationButton->setActionHandler([this](const QString &folder) {
        m_moveToLocation = folder;
        updateMoveToLocationButton();
    });
    m_radioHandler->setHandler([this](QAbstractButton *) { updateMoveToLocationButton(); });
    connect(m_continueButton, &QPushButton::clicked, this, [this] { startImport(); });
    connect(m_cancelButton, &QPushButton::clicked, this,
            [this] { CSVImportWindowController::closeWindowOf(this); });
    connect(m_helpButton, &QToolButton::clicked, this, [this] {
        if (m_services.openHelpAnchor)
            m_services.openHelpAnchor(u"csvImport"_s);
    });
    auto *escape = new QShortcut(QKeySequence::Cancel, this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this,
            [this] { CSVImportWindowController::closeWindowOf(this); });
}

void CSVOptionsViewController::createControls()
{
    m_moveToLocationButton->setDefaultPath(m_defaultMoveToLocation);
    m_chooseFileButton->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    // As the other windows' help buttons: a question mark, in a frame that shows the focus.
    m_helpButton->setObjectName(u"helpButton"_s);
    m_helpButton->setText(u"?"_s);
    m_helpButton->setToolTip(LocalizedStrings::lookup(u"general.menu.help"_s));
    m_continueButton->setObjectName(u"continue"_s);
    m_continueButton->setDefault(true);
    m_cancelButton->setObjectName(u"cancel"_s);
    m_templateSwitcher->setObjectName(u"templateCheckboxButton"_s);

    const struct {
        CSVAfterImporting::Action action;
        QString name;
    } choices[] = {
        {CSVAfterImporting::Action::doNothing, u"doNothingButton"_s},
        {CSVAfterImporting::Action::moveTo, u"moveToButton"_s},
        {CSVAfterImporting::Action::deleteFile, u"removeButton"_s},
    };
    QList<QRadioButton *> made;
    for (const auto &choice : choices) {
        auto *button = new QRadioButton(this);
        button->setObjectName(choice.name);
        made.append(button);
    }
    // In the order of the actions' stored values.
    m_radioHandler->setB1(made.at(0));
    m_radioHandler->setB2(made.at(1));
    m_radioHandler->setB3(made.at(2));

    auto *fields = new QGridLayout;
    // Each label leads to its field, and so takes an Alt letter.
    QLabel *fileLabel = sectionLabel(u"csvImportLabel"_s, this);
    fileLabel->setBuddy(m_csvFileField);
    QLabel *encodingLabel = sectionLabel(u"encodingLabel"_s, this);
    encodingLabel->setBuddy(m_encodingPopUp);
    QLabel *delimiterLabel = sectionLabel(u"delimiterTypeLabel"_s, this);
    delimiterLabel->setBuddy(m_separatorTypePopUp);
    fields->addWidget(fileLabel, 0, 0);
    auto *file = new QHBoxLayout;
    file->addWidget(m_csvFileField, 1);
    file->addWidget(m_chooseFileButton);
    fields->addLayout(file, 0, 1);
    fields->addWidget(encodingLabel, 1, 0);
    fields->addWidget(m_encodingPopUp, 1, 1, Qt::AlignLeft);
    fields->addWidget(delimiterLabel, 2, 0);
    fields->addWidget(m_separatorTypePopUp, 2, 1, Qt::AlignLeft);
    fields->addWidget(sectionLabel(u"afterImportingLabel"_s, this), 3, 0);
    fields->addWidget(afterImportingButton(CSVAfterImporting::Action::doNothing), 3, 1);
    auto *moveTo = new QHBoxLayout;
    moveTo->addWidget(afterImportingButton(CSVAfterImporting::Action::moveTo));
    moveTo->addWidget(m_moveToLocationButton, 1);
    fields->addLayout(moveTo, 4, 1);
    fields->addWidget(afterImportingButton(CSVAfterImporting::Action::deleteFile), 5, 1);
    fields->addWidget(m_templateSwitcher, 6, 1);
    fields->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_helpButton);
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_continueButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumWidth(560);

    // Tab follows the form as it reads; the controls were made before their places were known.
    chainTabOrder(QList<QWidget *>{m_csvFileField, m_chooseFileButton, m_encodingPopUp,
                                   m_separatorTypePopUp, made.at(0), made.at(1),
                                   m_moveToLocationButton, made.at(2), m_templateSwitcher,
                                   m_helpButton, m_cancelButton, m_continueButton});
}

void CSVOptionsViewController::applyTexts()
{
    for (const CSVOptionsText &text : csvOptionsTexts()) {
        QWidget *control = findChild<QWidget *>(text.control);
        if (auto *label = qobject_cast<QLabel *>(control))
            label->setText(LocalizedStrings::lookup(text.key));
        else if (auto *button = qobject_cast<QAbstractButton *>(control))
            button->setText(LocalizedStrings::lookup(text.key));
    }
}

const QList<CSVEncoding> &CSVOptionsViewController::encodings()
{
    static const QList<CSVEncoding> offered = {CSVEncoding::utf8, CSVEncoding::utf16,
                                               CSVEncoding::macOSRoman, CSVEncoding::windowsLatin1};
    return offered;
}

QString CSVOptionsViewController::encodingName(CSVEncoding encoding)
{
    switch (encoding) {
    case CSVEncoding::utf8:
        return u"UTF-8"_s;
    case CSVEncoding::utf16:
        return u"UTF-16"_s;
    case CSVEncoding::macOSRoman:
        return u"Mac OS Roman"_s;
    case CSVEncoding::windowsLatin1:
        return u"Windows Latin 1"_s;
    }
    return {};
}

QRadioButton *CSVOptionsViewController::afterImportingButton(CSVAfterImporting::Action action) const
{
    return qobject_cast<QRadioButton *>(m_radioHandler->buttons().value(qint32(action)));
}

void CSVOptionsViewController::loadDefaults()
{
    platform::UserDefaults &defaults = m_services.defaults();
    const CSVImportOptions stored = CSVImportOptions::load(defaults);
    m_encodingPopUp->setCurrentIndex(qMax(0, m_encodingPopUp->findData(qint64(stored.encoding))));
    m_separatorTypePopUp->setCurrentIndex(
        qMax(0, m_separatorTypePopUp->findData(qint32(stored.delimiter))));
    m_moveToLocation = defaults.value<QString>(moveToLocationKey).value_or(QString());
    m_radioHandler->select(afterImportingButton(stored.afterImporting.action));
    m_templateSwitcher->setChecked(stored.shouldGenerateTemplates);
    updateMoveToLocationButton();
}

void CSVOptionsViewController::updateMoveToLocationButton()
{
    if (m_moveToLocationButton->path() != m_moveToLocation || m_moveToLocationButton->count() == 0)
        m_moveToLocationButton->setPath(m_moveToLocation);
    m_moveToLocationButton->setEnabled(m_radioHandler->selectedIndex() ==
                                       qint32(CSVAfterImporting::Action::moveTo));
}

void CSVOptionsViewController::updateContinueButton()
{
    m_continueButton->setEnabled(QFileInfo(m_csvFileField->text()).isFile());
}

void CSVOptionsViewController::chooseCSVFile()
{
    if (isWindow() || !m_services.chooseCSVFile)
        return;
    QPointer<CSVOptionsViewController> self = this;
    m_services.chooseCSVFile(window(), [self](const QString &path) {
        if (!self)
            return;
        self->m_csvFileField->setText(path);
        self->updateContinueButton();
    });
}

CSVImportOptions CSVOptionsViewController::options() const
{
    CSVImportOptions chosen;
    chosen.encoding = CSVEncoding(m_encodingPopUp->currentData().toLongLong());
    chosen.delimiter = CSVDelimiter(m_separatorTypePopUp->currentData().toInt());
    const qint32 checked = m_radioHandler->selectedIndex();
    chosen.afterImporting.action =
        checked < 0 ? CSVAfterImporting::Action::doNothing : CSVAfterImporting::Action(checked);
    // The button shows the documents folder while none was chosen; the file goes where the
    // user saw it would, never to a folder relative to wherever the program runs.
    if (chosen.afterImporting.action == CSVAfterImporting::Action::moveTo)
        chosen.afterImporting.folder =
            m_moveToLocation.isEmpty() ? m_defaultMoveToLocation : m_moveToLocation;
    chosen.shouldGenerateTemplates = m_templateSwitcher->isChecked();
    return chosen;
}

void CSVOptionsViewController::startImport()
{
    updateContinueButton();
    if (!m_continueButton->isEnabled())
        return;
    const CSVImportOptions chosen = options();
    platform::UserDefaults &defaults = m_services.defaults();
    chosen.save(defaults);
    // The folder is remembered as chosen: a default that was only shown stays unremembered.
    defaults.setValue(moveToLocationKey, m_moveToLocation);

    NavigationViewController *navigation = NavigationViewController::navigationController(this);
    if (!navigation)
        return;
    std::unique_ptr<CSVGeneratingPaymentsViewController> generating =
        StoryboardScene::instantiateController(StoryboardScene::Import::generatingPayments());
    generating->setFilePath(m_csvFileField->text());
    generating->setEncoding(chosen.encoding);
    generating->setDelimiter(chosen.delimiter);
    generating->setAfterImporting(chosen.afterImporting);
    generating->setShouldGenerateTemplates(chosen.shouldGenerateTemplates);
    navigation->push(std::move(generating), NavigationViewController::WindowResize::ToFit,
                     NavigationViewController::Animation::Animated);
}

} // namespace tarnwick
