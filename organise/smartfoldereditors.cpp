/*
 * Provides the editors that a condition row shows between its kind popup and its buttons, and
 * turns accounts, tags, currency codes and statuses into popup items. Each value editor shares
 * ownership of a value object: setValue() copies its state into the widgets, and user input is
 * written straight back into the same object, with no separate commit. Popup rows mostly map to
 * enum values or list positions by index, so item order is part of the logic. The amount and date
 * editors also hide the fields that the chosen kind does not use.
 */
#include "smartfoldereditors.h"

#include <model/debitaccount.h>
#include <model/organisingentities.h>
#include <resources/localizedstrings.h>
#include <rules/amountformatter.h>
#include <ui/amountfield.h>
#include <ui/dateeditformat.h>
#include <ui/datefieldtyping.h>
#include <ui/datepickerpopover.h>
#include <ui/emojiflags.h>

#include <QComboBox>
#include <QDateEdit>
#include <QToolButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QString text(const char *key)
{
    return LocalizedStrings::lookup(QString::fromLatin1(key));
}

// Passing the editor to the layout's constructor installs it there. The margins are zero because
// the surrounding condition row already brings its own.
QHBoxLayout *rowLayout(QWidget *editor)
{
    auto *layout = new QHBoxLayout(editor);
    layout->setContentsMargins({});
    layout->setSpacing(6);
    return layout;
}

// Rows follow the order of the keys. Most callers cast the row to an enum value, so reordering the
// keys changes what a choice stores.
QComboBox *popupWith(QWidget *parent, std::initializer_list<const char *> keys)
{
    auto *popup = new QComboBox(parent);
    for (const char *key : keys)
        popup->addItem(text(key));
    return popup;
}

/// The amount a field shows: every fraction digit the value has, in the user's format.
QString amountText(const platform::Decimal &amount)
{
    // An amount the formatter cannot render shows as an empty field.
    return AmountFormatter().stringForObjectValue(QVariant(amount.toString())).value_or(QString());
}

/// Keeps \a field and one amount of the value in step: what the user types lands in the value.
void bindAmount(AmountField *field, const std::shared_ptr<SmartFolderAmountValue> &value,
                platform::Decimal SmartFolderAmountValue::*amount)
{
    // An earlier binding must go first, or typing would also write into the value shown before.
    // The lambda holds a shared pointer, which keeps the value alive as long as the connection.
    // Since setText() does not emit textEdited, filling the field writes nothing back.
    field->disconnect(field, &QLineEdit::textEdited, nullptr, nullptr);
    field->setText(amountText((*value).*amount));
    QObject::connect(field, &QLineEdit::textEdited, field, [value, amount](const QString &typed) {
        // An empty field is no amount; a text the format cannot read leaves the value as it was.
        if (typed.trimmed().isEmpty())
            (*value).*amount = platform::Decimal();
        else if (const std::optional<platform::Decimal> read = AmountFormatter().number(typed))
            (*value).*amount = *read;
    });
}

// Shows one date of the value as a local day and writes a chosen day back. The member pointer lets
// one function serve both date1 and date2.
void bindDate(QDateEdit *picker, const std::shared_ptr<SmartFolderDateValue> &value,
              QDateTime SmartFolderDateValue::*date)
{
    // Unlike textEdited, dateChanged also fires on setDate(). The old connection is therefore cut
    // before the date is set and the new one made after it, so that merely showing a value changes
    // neither the old value nor the new one.
    picker->disconnect(picker, &QDateEdit::dateChanged, nullptr, nullptr);
    const QDateTime shown = ((*value).*date).toLocalTime();
    picker->setDate(shown.date());
    QObject::connect(picker, &QDateEdit::dateChanged, picker, [value, date](const QDate &chosen) {
        // The day changes; the time of day the value had stays.
        const QDateTime old = ((*value).*date).toLocalTime();
        (*value).*date = QDateTime(chosen, old.time());
    });
}

