/*
 * Registers anchored children once, with their laid-out rectangles and parent sizes, and on each
 * Apply places them again by how much the parent has grown since then. Register must run after the
 * layout is in place and before any Apply, since every later placement is measured from those
 * recorded values.
 */
#include "Anchoring.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {

// A missing or empty property means left and top; any other text keeps only the edges whose
// letters it holds, so text with none of them leaves the control fixed in place.
Qt::Edges AnchorsOf(const QWidget* control) {
    const QString letters = control->property("anchors").toString();
    Qt::Edges anchors = Qt::LeftEdge | Qt::TopEdge;
    if (letters.isEmpty()) {
        return anchors;
    }
    anchors = {};
    anchors.setFlag(Qt::LeftEdge, letters.contains(QLatin1Char('L')));
    anchors.setFlag(Qt::TopEdge, letters.contains(QLatin1Char('T')));
    anchors.setFlag(Qt::RightEdge, letters.contains(QLatin1Char('R')));
    anchors.setFlag(Qt::BottomEdge, letters.contains(QLatin1Char('B')));
    return anchors;
}

// Keeps each anchored distance of the layout for the parent's present size. A
// stretched side can fall to nothing; it comes back as the parent grows.
QRect AnchoredGeometry(const QRect& laidOut, Qt::Edges anchors, QSize parentLaidOut, QSize parentNow) {
    // Example: a control at x 10, width 100, in a parent laid out 300 wide and now 250 gives a
    // grownWidth of -50; with L and R its width becomes 50, and with R alone its left moves to
    // -40.
    const int grownWidth = parentNow.width() - parentLaidOut.width();
    const int grownHeight = parentNow.height() - parentLaidOut.height();
    QRect geometry = laidOut;
    if (anchors.testFlag(Qt::RightEdge)) {
        if (anchors.testFlag(Qt::LeftEdge)) {
            geometry.setWidth(std::max(0, laidOut.width() + grownWidth));
        } else {
            geometry.moveLeft(laidOut.left() + grownWidth);
        }
    }
    if (anchors.testFlag(Qt::BottomEdge)) {
        if (anchors.testFlag(Qt::TopEdge)) {
            geometry.setHeight(std::max(0, laidOut.height() + grownHeight));
        } else {
            geometry.moveTop(laidOut.top() + grownHeight);
        }
    }
    return geometry;
}

} // namespace

void AnchoredControls::Register(const QWidget* form) {
    // findChildren searches all descendants, not only direct children, and each call appends, so a
    // second call records every control again.
    for (QWidget* control : form->findChildren<QWidget*>()) {
        if (control->property("anchors").isValid()) {
            controls.push_back(
                {control, AnchorsOf(control), control->geometry(), control->parentWidget()->size()});
        }
    }
}

void AnchoredControls::Apply(const QWidget* parent) const {
    for (const AnchoredControl& anchored : controls) {
        if (anchored.control->parentWidget() == parent) {
            anchored.control->setGeometry(
                AnchoredGeometry(anchored.laidOut, anchored.anchors, anchored.parentLaidOut, parent->size()));
        }
    }
}
