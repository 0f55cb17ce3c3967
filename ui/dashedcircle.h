#pragma once

#include "dashedshape.h"

namespace tarnwick {

/// A dashed circle (an ellipse in a view that is not square) inside the view, kept its line
/// width away from every edge, with five points drawn and ten left out.
class DashedCircle : public DashedShape {
    Q_OBJECT

public:
    explicit DashedCircle(QWidget *parent = nullptr);

    /// The rectangle the circle is drawn in.
    QRectF circleRect() const;

protected:
    QPainterPath shapePath() const override;
};

} // namespace tarnwick
