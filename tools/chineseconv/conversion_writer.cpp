/*
 * Builds the conversion library's phrase, word, segment and bigram tables as byte strings in
 * memory; writing them to disk is left to the caller. The phrase and word writers share one step
 * that filters the entries and sorts them by key length and masked key, then lay out a block per
 * length and note where each block starts. The segment writer groups words by the index of their
 * first character, and the bigram writer walks two sorted maps in step. Integers take the host's
 * byte order, except in the segment dictionary, where they and the text units are written high
 * byte first.
 */
#include "conversion_writer.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "language/chineseconv/conversion_format.h"

namespace chineseconv_tools {

using namespace skl::chineseconv;

namespace {

void PutI32(std::string* out, int32_t v) {
    char bytes[4];
    std::memcpy(bytes, &v, 4);
    out->append(bytes, 4);
}

void PutU16(std::string* out, uint16_t v) {
    char bytes[2];
    std::memcpy(bytes, &v, 2);
    out->append(bytes, 2);
}

void PutU32Be(std::string* out, uint32_t v) {
    out->push_back(static_cast<char>(v >> 24));
    out->push_back(static_cast<char>(v >> 16));
    out->push_back(static_cast<char>(v >> 8));
    out->push_back(static_cast<char>(v));
}

void SetI32(std::string* out, size_t at, int32_t v) {
    std::memcpy(out->data() + at, &v, 4);
}

// XOR with a constant undoes itself, so the same call masks and unmasks. Keys are masked before
// they enter the sorted map, because the order in the file has to be that of the stored units, not
// of the plain text.
std::u16string Masked(const std::u16string& s) {
    std::u16string m = s;
    for (auto& u : m) u = static_cast<char16_t>(u ^ kEntryMask);
    return m;
}

// Entries of one key length in ascending order of their masked keys; the
// first value of a repeated key wins.
std::map<int, std::map<std::u16string, std::u16string>> ByLengthAndMaskedKey(const std::vector<WordPair>& entries,
                                                                             bool sameLength) {
    std::map<int, std::map<std::u16string, std::u16string>> blocks;
    for (const auto& e : entries) {
        const int length = static_cast<int>(e.key.size());
        const int valueLength = static_cast<int>(e.value.size());
        if (length < kMinKeyLength || length > kMaxKeyLength) continue;
        // A three-unit key with a two-unit value is dropped from a word table but kept in a phrase
        // table.
        if (sameLength ? valueLength != length : (valueLength < 2 || valueLength > kMaxPhraseOutputLength)) continue;
        blocks[length].emplace(Masked(e.key), e.value);
    }
    return blocks;
}

}  // namespace

std::string PhraseTableBytes(const std::vector<WordPair>& entries) {
    const auto blocks = ByLengthAndMaskedKey(entries, false);
    // Outputs grouped by their length, each with its index in its group.
    std::map<int, std::vector<std::u16string>> outputs;
    // Each distinct output is stored once, however many keys lead to it. The index counts within
    // the outputs of one length, so a key record needs both the length and the index, and one
    // length can hold at most 65536 outputs.
    std::map<std::u16string, uint16_t> outputIndex;
    for (const auto& [length, block] : blocks) {
        for (const auto& [key, value] : block) {
            if (outputIndex.count(value)) continue;
            auto& group = outputs[static_cast<int>(value.size())];
            outputIndex[value] = static_cast<uint16_t>(group.size());
            group.push_back(value);
        }
    }
    std::string keys;
    // Five slots for the key lengths and a sixth for the end of the last block. A record is the
    // key's units plus four bytes, so three two-unit keys take 24 bytes and the next block starts
    // at 24.
    int32_t keyOffsets[6] = {};
    for (int length = kMinKeyLength; length <= kMaxKeyLength; ++length) {
        // Set before the lookup, so that a length without entries still gets an offset, equal to
        // the next one, and reads as an empty block.
        keyOffsets[length - kMinKeyLength] = static_cast<int32_t>(keys.size());
        auto it = blocks.find(length);
        if (it == blocks.end()) continue;
        for (const auto& [key, value] : it->second) {
            for (char16_t u : key) PutU16(&keys, u);
            PutU16(&keys, static_cast<uint16_t>(value.size()));
            PutU16(&keys, outputIndex[value]);
        }
    }
    keyOffsets[5] = static_cast<int32_t>(keys.size());

    std::string out("PHRASE2PHRASE");
    out.push_back(static_cast<char>(kPhraseHeaderSize));  // the key area follows the header
    out.append(3, '\0');
    // The six output offsets take 24 bytes, so this is the distance from the key area to the
    // output units, and equally from the key offsets to the output offsets.
    PutI32(&out, static_cast<int32_t>(24 + keys.size()));
    for (int32_t o : keyOffsets) PutI32(&out, o);
    out += keys;
    std::string outputArea;
    int32_t outputOffsets[6] = {};
    for (int n = 2; n <= kMaxPhraseOutputLength; ++n) {
        outputOffsets[n - 2] = static_cast<int32_t>(outputArea.size());
        // The order must stay the one in which the indexes were given out: output number i of
        // length n lies 2 * n * i bytes into its group.
        for (const auto& value : outputs[n]) {
            for (char16_t u : Masked(value)) PutU16(&outputArea, u);
        }
    }
    for (int32_t o : outputOffsets) PutI32(&out, o);
    return out + outputArea;
}

std::string WordTableBytes(const std::vector<WordPair>& entries) {
    const auto blocks = ByLengthAndMaskedKey(entries, true);
    constexpr int32_t kEntryArea = kWordHeaderSize + 1;  // keeps the units aligned
    std::string out("WORD2WORD");
    out.push_back(static_cast<char>(kEntryArea));
    out.append(3, '\0');
    const size_t offsetsAt = out.size();
    for (int i = 0; i < 6; ++i) PutI32(&out, 0);
    // Nine tag bytes, four for the entry area's position and 24 of offsets make 37; this byte
    // moves the two-byte units to the even position 38.
    out.push_back('\0');
    std::string area;
    for (int length = kMinKeyLength; length <= kMaxKeyLength; ++length) {
        SetI32(&out, offsetsAt + 4 * (length - kMinKeyLength), static_cast<int32_t>(area.size()));
        auto it = blocks.find(length);
        if (it == blocks.end()) continue;
        // No length is stored, since key and value are equally long: a three-unit pair takes 12
        // bytes.
        for (const auto& [key, value] : it->second) {
            for (char16_t u : key) PutU16(&area, u);
            for (char16_t u : Masked(value)) PutU16(&area, u);
        }
    }
    SetI32(&out, offsetsAt + 20, static_cast<int32_t>(area.size()));
    return out + area;
}

std::string SegmentDictionaryBytes(const std::vector<std::u16string>& words) {
    std::map<int32_t, std::set<std::u16string>> groups;
    for (const auto& w : words) {
        if (w.size() < 2 || w.size() > static_cast<size_t>(kMaxSegmentLength)) continue;
        const int32_t index = SegmentIndex(w[0]);
        if (index >= 0) groups[index].insert(w);
    }
    // One offset more than there are indexes, so that the last group also has an end: group i runs
    // from offset i to offset i + 1.
    const uint32_t count = kSegmentIndexCount + 1;
    std::string data;
    std::vector<uint32_t> offsets(count);
    for (uint32_t i = 0; i < count; ++i) {
        offsets[i] = static_cast<uint32_t>(data.size());
        auto it = groups.find(static_cast<int32_t>(i));
        if (it == groups.end()) continue;
        for (const auto& w : it->second) {
            // The first character is implied by the group, so only the rest is stored, after its
            // size in bytes: a four-unit word gives a 6 and six bytes.
            data.push_back(static_cast<char>(2 * (w.size() - 1)));
            for (size_t k = 1; k < w.size(); ++k) {
                data.push_back(static_cast<char>(w[k] >> 8));
                data.push_back(static_cast<char>(w[k] & 0xFF));
            }
        }
    }
    std::string out;
    PutU32Be(&out, count);
    for (uint32_t o : offsets) PutU32Be(&out, o);
    return out + data;
}

// Pairs do not reach across calls, so each string should be one continuous stretch of text. Three
// characters add three to the total and two pairs.
void BigramCounts::AddText(const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        ++characters[text[i]];
        ++total;
        if (i + 1 < text.size()) ++pairs[{text[i], text[i + 1]}];
    }
}

