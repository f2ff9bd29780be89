#include "base/jpeg_io.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/stat.h>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "base/engine_status.h"
#include "base/picture_limits.h"

namespace engine {
namespace {

constexpr size_t kIoChunk = 4096;
constexpr int kJpegResolution = 2835;  // 72 dots per inch as pixels per metre
constexpr int kQuality = 75;

// The library's standard error manager whose error exit jumps back to the
// wrapper with the message formatted into the wrapper's buffer.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char* message;
};

void ErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (err->message != nullptr) (*cinfo->err->format_message)(cinfo, err->message);
    longjmp(err->jump, 1);
}

// The library's standard manager with our error exit; the caller sets the
// jump target right after.
jpeg_error_mgr* InstallErrorManager(ErrorManager& err, char* message) {
    jpeg_error_mgr* manager = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.message = message;
    return manager;
}

// Memory source: hands out the caller's bytes 4,096 at a time through a
// buffer of its own, like the library's file source.
struct MemorySource {
    jpeg_source_mgr pub;
    const uint8_t* data;
    size_t length;
    size_t position;
    bool started;
    JOCTET buffer[kIoChunk];
};

void SourceInit(j_decompress_ptr cinfo) {
    reinterpret_cast<MemorySource*>(cinfo->src)->started = false;
}

boolean SourceFill(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
    size_t n = src->length - src->position;
    if (n > kIoChunk) n = kIoChunk;
    if (n == 0) {
        if (!src->started) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    } else {
        std::memcpy(src->buffer, src->data + src->position, n);
        src->position += n;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    src->started = true;
    return TRUE;
}

void SourceSkip(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
    if (count <= 0) return;
    const auto n = static_cast<size_t>(count);
    if (n <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += n;
        src->pub.bytes_in_buffer -= n;
        return;
    }
    // Skip the rest of the buffer and then straight over the caller's bytes;
    // past their end the next refill ends the image.
    const size_t beyond = n - src->pub.bytes_in_buffer;
    src->position += beyond < src->length - src->position ? beyond : src->length - src->position;
    src->pub.bytes_in_buffer = 0;
}

void SourceTerm(j_decompress_ptr) {}

void AttachMemorySource(j_decompress_ptr cinfo, const uint8_t* data, size_t length) {
    auto* src = static_cast<MemorySource*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(MemorySource)));
    src->pub.init_source = SourceInit;
    src->pub.fill_input_buffer = SourceFill;
    src->pub.skip_input_data = SourceSkip;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = SourceTerm;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    src->data = data;
    src->length = length;
    src->position = 0;
    src->started = false;
    cinfo->src = &src->pub;
}

// Memory destination: the library's work buffer is copied to the caller's
// output whenever it fills; a stream longer than the output fails.
struct MemoryDestination {
    jpeg_destination_mgr pub;
    uint8_t* output;
    size_t capacity;
    size_t offset;
    JOCTET buffer[kIoChunk];
};

void DestinationInit(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kIoChunk;
}

void DestinationFlush(j_compress_ptr cinfo, size_t count) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    if (count > dest->capacity - dest->offset) ERREXIT(cinfo, JERR_FILE_WRITE);
    std::memcpy(dest->output + dest->offset, dest->buffer, count);
    dest->offset += count;
}

boolean DestinationEmpty(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    DestinationFlush(cinfo, kIoChunk);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kIoChunk;
    return TRUE;
}

void DestinationTerm(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    DestinationFlush(cinfo, kIoChunk - dest->pub.free_in_buffer);
}

MemoryDestination* AttachMemoryDestination(j_compress_ptr cinfo, uint8_t* output, size_t capacity) {
    auto* dest = static_cast<MemoryDestination*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(MemoryDestination)));
    dest->pub.init_destination = DestinationInit;
    dest->pub.empty_output_buffer = DestinationEmpty;
    dest->pub.term_destination = DestinationTerm;
    dest->output = output;
    dest->capacity = capacity;
    dest->offset = 0;
    cinfo->dest = &dest->pub;
    return dest;
}

