/*
 * Draws and measures single lines of UTF-8 text with one fixed font found through fontconfig and
 * rendered by FreeType. The font is loaded on first use and kept in a file-level pointer guarded
 * by a mutex. Every public call takes that mutex before LayOutLine touches the shared face.
 * LayOutLine decodes each character, renders its glyph and hands the placed coverage bitmap to a
 * visitor. MeasureText uses that visitor to gather the line's extent, and DrawText uses it to
 * blend the glyph into a 24-bit raster.
 */
#include "text/TextDrawing.h"

#include "Error.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vornalis {

namespace {

constexpr const char* kFontFamily = "IPAGothic";

// Example: "no font to draw text with: <why>; install the Debian package fonts-ipafont-gothic".
std::string MissingFontText(const std::string& why) {
    return "no font to draw text with: " + why + "; install the Debian package " + kTextFontPackage;
}

struct FontFile {
    std::string path;
    int index = 0;
};

// A font may list several family names, so every FC_FAMILY entry of the pattern is checked.
bool HasFamily(FcPattern* pattern, const char* family) {
    FcChar8* name = nullptr;
    for (int n = 0; FcPatternGetString(pattern, FC_FAMILY, n, &name) == FcResultMatch; ++n) {
        if (std::string(reinterpret_cast<const char*>(name)) == family) {
            return true;
        }
    }
    return false;
}

// Fontconfig always offers its best match; only the family asked for will do,
// so that every machine draws the same pixels.
std::optional<FontFile> FindFontFile() {
    std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(), FcConfigDestroy);
    if (!config) {
        return std::nullopt;
    }
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(
        FcNameParse(reinterpret_cast<const FcChar8*>(kFontFamily)), FcPatternDestroy);
    if (!pattern) {
        return std::nullopt;
    }
    // The pattern must be given the configured and default substitutions before FcFontMatch can
    // match it.
    FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(
        FcFontMatch(config.get(), pattern.get(), &result), FcPatternDestroy);
    FcChar8* file = nullptr;
    if (!match || !HasFamily(match.get(), kFontFamily) ||
        FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
        return std::nullopt;
    }
    FontFile found{reinterpret_cast<const char*>(file), 0};
    // The face index inside a font collection file. It stays 0 when the match has none.
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &found.index);
    return found;
}

// The loaded face. FreeType faces are not safe to use from two threads at
// once, so every use holds the lock.
class TextFont {
public:
    // Owns one FreeType library and one face and frees both on destruction. If the face fails to
    // load, the library is freed here because the destructor does not run for a constructor that
    // throws.
    explicit TextFont(const FontFile& file) {
        if (FT_Init_FreeType(&library_) != 0) {
            throw EngineError(MissingFontText("FreeType cannot start"));
        }
        if (FT_New_Face(library_, file.path.c_str(), file.index, &face_) != 0) {
            FT_Done_FreeType(library_);
            throw EngineError(MissingFontText(file.path + " cannot be loaded"));
        }
    }
    ~TextFont() {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    TextFont(const TextFont&) = delete;
    TextFont& operator=(const TextFont&) = delete;

    FT_Face face() const { return face_; }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

std::mutex fontMutex;
std::unique_ptr<TextFont> loadedFont;

// Call with fontMutex held.
TextFont& Font() {
    // A failed search or load leaves loadedFont empty, so the next call tries again. Only a
    // successful load is kept.
    if (!loadedFont) {
        const auto file = FindFontFile();
        if (!file) {
            throw EngineError(
                MissingFontText(std::string(kFontFamily) + " was not found through fontconfig"));
        }
        loadedFont = std::make_unique<TextFont>(*file);
    }
    return *loadedFont;
}

// The next character of UTF-8 text, advancing at; nothing for a byte that
// starts no well-formed character (which is then passed over alone).
std::optional<char32_t> NextCharacter(std::string_view text, std::size_t& at) {
    // Precondition: at < text.size(). at always moves past the lead byte, so a bad sequence costs
    // one byte, and its continuation bytes are then each read as bad leads.
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) {
        return lead;
    }
    // C0 and C1 could only start overlong two-byte forms, and F5 to FF start nothing valid, so
    // they fall to -1 with the bare continuation bytes 80 to BF.
    const int following = lead >= 0xC2 && lead <= 0xDF   ? 1
                          : lead >= 0xE0 && lead <= 0xEF ? 2
                          : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                         : -1;
    if (following < 0 || at + static_cast<std::size_t>(following) > text.size()) {
        return std::nullopt;
    }
    // The lead keeps 5, 4 or 3 payload bits for 1, 2 or 3 following bytes. Example: C3 A9 gives
    // (0x03 << 6) | 0x29 = 0xE9.
    char32_t code = lead & (0x3F >> following);
    for (int k = 0; k < following; ++k) {
        const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(k)]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        code = (code << 6) | (next & 0x3F);
    }
    const char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values past U+10FFFF and UTF-16
    // surrogates.
    if (code < smallest[following] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return std::nullopt;
    }
    at += static_cast<std::size_t>(following);
    return code;
}

// A rendered glyph's coverage, placed: its top-left pixel on the raster's grid.
struct PlacedGlyph {
    // Refers to the face's glyph slot bitmap, which the next glyph load replaces. A visitor must
    // use it before it returns.
    const FT_Bitmap& bitmap;
    int left = 0;
    int top = 0;
};

