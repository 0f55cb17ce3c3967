#pragma once

#include <model/observable/eventreference.h>
#include <model/observable/valuechange.h>

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;

namespace tarnwick {

/// Keeps a text field and one value of a view model in step: the field shows the value through
/// the formatter of its validator (when it has one) whenever the value is assigned, and writes
/// its value back when its editing ends, also when it ends with a text the formatter does not
/// take yet. A text the formatter can say is no value (an amount that reads two ways) stays in
/// the field with the reason as its error hint, and the model keeps its value. Serves both kinds
/// of view model: those that announce a value through an observable event, and QObjects that
/// announce it by a signal. Lives as a child of the field.
class FieldBinding final : public QObject {
    Q_OBJECT
public:
    using Read = std::function<QVariant()>;
    using Write = std::function<void(const QVariant &)>;

    FieldBinding(QLineEdit *field, Read read, Write write);

    /// Binds \a field to the value that \a changes announces.
    template<class T>
    static FieldBinding *bind(QLineEdit *field,
                              const std::shared_ptr<EventReference<ValueChange<T>>> &changes,
                              Read read, Write write)
    {
        auto *binding = new FieldBinding(field, std::move(read), std::move(write));
        changes->add(binding, [binding](const ValueChange<T> &) { binding->refresh(); });
        binding->refresh();
        return binding;
    }

    /// Binds \a field to a text of a QObject view model: \a get reads it, \a changed announces
    /// it, and \a set writes it only when it differs, so that a field left as it was records no
    /// step to undo.
    template<class Model>
    static FieldBinding *bindText(QLineEdit *field, Model *model, QString (Model::*get)() const,
                                  void (Model::*set)(const QString &), void (Model::*changed)())
    {
        const QPointer<Model> held(model);
        auto *binding = new FieldBinding(
            field, [held, get] { return held ? QVariant((held.data()->*get)()) : QVariant(); },
            [held, get, set](const QVariant &value) {
                const QString text = value.isValid() ? value.toString() : QString();
                if (held && text != (held.data()->*get)())
                    (held.data()->*set)(text);
            });
        connect(model, changed, binding, &FieldBinding::refresh);
        binding->refresh();
        return binding;
    }

    /// Shows the model's value in the field.
    void refresh();
    /// Writes the field's value into the model; an empty text writes the empty value.
    void commit();

    /// Commits every bound field under \a root that has been edited since it was last written:
    /// what ending the editing of the current field does.
    static void commitEditing(QObject *root);
    /// The first bound field under \a root whose text its formatter refused with a reason;
    /// none when every bound field holds a value.
    static QLineEdit *refusedField(QObject *root);
    /// Marks every bound field under \a root whose text was refused with its reason again, after
    /// a check of the whole form took the marks away.
    static void markRefusals(QObject *root);

Q_SIGNALS:
    /// The field's editing ended and its value was written.
    void committed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// Takes back the hint of an earlier refusal, unless another hint replaced it.
    void clearRefusal();

    QPointer<QLineEdit> m_field;
    Read m_read;
    Write m_write;
    bool m_refreshing = false;
    bool m_edited = false;
    std::optional<QString> m_refusal;
};

} // namespace tarnwick
