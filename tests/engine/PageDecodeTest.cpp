/*
 * Checks AFAssign, which decodes the page named by one entry of a page list, found in a folder,
 * into a Raster. The fixture writes files into a scratch folder, and helpers build a two-pixel PNG
 * and a raster with recognisable fields, and catch the EngineError message. The tests cover
 * choosing the decoder by the entry's extension, failures that name the entry, indices beyond the
 * list, and extensions that leave the raster exactly as it was.
 */
#include "decode/PageDecode.h"
#include "Error.h"
#include "fixtures/BookletFixtures.h"
#include "fixtures/PngFixtures.h"
#include "raster/Raster.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace vornalis {
namespace {

using fixtures::EncodePng;
using fixtures::PngRecipe;

class PageDecode : public ::testing::Test {
protected:
    // Stores the bytes as a file in the scratch folder and returns its full path for the caller.
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& content) const {
        const auto path = folder / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(content.data()),
                  static_cast<std::streamsize>(content.size()));
        return path.string();
    }

    fixtures::ScratchFolder scratch;
    // folder refers into scratch, so it must be declared after scratch: members are initialised in
    // declaration order, and the other order would bind to an object not yet built.
    const std::filesystem::path& folder = scratch.path();
};

// A 2 x 1 RGB page: red, then blue.
std::vector<std::uint8_t> SmallPng() {
    PngRecipe recipe;
    recipe.width = 2;
    recipe.rows = {{255, 0, 0, 0, 0, 255}};
    return EncodePng(recipe);
}

// A raster that no decoded page can look like.
Raster Untouched() {
    Raster raster;
    raster.Reset(3, 5, 8);
    raster.colorTable.resize(7);
    raster.traits.transparentColor = Rgb{1, 2, 3};
    return raster;
}

// Compares every field Untouched set, so a call that wrote any of them fails here.
void ExpectUntouched(const Raster& raster) {
    EXPECT_EQ(raster.width, 3);
    EXPECT_EQ(raster.height, 5);
    EXPECT_EQ(raster.bitsPerPixel, 8);
    EXPECT_EQ(raster.colorTable.size(), 7u);
    EXPECT_EQ(raster.traits.transparentColor, (Rgb{1, 2, 3}));
}

// The message AFAssign fails with for entry ListNo; empty when it decoded.
std::string DecodeFailure(const std::vector<std::string>& pages, std::size_t ListNo,
                          const std::string& folderText) {
    // The decoded page is dropped; only the exception's message matters.
    Raster page;
    try {
        AFAssign(page, pages, ListNo, folderText);
    } catch (const EngineError& error) {
        return error.what();
    }
    return std::string();
}

// The reason goes with the entry as the page list has it, not with the whole path.
TEST_F(PageDecode, PageThatIsNoReadableFileFailsNamingItsEntry) {
    const std::string fifo = (folder / "pipe.png").string();
    // A named pipe exists but is no regular file, so it must fail differently from the missing
    // case; the assert stops the test if the pipe could not be made.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "sub.bmp");
    std::vector<std::pair<std::string, std::string>> cases = {
        {"missing.png", "missing.png: PNG page cannot be decoded: the file cannot be opened: " +
                            std::string(std::strerror(ENOENT))},
        {"sub.bmp", "sub.bmp: BMP page cannot be decoded: it is not a regular file"},
        {"pipe.png", "pipe.png: PNG page cannot be decoded: it is not a regular file"},
    };
    // The superuser ignores permission bits, so the locked file only fails to open for other
    // users.
    if (::geteuid() != 0) {
        const std::string locked = Write("locked.jpg", SmallPng());
        std::filesystem::permissions(locked, std::filesystem::perms::none);
        cases.emplace_back("locked.jpg",
                           "locked.jpg: JPEG page cannot be decoded: the file cannot be opened: " +
                               std::string(std::strerror(EACCES)));
    }
    for (const auto& [entry, message] : cases) {
        // Each entry is given alone at index 0. The message begins with the entry as the list has
        // it, not with the folder's path.
        EXPECT_EQ(DecodeFailure({entry}, 0, folder.string()), message);
    }
}

TEST_F(PageDecode, AFAssignDecodesThePageItsEntryNames) {
    Write("p1.png", SmallPng());
    const std::vector<std::string> pages = {"p0.png", "p1.png"};
    Raster page = Untouched();
    // Index 1 chooses p1.png; p0.png was never written, so taking the wrong entry would throw. The
    // pixel at (1, 0) is the recipe's second one, blue, with full alpha.
    AFAssign(page, pages, 1, folder.string());
    EXPECT_EQ(page.width, 2);
    EXPECT_EQ(page.height, 1);
    EXPECT_EQ(page.bitsPerPixel, 24);
    EXPECT_EQ(fixtures::RasterPixel(page, 1, 0), (fixtures::Rgba{0, 0, 255, 255}));
    // A folder text that already ends in a separator gets no second one.
    Raster again;
    AFAssign(again, pages, 1, folder.string() + "/");
    EXPECT_EQ(again.width, 2);
}

TEST_F(PageDecode, AFAssignChoosesTheDecoderByTheExactExtension) {
    // The content is PNG under every name, so only the PNG decoder can take it.
    const std::vector<std::string> pages = {"a.png", "a.jpg", "a.bmp", "b.PNG", "c.jpeg", "d"};
    for (const auto& name : pages) {
        Write(name, SmallPng());
    }
    Raster page = Untouched();
    // Only a.png decodes. a.jpg and a.bmp go to decoders that refuse PNG bytes, and the JPEG
    // message is compared only up to the decoder's own reason. b.PNG, c.jpeg and d are not decoded
    // at all.
    AFAssign(page, pages, 0, folder.string());
    EXPECT_EQ(page.width, 2);
    const std::pair<std::size_t, std::string> refusals[] = {
        {1, "a.jpg: JPEG page cannot be decoded: "},
        {2, "a.bmp: BMP page cannot be decoded: not a BMP file"},
    };
    for (const auto& [i, message] : refusals) {
        EXPECT_EQ(DecodeFailure(pages, i, folder.string()).substr(0, message.size()), message);
    }
    for (std::size_t i : {3u, 4u, 5u}) {
        SCOPED_TRACE(pages[i]);
        Raster raster = Untouched();
        AFAssign(raster, pages, i, folder.string());
        ExpectUntouched(raster);
    }
}

TEST_F(PageDecode, AFAssignLeavesOtherExtensionsUnreadEvenWhenMissing) {
    const std::vector<std::string> pages = {"gone.gif"};
    Raster page = Untouched();
    // Neither the folder nor the file exists, yet nothing throws: a .gif entry is never opened.
    EXPECT_NO_THROW(AFAssign(page, pages, 0, (folder / "no such folder").string()));
    ExpectUntouched(page);
}

TEST_F(PageDecode, AFAssignFailsForAMissingPageOrAnIndexBeyondTheList) {
    const std::vector<std::string> pages = {"missing.png", "missing.jpg"};
    Raster page;
    EXPECT_THROW(AFAssign(page, pages, 0, folder.string()), EngineError);
    EXPECT_THROW(AFAssign(page, pages, 1, folder.string()), EngineError);
    // Index 2 lies past the end of the two-entry list and fails like a missing file.
    EXPECT_THROW(AFAssign(page, pages, 2, folder.string()), EngineError);
}

} // namespace
} // namespace vornalis
