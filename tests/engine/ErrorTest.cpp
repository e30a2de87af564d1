/*
 * Checks how EngineError words its message from an optional subject and a reason. It also checks
 * how AboutSubject gives a subject to errors raised inside a call that lack one.
 */
#include "Error.h"

#include <gtest/gtest.h>

#include <string>

namespace vornalis {
namespace {

TEST(EngineError, PlainFormNamesTheSubjectBeforeTheReason) {
    const EngineError folder({ErrorSubject::Kind::folder, "/scans"}, "指定されたパスが見つかりません");
    // A named subject comes first, joined to the reason by a colon and a blank, while Reason()
    // still gives the reason alone.
    EXPECT_STREQ(folder.what(), "/scans: 指定されたパスが見つかりません");
    EXPECT_EQ(folder.Reason(), "指定されたパスが見つかりません");
    const EngineError typed({ErrorSubject::Kind::gutterText}, "'x' は整数ではありません");
    // A subject with a kind but no name adds nothing to what().
    EXPECT_STREQ(typed.what(), "'x' は整数ではありません");
    const EngineError bare("it is not a regular file");
    EXPECT_EQ(bare.Subject().kind, ErrorSubject::Kind::none);
    EXPECT_STREQ(bare.what(), "it is not a regular file");
}

// A step's error about nothing becomes the caller's; one that already names
// its subject keeps it, so the innermost name the user gave wins.
TEST(EngineError, AboutSubjectFillsOnlyAMissingSubject) {
    const ErrorSubject folder(ErrorSubject::Kind::folder, "/scans");
    try {
        AboutSubject(folder, [] { throw EngineError("why"); });
        // Reached only if the call returned without throwing.
        ADD_FAILURE() << "nothing raised";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.Subject().kind, ErrorSubject::Kind::folder);
        EXPECT_EQ(error.Subject().name, "/scans");
        EXPECT_EQ(error.Reason(), "why");
    }
    try {
        AboutSubject(folder, [] { throw EngineError({ErrorSubject::Kind::page, "p01.png"}, "why"); });
        ADD_FAILURE() << "nothing raised";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.Subject().kind, ErrorSubject::Kind::page);
        EXPECT_EQ(error.Subject().name, "p01.png");
    }
    // When the call returns instead of throwing, its value passes through unchanged.
    EXPECT_EQ(AboutSubject(folder, [] { return 7; }), 7);
}

} // namespace
} // namespace vornalis
