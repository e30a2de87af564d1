/*
 * Builds the texts the print settings window shows for a run: the labels of each spread, warnings
 * about split halves that would not face each other, and the cause of a failed run.
 * LabelsOfSpreads rebuilds the engine's recipe for the run and places each spread on its sheet,
 * side and signature. FailureCauseText reuses those labels to name the spread that failed.
 */
#include "SheetLabels.h"

#include "lists/BookletPages.h"
#include "lists/Signatures.h"
#include "lists/WidePages.h"

#include "run/SpreadMake.h"
#include <QStringList>

#include <utility>

namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QString PageText(const vornalis::JoinSettings& settings, const vornalis::BookletPage& page) {
    if (page.IsBlank()) {
        return Text("白紙");
    }
    // at() throws std::out_of_range when the page's file index lies outside pageList.
    const QString name = QString::fromStdString(settings.pageList.at(*page.file));
    switch (page.part) {
    case vornalis::PagePart::rightHalf:
        return name + Text("（右半分）");
    case vornalis::PagePart::leftHalf:
        return name + Text("（左半分）");
    case vornalis::PagePart::whole:
        break;
    }
    return name;
}

} // namespace

std::vector<SpreadLabels> LabelsOfSpreads(const vornalis::JoinSettings& settings) {
    const vornalis::SpreadRecipe recipe = vornalis::RecipeOfRun(settings, 0);
    const std::size_t pageCount = recipe.booklet.size();
    // Two booklet pages make one spread. Integer division drops an odd last page, so 9 pages give
    // 4 spreads.
    std::vector<SpreadLabels> labels(pageCount / 2);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // Spreads past the end of the name list keep an empty name; FailureCauseText shows the
        // spread's number in its place.
        if (i < settings.nameList.size()) {
            labels[i].name = QString::fromStdString(settings.nameList[i]);
        }
        const bool back = vornalis::IsBackOfSheet(i);
        const vornalis::SpreadPlace place =
            vornalis::PlaceSpread(pageCount, recipe.signatureSheets, i, recipe.binding);
        labels[i].sheetSide = Text(back ? "%1枚目・裏" : "%1枚目・表").arg(vornalis::SheetOfSpread(i) + 1);
        // In a book of signatures, which one the sheet is folded into.
        if (recipe.signatureSheets != 0) {
            // The signature number is one-based and goes in front of the sheet text, so group 1
            // gives "第2折・" followed by the sheet and side.
            labels[i].sheetSide = Text("第%1折・").arg(place.group + 1) + labels[i].sheetSide;
        }
        const vornalis::PagePair pair = place.pages;
        labels[i].leftPage = PageText(settings, recipe.booklet[pair.left]);
        labels[i].rightPage = PageText(settings, recipe.booklet[pair.right]);
        // A back turned half way shows its right page at the left.
        if (back && recipe.rotateBacks) {
            std::swap(labels[i].leftPage, labels[i].rightPage);
        }
    }
    return labels;
}

QString UnfacedHalvesText(const vornalis::JoinSettings& settings) {
    // Without splitting, no page is halved, so there is nothing to warn about.
    if (!settings.print.splitWide) {
        return QString();
    }
    QStringList lines;
    for (const vornalis::UnfacedSpread& spread :
         vornalis::FindUnfacedSpreads(vornalis::BookletOfRun(settings))) {
        // The halves fall on pages n and n+1; one blank page before them moves them to n+1 and
        // n+2. With firstReadingPage 3, the text reads "3・4" and then "4・5".
        lines << Text("%1 の左右の半分は %2・%3 ページ目になり、開いたときに向かい合いません。"
                      "その前に白紙のページを1枚足すと %4・%5 ページ目になり、向かい合います。")
                     .arg(QString::fromStdString(settings.pageList.at(spread.file)))
                     .arg(spread.firstReadingPage)
                     .arg(spread.firstReadingPage + 1)
                     .arg(spread.firstReadingPage + 1)
                     .arg(spread.firstReadingPage + 2);
    }
    return lines.join(QLatin1Char('\n'));
}

QString FailureCauseText(const vornalis::JoinSettings& settings, const vornalis::JoinOutcome& outcome) {
    if (const auto& failure = outcome.failure) {
        const std::vector<SpreadLabels> labels = LabelsOfSpreads(settings);
        const std::size_t i = failure->spreadIndex;
        const QString cause = QString::fromStdString(failure->cause);
        // A failed index beyond the labels gets only its one-based number and the cause.
        if (i >= labels.size()) {
            return Text("見開き %1 を書き出せませんでした: %2").arg(i + 1).arg(cause);
        }
        const QString name = labels[i].name.isEmpty() ? QString::number(i + 1) : labels[i].name;
        return Text("見開き %1（%2、%3 と %4）を書き出せませんでした: %5")
            .arg(name, labels[i].sheetSide, labels[i].leftPage, labels[i].rightPage, cause);
    }
    // A spread failure is reported first; the PDF failure appears only when no spread failed.
    if (outcome.pdfFailure) {
        return Text("冊子のPDFを書き出せませんでした: %1").arg(QString::fromStdString(*outcome.pdfFailure));
    }
    return QString();
}
