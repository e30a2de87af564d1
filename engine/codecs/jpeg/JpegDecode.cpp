#include "codecs/jpeg/JpegDecode.h"

#include "Error.h"
#include "codecs/jpeg/JpegErrors.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <string>

#include <jerror.h>

namespace vornalis {

namespace {

constexpr int kGreyLevels = 236;

// The decoder and the trap its errors leave by.
struct JpegContext : JpegErrorTrap {
    jpeg_decompress_struct cinfo{};
};

[[noreturn]] void Refuse(JpegContext& context, const char* message) {
    std::snprintf(context.message, sizeof context.message, "%s", message);
    std::longjmp(context.jump, 1);
}

enum class JpegOutput { Bgr, QuantisedGrey, Cmyk };

// Full size, floating-point inverse DCT, fancy upsampling, block smoothing, one pass;
// the output format follows the file's colour space.
JpegOutput ApplyDecodeSettings(jpeg_decompress_struct& cinfo) {
    cinfo.dct_method = JDCT_FLOAT;
    cinfo.do_fancy_upsampling = TRUE;
    cinfo.do_block_smoothing = TRUE;
    cinfo.buffered_image = FALSE;
    cinfo.scale_num = 1;
    cinfo.scale_denom = 1;
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        cinfo.out_color_space = JCS_GRAYSCALE;
        cinfo.quantize_colors = TRUE;
        cinfo.desired_number_of_colors = kGreyLevels;
        cinfo.two_pass_quantize = FALSE;
        cinfo.dither_mode = JDITHER_FS;
        return JpegOutput::QuantisedGrey;
    case JCS_CMYK:
    case JCS_YCCK:
        cinfo.out_color_space = JCS_CMYK;
        return JpegOutput::Cmyk;
    default:
        cinfo.out_color_space = JCS_EXT_BGR;
        return JpegOutput::Bgr;
    }
}

int BitsPerPixel(JpegOutput output) {
    switch (output) {
    case JpegOutput::QuantisedGrey:
        return 8;
    case JpegOutput::Cmyk:
        return 32;
    case JpegOutput::Bgr:
        break;
    }
    return 24;
}

// The decoder delivers Adobe's inverted CMYK: each value is 255 minus the ink.
void CmykRowToBgra(std::uint8_t* row, int width) {
    for (int x = 0; x < width; ++x) {
        std::uint8_t* pixel = row + 4 * x;
        const unsigned c = pixel[0], m = pixel[1], y = pixel[2], k = pixel[3];
        pixel[0] = static_cast<std::uint8_t>(y * k / 255);
        pixel[1] = static_cast<std::uint8_t>(m * k / 255);
        pixel[2] = static_cast<std::uint8_t>(c * k / 255);
        pixel[3] = 255;
    }
}

void ReadScanlines(jpeg_decompress_struct& cinfo, JpegOutput output, Raster& page) {
    constexpr int kBatch = 16;
    JSAMPROW rows[kBatch];
    while (cinfo.output_scanline < cinfo.output_height) {
        const int first = static_cast<int>(cinfo.output_scanline);
        const int count = std::min<int>(kBatch, page.height - first);
        for (int i = 0; i < count; ++i) {
            rows[i] = page.Row(first + i);
        }
        const int read = static_cast<int>(jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count)));
        if (output == JpegOutput::Cmyk) {
            for (int i = 0; i < read; ++i) {
                CmykRowToBgra(rows[i], page.width);
            }
        }
    }
}

// Starting decompression takes the coefficient memory of a whole progressive
// image, gigabytes for a header of a few bytes, before it finds the first
// scan's quantization tables missing; so they are looked for first, with the
// library's own message.
void CheckFirstScanTables(jpeg_decompress_struct& cinfo) {
    for (int i = 0; i < cinfo.comps_in_scan; ++i) {
        const int table = cinfo.cur_comp_info[i]->quant_tbl_no;
        if (table < 0 || table >= NUM_QUANT_TBLS || cinfo.quant_tbl_ptrs[table] == nullptr) {
            ERREXIT1(&cinfo, JERR_NO_QUANT_TABLE, table);
        }
    }
}

// The whole decode on libjpeg's side. It may leave by longjmp, so it holds no
// object with a destructor; the raster's own calls may throw EngineError.
void DecodeWithLibjpeg(JpegContext& context, const std::vector<std::uint8_t>& file, Raster& page) {
    jpeg_decompress_struct& cinfo = context.cinfo;
    cinfo.err = InstallJpegErrorTrap(context);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.arith_code) {
        Refuse(context, "arithmetic-coded JPEG files are not supported");
    }
    if (cinfo.data_precision != 8) {
        Refuse(context, "only JPEG files of 8-bit precision are supported");
    }
    const JpegOutput output = ApplyDecodeSettings(cinfo);
    // Refused before the decoder sets up: a size beyond the bound takes no memory at all.
    CheckRasterSize(cinfo.image_width, cinfo.image_height);
    CheckFirstScanTables(cinfo);
    // Starting checks the rest of what the first scan needs, so a file that
    // lacks it fails before its raster is taken.
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_width != cinfo.image_width || cinfo.output_height != cinfo.image_height) {
        Refuse(context, "unexpected JPEG output size");
    }
    page.Reset(cinfo.output_width, cinfo.output_height, BitsPerPixel(output));
    if (output == JpegOutput::QuantisedGrey) {
        page.colorTable.resize(static_cast<std::size_t>(cinfo.actual_number_of_colors));
        for (int i = 0; i < cinfo.actual_number_of_colors; ++i) {
            const JSAMPLE level = cinfo.colormap[0][i];
            page.colorTable[i] = ColorEntry{level, level, level, 0};
        }
    }
    ReadScanlines(cinfo, output, page);
    jpeg_finish_decompress(&cinfo);
}

bool DecodeGuarded(JpegContext& context, const std::vector<std::uint8_t>& file, Raster& page) {
    if (setjmp(context.jump)) {
        return false;
    }
    DecodeWithLibjpeg(context, file, page);
    return true;
}

class JpegSession {
public:
    JpegSession() = default;
    // Safe at every stage: the decoder starts zeroed, and destroying one that was
    // never created does nothing.
    ~JpegSession() { jpeg_destroy_decompress(&context.cinfo); }
    JpegSession(const JpegSession&) = delete;
    JpegSession& operator=(const JpegSession&) = delete;

    JpegContext context;
};

} // namespace

DecodeWarning DecodeJpeg(const std::vector<std::uint8_t>& file, Raster& page) {
    JpegSession session;
    if (!DecodeGuarded(session.context, file, page)) {
        throw EngineError(session.context.message);
    }
    const long warnings = session.context.manager.num_warnings;
    if (warnings == 0) {
        return std::nullopt;
    }
    std::string warning = session.context.firstWarning;
    if (warnings > 1) {
        warning += " (and " + std::to_string(warnings - 1) + " more " +
                   (warnings > 2 ? "warnings" : "warning") + ")";
    }
    return warning;
}

} // namespace vornalis
