#pragma once

#include "SheetLabels.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <vector>

// One spread of the preview: its labels and, once made, its picture or why
// there is none.
struct PreviewSpread {
    SpreadLabels labels;
    QImage picture;
    QString failure;
    bool made = false;
};

// The sheets of a booklet drawn small, one sheet a row: its front (a) at the
// left, its back (b) beside it, each with its name, sheet and side above and
// the file names of its two pages below. A click on a sheet asks for it large.
class SheetsView final : public QWidget {
    Q_OBJECT
public:
    // Pictures are drawn pictureHeight pixels high.
    SheetsView(int pictureHeight, QWidget* parent = nullptr);

    // New spreads to show; with keepPictures, pictures already made stay
    // until new ones replace them.
    void SetSpreads(const std::vector<SpreadLabels>& labels, bool keepPictures);
    void SetPicture(std::size_t spreadIndex, const QImage& picture, const QString& failure);
    // A text in place of the sheets, when there is nothing to show; empty for none.
    void SetMessage(const QString& text);

    const std::vector<PreviewSpread>& Spreads() const { return spreads; }
    const QString& Message() const { return message; }
    std::size_t SheetCount() const { return (spreads.size() + 1) / 2; }
    // Where sheet k is drawn.
    QRect SheetRect(std::size_t sheet) const;

    QSize sizeHint() const override;

signals:
    void SheetClicked(std::size_t sheet);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int PictureWidth(const PreviewSpread& spread) const;
    int SheetWidth(std::size_t sheet) const;
    void PaintSpread(class QPainter& painter, const PreviewSpread& spread, QRect area) const;
    void Relayout();

    int RowPitch() const;

    int pictureHeight;
    std::vector<PreviewSpread> spreads;
    QString message;
};
