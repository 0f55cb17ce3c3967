#pragma once

#include "yorvel_export.h"

#include <QAbstractItemModel>
#include <QVariant>

#include <functional>

namespace yorvel {

// The list windows ask their lists for rows by index. Here a list is any item model (a sorted or
// filtered proxy gives the rows as arranged); the value of a row is its data in column 0.

/// The row's value; the index must be below `getCount`.
YORVEL_EXPORT QVariant objectAt(const QAbstractItemModel &model, int index,
                                int role = Qt::DisplayRole);
/// The number of rows.
YORVEL_EXPORT int getCount(const QAbstractItemModel &model);
/// Feeds the rows in order, each with the value so far, to the function; the initial value when
/// there are no rows.
YORVEL_EXPORT QVariant
reduceArrangedObjects(const QAbstractItemModel &model, const QVariant &initial,
                      const std::function<QVariant(const QVariant &, const QVariant &)> &block,
                      int role = Qt::DisplayRole);

} // namespace yorvel
