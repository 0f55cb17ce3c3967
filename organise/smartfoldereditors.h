#pragma once

#include <model/smartfoldercondition.h>
#include <model/smartfolderdatevalue.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QComboBox;
class QDateEdit;
class QToolButton;
class QLabel;
class QLineEdit;

namespace tarnwick {

class AmountField;
class DebitAccount;
class Tag;

/// One item a popup-only editor offers: its title, whether it can be chosen, and the element.
struct SmartFolderPopupOnlyElement {
    using Element = std::variant<DebitAccount *, Tag *, QString, SmartFolderStatusValue>;

    std::optional<QString> title;
    bool isEnabled = true;
    Element element;
};

/// The items for accounts (disabled when inactive), tags, currency codes and status values.
QList<SmartFolderPopupOnlyElement> smartFolderPopupElements(const QList<DebitAccount *> &accounts);
QList<SmartFolderPopupOnlyElement> smartFolderPopupElements(const QList<Tag *> &tags);
QList<SmartFolderPopupOnlyElement> smartFolderPopupElements(const QStringList &codes);
QList<SmartFolderPopupOnlyElement>
smartFolderPopupElements(const QList<SmartFolderStatusValue> &statuses);

/// A popup-only value of any element class, reached through two closures.
struct SmartFolderPopupOnlyAnyValue {
    /// Stores the element at the index as the selection; none when the list holds elements of
    /// another class. Nothing without a value.
    std::function<void(int index, const QList<SmartFolderPopupOnlyElement> &elements)> selectIndex;
    /// The index of the selection in the list; none without a value or selection, or for a
    /// list of another class.
    std::function<std::optional<int>(const QList<SmartFolderPopupOnlyElement> &elements)>
        selectedIndex;

    /// Wraps \a value (none gives a value that stores nothing and selects nothing).
    template<typename Element>
    static SmartFolderPopupOnlyAnyValue
    make(std::shared_ptr<SmartFolderPopupOnlyValue<Element>> value)
    {
        return {[value](int index, const QList<SmartFolderPopupOnlyElement> &elements) {
                    if (!value)
                        return;
                    for (const SmartFolderPopupOnlyElement &item : elements) {
                        if (!std::holds_alternative<Element>(item.element)) {
                            value->selected.reset();
                            return;
                        }
                    }
                    if (index >= 0 && index < elements.size())
                        value->selected = std::get<Element>(elements.at(index).element);
                },
                [value](const QList<SmartFolderPopupOnlyElement> &elements) -> std::optional<int> {
                    if (!value || !value->selected)
                        return std::nullopt;
                    std::optional<int> found;
                    for (qsizetype i = 0; i < elements.size(); ++i) {
                        const auto *element = std::get_if<Element>(&elements.at(i).element);
                        if (!element)
                            return std::nullopt;
                        if (!found && *element == *value->selected)
                            found = int(i);
                    }
                    return found;
                }};
    }
};

/// The base of the editors a condition row shows beside its kind popup. Each edits one value
/// object in place and reports to nobody: the sheet reads the values when it saves.
class SmartFoldersAdditionalView : public QWidget {
    Q_OBJECT

public:
    explicit SmartFoldersAdditionalView(QWidget *parent = nullptr);
};

/// Chooses an account, a status, a tag or a currency from a popup.
class SmartFoldersPopupOnlyView final : public SmartFoldersAdditionalView {
    Q_OBJECT

public:
    explicit SmartFoldersPopupOnlyView(QWidget *parent = nullptr);

    QComboBox *popup() const { return m_popup; }
    QLabel *label() const { return m_label; }
    const QList<SmartFolderPopupOnlyElement> &items() const { return m_items; }
    /// Fills the popup, one item per element, disabled where the element cannot be chosen.
    void setItems(QList<SmartFolderPopupOnlyElement> items);
    /// Shows the value's selection; without one, selects and stores the first enabled item.
    void setValue(SmartFolderPopupOnlyAnyValue value);
    void popupChanged();

private:
    void showSelection();