// Ties the field to the text of the value, replacing any earlier binding. A null value only
// unbinds the field, so typing no longer reaches the previous value.
void bindText(QLineEdit *field, const std::shared_ptr<SmartFolderStringValue> &value)
{
    field->disconnect(field, &QLineEdit::textEdited, nullptr, nullptr);
    if (!value)
        return;
    field->setText(value->value);
    QObject::connect(field, &QLineEdit::textEdited, field,
                     [value](const QString &typed) { value->value = typed; });
}

// Makes one item per list entry, in the same order, with the entry itself kept inside so that a
// chosen row leads back to it. Items start enabled, and the title comes from the
// smartFolderElementTitle() overload for the entry's type.
template<typename Element>
QList<SmartFolderPopupOnlyElement> elementsOf(const QList<Element> &list)
{
    QList<SmartFolderPopupOnlyElement> elements;
    for (const Element &element : list)
        elements.append({smartFolderElementTitle(element), true, element});
    return elements;
}

} // namespace

QList<SmartFolderPopupOnlyElement> smartFolderPopupElements(const QList<DebitAccount *> &accounts)
{
    QList<SmartFolderPopupOnlyElement> elements = elementsOf(accounts);
    // elementsOf() keeps count and order, so index i names the same account in both lists.
    // Accounts are the one kind of entry here whose items can be disabled.
    for (qsizetype i = 0; i < accounts.size(); ++i)
        elements[i].isEnabled = smartFolderElementIsEnabled(accounts.at(i));
    return elements;
}

QList<SmartFolderPopupOnlyElement> smartFolderPopupElements(const QList<Tag *> &tags)
{
    return elementsOf(tags);
}

QList<SmartFolderPopupOnlyElement> smartFolderPopupElements(const QStringList &codes)
{
    return elementsOf(QList<QString>(codes));
}

QList<SmartFolderPopupOnlyElement>
smartFolderPopupElements(const QList<SmartFolderStatusValue> &statuses)
{
    return elementsOf(statuses);
}

SmartFoldersAdditionalView::SmartFoldersAdditionalView(QWidget *parent)
    : QWidget(parent)
{}

SmartFoldersPopupOnlyView::SmartFoldersPopupOnlyView(QWidget *parent)
    : SmartFoldersAdditionalView(parent)
    , m_popup(new QComboBox(this))
    , m_label(new QLabel(text("smart_folders.create.is"), this))
{
    QHBoxLayout *layout = rowLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_popup, 1);
    connect(m_popup, &QComboBox::activated, this, [this] { popupChanged(); });
}

// Fills the popup so that row i is m_items[i], which showSelection() and popupChanged() rely on.
// It does not restore a selection, so setValue() has to follow.
void SmartFoldersPopupOnlyView::setItems(QList<SmartFolderPopupOnlyElement> items)
{
    m_items = std::move(items);
    m_popup->clear();
    auto *model = qobject_cast<QStandardItemModel *>(m_popup->model());
    for (const SmartFolderPopupOnlyElement &element : std::as_const(m_items)) {
        // An element without a title still gets an empty row; skipping it would shift the rows
        // after it against m_items.
        m_popup->addItem(element.title.value_or(QString()));
        // QComboBox has no call for disabling a row, so this goes through the standard item model
        // it uses by default. The row just added is the last one, count() - 1.
        if (model && !element.isEnabled)
            model->item(m_popup->count() - 1)->setEnabled(false);
    }
}

void SmartFoldersPopupOnlyView::setValue(SmartFolderPopupOnlyAnyValue value)
{
    m_value = std::move(value);
    showSelection();
}

// Brings popup and value into agreement. A stored selection found among the items is shown as it
// is, while a missing one is replaced, so showing a value can change it.
void SmartFoldersPopupOnlyView::showSelection()
{
    if (!m_value)
        return;
    if (const std::optional<int> index = m_value->selectedIndex(m_items)) {
        m_popup->setCurrentIndex(*index);
        return;
    }
    if (m_items.isEmpty())
        return;
    // The first item the user could choose becomes the stored selection, so that what the
    // popup shows is what the folder tests.
    int first = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).isEnabled) {
            first = int(i);
            break;
        }
    }
    m_popup->setCurrentIndex(first);
    m_value->selectIndex(first, m_items);
}