// Renders each glyph of the line in turn with the pen starting at (x,
// baseline), handing it to visit; returns the pen's advance in pixels. Call
// with fontMutex held.
int LayOutLine(std::string_view text, int pixelSize, int x, int baseline,
               const std::function<void(const PlacedGlyph&)>& visit) {
    if (pixelSize <= 0) {
        throw EngineError("a text size of " + std::to_string(pixelSize) + " pixels");
    }
    FT_Face face = Font().face();
    // A width of 0 makes FreeType use the same size as the height.
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        throw EngineError("the font cannot be set to " + std::to_string(pixelSize) + " pixels");
    }
    std::int64_t pen = 0; // in 1/64 pixel
    for (std::size_t at = 0; at < text.size();) {
        const auto character = NextCharacter(text, at);
        // Glyph 0 is the font's missing-glyph box.
        const FT_UInt glyph = character ? FT_Get_Char_Index(face, *character) : 0;
        if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0) {
            throw EngineError("the font cannot draw character " + std::to_string(glyph));
        }
        const FT_GlyphSlot slot = face->glyph;
        // The pen is in 1/64 pixel and (pen + 32) >> 6 rounds it to the nearest pixel: a pen of
        // 100 (1.5625 px) gives 2. bitmap_top counts up from the baseline, while raster rows count
        // down.
        visit(PlacedGlyph{slot->bitmap, x + static_cast<int>((pen + 32) >> 6) + slot->bitmap_left,
                          baseline - slot->bitmap_top});
        pen += slot->advance.x;
    }
    return static_cast<int>((pen + 32) >> 6);
}

// Moves from toward to by coverage/255, rounded half away from zero. Example: 0 toward 255 at
// coverage 128 gives (32640 + 127) / 255 = 128. Coverage 255 lands exactly on to.
std::uint8_t Blend(std::uint8_t from, std::uint8_t to, unsigned coverage) {
    const int moved = (static_cast<int>(to) - from) * static_cast<int>(coverage);
    return static_cast<std::uint8_t>(from + (moved + (moved >= 0 ? 127 : -127)) / 255);
}

void PaintGlyph(Raster& raster, const PlacedGlyph& glyph, Rgb colour) {
    const FT_Bitmap& bitmap = glyph.bitmap;
    // Rows and columns outside the raster are skipped one by one, so a glyph may be partly drawn.
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const int y = glyph.top + static_cast<int>(row);
        if (y < 0 || y >= raster.height) {
            continue;
        }
        const unsigned char* coverage = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        std::uint8_t* pixels = raster.Row(y);
        for (unsigned column = 0; column < bitmap.width; ++column) {
            const int x = glyph.left + static_cast<int>(column);
            if (x < 0 || x >= raster.width || coverage[column] == 0) {
                continue;
            }
            // Three bytes per pixel in blue, green, red order.
            std::uint8_t* pixel = pixels + static_cast<std::size_t>(x) * 3;
            pixel[0] = Blend(pixel[0], colour.blue, coverage[column]);
            pixel[1] = Blend(pixel[1], colour.green, coverage[column]);
            pixel[2] = Blend(pixel[2], colour.red, coverage[column]);
        }
    }
}

} // namespace

void RequireTextFont() {
    std::lock_guard lock(fontMutex);
    // Loads the font now so a missing font raises before any drawing starts.
    Font();
}

TextExtent MeasureText(std::string_view text, int pixelSize) {
    std::lock_guard lock(fontMutex);
    TextExtent extent;
    extent.width = LayOutLine(text, pixelSize, 0, 0, [&](const PlacedGlyph& glyph) {
        // Glyphs with no pixels, such as a space, add width but no height.
        if (glyph.bitmap.rows == 0) {
            return;
        }
        // With the baseline at 0, a glyph's top row -top pixels above it sets the ascent, and its
        // bottom row sets the descent. Example: top -10 with 14 rows gives ascent 10 and descent
        // 4.
        extent.ascent = std::max(extent.ascent, -glyph.top);
        extent.descent = std::max(extent.descent, glyph.top + static_cast<int>(glyph.bitmap.rows));
    });
    return extent;
}

void DrawText(Raster& raster, int x, int baseline, std::string_view text, int pixelSize, Rgb colour) {
    // Checked before locking, so an unsuitable raster raises even when no font is loaded.
    if (raster.bitsPerPixel != 24) {
        throw EngineError("text is drawn into 24-bit rasters only");
    }
    std::lock_guard lock(fontMutex);
    LayOutLine(text, pixelSize, x, baseline,
               [&](const PlacedGlyph& glyph) { PaintGlyph(raster, glyph, colour); });
}

void DrawTextCentred(Raster& raster, int centreX, int centreY, std::string_view text, int pixelSize,
                     Rgb colour) {
    const TextExtent extent = MeasureText(text, pixelSize);
    // The box runs from baseline - ascent to baseline + descent, so placing the baseline at
    // centreY + (ascent - descent) / 2 centres it. Example: ascent 10 and descent 4 give a
    // baseline 3 pixels below centreY.
    DrawText(raster, centreX - extent.width / 2, centreY + (extent.ascent - extent.descent) / 2, text,
             pixelSize, colour);
}

} // namespace vornalis