// Everything a reader acquires, so a long jump can release it. Kept in one
// plain struct that outlives the setjmp frame's locals.
struct ReadState {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    char message[JMSG_LENGTH_MAX];
    FILE* file = nullptr;
    uint8_t* block = nullptr;
    bool created = false;
};

// Decodes into `state`; on success the block holds header, palette and rows
// and the three pointers are written to `out`. kStatusOk; kStatusFailed for a
// file the library cannot decode or a layout the record cannot hold;
// kStatusPictureTooLarge or kStatusPictureBeyondFile for a header whose size
// is refused before any pixel memory is taken (`fileBytes` is the size of the
// file or of the bytes); kStatusBadArgument when out of memory.
int Decode(ReadState& state, BITMAPPTR* out, const uint8_t* bytes, size_t count, uint64_t fileBytes,
           int scaleDenominator, bool grey) {
    if (scaleDenominator <= 0 || scaleDenominator > 16) return kStatusBadArgument;
    jpeg_decompress_struct& cinfo = state.cinfo;
    cinfo.err = InstallErrorManager(state.err, state.message);
    if (setjmp(state.err.jump)) {
        return kStatusFailed;
    }
    jpeg_create_decompress(&cinfo);
    state.created = true;
    if (state.file != nullptr) {
        jpeg_stdio_src(&cinfo, state.file);
    } else {
        AttachMemorySource(&cinfo, bytes, count);
    }
    jpeg_read_header(&cinfo, TRUE);
    // The declared size is checked before the library reserves its buffers
    // (whole-image coefficient arrays for progressive files) and before the
    // record is allocated: a few hundred bytes may claim gigapixels.
    const int declared = CheckDeclaredPictureSize(cinfo.image_width, cinfo.image_height, fileBytes);
    if (declared != kStatusOk) return declared;
    cinfo.scale_num = 1;
    cinfo.scale_denom = static_cast<unsigned>(scaleDenominator);
    if (grey) cinfo.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&cinfo);

    const int width = static_cast<int>(cinfo.output_width);
    const int height = static_cast<int>(cinfo.output_height);
    const int components = cinfo.output_components;
    int bitCount = grey ? 8 : 8 * components;
    if (bitCount > 8) {
        bitCount = 24;
    } else if (bitCount >= 5) {
        bitCount = 8;
    }
    // Only one- (grey) and three- or four-component output is turned into
    // pixels; anything else would not fit the rows.
    if (bitCount != 8 && bitCount != 24) return kStatusFailed;
    if (bitCount == 8 && components != 1) return kStatusFailed;
    if (bitCount == 24 && components != 3 && components != 4) return kStatusFailed;
    const uint32_t colours = BitmapColours(bitCount);
    const uint64_t blockSize = BitmapBlockSize(width, height, bitCount);
    if (blockSize == 0 || cinfo.output_width > static_cast<unsigned>(kMaxBitmapSide)) return kStatusFailed;
    state.block = static_cast<uint8_t*>(std::calloc(1, blockSize));
    if (state.block == nullptr) return kStatusBadArgument;
    const uint64_t stride = BitmapStride(width, bitCount);
    const BITMAPPTR laidOut = BitmapRecordInBlock(state.block, colours);
    tagBITMAPINFOHEADER* header = laidOut.header;
    BitmapWriteHeader(header, width, height, bitCount, kJpegResolution, kJpegResolution, colours);
    tagRGBQUAD* palette = laidOut.palette;
    if (colours > 1 && (cinfo.out_color_space == JCS_GRAYSCALE || cinfo.jpeg_color_space == JCS_GRAYSCALE)) {
        const uint32_t step = 255 / (colours - 1);
        for (uint32_t i = 0; i < colours; ++i) {
            const auto v = static_cast<uint8_t>(i * step);
            palette[i] = {v, v, v, 0};
        }
    }
    uint8_t* bits = laidOut.bits;

    const uint64_t sampleLength = static_cast<uint64_t>(width) * components;
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                static_cast<JDIMENSION>(sampleLength), 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        const uint64_t line = cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, row, 1);
        uint8_t* dst = bits + (static_cast<uint64_t>(height) - 1 - line) * stride;
        const uint8_t* src = row[0];
        if (components == 4) {
            for (int x = 0; x < width; ++x, src += 4, dst += 3) {
                const unsigned k = src[3];
                dst[0] = static_cast<uint8_t>(src[2] * k / 255);
                dst[1] = static_cast<uint8_t>(src[1] * k / 255);
                dst[2] = static_cast<uint8_t>(src[0] * k / 255);
            }
        } else if (components == 3) {
            // The library delivers red, green, blue; the record holds blue,
            // green, red.
            for (int x = 0; x < width; ++x, src += 3, dst += 3) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
            }
        } else {
            std::memcpy(dst, src, sampleLength < stride ? sampleLength : stride);
        }
    }
    jpeg_finish_decompress(&cinfo);
    out->header = header;
    out->palette = palette;
    out->bits = bits;
    return kStatusOk;
}