// Stores the user's choice. An empty popup has the current index -1, which must not be used as a
// position in m_items.
void SmartFoldersPopupOnlyView::popupChanged()
{
    if (m_value && m_popup->currentIndex() >= 0)
        m_value->selectIndex(m_popup->currentIndex(), m_items);
}

SmartFoldersEqualStringView::SmartFoldersEqualStringView(QWidget *parent)
    : SmartFoldersAdditionalView(parent)
    , m_label(new QLabel(text("smart_folders.create.string.equal"), this))
    , m_field(new QLineEdit(this))
{
    QHBoxLayout *layout = rowLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_field, 1);
}

// Only the text is bound here. The value's comparison type is left alone, as this editor offers no
// choice of it.
void SmartFoldersEqualStringView::setValue(std::shared_ptr<SmartFolderStringValue> value)
{
    m_value = std::move(value);
    bindText(m_field, m_value);
}

// The five rows must follow the raw values of SmartFolderStringValue::Kind, because setValue() and
// kindChanged() cast between row and kind directly.
SmartFoldersTextFieldView::SmartFoldersTextFieldView(QWidget *parent)
    : SmartFoldersAdditionalView(parent)
    , m_popup(popupWith(
          this, {"smart_folders.create.string.contains", "smart_folders.create.string.not_contains",
                 "smart_folders.create.string.begins", "smart_folders.create.string.ends",
                 "smart_folders.create.string.equal"}))
    , m_field(new QLineEdit(this))
{
    QHBoxLayout *layout = rowLayout(this);
    layout->addWidget(m_popup);
    layout->addWidget(m_field, 1);
    connect(m_popup, &QComboBox::activated, this, [this] { kindChanged(); });
}

// Setting the row does not emit activated, so kindChanged() stays out of it and the type is read
// from the value without being written back.
void SmartFoldersTextFieldView::setValue(std::shared_ptr<SmartFolderStringValue> value)
{
    m_value = std::move(value);
    if (!m_value)
        return;
    m_popup->setCurrentIndex(static_cast<int>(m_value->type));
    bindText(m_field, m_value);
}

void SmartFoldersTextFieldView::kindChanged()
{
    if (m_value && m_popup->currentIndex() >= 0)
        m_value->type = static_cast<SmartFolderStringValue::Kind>(m_popup->currentIndex());
}

SmartFoldersCountryView::SmartFoldersCountryView(QWidget *parent)
    : SmartFoldersAdditionalView(parent)
    , m_typePopup(popupWith(this, {"smart_folders.create.is", "smart_folders.create.is_not"}))
    , m_countryPopup(new QComboBox(this))
{
    // Rows follow countries(), so that countryChanged() can use the row as a position in that
    // list.
    for (const SmartFolderCountryValue::Country &country : SmartFolderCountryValue::countries())
        m_countryPopup->addItem(EmojiFlags::icon(country.code), country.title);
    QHBoxLayout *layout = rowLayout(this);
    layout->addWidget(m_typePopup);
    layout->addWidget(m_countryPopup, 1);
    connect(m_typePopup, &QComboBox::activated, this, [this] { typeChanged(); });
    connect(m_countryPopup, &QComboBox::activated, this, [this] { countryChanged(); });
}

// Shows the stored comparison and finds the country's row by comparing codes. The value itself
// stays unchanged even when no row matches.
void SmartFoldersCountryView::setValue(std::shared_ptr<SmartFolderCountryValue> value)
{
    m_value = std::move(value);
    if (!m_value)
        return;
    m_typePopup->setCurrentIndex(m_value->type == SmartFolderCountryValue::Kind::isNot ? 1 : 0);
    const QList<SmartFolderCountryValue::Country> &countries = SmartFolderCountryValue::countries();
    // The loop condition tests the country first, so a value without one skips the search and ends
    // with no row selected.
    for (qsizetype i = 0; m_value->country && i < countries.size(); ++i) {
        if (countries.at(i).code == m_value->country->code) {
            m_countryPopup->setCurrentIndex(int(i));
            return;
        }
    }
    // A stored code that is no listed country: the popup shows none rather than a country the
    // folder does not test.
    m_countryPopup->setCurrentIndex(-1);
}

