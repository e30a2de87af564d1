#pragma once

#include "run/JoinRun.h"

#include <QString>

#include <cstddef>
#include <vector>

// What the preview writes beside the picture of a spread.
struct SpreadLabels {
    QString name;      // its name in the name list
    QString sheetSide; // its sheet and side, "1枚目・表", after its signature's number ("第2折・") when it
                       // has one
    QString leftPage; // the file name of the page that shows at the left, or "白紙"
    QString rightPage;
};

// The labels of every spread of the run those settings make.
std::vector<SpreadLabels> LabelsOfSpreads(const vornalis::JoinSettings& settings);

// Why the halves of a double-page image split for the run would not face
// each other in the open booklet, a line for each such page; empty when they all do.
QString UnfacedHalvesText(const vornalis::JoinSettings& settings);

// What went wrong in a run, for the print settings window: the spread, its
// pages and the reason, or the booklet PDF and the reason; empty when nothing did.
QString FailureCauseText(const vornalis::JoinSettings& settings, const vornalis::JoinOutcome& outcome);
