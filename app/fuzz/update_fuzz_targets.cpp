/*
 * Feeds arbitrary bytes to NewerVersionFromFeed and traps when the address it offers has a scheme
 * other than http or https.
 */
#include "app/fuzz/update_fuzz_targets.h"

#include <QByteArray>
#include <QUrl>

#include "app/update_feed.h"
#include "testkit/fuzz/fuzz_input.h"

namespace skl::app {

int FuzzUpdateFeed(const uint8_t* data, size_t size) {
    fuzzkit::InputReader input(data, size);
    const qint64 current = input.U32();
    // Rest takes what U32 has left, so the order of the two reads fixes the input layout.
    const std::string_view rest = input.Rest();
    const QUrl offered = NewerVersionFromFeed(QByteArray(rest.data(), static_cast<qsizetype>(rest.size())), current);
    if (!offered.isEmpty()) {
        const QString scheme = offered.scheme().toLower();
        // The trap ends the process, which a fuzzer records as a crash together with the input. An
        // empty address means no update and passes.
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) __builtin_trap();
    }
    return 0;
}

}  // namespace skl::app