void SmartFoldersCountryView::typeChanged()
{
    if (m_value)
        m_value->type = m_typePopup->currentIndex() == 1 ? SmartFolderCountryValue::Kind::isNot
                                                         : SmartFolderCountryValue::Kind::is;
}

// Copies the whole list entry, code and title, into the value. The bounds test also covers -1, the
// row setValue() leaves when no country matches.
void SmartFoldersCountryView::countryChanged()
{
    const QList<SmartFolderCountryValue::Country> &countries = SmartFolderCountryValue::countries();
    const int index = m_countryPopup->currentIndex();
    if (m_value && index >= 0 && index < countries.size())
        m_value->country = countries.at(index);
}

// The four rows must follow the raw values of SmartFolderAmountValue::Kind, the last of them being
// the range that needs a second amount.
SmartFoldersAmountView::SmartFoldersAmountView(QWidget *parent)
    : SmartFoldersAdditionalView(parent)
    , m_popup(popupWith(this, {"smart_folders.create.condition_value.equal",
                               "smart_folders.create.condition_value.less",
                               "smart_folders.create.condition_value.more",
                               "smart_folders.create.condition_value.between"}))
    , m_field1(new AmountField(this))
    , m_label(new QLabel(text("smart_folders.create.and"), this))
    , m_field2(new AmountField(this))
{
    QHBoxLayout *layout = rowLayout(this);
    layout->addWidget(m_popup);
    layout->addWidget(m_field1, 1);
    layout->addWidget(m_label);
    layout->addWidget(m_field2, 1);
    connect(m_popup, &QComboBox::activated, this, [this] { kindChanged(); });
}

void SmartFoldersAmountView::setValue(std::shared_ptr<SmartFolderAmountValue> value)
{
    m_value = std::move(value);
    if (!m_value)
        return;
    // Both amounts are bound whatever the type, so the second field already works when the user
    // switches to a range later.
    bindAmount(m_field1, m_value, &SmartFolderAmountValue::amount1);
    bindAmount(m_field2, m_value, &SmartFolderAmountValue::amount2);
    m_popup->setCurrentIndex(static_cast<int>(m_value->type));
    updateVisibility();
}

// The type is stored before updateVisibility() runs, since that method reads it from the value and
// not from the popup.
void SmartFoldersAmountView::kindChanged()
{
    if (m_value && m_popup->currentIndex() >= 0)
        m_value->type = static_cast<SmartFolderAmountValue::Kind>(m_popup->currentIndex());
    updateVisibility();
}

void SmartFoldersAmountView::updateVisibility()
{
    // A narrower choice only hides the second amount; the value keeps it.
    const bool range = m_value && m_value->type == SmartFolderAmountValue::Kind::range;
    // Only a range shows the joining word and the second field. Without a value there is no range,
    // so both are hidden.
    m_label->setHidden(!range);
    m_field2->setHidden(!range);
}