void ReleaseRead(ReadState& state, bool keepBlock) {
    if (state.created) jpeg_destroy_decompress(&state.cinfo);
    if (state.file != nullptr) std::fclose(state.file);
    if (!keepBlock) std::free(state.block);
}

BITMAPPTR* NewRecord() {
    auto* record = static_cast<BITMAPPTR*>(std::malloc(sizeof(BITMAPPTR)));
    if (record != nullptr) *record = {};
    return record;
}

// What the writers need from a record: its depth as a JPEG (8 grey or 24
// colour); 0 when it cannot be written.
int WritableDepth(const BITMAPPTR* record, char* message) {
    const tagBITMAPINFOHEADER* h = record->header;
    if (h == nullptr || record->bits == nullptr || h->biWidth <= 0 || h->biHeight <= 0) return 0;
    if (h->biClrUsed != 0) {
        if (record->palette == nullptr || h->biClrUsed > 256) return 0;
        for (uint32_t i = 0; i < h->biClrUsed; ++i) {
            const tagRGBQUAD& q = record->palette[i];
            if (q.rgbBlue != i || q.rgbGreen != i || q.rgbRed != i) {
                std::snprintf(message, JMSG_LENGTH_MAX, "JPEG can save only RGB or GreyScale images");
                return 0;
            }
        }
    }
    const int depth = h->biClrUsed == 256 ? 8 : h->biClrUsed == 16 ? 4 : h->biClrUsed == 2 ? 1 : 24;
    // Only whole-byte samples whose rows really have that depth can be handed
    // to the library; other records would make it read past their rows.
    if ((depth != 8 && depth != 24) || h->biBitCount != depth) return 0;
    if (BitmapBlockSize(h->biWidth, h->biHeight, depth) == 0) return 0;
    return depth;
}

struct WriteState {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    char message[JMSG_LENGTH_MAX];
    FILE* file = nullptr;
    bool created = false;
    MemoryDestination* dest = nullptr;
};

int Encode(WriteState& state, const BITMAPPTR* record, int depth, uint8_t* output, size_t capacity) {
    jpeg_compress_struct& cinfo = state.cinfo;
    cinfo.err = InstallErrorManager(state.err, state.message);
    if (setjmp(state.err.jump)) {
        return 0;
    }
    jpeg_create_compress(&cinfo);
    state.created = true;
    if (state.file != nullptr) {
        jpeg_stdio_dest(&cinfo, state.file);
    } else {
        state.dest = AttachMemoryDestination(&cinfo, output, capacity);
    }
    const tagBITMAPINFOHEADER& h = *record->header;
    cinfo.image_width = static_cast<JDIMENSION>(h.biWidth);
    cinfo.image_height = static_cast<JDIMENSION>(h.biHeight);
    cinfo.input_components = depth == 8 ? 1 : 3;
    cinfo.in_color_space = depth == 8 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const uint64_t stride = BitmapStride(h.biWidth, depth);
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                static_cast<JDIMENSION>(stride + 8), 1);
    const int height = h.biHeight;
    for (int y = height - 1; y >= 0; --y) {
        std::memcpy(row[0], record->bits + static_cast<uint64_t>(y) * stride, stride);
        if (depth == 24) {
            for (uint64_t i = 0; i + 2 < stride; i += 3) {
                const JSAMPLE b = row[0][i];
                row[0][i] = row[0][i + 2];
                row[0][i + 2] = b;
            }
        }
        jpeg_write_scanlines(&cinfo, row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return 1;
}

}  // namespace

