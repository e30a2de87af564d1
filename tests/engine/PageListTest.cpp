/*
 * Checks the page list. SearchFile appends the names of page files in one folder, SortPageNames
 * orders names by the collation of the locale the environment chooses, and BuildPageList does
 * both. Failures about the folder text raise EngineError with one of three fixed reasons, tried
 * here from blank and control-character text through length to existence. Helpers add files to
 * scratch folders, run code from another current directory, and save and restore the locale
 * variables around each sorting test.
 */
#include "lists/PageList.h"
#include "Error.h"
#include "fixtures/BookletFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace vornalis {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// These reasons are compared byte for byte with EngineError::Reason(), so the texts SearchFile
// raises must match them exactly.
const std::string kTooLong = "指定されたパスが長すぎます";
const std::string kInvalidCharacters = "パスに無効な文字が含まれています";
const std::string kNotFound = "指定されたパスが見つかりません";

// A scratch folder that files and folders are added to by name.
class TemporaryFolder : public fixtures::ScratchFolder {
public:
    // Each file gets one byte and is closed when the temporary stream ends with the statement.
    void AddFile(const std::string& name) const { std::ofstream(path() / name) << "x"; }
    // create_directories also makes missing parents, so nested names such as the deep path below
    // work in one call.
    void AddFolder(const std::string& name) const { fs::create_directories(path() / name); }
};

Names Sorted(Names names) {
    std::sort(names.begin(), names.end());
    return names;
}

Names SearchedNames(const std::string& folderText) {
    Names names;
    SearchFile(folderText, names);
    return names;
}

// The reason SearchFile raises for folderText, or none when it lists. Every
// failure is about the folder, by the text given.
std::optional<std::string> FolderTextError(const std::string& folderText) {
    try {
        SearchedNames(folderText);
        return std::nullopt;
    } catch (const EngineError& error) {
        // Every failure must name the folder with its text unchanged, relative or blank text
        // included.
        EXPECT_EQ(error.Subject().kind, ErrorSubject::Kind::folder);
        EXPECT_EQ(error.Subject().name, folderText);
        return error.Reason();
    }
}

TEST(SearchFile, TakesFilesWithExactLowerCaseExtensionsOnly) {
    TemporaryFolder folder;
    for (const char* name :
         {"a.PNG", "b.jpeg", "c.txt", "d.png", "e.jpg", "f.bmp", "G.Jpg", "h.BMP", "x.tar.png", "noextension",
          "png", ".png", ".x.png", "trailingdot.", "i.png.txt"}) {
        folder.AddFile(name);
    }
    // A name counts only when it ends in exactly .png, .jpg or .bmp: ".png" itself and "x.tar.png"
    // are kept, while "a.PNG", "b.jpeg" and "i.png.txt" are not. Sorting makes the check
    // independent of the order in which the folder was read.
    EXPECT_EQ(Sorted(SearchedNames(folder.text())),
              (Names{".png", ".x.png", "d.png", "e.jpg", "f.bmp", "x.tar.png"}));
}

TEST(SearchFile, LeavesOutSubfoldersAndWhatTheyHold) {
    TemporaryFolder folder;
    folder.AddFolder("dir.png");
    folder.AddFolder("sub");
    folder.AddFile("sub/inner.png");
    folder.AddFile("top.png");
    // A folder named like a page is left out, and sub is not searched.
    EXPECT_EQ(SearchedNames(folder.text()), (Names{"top.png"}));
}

TEST(SearchFile, FollowsLinksToFilesButTakesNoSpecialFiles) {
    TemporaryFolder folder;
    folder.AddFile("real.png");
    folder.AddFolder("realdir");
    fs::create_symlink(folder.path() / "real.png", folder.path() / "linked.png");
    fs::create_directory_symlink(folder.path() / "realdir", folder.path() / "linkeddir.png");
    fs::create_symlink(folder.path() / "missing.png", folder.path() / "dangling.png");
    ASSERT_EQ(mkfifo((folder.path() / "pipe.png").c_str(), 0600), 0);
    // Only links that end at regular files are kept. The link to a folder, the dangling link and
    // the pipe are all left out.
    EXPECT_EQ(Sorted(SearchedNames(folder.text())), (Names{"linked.png", "real.png"}));
}

