#pragma once

#include "dashedshape.h"

namespace tarnwick {

/// A horizontal dashed line across the view, resting on its bottom edge, with dashes of two
/// points two points apart.
class DashedLine : public DashedShape {
    Q_OBJECT

public:
    explicit DashedLine(QWidget *parent = nullptr);

    /// Where the line's middle runs, from the top of the view.
    qreal lineY() const { return height() - lineWidth() / 2; }

protected:
    QPainterPath shapePath() const override;
};

} // namespace tarnwick
