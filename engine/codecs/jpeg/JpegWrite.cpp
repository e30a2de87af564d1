#include "codecs/jpeg/JpegWrite.h"

#include "Error.h"
#include "codecs/jpeg/JpegErrors.h"
#include "raster/RgbRows.h"

#include <algorithm>
#include <csetjmp>
#include <exception>
#include <string>
#include <vector>

namespace vornalis {

namespace {

constexpr int kQuality = 90;
constexpr std::size_t kOutputBlockBytes = 64 * 1024;
constexpr int kRowsPerCall = 16;

// One compression from start to end. libjpeg reports fatal errors through
// error_exit, which must not return; it jumps back to Run, and errors of the
// sink are carried past libjpeg's C frames the same way, so that no C++
// exception ever unwinds through them.
class JpegCompression {
public:
    explicit JpegCompression(ByteSink& out) : out_(out), block_(kOutputBlockBytes) {
        info_.err = InstallJpegErrorTrap(errors_);
        destination_.manager.init_destination = &StartOutput;
        destination_.manager.empty_output_buffer = &PassFullBlock;
        destination_.manager.term_destination = &PassLastBlock;
        destination_.owner = this;
    }
    // Safe on a structure that was never created: it holds no memory then.
    ~JpegCompression() { jpeg_destroy_compress(&info_); }
    JpegCompression(const JpegCompression&) = delete;
    JpegCompression& operator=(const JpegCompression&) = delete;

    void Run(const Raster& spread, DotsPerInch dotsPerInch) {
        const RgbRowConverter converter(spread);
        std::vector<std::uint8_t> rgbRow(static_cast<std::size_t>(spread.width) * 3);
        if (setjmp(errors_.jump) != 0) {
            if (sinkError_) {
                std::rethrow_exception(sinkError_);
            }
            throw EngineError(errors_.message);
        }
        // Creating clears the whole structure but for its error manager.
        jpeg_create_compress(&info_);
        info_.dest = &destination_.manager;
        Configure(spread, dotsPerInch);
        jpeg_start_compress(&info_, TRUE);
        if (info_.in_color_space == JCS_RGB) {
            JSAMPROW rows[1] = {rgbRow.data()};
            while (info_.next_scanline < info_.image_height) {
                converter.Convert(static_cast<int>(info_.next_scanline), rgbRow.data());
                jpeg_write_scanlines(&info_, rows, 1);
            }
        } else {
            JSAMPROW rows[kRowsPerCall];
            while (info_.next_scanline < info_.image_height) {
                const JDIMENSION first = info_.next_scanline;
                const JDIMENSION count = std::min<JDIMENSION>(kRowsPerCall, info_.image_height - first);
                for (JDIMENSION i = 0; i < count; ++i) {
                    rows[i] = const_cast<JSAMPROW>(spread.Row(static_cast<int>(first + i)));
                }
                jpeg_write_scanlines(&info_, rows, count);
            }
        }
        jpeg_finish_compress(&info_);
    }

private:
    // 24- and 32-bit rows go to libjpeg as they stand; every other format is
    // turned into RGB rows first. The JFIF density is an aspect ratio of 1:1
    // unless a resolution is given.
    void Configure(const Raster& spread, DotsPerInch dotsPerInch) {
        info_.image_width = static_cast<JDIMENSION>(spread.width);
        info_.image_height = static_cast<JDIMENSION>(spread.height);
        info_.input_components = spread.bitsPerPixel == 32 ? 4 : 3;
        info_.in_color_space = spread.bitsPerPixel == 24   ? JCS_EXT_BGR
                               : spread.bitsPerPixel == 32 ? JCS_EXT_BGRX
                                                           : JCS_RGB;
        jpeg_set_defaults(&info_);
        jpeg_set_colorspace(&info_, JCS_YCbCr);
        jpeg_set_quality(&info_, kQuality, TRUE);
        info_.comp_info[0].h_samp_factor = 2;
        info_.comp_info[0].v_samp_factor = 2;
        for (int i = 1; i < 3; ++i) {
            info_.comp_info[i].h_samp_factor = 1;
            info_.comp_info[i].v_samp_factor = 1;
        }
        info_.dct_method = JDCT_FLOAT;
        info_.optimize_coding = FALSE;
        info_.write_JFIF_header = TRUE;
        info_.JFIF_major_version = 1;
        info_.JFIF_minor_version = 1;
        const auto density = static_cast<UINT16>(std::min(dotsPerInch.value_or(1), kMaxDotsPerInch));
        info_.density_unit = dotsPerInch ? 1 : 0;
        info_.X_density = density;
        info_.Y_density = density;
        info_.write_Adobe_marker = FALSE;
    }

    struct Destination {
        jpeg_destination_mgr manager;
        JpegCompression* owner;
    };

    static JpegCompression& Owner(j_compress_ptr info) {
        return *reinterpret_cast<Destination*>(info->dest)->owner;
    }

    static void StartOutput(j_compress_ptr info) {
        JpegCompression& self = Owner(info);
        info->dest->next_output_byte = self.block_.data();
        info->dest->free_in_buffer = self.block_.size();
    }

    // A full block is always passed whole, whatever free_in_buffer says.
    static boolean PassFullBlock(j_compress_ptr info) {
        Owner(info).Pass(Owner(info).block_.size());
        StartOutput(info);
        return TRUE;
    }

    static void PassLastBlock(j_compress_ptr info) {
        Owner(info).Pass(Owner(info).block_.size() - info->dest->free_in_buffer);
    }

    void Pass(std::size_t size) {
        bool failed = false;
        try {
            out_.Write(block_.data(), size);
        } catch (...) {
            sinkError_ = std::current_exception();
            failed = true;
        }
        if (failed) {
            std::longjmp(errors_.jump, 1);
        }
    }

    ByteSink& out_;
    std::vector<std::uint8_t> block_;
    jpeg_compress_struct info_{};
    JpegErrorTrap errors_{};
    Destination destination_{};
    std::exception_ptr sinkError_;
};

} // namespace

void EncodeJpeg(const Raster& spread, ByteSink& out, DotsPerInch dotsPerInch) {
    CheckEncodable(spread);
    JpegCompression compression(out);
    compression.Run(spread, dotsPerInch);
}

} // namespace vornalis
