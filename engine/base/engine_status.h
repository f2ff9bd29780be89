#pragma once

// Status codes returned by engine functions. Zero or a positive count means
// success; long operations test the caller's cancel request between steps.
// A few families give some numbers a meaning of their own and name them
// beside their functions: the binariser (base/binarize.h), the layout
// analysis (layout/da_analysis.h), BMP files (base/image/bmp_file.h), the
// StarDict index (postproc/stardict/stardict.h), the word lists
// (postproc/wordlists/word_list_file.h), the base-form rules
// (postproc/baseform/suffix_rules.h, prototype_word.h) and the barcode
// decoders (barcode/barcode_types.h).
namespace engine {

constexpr int kStatusOk = 0;
constexpr int kStatusBadArgument = -1;     // a missing or invalid argument, or out of memory
constexpr int kStatusFailed = -2;          // no tree, language not loadable, or a step ran out of memory
constexpr int kStatusNotFound = -3;        // the line, node or item asked for does not exist
constexpr int kStatusNoResult = -4;        // nothing recognised, or no room for the result
constexpr int kStatusCancelled = -6;       // the caller's cancel request was pending
constexpr int kStatusNotMonochrome = -12;  // the image is not 1 bit per pixel
// Pictures refused before any work (base/picture_limits.h).
constexpr int kStatusPictureTooLarge = -13;    // more pixels than the engine's limit
constexpr int kStatusPictureTooThin = -14;     // one side far longer than the other
constexpr int kStatusPictureBeyondFile = -15;  // a file too small for the size it declares
constexpr int kStatusNoImage = -100;           // SDK-style calls: no pixels or an empty image
constexpr int kStatusNoOptions = -102;         // SDK-style calls: no option bits

// Not a status: what a search for an index, position, class or column
// returns when it finds none.
constexpr int kNoIndex = -1;

// A short English description of a status, for logs and tools.
const char* StatusText(int status);

}  // namespace engine
