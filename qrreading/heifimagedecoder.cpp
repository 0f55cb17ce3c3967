/*
 * Recognises HEIF data by its first bytes and turns its primary picture into a QImage that owns
 * its pixels. Decoding goes from context to picture handle to decoded image, with the pixel limit
 * checked on the handle, before the costly step. Each libheif object goes into a unique_ptr as
 * soon as it is obtained, so an early return releases what was taken so far, newest first. A
 * failed step gives a null image.
 */
#include "heifimagedecoder.h"

#include <libheif/heif.h>

#include <memory>

namespace tarnwick {

namespace {

// libheif's objects, each released by its own function.
struct HEIFContextRelease {
    void operator()(heif_context *context) const { heif_context_free(context); }
};
struct HEIFHandleRelease {
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
};
struct HEIFImageRelease {
    void operator()(heif_image *image) const { heif_image_release(image); }
};

} // namespace

bool HEIFImageDecoder::isHEIF(const QByteArray &data)
{
    // The file type box comes first and is short; libheif needs no more to decide.
    const QByteArray head = data.left(64);
    // Only a definite, supported type counts; an undecided answer gives false.
    return heif_check_filetype(reinterpret_cast<const uint8_t *>(head.constData()),
                               static_cast<int>(head.size())) == heif_filetype_yes_supported;
}

QImage HEIFImageDecoder::decode(const QByteArray &data, qint64 maximumPixels)
{
    const std::unique_ptr<heif_context, HEIFContextRelease> context(heif_context_alloc());
    if (!context)
        return {};
    // The context keeps reading from the buffer of data, which must therefore outlive it.
    if (heif_context_read_from_memory_without_copy(context.get(), data.constData(),
                                                   static_cast<size_t>(data.size()), nullptr)
            .code != heif_error_Ok)
        return {};
    heif_image_handle *primary = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok)
        return {};
    const std::unique_ptr<heif_image_handle, HEIFHandleRelease> handle(primary);
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    // The product is taken in 64 bits: 50000 by 50000 is 2,500,000,000, too much for an int.
    if (width <= 0 || height <= 0 || qint64(width) * height > maximumPixels)
        return {};

    heif_image *decoded = nullptr;
    if (heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                          nullptr)
            .code != heif_error_Ok)
        return {};
    const std::unique_ptr<heif_image, HEIFImageRelease> image(decoded);
    // Rows may be padded, so the stride can exceed three bytes times the width.
    int stride = 0;
    const uint8_t *pixels =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // The picture after its rotation and cropping, which may differ from the handle's size.
    const int shownWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int shownHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || shownWidth <= 0 || shownHeight <= 0)
        return {};
    // A copy, since libheif owns the pixels.
    return QImage(pixels, shownWidth, shownHeight, stride, QImage::Format_RGB888).copy();
}

} // namespace tarnwick
