// Library bitmaps out as PNG pictures: raw PNG bytes or a data URI.
#include "tessaron/geometry/PngWriter.h"

#include "tessaron/geometry/Bitmap.h"

#include <png.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <sstream>
#include <vector>

namespace xml {

void write_stream(png_structp png, png_bytep buffer, png_size_t count);
void flush_stream(png_structp png);

// Null selects the built-in libpng encoder. The pointer is static, so all writers share it.
PngWriteFunc PngWriterImpl::_func = nullptr;

void write_stream(png_structp png, png_bytep buffer, png_size_t count)
{
    std::ostream* out = static_cast<std::ostream*>(png_get_io_ptr(png));
    out->write(reinterpret_cast<const char*>(buffer), std::streamsize(count));
    // A failed stream becomes a libpng error, which ends the encoding through the jump in
    // encodePng.
    if (!*out)
        png_error(png, "Write Error");
}

// libpng may ask for a flush; the stream is left for its owner to flush.
void flush_stream(png_structp) {}

namespace {

// The row table comes from the caller, so no object with a destructor is created here that a
// longjmp could skip.
bool encodePng(unsigned char* pixels, png_uint_32 width, png_uint_32 height, std::ostream* out,
               std::vector<png_bytep>* rows)
{
    // With null handlers libpng uses its own, which print the message to stderr and jump back to
    // the setjmp below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Errors from the calls below, write_stream's included, resume here; whatever was already
    // written stays in the stream.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, write_stream, flush_stream);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The entries point straight into `pixels`, which must hold rows of width × 4 bytes without
    // padding.
    for (png_uint_32 y = 0; y < height; ++y)
        (*rows)[y] = pixels + size_t(y) * width * 4;
    png_set_rows(png, info, rows->data());
    // Writes header, rows and end in one call, so the row table must stay alive until it returns.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool PngWriterImpl::go(unsigned char* data, int size, int w, int h, std::ostream* out) const
{
    if (!data || !out)
        return false;
    // A replacement encoder is called before the size check, so it has to validate size, w and h
    // itself.
    if (_func)
        return _func(data, size, w, h, out);
    // The row table would run past the buffer when it is smaller than the picture it claims.
    if (w <= 0 || h <= 0 || size < 0 || uint64_t(w) * uint64_t(h) * 4 > uint64_t(size))
        return false;
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    // The stream is checked once more after libpng has reported success.
    return encodePng(data, png_uint_32(w), png_uint_32(h), out, &rows) && out->good();
}

bool PngWriter::go(unsigned char* pixels, int size, int width, int height, std::ostream* out) const
{
    if (!pixels || size == 0)
        return false;
    // The encoder takes writable pixels, so it works on a copy and the caller's buffer stays
    // unchanged. A negative size copies nothing but is passed on as it is.
    std::vector<unsigned char> copy(pixels, pixels + (size > 0 ? size : 0));
    return impl_.go(copy.data(), size, width, height, out);
}

// Passing null brings the built-in encoder back.
void PngWriter::setPngWriteFunc(PngWriteFunc func) { PngWriterImpl::_func = func; }

bool PngWriter::writePngPicture(PngPlaceMode mode, const ts::Bitmap* bitmap, std::ostream& out) const
{
    if (!bitmap || !out.good() || bitmap->empty())
        return false;
    // Only 32-bit RGBA rows describe the pixels that the encoder is given.
    if (bitmap->bpp != 32 || bitmap->width == 0 || bitmap->height == 0 ||
        uint64_t(bitmap->bytes) < uint64_t(bitmap->width) * 4 ||
        uint64_t(bitmap->bytes) * bitmap->height > bitmap->size)
        return false;
    // A copy, row by row: the encoder may rewrite the rows it is given.
    size_t rowSize = size_t(bitmap->width) * 4;
    // The total is handed to the encoder as an int, so it must not exceed 2^31 - 1.
    if (uint64_t(rowSize) * bitmap->height > 0x7FFFFFFFu)
        return false;
    std::vector<unsigned char> copy(rowSize * bitmap->height);
    // Copying only width × 4 bytes of each row drops any padding, because the encoder expects the
    // rows packed together.
    for (uint32_t y = 0; y < bitmap->height; ++y)
        std::memcpy(copy.data() + y * rowSize, bitmap->row(y), rowSize);
    int size = int(copy.size());
    if (mode == 0)
        return impl_.go(copy.data(), size, int(bitmap->width), int(bitmap->height), &out);
    // The PNG is completed in memory before the text is made, so a failed encoding leaves `out`
    // untouched in this mode.
    std::stringstream png;
    if (!impl_.go(copy.data(), size, int(bitmap->width), int(bitmap->height), &png))
        return false;
    return MimeBase64Encoder::encode(&png, &out, 0, "data:image/png;charset=US-ASCII;base64,");
}

} // namespace xml
