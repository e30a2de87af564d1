#pragma once

#include "lists/Binding.h"
#include "run/JoinRun.h"
#include "run/PrintOptions.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vornalis {

// What the steps of printing and folding a booklet are worked out from.
struct PrintRun {
    std::size_t pageCount = 0; // of the padded booklet, a multiple of 4
    Binding binding = Binding::right;
    std::vector<std::string> spreadNames; // one per spread, in spread order
    std::string spreadExtension;          // of the spread files: ".png", ".jpg" or ".bmp"
    bool rotateBacks = false;
    std::optional<ManualDuplex> manualDuplex;
    std::string pdfFile;             // empty when the spread files are printed
    std::size_t signatureSheets = 0; // sheets per signature; 0 for one nested booklet
};

// The run's settings as a print run: their padded page count, binding, names,
// format and print options.
PrintRun PrintRunOf(const JoinSettings& settings);

// One thing to do at the printer or the table.
struct PrintStep {
    enum class Kind {
        printBothSides, // files on both sides of the paper, flipped on the long or the short edge
        printFronts,    // files on one side, the fronts of the sheets
        takeStack,      // the printed stack out of the output tray, its order kept
        turnStack,      // the stack turned over along the short edge
        putStackBack,   // the stack into the paper tray
        printBacks,     // files on the blank sides
        nestSheets,     // the sheets in the order printed, each inside the one before it
        foldAndStaple,  // folded in the middle, stapled along the fold
        nestSignatures, // the sheets in the order printed, parted into signatures, each nested
        foldSignatures, // each signature folded, the signatures stacked in order and bound along the folds
    };
    Kind kind = Kind::printBothSides;
    std::vector<std::string> files; // what is printed, in order
    std::vector<std::string> sides; // the spreads those files hold, in the order they print
    bool longEdge = false;          // printBothSides: flipped on the long edge
    bool turnEachPage = false;      // printBacks: each page turned by 180 degrees in the print dialogue
};

// The sheets folded together into one signature, counted from 0.
struct SignatureSheets {
    std::size_t firstSheet = 0;
    std::size_t sheetCount = 0;
};

// Printing and folding a booklet, step by step.
struct PrintSteps {
    std::size_t pageCount = 0;
    std::size_t sheetCount = 0;
    Binding binding = Binding::right;
    bool manual = false;                  // each side printed apart
    std::vector<std::string> spreadNames; // sheet k holds spreads 2k and 2k + 1
    // In sheet order, when the booklet is more than one signature; empty when
    // it is one saddle-stitched booklet.
    std::vector<SignatureSheets> signatures;
    std::vector<PrintStep> steps;
};

// Raises EngineError unless the page count is a positive multiple of 4 with
// one name for each of its spreads.
PrintSteps PlanPrintSteps(const PrintRun& run);

// The steps as numbered lines, each ended by a line feed: in English for the
// command line, in Japanese for the window.
std::string PrintStepsText(const PrintSteps& steps);
std::string PrintStepsJapaneseText(const PrintSteps& steps);

} // namespace vornalis
