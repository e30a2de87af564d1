#pragma once

#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

// Controls that keep their distances to the edges of their parent named by their
// "anchors" property ("L", "T", "R", "B" in any mix; left and top when empty).
class AnchoredControls {
public:
    // Records every child of the form that has the property, with its laid-out
    // geometry and its parent's laid-out size.
    void Register(const QWidget* form);
    // Places the recorded children of the parent for its present size.
    void Apply(const QWidget* parent) const;

private:
    struct AnchoredControl {
        QWidget* control;
        Qt::Edges anchors;
        QRect laidOut;
        QSize parentLaidOut;
    };

    std::vector<AnchoredControl> controls;
};
