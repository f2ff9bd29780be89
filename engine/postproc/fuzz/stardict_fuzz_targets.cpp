/*
 * Writes fuzz input to temporary files, opens them as a StarDict index and dictionary, and runs
 * look-ups, entry reads and predictions over them. A target first creates its TempFile objects and
 * gives up if one has no path. Two of the targets pass the index through StarDictSortIdxFile
 * before opening it. The open mapping is state shared by the reader functions, which take no
 * handle, so a target closes it before returning and before its temporary files are removed.
 */
#include "postproc/fuzz/stardict_fuzz_targets.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "api/facade/qx_ocr_controller.h"
#include "postproc/prediction/prefix_prediction.h"
#include "postproc/stardict/stardict.h"
#include "testkit/fuzz/fuzz_input.h"

namespace engine {
namespace {

// A private temporary file holding `size` bytes; removed by its destructor.
class TempFile {
public:
    // An empty path marks failure and is what ok() tests. mkstemp replaces the six trailing X
    // characters in place, so m_path then holds the real name.
    TempFile(const void* data, size_t size) {
        const char* folder = std::getenv("TMPDIR");
        m_path = std::string(folder != nullptr ? folder : "/tmp") + "/stardict-fuzz-XXXXXX";
        const int fd = mkstemp(m_path.data());
        if (fd < 0) {
            m_path.clear();
            return;
        }
        const auto* p = static_cast<const char*>(data);
        size_t left = size;
        // write may accept fewer bytes than asked, so the loop advances by what was taken. An
        // error ends it with a shorter file, and ok() stays true.
        while (left > 0) {
            const ssize_t n = write(fd, p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<size_t>(n);
        }
        // The descriptor is not kept: the readers open the file by its path, which lasts until the
        // destructor.
        close(fd);
    }
    ~TempFile() {
        if (!m_path.empty()) std::remove(m_path.c_str());
    }
    // A copy would remove the same path a second time, possibly while the first object still uses
    // it.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const char* path() const { return m_path.c_str(); }
    bool ok() const { return !m_path.empty(); }

private:
    std::string m_path;
};

const char16_t* const kProbes[] = {u"a",    u"ab",      u"word",
                                   u"WORD", u"\u00c1b", u"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"};

// Expects an open mapping; the targets call it after a successful open. Results are discarded, as
// the calls themselves are what is being exercised.
void Exercise() {
    for (const char16_t* probe : kProbes) {
        const auto* p = reinterpret_cast<const uint16_t*>(probe);
        StarDictEntry results[3];
        const int found = StarDictLookupAll(p, results);
        for (int k = 0; k < found; ++k) {
            // Sizes come from the index and so from the input. This bound keeps a read within the
            // buffer, which has one byte more than the largest size let through.
            if (results[k].size < 0 || results[k].size > 4096) continue;
            uint8_t text[4097];
            StarDictReadEntry(results[k].offset, results[k].size, text);
        }
        StarDictEntry one;
        StarDictLookup(p, &one);
        uint16_t out[600];
        PredictFromStarDict(5, p, out, 600, 10);
    }
}

// StarDict indexes store offset and size with the high byte first: 0x01020304 is written as 01 02
// 03 04.
void PutU32Be(std::string* out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out->push_back(static_cast<char>(v >> (8 * i)));
}

}  // namespace

int FuzzStarDictEntries(const uint8_t* data, size_t size) {
    // The accented headword is split into two literals because the hex escape would otherwise take
    // the following b as another digit.
    static const char* const kHeadwords[] = {"a",
                                             "ab",
                                             "apple",
                                             "word",
                                             "words",
                                             "\xc3\x81"
                                             "b",
                                             "zebra",
                                             "zz"};
    fuzzkit::InputReader input(data, size);
    // Gives 1 to 8, the range of kHeadwords: a byte of 9 gives 2, so "a" and "ab" are written.
    const int count = 1 + input.Byte() % 8;
    std::string idx;
    for (int i = 0; i < count; ++i) {
        idx += kHeadwords[i];
        idx.push_back('\0');
        PutU32Be(&idx, input.U16());
        PutU32Be(&idx, input.U16());
    }
    const std::string_view dictBytes = input.Rest();
    TempFile source(idx.data(), idx.size());
    TempFile sorted("", 0);
    TempFile dict(dictBytes.data(), dictBytes.size());
    if (!source.ok() || !sorted.ok() || !dict.ok()) return 0;
    // Nothing has been opened yet, so this return needs no close.
    if (StarDictSortIdxFile(source.path(), sorted.path()) != 0) return 0;
    QXOCRController& controller = QXOCRController::sharedInstance();
    if (controller.openStarDictFileMappingWithIdxFile_dictFile(sorted.path(), dict.path())) {
        size_t total = 0;
        // The list covers all eight headwords and adds "zzz", which is never in the index.
        for (const char16_t* word : {u"a", u"ab", u"apple", u"word", u"words", u"\u00c1b", u"zebra", u"zz", u"zzz"}) {
            const auto* phrase = reinterpret_cast<const uint16_t*>(word);
            for (const std::string& text : controller.dictionaryResultFromStarDictWithSourcePhrase(phrase).texts)
                total += text.size();
            for (const std::string& text : controller.dictionaryResultArrayFromStarDictWithSourcePhrase(phrase).texts)
                total += text.size();
        }
        // The volatile write uses the total, so the sums over the results cannot be dropped as
        // unused.
        volatile size_t sink = total;
        (void)sink;
        Exercise();
    }
    // Runs after a failed open as well, so that no mapping is carried into the next input.
    controller.closeStarDictFileMapping();
    return 0;
}

int FuzzStarDictSortIdx(const uint8_t* data, size_t size) {
    TempFile idx(data, size);
    TempFile sorted("", 0);
    // Just 36 bytes, so offsets from the input easily point past the end.
    TempFile dict("0123456789abcdefghijklmnopqrstuvwxyz", 36);
    if (!idx.ok() || !sorted.ok() || !dict.ok()) return 0;
    if (StarDictSortIdxFile(idx.path(), sorted.path()) == 0 && StarDictOpenMapping(sorted.path(), dict.path()) == 1) {
        Exercise();
    }
    StarDictCloseMapping();
    return 0;
}

// There is no sorting step: the input bytes are the index itself, and nothing here ensures that
// its entries are in order.
int FuzzStarDictIndex(const uint8_t* data, size_t size) {
    TempFile index(data, size);
    TempFile dict("0123456789abcdefghijklmnopqrstuvwxyz", 36);
    if (!index.ok() || !dict.ok()) return 0;
    if (StarDictOpenMapping(index.path(), dict.path()) == 1) Exercise();
    StarDictCloseMapping();
    return 0;
}

}  // namespace engine
