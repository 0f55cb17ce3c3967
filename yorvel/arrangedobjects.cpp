/*
 * Reads column 0 of an item model by row index and folds its rows, in model order, into one value.
 */
#include "arrangedobjects.h"

namespace yorvel {

QVariant objectAt(const QAbstractItemModel &model, int index, int role)
{
    // The check is gone in release builds, so callers must keep the index in range.
    Q_ASSERT(index >= 0 && index < getCount(model));
    return model.data(model.index(index, 0), role);
}

int getCount(const QAbstractItemModel &model)
{
    return model.rowCount();
}

QVariant
reduceArrangedObjects(const QAbstractItemModel &model, const QVariant &initial,
                      const std::function<QVariant(const QVariant &, const QVariant &)> &block,
                      int role)
{
    QVariant value = initial;
    for (int row = 0; row < model.rowCount(); ++row)
        value = block(value, objectAt(model, row, role));
    return value;
}

} // namespace yorvel
