#include "SheetLabels.h"

#include "lists/BookletPages.h"
#include "lists/Signatures.h"
#include "run/BookletArrange.h"

#include <utility>
#include <vector>

namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QString PageText(const vornalis::JoinSettings& settings, const vornalis::BookletPage& page) {
    if (page.IsBlank()) {
        return Text("白紙");
    }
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

SpreadLabels LabelsOfSpread(const vornalis::JoinSettings& settings, std::size_t spreadIndex) {
    const std::vector<vornalis::BookletPage> booklet = vornalis::ArrangeBooklet(
        settings.pageList, settings.sourceFolderText, settings.binding, settings.print);
    SpreadLabels labels;
    if (spreadIndex < settings.nameList.size()) {
        labels.name = QString::fromStdString(settings.nameList[spreadIndex]);
    }
    const bool back = vornalis::IsBackOfSheet(spreadIndex);
    labels.sheetSide = Text(back ? "%1枚目・裏" : "%1枚目・表").arg(vornalis::SheetOfSpread(spreadIndex) + 1);
    if (spreadIndex < booklet.size() / 2) {
        const vornalis::PagePair pair = vornalis::PlaceSpread(booklet.size(), settings.print.signatureSheets,
                                                              spreadIndex, settings.binding)
                                            .pages;
        labels.leftPage = PageText(settings, booklet[pair.left]);
        labels.rightPage = PageText(settings, booklet[pair.right]);
        // A back turned half way shows its right page at the left.
        if (back && settings.print.rotateBacks) {
            std::swap(labels.leftPage, labels.rightPage);
        }
    }
    return labels;
}

QString FailureCauseText(const vornalis::JoinSettings& settings, const vornalis::JoinOutcome& outcome) {
    if (const auto& failure = outcome.failure) {
        const SpreadLabels labels = LabelsOfSpread(settings, failure->spreadIndex);
        const QString name = labels.name.isEmpty() ? QString::number(failure->spreadIndex + 1) : labels.name;
        return Text("見開き %1（%2、%3 と %4）を書き出せませんでした: %5")
            .arg(name, labels.sheetSide, labels.leftPage, labels.rightPage,
                 QString::fromStdString(failure->cause));
    }
    if (outcome.pdfFailure) {
        return Text("冊子のPDFを書き出せませんでした: %1").arg(QString::fromStdString(*outcome.pdfFailure));
    }
    return QString();
}
