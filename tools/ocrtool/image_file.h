#pragma once

// Loading image files for the engine's calls.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/large_block.h"

namespace ocrtool {

// Loads an image file as a 24-bit packed image block, the form in which the
// engine's object interface hands images to its calls: the 40-byte header and
// the bottom-up rows of blue, green, red bytes. PNG files (known by their
// signature) are read with libpng, files named .jpg or .jpeg (any letter
// case) with the engine's JPEG reader, all others with its BMP reader. False
// with a message in error otherwise.
bool LoadPackedImage24(const std::string& path, std::vector<uint8_t>* block, std::string* error);

// As LoadPackedImage24, as an 8-bit grey image (the header, then bottom-up
// rows of grey levels, no palette): colour turned grey as the engine's
// binariser turns it, in a third of the memory. A PNG file is turned grey a
// row at a time as it is read. The block's whole 2 MB stretches are advised
// huge pages (engine::AllocateLargeBlock).
bool LoadGreyImage8(const std::string& path, engine::PictureBlock* block, std::string* error);

// The picture of LoadGreyImage8 with the rows of a PNG file decoded as they
// are asked for: a word pick reads a band of rows around its point, and
// inflating the rows below it was a sixth of the pick's time. Other files
// (and interlaced PNG files, whose rows come in passes) are read whole by
// Open.
class GreyPictureRows {
public:
    GreyPictureRows();
    ~GreyPictureRows();
    GreyPictureRows(const GreyPictureRows&) = delete;
    GreyPictureRows& operator=(const GreyPictureRows&) = delete;

    // Reads the file's header (or the whole picture); false with a message
    // in error when the file cannot be read.
    bool Open(const std::string& path, std::string* error);
    // Decodes rows from the top down to lastRow; false when the file is
    // damaged there (error() says how).
    bool RowsReady(int lastRow);
    int width() const;
    int height() const;
    // The 8-bit grey block (header, then bottom-up rows) as LoadGreyImage8
    // makes it; rows not yet ready hold nothing meaningful.
    const uint8_t* block() const { return block_.data(); }
    const std::string& error() const { return error_; }

private:
    struct Png;
    engine::PictureBlock block_;
    std::unique_ptr<Png> png_;
    std::string error_;
};

}  // namespace ocrtool
