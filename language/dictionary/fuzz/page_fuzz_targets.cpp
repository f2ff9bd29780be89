/*
 * Feeds arbitrary bytes to the page readers: the first byte modulo 4 picks the reader, so 7 gives
 * 3 and the Yahoo Taiwanese one, and the remaining bytes are decoded into its page.
 */
#include "language/dictionary/fuzz/page_fuzz_targets.h"

#include <QString>

#include "language/dictionary/page_slicing.h"
#include "testkit/fuzz/fuzz_input.h"

namespace skl::dictionary {

int FuzzDictionaryPages(const uint8_t* data, size_t size) {
    fuzzkit::InputReader input(data, size);
    const int kind = input.Byte() % 4;
    const std::string_view rest = input.Rest();
    const QString page = QString::fromUtf8(rest.data(), static_cast<qsizetype>(rest.size()));
    QString read;
    switch (kind) {
        case 0: read = page_slicing::readGoogleTranslationPage(page); break;
        case 1: read = page_slicing::readYahooJapanesePage(page, QStringLiteral("MLS_English")); break;
        case 2: read = page_slicing::readYahooJapanesePage(page, QStringLiteral("MLS_Arabic")); break;
        default: read = page_slicing::readYahooTaiwanesePage(page); break;
    }
    // The volatile store makes the result count as used, so the optimiser cannot treat the reading
    // as dead code.
    volatile qsizetype sink = read.size();
    (void)sink;
    return 0;
}

}  // namespace skl::dictionary
