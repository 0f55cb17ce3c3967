/*
 * Maps a variant to a mark or a colour; both transformers ask the same helper, so they agree on
 * which values count as true.
 */
#include "sepatransformers.h"

namespace yorvel {

namespace {

bool holds(const QVariant &value)
{
    return value.isValid() && !value.isNull() && value.toBool();
}

} // namespace

QString SepaStringTransformer::transformedValue(const QVariant &value)
{
    return holds(value) ? QString(QChar(0x2713)) : QString(QChar(0x2716));
}

SepaColor SepaColorTransformer::transformedValue(const QVariant &value)
{
    if (holds(value))
        return {0.0, 0.5, 0.25, 1.0};
    return {1.0, 0.0, 0.0, 1.0};
}

} // namespace yorvel
