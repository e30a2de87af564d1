/*
 * Lays out and paints the preview of a booklet, one sheet per row: spread 2k at the left of row k
 * and spread 2k+1 after it. Every size comes from pictureHeight and the widths of the pictures
 * already made. Each change goes through Relayout, which resets the minimum size and repaints.
 * Clicks are hit-tested against the same sheet rectangles. A non-empty message replaces all the
 * drawing and turns clicks off.
 */
#include "SheetsView.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kMargin = 8;
constexpr int kTextHeight = 20;
// Page names are written smaller than the rest, to fit under a small page.
constexpr int kPageNamePixels = 12;
// A picture not made yet is drawn as wide as a spread of two A-series pages.
constexpr double kAwaitedAspect = 1.414;

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

SheetsView::SheetsView(int shownHeight, QWidget* parent) : QWidget(parent), pictureHeight(shownHeight) {
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

// With keepPictures, each index keeps its old picture and state and only its labels change.
// Entries past the new count are dropped.
void SheetsView::SetSpreads(const std::vector<SpreadLabels>& labels, bool keepPictures) {
    std::vector<PreviewSpread> next(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (keepPictures && i < spreads.size()) {
            next[i] = std::move(spreads[i]);
        }
        next[i].labels = labels[i];
    }
    spreads = std::move(next);
    Relayout();
}

void SheetsView::SetPicture(std::size_t spreadIndex, const QImage& picture, const QString& failure) {
    // A picture for an index the current spreads no longer have is ignored, as happens after
    // SetSpreads shrinks the list.
    if (spreadIndex >= spreads.size()) {
        return;
    }
    PreviewSpread& spread = spreads[spreadIndex];
    spread.picture = picture;
    spread.failure = failure;
    // A made spread with a null picture counts as failed, and PaintSpread shows its failure text.
    spread.made = true;
    Relayout();
}

void SheetsView::SetMessage(const QString& text) {
    message = text;
    Relayout();
}

int SheetsView::PictureWidth(const PreviewSpread& spread) const {
    if (spread.made && !spread.picture.isNull() && spread.picture.height() > 0) {
        // The width is scaled to keep the picture's aspect at pictureHeight: a 400×200 picture at
        // height 100 is 200 wide. Integer division rounds down, and max keeps the result at least
        // 1.
        return std::max(1, spread.picture.width() * pictureHeight / spread.picture.height());
    }
    // A spread not made yet is drawn at pictureHeight 100 as 141 pixels wide.
    return static_cast<int>(pictureHeight * kAwaitedAspect);
}

int SheetsView::SheetWidth(std::size_t sheet) const {
    int width = kMargin;
    // Sheet k holds spreads 2k and 2k+1; the last sheet of an odd count holds one. Pictures 200
    // and 141 wide give 8+208+149 = 365.
    for (std::size_t i = 2 * sheet; i < std::min(spreads.size(), 2 * sheet + 2); ++i) {
        width += PictureWidth(spreads[i]) + kMargin;
    }
    return width;
}

int SheetsView::RowPitch() const {
    // Caption, picture and page names plus a margin above and below: at pictureHeight 100 this is
    // 20+100+20+16 = 156.
    return kTextHeight + pictureHeight + kTextHeight + 2 * kMargin;
}

QRect SheetsView::SheetRect(std::size_t sheet) const {
    // Rows are stacked one pitch apart, so at pitch 156 sheet 2 starts at y 312. Each row spans
    // only that sheet's own width.
    return {0, static_cast<int>(sheet) * RowPitch(), SheetWidth(sheet), RowPitch()};
}

QSize SheetsView::sizeHint() const {
    // A message or an empty view asks for a single row 300 wide.
    if (!message.isEmpty() || spreads.empty()) {
        return {300, RowPitch()};
    }
    int width = 0;
    for (std::size_t sheet = 0; sheet < SheetCount(); ++sheet) {
        width = std::max(width, SheetWidth(sheet));
    }
    return {width, static_cast<int>(SheetCount()) * RowPitch()};
}

void SheetsView::Relayout() {
    // The minimum size keeps the sheets from being squeezed below the width of the widest sheet
    // and the height of all rows.
    setMinimumSize(sizeHint());
    updateGeometry();
    update();
}

void SheetsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!message.isEmpty()) {
        painter.drawText(rect().adjusted(kMargin, kMargin, -kMargin, -kMargin),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, message);
        return;
    }
    for (std::size_t i = 0; i < spreads.size(); ++i) {
        const QRect sheet = SheetRect(i / 2);
        // An odd spread starts after its partner's picture and one more margin. i-1 is valid
        // because an odd i is at least 1.
        const int left = i % 2 == 0 ? kMargin : kMargin + PictureWidth(spreads[i - 1]) + kMargin;
        PaintSpread(painter, spreads[i],
                    QRect(left, sheet.top() + kMargin, PictureWidth(spreads[i]), RowPitch() - 2 * kMargin));
    }
}

void SheetsView::PaintSpread(QPainter& painter, const PreviewSpread& spread, QRect area) const {
    const QFontMetrics metrics(font());
    const QRect caption(area.left(), area.top(), area.width(), kTextHeight);
    // Each band starts at bottom()+1 because a QRect's bottom is top+height-1.
    const QRect picture(area.left(), caption.bottom() + 1, area.width(), pictureHeight);
    const QRect pages(area.left(), picture.bottom() + 1, area.width(), kTextHeight);
    const QString title = spread.labels.name + QLatin1Char(' ') + spread.labels.sheetSide;
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(title, Qt::ElideRight, caption.width()));

    if (spread.made && !spread.picture.isNull()) {
        painter.drawImage(picture, spread.picture);
    } else {
        painter.fillRect(picture, palette().window());
        // A made spread without a picture shows why it failed; otherwise the spread is still being
        // made.
        const QString state = spread.made ? Text("作成できません: ") + spread.failure : Text("作成中…");
        painter.drawText(picture.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, state);
    }
    // The frame is shrunk by one pixel so its right and bottom edges fall inside the picture area.
    painter.drawRect(picture.adjusted(0, 0, -1, -1));

    // With an odd width, the right half gets the extra pixel.
    const int half = pages.width() / 2;
    const QRect leftHalf(pages.left(), pages.top(), half, pages.height());
    const QRect rightHalf(pages.left() + half, pages.top(), pages.width() - half, pages.height());
    painter.drawText(leftHalf, Qt::AlignCenter,
                     metrics.elidedText(spread.labels.leftPage, Qt::ElideMiddle, half));
    painter.drawText(rightHalf, Qt::AlignCenter,
                     metrics.elidedText(spread.labels.rightPage, Qt::ElideMiddle, rightHalf.width()));
}

void SheetsView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !message.isEmpty()) {
        return;
    }
    for (std::size_t sheet = 0; sheet < SheetCount(); ++sheet) {
        // The whole sheet rectangle counts, margins included. A click to the right of a sheet's
        // width, or below the last row, hits nothing.
        if (SheetRect(sheet).contains(event->position().toPoint())) {
            emit SheetClicked(sheet);
            return;
        }
    }
}