    QComboBox *m_popup = nullptr;
    QLabel *m_label = nullptr;
    QList<SmartFolderPopupOnlyElement> m_items;
    std::optional<SmartFolderPopupOnlyAnyValue> m_value;
};

/// A text that must equal the creditor account.
class SmartFoldersEqualStringView final : public SmartFoldersAdditionalView {
    Q_OBJECT

public:
    explicit SmartFoldersEqualStringView(QWidget *parent = nullptr);

    QLabel *label() const { return m_label; }
    QLineEdit *field() const { return m_field; }
    void setValue(std::shared_ptr<SmartFolderStringValue> value);

private:
    QLabel *m_label = nullptr;
    QLineEdit *m_field = nullptr;
    std::shared_ptr<SmartFolderStringValue> m_value;
};

/// A text compared in one of five ways (contains, does not contain, begins, ends, equals).
class SmartFoldersTextFieldView final : public SmartFoldersAdditionalView {
    Q_OBJECT

public:
    explicit SmartFoldersTextFieldView(QWidget *parent = nullptr);

    QComboBox *popup() const { return m_popup; }
    QLineEdit *field() const { return m_field; }
    void setValue(std::shared_ptr<SmartFolderStringValue> value);
    void kindChanged();

private:
    QComboBox *m_popup = nullptr;
    QLineEdit *m_field = nullptr;
    std::shared_ptr<SmartFolderStringValue> m_value;
};

/// A creditor country that is, or is not, the chosen one.
class SmartFoldersCountryView final : public SmartFoldersAdditionalView {
    Q_OBJECT

public:
    explicit SmartFoldersCountryView(QWidget *parent = nullptr);

    QComboBox *typePopup() const { return m_typePopup; }
    QComboBox *countryPopup() const { return m_countryPopup; }
    void setValue(std::shared_ptr<SmartFolderCountryValue> value);
    void typeChanged();
    void countryChanged();

private:
    QComboBox *m_typePopup = nullptr;
    QComboBox *m_countryPopup = nullptr;
    std::shared_ptr<SmartFolderCountryValue> m_value;
};

/// An amount equal to, below or above one amount, or between two.
class SmartFoldersAmountView final : public SmartFoldersAdditionalView {
    Q_OBJECT

public:
    explicit SmartFoldersAmountView(QWidget *parent = nullptr);

    QComboBox *popup() const { return m_popup; }
    AmountField *field1() const { return m_field1; }
    QLabel *label() const { return m_label; }
    AmountField *field2() const { return m_field2; }
    void setValue(std::shared_ptr<SmartFolderAmountValue> value);
    void kindChanged();

private:
    void updateVisibility();

    QComboBox *m_popup = nullptr;
    AmountField *m_field1 = nullptr;
    QLabel *m_label = nullptr;
    AmountField *m_field2 = nullptr;
    std::shared_ptr<SmartFolderAmountValue> m_value;
};

/// An execution date in a past, the current or a coming period, on, after or before a date, or
/// between two dates.
class SmartFoldersDatesView final : public SmartFoldersAdditionalView {
    Q_OBJECT

public:
    explicit SmartFoldersDatesView(QWidget *parent = nullptr);

    QComboBox *popup() const { return m_popup; }
    QDateEdit *picker1() const { return m_picker1; }
    QLabel *label() const { return m_label; }
    QDateEdit *picker2() const { return m_picker2; }
    QToolButton *calendarButton1() const { return m_calendarButton1; }
    QToolButton *calendarButton2() const { return m_calendarButton2; }
    QComboBox *dateItemPopup() const { return m_dateItemPopup; }
    void setValue(std::shared_ptr<SmartFolderDateValue> value);
    void kindChanged();
    void dateItemChanged();

private:
    void updateVisibility();

    QComboBox *m_popup = nullptr;
    QDateEdit *m_picker1 = nullptr;
    QLabel *m_label = nullptr;
    QDateEdit *m_picker2 = nullptr;
    QToolButton *m_calendarButton1 = nullptr;
    QToolButton *m_calendarButton2 = nullptr;
    QComboBox *m_dateItemPopup = nullptr;
    std::shared_ptr<SmartFolderDateValue> m_value;
};

} // namespace tarnwick