TEST(SearchFile, AppendsToTheGivenListAndKeepsTheFolderTextAsTyped) {
    TemporaryFolder folder;
    folder.AddFile("p.png");
    Names names{"kept"};
    SearchFile(folder.text() + "/", names);
    SearchFile(folder.text() + "//./", names);
    // The list is extended, not cleared, and the names are bare file names. The trailing "/" and
    // "//./" reach the same folder.
    EXPECT_EQ(names, (Names{"kept", "p.png", "p.png"}));
}

TEST(SearchFile, EmptyFolderYieldsNothingWithoutError) {
    TemporaryFolder folder;
    EXPECT_EQ(FolderTextError(folder.text()), std::nullopt);
    EXPECT_TRUE(SearchedNames(folder.text()).empty());
}

TEST(SearchFile, FolderThatCannotBeListedYieldsNothing) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "access rights do not bind the superuser";
    }
    TemporaryFolder folder;
    folder.AddFile("p.png");
    // With no rights, listing fails. SearchFile then returns no names and raises nothing, unlike a
    // missing folder, which raises the not-found reason.
    fs::permissions(folder.path(), fs::perms::none);
    EXPECT_TRUE(SearchedNames(folder.text()).empty());
}

struct FolderCheckCase {
    const char* name;
    std::string text;
    std::string message;
};

class FolderCheck : public testing::TestWithParam<FolderCheckCase> {};

TEST_P(FolderCheck, RaisesTheFirstFailingCheck) {
    EXPECT_EQ(FolderTextError(GetParam().text), GetParam().message);
}

