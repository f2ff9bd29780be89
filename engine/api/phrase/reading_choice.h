#pragma once

// Several readings of one region (the same picture binarised with its ink
// cut thicker or thinner) combined word by word: the words of the readings
// are lined up by their boxes, and where one reading's words are found in
// the language's word list and the preferred reading's are not, that
// reading's words are taken.

#include <cstdint>
#include <vector>

#include "api/line/line_driver.h"
#include "api/line/phrase_records.h"

namespace engine {

// One line of a reading: its candidate records in work-image coordinates,
// ended by a record whose left is -1, and each record's confidence (0 an
// exact match, 255 a glyph that could not be recognised).
struct LineRecords {
    std::vector<CharCandidate> records;
    std::vector<uint16_t> confidences;
};

struct RegionReading {
    std::vector<LineRecords> lines;
    ReadingQuality quality;
};

// Reads every line of `tree` into `reading` (a line that gives no reading is
// left out). The caller has opened the language resources; may throw
// std::bad_alloc.
void ReadRegionLines(LayoutTree* tree, uint32_t modeMask, BITMAPPTR image, RegionReading* reading);

// Writes the reading as phrase records (see phrase_records.h).
void WriteReadingRecords(const WorkImagePlacement& placement, const RegionReading& reading, uint16_t* output,
                         int32_t capacity);

// The readings' lines word by word: `readings[preferred]`, with a word group
// replaced by another reading's where that reading reads more like words of
// `language`: a larger share of its letters in words of the language's word
// list or, with the same share, fewer marks inside words where none belongs
// ("fu.st", "1%2"); among several such readings, the better matched glyphs. Readings whose lines do not pair with the preferred reading's
// line for line are left out. May throw std::bad_alloc.
RegionReading ChooseWordsOfReadings(const std::vector<RegionReading>& readings, size_t preferred, int16_t language);

}  // namespace engine