SmartFoldersDatesView::SmartFoldersDatesView(QWidget *parent)
    : SmartFoldersAdditionalView(parent)
    , m_popup(new QComboBox(this))
    , m_picker1(new QDateEdit(this))
    , m_label(new QLabel(text("smart_folders.create.to"), this))
    , m_picker2(new QDateEdit(this))
    , m_dateItemPopup(popupWith(
          this, {"smart_folders.create.date.item.week", "smart_folders.create.date.item.month",
                 "smart_folders.create.date.item.quarter", "smart_folders.create.date.item.year"}))
{
    // Adds a row per kind in raw order, with a separator after inNext. If inNext has raw value n,
    // its row is n, the separator takes row n + 1, and kind n + 1 stands in row n + 2.
    for (int raw = 0; raw <= static_cast<int>(SmartFolderDateValue::Kind::dateRange); ++raw) {
        m_popup->addItem(LocalizedStrings::lookup(
            SmartFolderDateValue::titleKey(static_cast<SmartFolderDateValue::Kind>(raw))));
        if (raw == static_cast<int>(SmartFolderDateValue::Kind::inNext))
            m_popup->insertSeparator(m_popup->count());
    }
    for (QDateEdit *picker : {m_picker1, m_picker2}) {
        picker->setDisplayFormat(mediumDateEditFormat());
        DateFieldTyping::attach(picker);
    }
    m_calendarButton1 = DatePickerPopover::makeCalendarButton(m_picker1, this);
    m_calendarButton2 = DatePickerPopover::makeCalendarButton(m_picker2, this);
    QHBoxLayout *layout = rowLayout(this);
    layout->addWidget(m_popup);
    layout->addWidget(m_dateItemPopup);
    layout->addWidget(m_picker1);
    layout->addWidget(m_calendarButton1);
    layout->addWidget(m_label);
    layout->addWidget(m_picker2);
    layout->addWidget(m_calendarButton2);
    layout->addStretch(1);
    connect(m_popup, &QComboBox::activated, this, [this] { kindChanged(); });
    connect(m_dateItemPopup, &QComboBox::activated, this, [this] { dateItemChanged(); });
}

// Binds both dates, then sets the popups and shows the fields that fit. The bindings come from
// bindDate(), which lets the pickers take the stored days without writing them back.
void SmartFoldersDatesView::setValue(std::shared_ptr<SmartFolderDateValue> value)
{
    m_value = std::move(value);
    if (!m_value)
        return;
    bindDate(m_picker1, m_value, &SmartFolderDateValue::date1);
    bindDate(m_picker2, m_value, &SmartFolderDateValue::date2);
    // The separator makes row and raw value differ for later kinds, so the row is found by its
    // title. This needs the titles of the kinds to differ from one another.
    m_popup->setCurrentIndex(
        m_popup->findText(LocalizedStrings::lookup(SmartFolderDateValue::titleKey(m_value->type))));
    // This popup has no separator, so the raw value of the date item is its row.
    m_dateItemPopup->setCurrentIndex(static_cast<int>(m_value->dateItem));
    updateVisibility();
}

void SmartFoldersDatesView::kindChanged()
{
    // The separator is no kind: the items below it count one less.
    int index = m_popup->currentIndex();
    // With inNext at n, row n + 2 becomes n + 1, the kind added right after the separator, while
    // rows up to n stay as they are.
    if (index > static_cast<int>(SmartFolderDateValue::Kind::inNext))
        --index;
    if (m_value && index >= 0)
        m_value->type = static_cast<SmartFolderDateValue::Kind>(index);
    updateVisibility();
}

void SmartFoldersDatesView::dateItemChanged()
{
    const int index = m_dateItemPopup->currentIndex();
    // The limit of 4 matches the four rows week, month, quarter and year, and must grow with them.
    if (m_value && index >= 0 && index < 4)
        m_value->dateItem = static_cast<SmartFolderDateValue::DateItem>(index);
    updateVisibility();
}

// Shows one of three sets: the period popup for previous, current and next; one picker with its
// calendar button for a single date; or both pickers with the label between them for a range.
// Hidden fields keep their dates in the value.
void SmartFoldersDatesView::updateVisibility()
{
    using DateKind = SmartFolderDateValue::Kind;
    // Without a value the editor looks as it does for inPrevious, with the period popup shown and
    // both pickers hidden.
    const DateKind kind = m_value ? m_value->type : DateKind::inPrevious;
    const bool period =
        kind == DateKind::inPrevious || kind == DateKind::inCurrent || kind == DateKind::inNext;
    m_dateItemPopup->setHidden(!period);
    m_picker1->setHidden(period);
    m_calendarButton1->setHidden(period);
    const bool range = kind == DateKind::dateRange;
    m_label->setHidden(!range);
    m_picker2->setHidden(!range);
    m_calendarButton2->setHidden(!range);
}

} // namespace tarnwick