BITMAPPTR* JpegReadFile(const char* path, int scaleDenominator, bool grey, int* status) {
    int ignored = 0;
    int& result = status != nullptr ? *status : ignored;
    result = kStatusBadArgument;
    if (path == nullptr) return nullptr;
    BITMAPPTR* record = NewRecord();
    if (record == nullptr) return nullptr;
    auto* state = new (std::nothrow) ReadState;
    if (state == nullptr) {
        std::free(record);
        return nullptr;
    }
    state->file = std::fopen(path, "rb");
    struct stat info {};
    if (state->file == nullptr || fstat(fileno(state->file), &info) != 0) {
        result = kStatusNotFound;
    } else {
        result = Decode(*state, record, nullptr, 0, static_cast<uint64_t>(info.st_size), scaleDenominator, grey);
    }
    const bool ok = result == kStatusOk;
    ReleaseRead(*state, ok);
    delete state;
    if (!ok) {
        std::free(record);
        return nullptr;
    }
    return record;
}

void* JpegReadMemoryInto(BITMAPPTR* record, const uint8_t* bytes, size_t count, int scaleDenominator, bool grey,
                         int* status) {
    int ignored = 0;
    int& result = status != nullptr ? *status : ignored;
    result = kStatusBadArgument;
    if (record == nullptr || bytes == nullptr) return nullptr;
    auto* state = new (std::nothrow) ReadState;
    if (state == nullptr) return nullptr;
    BITMAPPTR made;
    result = Decode(*state, &made, bytes, count, count, scaleDenominator, grey);
    const bool ok = result == kStatusOk;
    ReleaseRead(*state, ok);
    delete state;
    if (!ok) return nullptr;
    *record = made;
    return made.header;
}

BITMAPPTR* JpegReadMemory(const uint8_t* bytes, size_t count, int scaleDenominator, bool grey, int* status) {
    if (status != nullptr) *status = kStatusBadArgument;
    if (bytes == nullptr) return nullptr;
    BITMAPPTR* record = NewRecord();
    if (record == nullptr) return nullptr;
    if (JpegReadMemoryInto(record, bytes, count, scaleDenominator, grey, status) == nullptr) {
        std::free(record);
        return nullptr;
    }
    return record;
}

int JpegWriteFile(const BITMAPPTR* record, const char* path) {
    if (record == nullptr || path == nullptr) return 0;
    auto* state = new (std::nothrow) WriteState;
    if (state == nullptr) return 0;
    int ok = 0;
    const int depth = WritableDepth(record, state->message);
    if (depth != 0) {
        state->file = std::fopen(path, "wb");
        if (state->file != nullptr) ok = Encode(*state, record, depth, nullptr, 0);
    }
    if (state->created) jpeg_destroy_compress(&state->cinfo);
    if (state->file != nullptr) std::fclose(state->file);
    delete state;
    return ok;
}

size_t JpegWriteMemory(const BITMAPPTR* record, uint8_t* output, size_t capacity) {
    if (record == nullptr || output == nullptr || capacity == 0) return 0;
    auto* state = new (std::nothrow) WriteState;
    if (state == nullptr) return 0;
    size_t written = 0;
    const int depth = WritableDepth(record, state->message);
    if (depth != 0 && Encode(*state, record, depth, output, capacity)) written = state->dest->offset;
    if (state->created) jpeg_destroy_compress(&state->cinfo);
    delete state;
    return written;
}

void JpegFreeBlock(void* block) {
    if (block != nullptr) std::free(block);
}

}  // namespace engine