// Concatenates count copies. "あ" is three bytes in UTF-8, so "/" plus 1365 copies is 4096 bytes:
// the limit counts bytes, not characters.
std::string Repeated(const std::string& piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// Absolute folder texts that do not exist; the length check comes before the
// existence check, so 4095 bytes reach "not found" and 4096 do not. Linux
// folder names may hold ":" and the characters "<>| as any other.
const FolderCheckCase kFolderCheckCases[] = {
    {"Empty", "", kInvalidCharacters},
    {"Blank", "   ", kInvalidCharacters},
    {"TabsAndNewline", "\t\n", kInvalidCharacters},
    {"BlankLongerThanAnyPath", std::string(5000, ' '), kInvalidCharacters},
    {"Absolute260Bytes", "/" + std::string(259, 'a'), kNotFound},
    {"Absolute4095Bytes", "/" + std::string(4094, 'a'), kNotFound},
    {"Absolute4096Bytes", "/" + std::string(4095, 'a'), kTooLong},
    {"Multibyte4093Bytes", "/" + Repeated("あ", 1364), kNotFound},
    {"Multibyte4096Bytes", "/" + Repeated("あ", 1365), kTooLong},
    {"InvalidBytes4096", "/" + std::string(4095, '\xFF'), kTooLong},
    {"ColonInside", "/tmp/a:b", kNotFound},
    {"DriveLetter", "C:/x", kNotFound},
    {"LongBeforeColon", "/" + std::string(4100, 'a') + ":", kTooLong},
    {"ControlCharacter",
     "/tmp/a\x01"
     "b",
     kInvalidCharacters},
    {"UnitSeparator", "/tmp/a\x1F", kInvalidCharacters},
    {"ColonBeforeControlCharacter", "/tmp/a:b\x1F", kInvalidCharacters},
    {"QuotationMark", "/tmp/a\"b", kNotFound},
    {"LessThan", "/tmp/a<b", kNotFound},
    {"GreaterThan", "/tmp/a>b", kNotFound},
    {"VerticalBar", "/tmp/a|b", kNotFound},
    {"Missing", "/nonexistent-vornalis-folder", kNotFound},
};

// Each case's name becomes the suffix of its test's name. Names must be unique and hold only
// letters, digits and underscores, as googletest requires.
INSTANTIATE_TEST_SUITE_P(SearchFile, FolderCheck, testing::ValuesIn(kFolderCheckCases),
                         [](const testing::TestParamInfo<FolderCheckCase>& info) { return info.param.name; });

// Names a Linux folder may have, and a path deeper than 260 characters, are listed.
TEST(SearchFile, ListsFoldersNamedAsLinuxAllows) {
    TemporaryFolder folder;
    // Three 90-byte parts and two slashes make 272 bytes, so the full text passes 260 bytes.
    const std::string deep = std::string(90, 'd') + "/" + std::string(90, 'e') + "/" + std::string(90, 'f');
    for (const std::string& name : {std::string("scans 12:30"), std::string("a\"<>|b"), deep}) {
        SCOPED_TRACE(name);
        folder.AddFolder(name);
        folder.AddFile(name + "/p.png");
        const std::string text = folder.text() + "/" + name;
        // Makes sure the deep text really exceeds 269 bytes; the other names only need to be
        // non-empty.
        ASSERT_GT(text.size(), name == deep ? 269u : 0u);
        EXPECT_EQ(SearchedNames(text), (Names{"p.png"}));
    }
}

TEST(SearchFile, FileGivenAsFolderIsNotFound) {
    TemporaryFolder folder;
    folder.AddFile("page.png");
    // A regular file given as the folder gets the same reason as a missing one.
    EXPECT_EQ(FolderTextError(folder.text() + "/page.png"), kNotFound);
}

// Runs body with the current directory set to path, restoring it afterwards.
template <typename Body> void InDirectory(const fs::path& path, Body body) {
    const fs::path previous = fs::current_path();
    fs::current_path(path);
    try {
        body();
    } catch (...) {
        fs::current_path(previous);
        throw;
    }
    fs::current_path(previous);
}

TEST(SearchFile, RelativeTextIsMeasuredAgainstTheCurrentDirectory) {
    TemporaryFolder folder;
    folder.AddFolder("rel");
    folder.AddFile("rel/r.png");
    InDirectory(folder.path(), [&] {
        EXPECT_EQ(SearchedNames("rel"), (Names{"r.png"}));
        // The current directory's text, a "/" and the text make up the length.
        const std::size_t used = folder.text().size() + 1;
        EXPECT_EQ(FolderTextError(std::string(4095 - used, 'a')), kNotFound);
        EXPECT_EQ(FolderTextError(std::string(4096 - used, 'a')), kTooLong);
    });
}

TEST(SearchFile, UnreadableCurrentDirectoryGivesTheSystemsText) {
    TemporaryFolder folder;
    folder.AddFolder("gone");
    InDirectory(folder.path() / "gone", [&] {
        // The process stays in a folder that no longer exists, so the current directory cannot be
        // read and a relative text takes the system's message for ENOENT as its reason.
        fs::remove(folder.path() / "gone");
        EXPECT_EQ(FolderTextError("rel"), std::error_code(ENOENT, std::system_category()).message());
        // Absolute texts and blank texts do not need the current directory.
        EXPECT_EQ(FolderTextError(folder.text()), std::nullopt);
        EXPECT_EQ(FolderTextError(""), kInvalidCharacters);
    });
}

// Sets the locale variables for one test and restores them afterwards.
class SortUnderLocale : public testing::Test {
protected:
    // An unset variable is saved as nullopt, so TearDown unsets it rather than setting it empty;
    // an empty LC_ALL is not treated like an unset one.
    void SetUp() override {
        for (const char* variable : kVariables) {
            const char* value = std::getenv(variable);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(kVariables); ++i) {
            Set(kVariables[i], saved_[i]);
        }
    }

    static void Set(const char* variable, const std::optional<std::string>& value) {
        if (value) {
            setenv(variable, value->c_str(), 1);
        } else {
            unsetenv(variable);
        }
    }
    // Only allValue decides, since the two variables below LC_ALL are cleared.
    static void UseLocale(const std::string& allValue) {
        Set("LC_ALL", allValue);
        Set("LC_COLLATE", std::nullopt);
        Set("LANG", std::nullopt);
    }
    static Names SortedPages(Names names) {
        SortPageNames(names);
        return names;
    }

private:
    // saved_ holds one value per variable, in this order, and TearDown pairs them by index.
    static constexpr const char* kVariables[] = {"LC_ALL", "LC_COLLATE", "LANG"};
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(SortUnderLocale, IgnoresCaseBreaksTiesByBytesAndComparesDigitsAsCharacters) {
    // Case is ignored first, and ties go by bytes ('A' 0x41 before 'a' 0x61). Digits compare one
    // by one, so "p10" comes before "p2" since '1' < '2'. Two input orders show the result does
    // not follow the input.
    const Names expected{"A.png", "a.png", "B.png", "b.png", "c.png", "p10.png", "p2.png"};
    for (const char* locale : {"en_US.UTF-8", "C", "POSIX", "C.UTF-8", "ja_JP.UTF-8"}) {
        UseLocale(locale);
        EXPECT_EQ(SortedPages({"p2.png", "b.png", "B.png", "p10.png", "a.png", "c.png", "A.png"}), expected)
            << locale;
        EXPECT_EQ(SortedPages({"A.png", "c.png", "a.png", "p10.png", "B.png", "b.png", "p2.png"}), expected)
            << locale;
    }
}

TEST_F(SortUnderLocale, NoLocaleMeansRootCollationNotCodePoints) {
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        Set(variable, std::nullopt);
    }
    // Byte order would give "B.png" first, since 'B' is 0x42 and 'a' is 0x61.
    EXPECT_EQ(SortedPages({"b.png", "B.png", "a.png"}), (Names{"a.png", "B.png", "b.png"}));
}

TEST_F(SortUnderLocale, TakesLcAllThenLcCollateThenLang) {
    // Swedish sorts "ö" after "z"; English sorts it with "o".
    const Names swedish{"z.png", "ö.png"};
    const Names english{"ö.png", "z.png"};
    Set("LC_ALL", std::nullopt);
    Set("LC_COLLATE", std::nullopt);
    Set("LANG", "sv_SE.UTF-8");
    // With only LANG set, LANG decides.
    EXPECT_EQ(SortedPages(english), swedish);
    Set("LC_COLLATE", "en_US.UTF-8");
    // LC_COLLATE overrides LANG.
    EXPECT_EQ(SortedPages(swedish), english);
    Set("LC_ALL", "");
    // An empty LC_ALL counts as unset, so LC_COLLATE still decides.
    EXPECT_EQ(SortedPages(swedish), english);
    Set("LC_ALL", "sv_SE.UTF-8@euro");
    // A set LC_ALL wins over both, and the "@euro" modifier still leaves it Swedish.
    EXPECT_EQ(SortedPages(english), swedish);
}

TEST_F(SortUnderLocale, SortsJapaneseNamesAndUnknownLocales) {
    const Names expected{"あ.png", "ア.png", "か.png", "た.png", "漢.png"};
    for (const char* locale : {"ja_JP.UTF-8", "en_US.UTF-8", "xx_YY.UTF-8"}) {
        UseLocale(locale);
        // The unknown locale must give the same order as the two known ones.
        EXPECT_EQ(SortedPages({"漢.png", "た.png", "ア.png", "か.png", "あ.png"}), expected) << locale;
    }
}

TEST_F(SortUnderLocale, InvalidUtf8NamesStillGetATotalOrder) {
    UseLocale("en_US.UTF-8");
    const Names once = SortedPages({"\xFF.png", "a.png", "\xFE.png", "\xC3.png"});
    // If two of these names compared equal, their order would follow the input, and the two
    // results could differ.
    EXPECT_EQ(SortedPages({"\xC3.png", "\xFE.png", "a.png", "\xFF.png"}), once);
}

TEST_F(SortUnderLocale, BuildPageListListsAndSorts) {
    UseLocale("en_US.UTF-8");
    TemporaryFolder folder;
    for (const char* name : {"p2.png", "P1.jpg", "p10.bmp", "notes.txt", "p3.PNG"}) {
        folder.AddFile(name);
    }
    // "notes.txt" and "p3.PNG" are left out. A missing folder still raises, so BuildPageList
    // passes on SearchFile's failure.
    EXPECT_EQ(BuildPageList(folder.text()), (Names{"P1.jpg", "p10.bmp", "p2.png"}));
    EXPECT_THROW(BuildPageList(folder.text() + "/missing"), EngineError);
}

} // namespace
} // namespace vornalis
