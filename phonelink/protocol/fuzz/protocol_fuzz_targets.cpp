/*
 * Feeds arbitrary bytes to both framers and to the message models. The two framing targets take
 * the first byte as a seed, cut the rest into chunks, and give each chunk to a framer with the
 * default limit and to one with a small limit. Finished packages go to ReadPackage, which parses,
 * writes and parses again. Results are not compared with anything, so what a run shows is whether
 * the readers crash or hang.
 */
#include "phonelink/protocol/fuzz/protocol_fuzz_targets.h"

#include <optional>
#include <variant>

#include "phonelink/protocol/dongle_package_assembler.h"
#include "phonelink/protocol/protocol_data_model_factory.h"
#include "phonelink/protocol/protocol_package_check.h"
#include "phonelink/protocol/tcp_package_framer.h"
#include "testkit/fuzz/fuzz_input.h"

namespace skl::protocol {
namespace {

// Reads one package the way the link does: the framing check, then the model.
void ReadPackage(ByteView package) {
    (void)CheckPackage(package);
    PackageProblem problem = PackageProblem::None;
    std::optional<SKLProtocolModel> model = SKLProtocolDataModelFactory::modelWithByteData(package, &problem);
    if (!model) return;
    SKLProtocolDataModel& message =
        std::visit([](SKLProtocolDataModel& m) -> SKLProtocolDataModel& { return m; }, *model);
    (void)message.contentMessageData();
    // Writing stores the new data size, and for the short form the footer values, in the model's
    // header; that is why the visitor above hands out a non-const reference.
    const ByteData again = message.messageData();
    std::optional<SKLProtocolModel> reread = SKLProtocolDataModelFactory::modelWithByteData(again);
    if (reread) std::visit([](SKLProtocolDataModel& m) { (void)m.messageData(); }, *reread);
}

// Read lengths from 1 to 64 that cycle with the seed.
size_t ChunkLength(uint8_t seed, size_t k) {
    // Seed 10 gives 11, 22, 35, 50 and 3 for k from 0 to 4. The added 1 keeps a chunk from being
    // empty, so the loops below always advance.
    return 1 + (static_cast<size_t>(seed) * (k + 1) + k * k) % 64;
}

}  // namespace

int FuzzTcpFraming(const uint8_t* data, size_t size) {
    fuzzkit::InputReader input(data, size);
    const uint8_t seed = input.Byte();
    const std::string_view stream = input.Rest();
    const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
    TcpPackageFramer framer;
    TcpPackageFramer small(64);
    size_t at = 0;
    for (size_t k = 0; at < stream.size(); ++k) {
        const size_t n = std::min(ChunkLength(seed, k), stream.size() - at);
        const ByteView chunk(bytes + at, n);
        for (const ByteData& package : framer.receive(chunk).packages) ReadPackage(package);
        for (const ByteData& package : small.receive(chunk).packages) ReadPackage(package);
        at += n;
    }
    (void)framer.pendingBytes();
    framer.reset();
    return 0;
}

int FuzzDongleFraming(const uint8_t* data, size_t size) {
    fuzzkit::InputReader input(data, size);
    const uint8_t seed = input.Byte();
    const std::string_view stream = input.Rest();
    const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
    DonglePackageAssembler assembler;
    // With a cap of 96 bytes a short input can already outgrow the buffer and reach the drop and
    // resynchronise path.
    DonglePackageAssembler small(96);
    size_t at = 0;
    for (size_t k = 0; at < stream.size(); ++k) {
        const size_t n = std::min(ChunkLength(seed, k), stream.size() - at);
        const ByteView payload(bytes + at, n);
        // Both assemblers see the same payload boundaries and differ only in their cap.
        for (DonglePackageAssembler* a : {&assembler, &small}) {
            const DonglePackageAssembler::Result result = a->receiveDataFromBLE(payload);
            if (result.package) ReadPackage(*result.package);
        }
        at += n;
    }
    return 0;
}

int FuzzProtocolPackage(const uint8_t* data, size_t size) {
    ReadPackage(ByteView(data, size));
    return 0;
}

}  // namespace skl::protocol
