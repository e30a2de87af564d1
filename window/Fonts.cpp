#include "Fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QStringList>

namespace {

constexpr int kFormFontPixels = 16;
constexpr int kJoinButtonFontPixels = 27;

// A family that shows Japanese. The proportional gothic faces come first: their
// kana are about as narrow as those the layout was measured with.
QString JapaneseFamily() {
    const QStringList installed = QFontDatabase::families();
    for (const char* preferred : {"IPAPGothic", "VL PGothic", "Noto Sans CJK JP", "IPAGothic"}) {
        if (installed.contains(QLatin1String(preferred), Qt::CaseInsensitive)) {
            return QLatin1String(preferred);
        }
    }
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    return japanese.isEmpty() ? QApplication::font().family() : japanese.front();
}

} // namespace

QFont FormFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), JapaneseFamily()});
    font.setPixelSize(kFormFontPixels);
    return font;
}

QFont JoinButtonFont() {
    QFont font(QApplication::font().family());
    font.setPixelSize(kJoinButtonFontPixels);
    return font;
}

void FitLabelWidth(QLabel* label) {
    const int needed = label->sizeHint().width();
    if (needed > label->width()) {
        label->resize(needed, label->height());
    }
}