std::string BigramBytes(const BigramCounts& counts) {
    std::string index;
    std::string records;
    int32_t recordCount = 0;
    // Both maps are sorted by the first character, so this iterator only moves forward and one
    // pass serves all characters.
    auto pair = counts.pairs.begin();
    for (const auto& [c, n] : counts.characters) {
        // U+FFFF is reserved for the closing index entry.
        if (c == 0xFFFF) continue;
        PutU16(&index, c);
        // This is a record number, not a byte offset: after a first character with two other
        // followers, the next one starts at 3.
        PutI32(&index, recordCount);
        // The run: the character's own count first, then its followers.
        PutU16(&records, c);
        PutI32(&records, n);
        ++recordCount;
        while (pair != counts.pairs.end() && pair->first.first < c) ++pair;
        for (; pair != counts.pairs.end() && pair->first.first == c; ++pair) {
            if (pair->first.second == c) continue;  // the run's first record answers for (c, c)
            PutU16(&records, pair->first.second);
            PutI32(&records, pair->second);
            ++recordCount;
        }
    }
    PutU16(&index, 0xFFFF);
    PutI32(&index, recordCount);
    const int32_t indexCount = static_cast<int32_t>(index.size() / kBigramRecordSize);

    std::string out("BIGRAM");
    PutI32(&out, static_cast<int32_t>(kBigramIndexAt + index.size()));
    // An empty corpus is written with a total of 1, so the stored total is never zero.
    PutI32(&out, counts.total > 0 ? counts.total : 1);
    PutI32(&out, indexCount);
    return out + index + records;
}

}  // namespace chineseconv_tools
