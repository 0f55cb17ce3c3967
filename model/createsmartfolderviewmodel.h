#pragma once

#include "observable/eventreference.h"
#include "observable/observable.h"
#include "smartfoldercondition.h"

#include <platform/store/predicate.h>

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tarnwick {

namespace platform {
class ObjectContext;
}
class SmartFolder;

/// The smart folder being created or edited: its name, whether any or all of its conditions
/// must hold, and the conditions the sheet's rows edit in place. It reads a stored folder,
/// turns it into the predicate of the payments list, and writes it back as a new folder.
class CreateSmartFolderViewModel final : public QObject {
    Q_OBJECT

public:
    enum class Kind : qint32 { any = 0, all = 1 };
    using Conditions = QList<std::shared_ptr<SmartFolderCondition>>;

    /// `any`, then `all`.
    static const QList<Kind> &allKinds();
    static std::optional<Kind> kindFromRaw(qint64 raw);

    /// `all`, an empty name, one debit-account condition without a value, no folder.
    explicit CreateSmartFolderViewModel(QObject *parent = nullptr);

    Kind type() const { return m_type; }
    void setType(Kind type) { m_type = type; }
    QString name() const { return m_name.value(); }
    /// Announces every assignment through `nameChanged()`.
    void setName(const QString &name) { m_name.setValue(name); }
    std::shared_ptr<EventReference<ValueChange<QString>>> nameChanged() const
    {
        return m_name.afterChange();
    }
    /// Shared with the rows of the sheet, which edit them in place.
    Conditions &conditions() { return m_conditions; }
    const Conditions &conditions() const { return m_conditions; }
    void setConditions(Conditions conditions) { m_conditions = std::move(conditions); }
    /// The sheet's two check boxes, kept with the folder: search the trash, search the sent
    /// payments too.
    bool fromTrash() const { return m_fromTrash; }
    void setFromTrash(bool on) { m_fromTrash = on; }
    bool fromArchive() const { return m_fromArchive; }
    void setFromArchive(bool on) { m_fromArchive = on; }
    SmartFolder *model() const { return m_model; }
    void setModel(SmartFolder *model) { m_model = model; }

    /// Fills the name, the kind and the conditions from `model`; nothing without one.
    void load();
    /// The payments the folder shows, worked out now: the conditions joined by AND (all) or
    /// OR (any), kept out of the trash unless a condition asks for a status.
    platform::Predicate predicate() const;
    /// Writes the folder into \a context as a new object, deleting `model` and its conditions
    /// first when there is one; returns the new folder.
    SmartFolder *save(platform::ObjectContext &context);

private:
    Kind m_type = Kind::all;
    Observable<QString> m_name;
    Conditions m_conditions;
    bool m_fromTrash = false;
    bool m_fromArchive = false;
    SmartFolder *m_model = nullptr;
};

} // namespace tarnwick
